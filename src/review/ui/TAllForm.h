#pragma once

#include "core/Value.h"
#include "review/PaymentStatus.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTabWidget;
class QTimer;

namespace core {
class IniFile;
class Prompter;
} // namespace core
namespace db {
class Connection;
}
namespace gui {
class ResultGrid;
}

namespace review::ui {

class SankGrid;
class TGroupEditForm;

// "Просмотр базы": the cases of the loaded registers on the shared grid, the sanctions and the
// services of the current case below, its amounts in the status bar, and the commands that work
// on the current or the marked cases.
class TAllForm : public QWidget {
    Q_OBJECT
public:
    TAllForm(db::Connection& connection, core::IniFile& ini, core::Prompter& prompter, TGroupEditForm* groupEdit,
             QWidget* parent = nullptr);
    ~TAllForm() override;

    gui::ResultGrid* AllGridEh = nullptr;
    QTabWidget* pages = nullptr;
    QWidget* Tab_sank = nullptr;
    QWidget* tab_usl = nullptr;
    SankGrid* SankGrid_ = nullptr;
    gui::ResultGrid* GridEh_usl = nullptr;
    QStatusBar* stat1 = nullptr;
    QLabel* panels[3] = {nullptr, nullptr, nullptr};
    QTimer* tmr_SANK = nullptr;
    QTimer* StatusTimer = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* action(const QString& name) const;

    // The current case's value of a field of the case view; null without a current case. A field
    // the listing leaves out is read from the view for the current case (db::Error when it has none).
    core::Value currentValue(const QString& field) const;
    // How often the services query ran (the sanctions page counts its own).
    int serviceLoads() const { return serviceLoads_; }

    void refreshDetails();
    void refreshStatus();
    void freezeColumns();
    void saveSegment();
    void editMarked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildStatusBar();
    void buildContextMenu();
    void caseMoved();
    void sanctionsChanged(review::Recomputation verdict);
    // The work of the slots above, which let no exception out.
    void showDetails();
    void showSanctionsChanged(review::Recomputation verdict);
    void editMarkedCases();

    db::Connection& connection_;
    core::IniFile& ini_;
    core::Prompter& prompter_;
    QPointer<TGroupEditForm> groupEdit_;
    int serviceLoads_ = 0;
    bool maximised_ = false;
};

} // namespace review::ui
