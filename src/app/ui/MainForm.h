#pragma once

#include "app/Session.h"
#include "app/SignIn.h"
#include "core/Prompter.h"

#include <QDialog>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class QMdiArea;
class QMdiSubWindow;

namespace app::ui {

// The frame of the program: the menu, the child windows inside it, the dialogs that live for
// the whole run, and start-up.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    TMainForm(app::Session& session, core::Prompter& prompter, app::CommandLine commandLine, QWidget* parent = nullptr);

    app::Session& session() { return session_; }
    core::Prompter& prompter() { return prompter_; }
    QMdiArea* mdiArea() const { return mdi_; }
    // A menu item by its component name ("N33"); nullptr when there is none.
    QAction* action(const QString& component) const { return actions_.value(component); }

    // The item opens a new child window at each click (several may be open).
    void setChildWindow(const QString& component, std::function<QWidget*(TMainForm&)> create);
    // The item shows one dialog, created on first use and kept with its values for the run.
    void setDialog(const QString& component, std::function<QDialog*(TMainForm&)> create, bool modal = true);
    // The item runs a command without a window.
    void setCommand(const QString& component, std::function<void(TMainForm&)> run);

    QMdiSubWindow* addChildWindow(QWidget* window);

    // Sign-in, own organisation, caption and menu mode. False: the program ends.
    bool startUp();
    // Hides the items that only the inter-territorial mode shows.
    void applyMenuMode();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildMenu();
    void enable(const QString& component, std::function<void()> handler);

    app::Session& session_;
    core::Prompter& prompter_;
    app::CommandLine commandLine_;
    QMdiArea* mdi_;
    QHash<QString, QAction*> actions_;
    QHash<QString, QPointer<QDialog>> dialogs_;
    bool started_ = false;
};

} // namespace app::ui
