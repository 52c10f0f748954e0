#pragma once

#include "app/SignIn.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace app::ui {

// "Пользователь": the sign-in. Closing it without a connection ends the program.
class TfConnectUser : public QDialog {
    Q_OBJECT
public:
    TfConnectUser(app::SignIn& signIn, QWidget* parent = nullptr);

    // Sign-in succeeded.
    bool EnterUser() const { return connection_ != nullptr; }
    std::unique_ptr<db::Connection> takeConnection() { return std::move(connection_); }

    // The OK action, also reached by Enter anywhere in the dialog.
    void attempt();

private:
    void optionChanged();

    app::SignIn& signIn_;
    std::unique_ptr<db::Connection> connection_;
    QRadioButton* rbWindowsNT_;
    QRadioButton* rbUserAndPassword_;
    QLabel* lbUser_;
    QLabel* lbPassword_;
    QLineEdit* edUserName_;
    QLineEdit* edPassword_;
    QPushButton* btOk_;
    QPushButton* btCancel_;
};

} // namespace app::ui
