#pragma once

#include "core/Prompter.h"

#include <QPointer>
#include <QProgressDialog>
#include <QWidget>

namespace gui {

// Message boxes and file dialogs of the desktop, with the system's texts and titles.
class QtPrompter : public core::Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    bool ask(const QString& text, const QString& title, Icon icon, Buttons buttons) override;
    std::optional<QString> openFile(const QString& title, const QString& filter, const QString& folder) override;
    std::optional<QStringList> openFiles(const QString& title, const QString& filter, const QString& folder) override;
    std::optional<QString> saveFile(const QString& title, const QString& filter, const QString& suggestedName,
                                    int* filterIndex) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& startFolder) override;

    // "Описание|*.XML" as Qt's "Описание (*.XML)", every pattern matching whatever the letter case.
    static QStringList qtFilters(const QString& filter);

private:
    QPointer<QWidget> parent_;
};

// Keeps the windows painted during long work, without letting the user start anything else.
class QtProgress : public core::Progress {
public:
    explicit QtProgress(QWidget* parent = nullptr) : parent_(parent) {}
    ~QtProgress() override;
    void begin(const QString& text, qint64 total) override;
    void advance(qint64 done, const QString& text) override;
    void end() override;

private:
    QPointer<QWidget> parent_;
    QProgressDialog* dialog_ = nullptr;
    qint64 total_ = 0;
};

} // namespace gui
