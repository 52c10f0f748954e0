#pragma once

#include "review/GroupEdit.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace core {
class Prompter;
}

namespace review::ui {

// "Редактировать": the payment code for the marked cases, with the kind, reason and comment of a
// refusal. Made once and reused, so it keeps what was last entered.
class TGroupEditForm : public QDialog {
    Q_OBJECT
public:
    TGroupEditForm(core::Prompter& prompter, QWidget* parent = nullptr);

    GroupEditChoice choice() const;

    QComboBox* DBComboBoxEh1 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* kinds = nullptr;
    QGroupBox* reasonGroup = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

public slots:
    void accept() override;

private:
    void codeChanged();

    core::Prompter& prompter_;
};

} // namespace review::ui
