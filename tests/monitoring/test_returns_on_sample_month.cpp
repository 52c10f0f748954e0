#include "ReturnData.h"
#include "ReturnsSample.h"
#include "SampleRegisters.h"
#include "db/Connection.h"
#include "intake/Identification.h"
#include "intake/RegisterLoad.h"
#include "monitoring/Prikaz23Packets.h"
#include "monitoring/Prikaz23Reference.h"
#include "monitoring/ReturnJournal.h"
#include "monitoring/ReturnKinds.h"

#include <QRegularExpression>

namespace {

// Every return of the monitoring subsystem over a generated month, written by the generator and
// taken in as the program takes such files: the organisation's registers (its dispensarisation
// register among them) loaded and identified, the reference files of order No. 23 loaded, the
// population register filled for the generated persons. Each file well-formed, and each holds
// cases.
TEST(ReturnsOnASampleMonth, EveryReturnHoldsCasesOfTheGeneratedMonth)
{
    testing_support::ReturnData data{QStringLiteral("sqlite")};
    samples::SampleOptions o;
    o.completedCases = 3000;
    o.year = 2018;
    o.month = 3;
    const QString in = data.folder(QStringLiteral("in"));
    QList<samples::SamplePair> pairs = samples::writeSampleMonth(in, o);
    pairs.append(samples::writeDispensarisationPair(in, o));
    EXPECT_TRUE(pairs.last().mainName.startsWith(QStringLiteral("DPM"))) << pairs.last().mainName.toStdString();
    QStringList personal;
    for (const samples::SamplePair& p : pairs)
        personal.append(p.personalPath);
    core::NoProgress progress;
    intake::RegisterLoad(data.connection(), progress, data.path() + QStringLiteral("/error.log")).run(personal);
    ASSERT_EQ(data.count(QStringLiteral("SELECT COUNT(*) FROM Z_SL")), 3000 + 300 + 600);
    ASSERT_TRUE(intake::Identification(data.connection()).run().ok);
    for (const auto& [table, path] : samples::writeReferenceFiles(in, pairs))
        EXPECT_GT(monitoring::loadReferenceTable(data.connection(), *monitoring::prikaz23Table(table), path, progress),
                  0)
            << table.toStdString();
    samples::seedPopulationRegister(data.connection(), pairs);

    const QString out = data.folder(QStringLiteral("out"));
    // What each kind's file must show: the element that stands for one case (or one doctor), and
    // for some kinds the lines that the generated data must reach.
    const std::pair<const char*, const char*> items[] = {{"monitor15", "<ZAP>"},
                                                         {"smp", "<SV_PR_GS>"},
                                                         {"prikaz23", "<ZAP>"},
                                                         {"prikaz23", "<K_KSG>DIAL</K_KSG>"},
                                                         {"prikaz23", "<PODR>93.05_610099</PODR>"},
                                                         {"disp", "<ZAP>"},
                                                         {"disp", "<C_POKL>4</C_POKL>"},
                                                         {"disp", "<C_POKL>5</C_POKL>"},
                                                         {"gosp", "<ZAP>"},
                                                         {"8859-fa", "<SMR>"},
                                                         {"8859-fc", "<C_POKL>2</C_POKL>"},
                                                         {"8859-fe", "<ZAP>"}};
    for (const auto& [code, item] : items) {
        SCOPED_TRACE(code);
        const monitoring::ReturnKind* kind = monitoring::returnKind(QLatin1String(code));
        ASSERT_NE(kind, nullptr);
        monitoring::ReturnJournal journal(data.connection(), *kind);
        const monitoring::JournalRow row = journal.form(QStringLiteral("2018 03"));
        const QString path = journal.exportTo(row.id, out, progress);
        testing_support::expectReturnFileShape(path);
        EXPECT_GT(testing_support::returnLines(path).filter(QRegularExpression(QLatin1String(item) + u'$')).size(), 0)
            << path.toStdString();
    }
    const monitoring::Prikaz23Packets packets(data.connection());
    for (const monitoring::PacketInfo& p : monitoring::Prikaz23Packets::packets()) {
        const QString path = packets.write(p.packet, out).constFirst();
        testing_support::expectReturnFileShape(path);
        EXPECT_GT(testing_support::returnLines(path).filter(QStringLiteral(" <zap>")).size(), 0)
            << p.type.toStdString();
    }
}

} // namespace
