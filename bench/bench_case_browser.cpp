// The case browser listing 158,000 cases: the time from applying an empty filter to the first
// rows painted and to the whole listing, against the sqlite3 shell running the same statement to
// /dev/null; the longest the interface thread was busy meanwhile; the heap the listing takes per
// case, and again after applying the filter a second time.
#include "BenchSupport.h"
#include "cli/ConsolePrompter.h"
#include "core/IniFile.h"
#include "db/Connection.h"
#include "db/Schema.h"
#include "gui/GridView.h"
#include "gui/ResultGrid.h"
#include "gui/ResultModel.h"
#include "review/ui/TAllForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int kCases = 158000;

// One completed case per entry, one case with one service each, filled by the database itself.
void fill(db::Connection& c)
{
    const QString cte =
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(kCases);
    c.exec(QStringLiteral("INSERT INTO FILES (NAME_FILE, CODE_MO, YEAR, MONTH, NSCHET, SUMMAV) "
                          "VALUES ('HM610099S61001_24011.xml', '610099', 2024, 1, '1', 0)"));
    c.exec(cte + QStringLiteral("INSERT INTO PACIENT (ID_PACIENT, ID_FILES, N_ZAP, VPOLIS, NPOLIS, SMO) "
                                "SELECT i, 1, i, 3, printf('%016d', i), '61001' FROM n"));
    c.exec(cte + QStringLiteral(
                     "INSERT INTO Z_SL (ID_Z_SL, ID_PACIENT, IDCASE, USL_OK, VIDPOM, RSLT, ISHOD, IDSP, SUMV, OPLATA) "
                     "SELECT i, i, i, 3, 12, 301, 304, 29, 1500.50, 1 FROM n"));
    c.exec(cte + QStringLiteral("INSERT INTO SLUCH (ID_SLUCH, ID_Z_SL, SL_ID, PROFIL, DS1, PRVS, SUM_M, KD, NHISTORY, "
                                "DATE_1, DATE_2) SELECT i, i, printf('SL%d', i), 97, 'J06.9', 76, 1500.50, 1, "
                                "printf('%d', i), '2024-01-10', '2024-01-15' FROM n"));
    c.exec(cte + QStringLiteral("INSERT INTO USL (ID_USL, ID_SLUCH, IDSERV, CODE_USL, KOL_USL, TARIF, SUMV_USL) "
                                "SELECT i, i, '1', 'B01.047.001', 1, 1500.50, 1500.50 FROM n"));
}

struct Figures {
    int rows = 0;
    int fields = 0;
    qint64 firstRowsNs = 0, wholeNs = 0, longestPauseMs = 0;
    double heapPerCase = 0, heapPerCaseAgain = 0;
};

// Applies the empty filter in a browser over the connection until every case is listed, then again.
Figures measure(QApplication& app, review::ui::TAllForm& form)
{
    Figures f;
    gui::ResultGrid* grid = form.AllGridEh;
    // The interface thread's longest pause: a timer that should tick every 10 ms.
    QElapsedTimer tick;
    QTimer beat;
    beat.setInterval(10);
    QObject::connect(&beat, &QTimer::timeout, [&] { f.longestPauseMs = std::max(f.longestPauseMs, tick.restart()); });

    struct FirstRows : QObject {
        gui::ResultGrid* grid;
        qint64 at = -1;
        QElapsedTimer* clock;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && at < 0 && grid->model()->rowCount() > 0)
                at = clock->nsecsElapsed();
            return QObject::eventFilter(o, e);
        }
    } first;
    QElapsedTimer t;
    first.grid = grid;
    first.clock = &t;
    grid->view()->viewport()->installEventFilter(&first);
    const qint64 heapBefore = bench::heapInUse();
    t.start();
    tick.start();
    beat.start();
    grid->applyFilter();
    while (grid->fetching())
        app.processEvents(QEventLoop::WaitForMoreEvents, 5);
    f.wholeNs = t.nsecsElapsed();
    while (first.at < 0) {
        grid->view()->viewport()->update();
        app.processEvents();
    }
    beat.stop();
    grid->view()->viewport()->removeEventFilter(&first);
    f.firstRowsNs = first.at;
    const qint64 heapAfter = bench::heapInUse();
    f.rows = grid->model()->rowCount();
    f.fields = grid->model()->result().columnCount();
    // The same filter applied again: the earlier listing goes before the new one comes.
    grid->applyFilter();
    while (grid->fetching())
        app.processEvents(QEventLoop::WaitForMoreEvents, 5);
    const qint64 heapAgain = bench::heapInUse();
    f.heapPerCase = double(heapAfter - heapBefore) / double(std::max(f.rows, 1));
    f.heapPerCaseAgain = double(heapAgain - heapBefore) / double(std::max(f.rows, 1));
    return f;
}

void print(const char* engine, const Figures& f, qint64 shellNs, qint64 shellOneNs)
{
    std::printf("%s: cases listed: %d (%d fields)\n", engine, f.rows, f.fields);
    std::printf("%s: filter to first rows painted: %.0f ms (the sqlite3 shell's first row: %.0f ms)\n", engine,
                double(f.firstRowsNs) / 1e6, double(shellOneNs) / 1e6);
    std::printf("%s: filter to the whole listing / sqlite3 shell to /dev/null: %.2f\n", engine,
                double(f.wholeNs) / double(shellNs));
    std::printf("%s: longest pause of the interface thread while fetching: %lld ms\n", engine, f.longestPauseMs);
    std::printf("%s: heap per listed case: %.0f bytes; after applying the filter again: %.0f bytes\n", engine,
                f.heapPerCase, f.heapPerCaseAgain);
}

} // namespace

int main(int argc, char** argv)
{
    bench::preferOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    auto c = bench::freshDatabase(dir);
    fill(*c);

    cli::ConsolePrompter prompter;
    core::IniFile ini(dir.filePath(QStringLiteral("korvalis.ini")));
    review::ui::TAllForm form(*c, ini, prompter, nullptr);
    form.resize(1400, 900);
    form.show();
    app.processEvents();
    const Figures native = measure(app, form);

    QString sql = form.AllGridEh->lastStatement();
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    shell.start(QStringLiteral("sqlite3"), {dir.filePath(QStringLiteral("bench.db")), sql});
    shell.waitForFinished(-1);
    const qint64 shellNs = t.nsecsElapsed();
    // The shell's first row: the same statement stopped after one row.
    QProcess one;
    one.setStandardOutputFile(QProcess::nullDevice());
    t.restart();
    one.start(QStringLiteral("sqlite3"), {dir.filePath(QStringLiteral("bench.db")),
                                          sql.left(sql.lastIndexOf(QLatin1Char(';'))) + QStringLiteral(" LIMIT 1;")});
    one.waitForFinished(-1);
    const qint64 shellOneNs = t.nsecsElapsed();
    print("sqlite", native, shellNs, shellOneNs);

    // The same through the ODBC engine (SQLite's ODBC driver over the same file).
    {
        db::ConnectionSettings s;
        // StepAPI: the driver reads the rows as they are asked for, as a server sends them, instead
        // of the whole result before the first.
        s.odbc = QStringLiteral("Driver=SQLite3;Database=%1;StepAPI=1;").arg(dir.filePath(QStringLiteral("bench.db")));
        auto odbc = db::connect(s);
        review::ui::TAllForm odbcForm(*odbc, ini, prompter, nullptr);
        odbcForm.resize(1400, 900);
        odbcForm.show();
        app.processEvents();
        print("odbc", measure(app, odbcForm), shellNs, shellOneNs);
    }

    // A picture of the browser over the data, for those who review it (kept out of the repository).
    if (const QString shot = qEnvironmentVariable("KORVALIS_SCREENSHOT"); !shot.isEmpty()) {
        c->exec(QStringLiteral("INSERT INTO SANK (sluch_id, S_CODE, S_SUM, S_TIP, S_OSN, S_IST, S_COM) "
                               "VALUES (2, 'A', 500.25, 2, 51, 2, 'замечание')"));
        form.AllGridEh->reread(core::Value(qint64(2)));
        if (const QString during = qEnvironmentVariable("KORVALIS_SCREENSHOT_FETCHING"); !during.isEmpty()) {
            while (form.AllGridEh->model()->rowCount() < 1000)
                app.processEvents();
            form.grab().save(during);
        }
        while (form.AllGridEh->fetching())
            app.processEvents();
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 300)
            app.processEvents();
        form.grab().save(shot);
        if (const QString stopped = qEnvironmentVariable("KORVALIS_SCREENSHOT_CANCELLED"); !stopped.isEmpty()) {
            form.AllGridEh->applyFilter();
            while (form.AllGridEh->model()->rowCount() < 5000)
                app.processEvents();
            form.AllGridEh->cancelFetch();
            while (form.AllGridEh->fetching())
                app.processEvents();
            form.grab().save(stopped);
        }
    }
    return native.rows == kCases ? 0 : 1;
}
