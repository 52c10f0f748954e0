#pragma once

#include <QDialog>

class QLineEdit;

namespace exportfiles::ui {

// The code dialog: "Имя файла дефис номер счета" with one edit field, OK and Cancel.
class TCRCDlgForm : public QDialog {
    Q_OBJECT
public:
    explicit TCRCDlgForm(QWidget* parent = nullptr);
    QLineEdit* edit() const { return edit_; }
    QString text() const;
    void setText(const QString& text);

private:
    QLineEdit* edit_;
};

} // namespace exportfiles::ui
