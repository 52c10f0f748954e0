#include "app/ui/MainForm.h"

#include "app/Startup.h"
#include "app/ui/ConnectUserDialog.h"
#include "app/ui/OptionsForm.h"
#include "core/Error.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTimer>

namespace app::ui {

namespace {

struct MenuEntry {
    const char* component; // nullptr: a new top-level menu
    const char* caption;   // nullptr: a separator
};

// The menu in its order; a top-level entry is followed by its items.
const MenuEntry kMenu[] = {
    {nullptr, "Загрузить"},
    {"N33", "Загрузить"},
    {"N19", "ответ идентификации"},
    {"N31", nullptr},
    {"N32", "EKMP_IN_104"},
    {nullptr, "Просмотр"},
    {"N11", "Случаев"},
    {"N2", "Загруженные файлы"},
    {"N15", nullptr},
    {"N30", "Реэкспертизы"},
    {"N1042", "ЭКМП 104"},
    {nullptr, "Операции"},
    {"N8", "Экспертиза"},
    {"N9", "Идентификация"},
    {nullptr, "Отчеты"},
    {"N6", "Универсальный отчет"},
    {"N7", "Отчет "},
    {"N24", "Форма 2"},
    {"N23", nullptr},
    {"N151", "Мониторинг №15"},
    {"N26", "СМП"},
    {"N231", "Приказ №23"},
    {"N27", "Диспансеризация"},
    {"N28", "Госпитализации по 4694/30/и"},
    {"N29", "8859/91/и"},
    {"N1041", "Приказ 104"},
    {nullptr, "Сервис"},
    {"N22", "Загрузка классификаторов нового образца"},
    {"N17", "Индексирование"},
    {"N20", "Загрузка справочника СМО"},
    {"N25", "Загрузка справочника МО"},
    {"N14", "Загрузка классификаторов"},
};

} // namespace

TMainForm::TMainForm(app::Session& session, core::Prompter& prompter, app::CommandLine commandLine, QWidget* parent)
    : QMainWindow(parent)
    , session_(session)
    , prompter_(prompter)
    , commandLine_(std::move(commandLine))
    , mdi_(new QMdiArea(this))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Korvalis"));
    mdi_->setObjectName(QStringLiteral("mdiArea"));
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    buildMenu();
}

void TMainForm::buildMenu()
{
    QMenu* menu = nullptr;
    for (const MenuEntry& e : kMenu) {
        if (!e.component) {
            menu = menuBar()->addMenu(QString::fromUtf8(e.caption));
            menu->setObjectName(QStringLiteral("menu_") + QString::fromUtf8(e.caption));
            continue;
        }
        const QString component = QString::fromLatin1(e.component);
        QAction* a = e.caption ? menu->addAction(QString::fromUtf8(e.caption)) : menu->addSeparator();
        a->setObjectName(component);
        // Present but disabled until its window exists: nothing pretends to work.
        a->setEnabled(!e.caption);
        actions_.insert(component, a);
    }
}

void TMainForm::enable(const QString& component, std::function<void()> handler)
{
    QAction* a = action(component);
    if (!a)
        return;
    a->setEnabled(true);
    connect(a, &QAction::triggered, this, [this, handler = std::move(handler)] {
        try {
            handler();
        } catch (const core::Error& e) {
            prompter_.error(e.message(), QStringLiteral("Ошибка"));
        }
    });
}

QMdiSubWindow* TMainForm::addChildWindow(QWidget* window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = mdi_->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return sub;
}

void TMainForm::setChildWindow(const QString& component, std::function<QWidget*(TMainForm&)> create)
{
    enable(component, [this, create = std::move(create)] { addChildWindow(create(*this)); });
}

void TMainForm::setDialog(const QString& component, std::function<QDialog*(TMainForm&)> create, bool modal)
{
    enable(component, [this, component, modal, create = std::move(create)] {
        QPointer<QDialog>& d = dialogs_[component];
        if (!d)
            d = create(*this);
        if (modal) {
            d->exec();
        } else {
            d->show();
            d->raise();
        }
    });
}

void TMainForm::setCommand(const QString& component, std::function<void(TMainForm&)> run)
{
    enable(component, [this, run = std::move(run)] { run(*this); });
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!started_) {
        started_ = true;
        // After the window is on screen, as the sign-in needs it as its parent.
        QTimer::singleShot(0, this, [this] {
            if (!startUp())
                close();
        });
    }
}

bool TMainForm::startUp()
{
    session_.closeConnection();
    app::SignIn signIn(session_.ini(), commandLine_, session_.mainDir, prompter_);
    TfConnectUser dialog(signIn, this);
    if (dialog.exec() != QDialog::Accepted || !dialog.EnterUser())
        return false;
    session_.setConnection(dialog.takeConnection());

    QApplication::setOverrideCursor(Qt::WaitCursor);
    app::StartupResult r;
    try {
        r = app::startAfterSignIn(session_, windowTitle(), [this](QString& caption) {
            QApplication::setOverrideCursor(Qt::ArrowCursor);
            TOptionsForm options(session_, prompter_, this);
            options.exec();
            QApplication::restoreOverrideCursor();
            if (options.cancelled())
                return false;
            if (!options.chosenName().isEmpty())
                caption = options.chosenName();
            return true;
        });
    } catch (const core::Error& e) {
        QApplication::restoreOverrideCursor();
        prompter_.error(e.message(), QStringLiteral("Ошибка"));
        return false;
    }
    QApplication::restoreOverrideCursor();
    if (!r.proceed)
        return false;
    setWindowTitle(r.caption);
    applyMenuMode();
    return true;
}

void TMainForm::applyMenuMode()
{
    const bool mode = session_.interTerritorial();
    for (const QString& component : app::interTerritorialMenuItems()) {
        if (QAction* a = action(component))
            a->setVisible(mode);
    }
}

} // namespace app::ui
