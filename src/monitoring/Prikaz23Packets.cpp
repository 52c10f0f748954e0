#include "monitoring/Prikaz23Packets.h"

#include "core/Error.h"
#include "core/IniFile.h"
#include "core/Prompter.h"
#include "core/ValueText.h"
#include "db/Connection.h"
#include "monitoring/ReturnJournal.h"

namespace monitoring {

namespace {

constexpr int kTimeoutSeconds = 30;

using K = ValueKind;

} // namespace

Prikaz23Packets::Prikaz23Packets(db::Connection& connection)
    : connection_(connection)
    , today_([] { return QDate::currentDate(); })
{
}

const QList<PacketInfo>& Prikaz23Packets::packets()
{
    static const QList<PacketInfo> all{
        {Prikaz23Packet::Otdmo,
         QStringLiteral("Отделения"),
         QStringLiteral("OTDMO"),
         QStringLiteral("TKOMO79.xml"),
         QStringLiteral("prikaz23_packet_otdmo"),
         {{QStringLiteral("IDUMP"), K::Text},
          {QStringLiteral("IDOTD"), K::Text},
          {QStringLiteral("LPU"), K::Text},
          {QStringLiteral("PROF"), K::Text},
          {QStringLiteral("KOEF_D"), K::Decimal},
          {QStringLiteral("DATEBEG"), K::Date},
          {QStringLiteral("DATEEND"), K::Date}}},
        {Prikaz23Packet::Kusmov,
         QStringLiteral("Уровни отделений"),
         QStringLiteral("KUSMOV"),
         QStringLiteral("TLVL79.xml"),
         QStringLiteral("prikaz23_packet_kusmov"),
         {{QStringLiteral("IDUR"), K::Text},
          {QStringLiteral("IDOTD"), K::Text},
          {QStringLiteral("TIP_L"), K::Text},
          {QStringLiteral("LVL"), K::Text},
          {QStringLiteral("DATEBEG"), K::Date},
          {QStringLiteral("DATEEND"), K::Date}}},
        {Prikaz23Packet::Kusmoz,
         QStringLiteral("Коэф. уровней отделений"),
         QStringLiteral("KUSMOZ"),
         QStringLiteral("TLVLKOEF79.xml"),
         QStringLiteral("prikaz23_packet_kusmoz"),
         {{QStringLiteral("IDUMP"), K::Text},
          {QStringLiteral("TIP_L"), K::Text},
          {QStringLiteral("LVL"), K::Text},
          {QStringLiteral("KOEF_U"), K::Decimal},
          {QStringLiteral("DATEBEG"), K::Date},
          {QStringLiteral("DATEEND"), K::Date}}},
        {Prikaz23Packet::Bzst,
         QStringLiteral("Базовая ставка"),
         QStringLiteral("BZST"),
         QStringLiteral("TBST79.xml"),
         QStringLiteral("prikaz23_packet_bzst"),
         {{QStringLiteral("IDBZTS"), K::Text},
          {QStringLiteral("IDUMP"), K::Text},
          {QStringLiteral("BZTSZ"), K::Decimal},
          {QStringLiteral("DATEBEG"), K::Date},
          {QStringLiteral("DATEEND"), K::Date}}},
        {Prikaz23Packet::Zupr,
         QStringLiteral("КСГ"),
         QStringLiteral("ZUPR"),
         QStringLiteral("TSUKOEF79.xml"),
         QStringLiteral("prikaz23_packet_zupr"),
         {{QStringLiteral("IDUMP"), K::Text},
          {QStringLiteral("K_KSG"), K::Text},
          {QStringLiteral("KOEF_Z"), K::Decimal},
          {QStringLiteral("KOEF_U"), K::Decimal},
          {QStringLiteral("DATEBEG"), K::Date},
          {QStringLiteral("DATEEND"), K::Date}}},
        {Prikaz23Packet::Slk,
         QStringLiteral("КСЛП"),
         QStringLiteral("SLK"),
         QStringLiteral("TSLKOEF79.xml"),
         QStringLiteral("prikaz23_packet_slk"),
         {{QStringLiteral("IDSL"), K::Text},
          {QStringLiteral("NPR"), K::Text},
          {QStringLiteral("ZKOEF"), K::Decimal},
          {QStringLiteral("USLKOEF"), K::Text},
          {QStringLiteral("DATEBEG"), K::Date},
          {QStringLiteral("DATEEND"), K::Date}}},
    };
    return all;
}

const PacketInfo& Prikaz23Packets::info(Prikaz23Packet packet)
{
    for (const PacketInfo& p : packets()) {
        if (p.packet == packet)
            return p;
    }
    return packets().constFirst();
}

std::optional<Prikaz23Packet> Prikaz23Packets::byType(const QString& type)
{
    for (const PacketInfo& p : packets()) {
        if (p.type.compare(type, Qt::CaseInsensitive) == 0)
            return p.packet;
    }
    return std::nullopt;
}

QByteArray Prikaz23Packets::document(Prikaz23Packet packet) const
{
    const PacketInfo& p = info(packet);
    const db::ResultSet rows = connection_.queryNamed(p.query, {}, kTimeoutSeconds);
    ReturnDocument doc;
    doc.open(QStringLiteral("packet"));
    doc.open(QStringLiteral("zglv"), 1);
    doc.element(QStringLiteral("type"), p.type, 3);
    doc.element(QStringLiteral("version"), QStringLiteral("2.0"), 3);
    doc.element(QStringLiteral("date"), today_().toString(QStringLiteral("yyyy-MM-dd")), 3);
    doc.close(QStringLiteral("zglv"), 1);
    for (int r = 0; r < rows.rowCount(); ++r) {
        doc.open(QStringLiteral("zap"), 1);
        for (const PacketElement& e : p.elements) {
            const core::Value& v = rows.value(r, e.tag);
            if (e.tag == QLatin1String("DATEEND") && core::valueText(v).isEmpty())
                continue;
            doc.value(e.tag, v, 3, e.kind);
        }
        doc.close(QStringLiteral("zap"), 1);
    }
    doc.close(QStringLiteral("packet"));
    return doc.bytes();
}

QStringList Prikaz23Packets::write(Prikaz23Packet packet, const QString& folder, const QString& copyFolder) const
{
    const PacketInfo& p = info(packet);
    const QByteArray bytes = document(packet);
    QStringList written{writeReturnFile(folder, p.fileName, bytes)};
    if (packet == Prikaz23Packet::Slk && !copyFolder.isEmpty())
        written.append(writeReturnFile(copyFolder, p.fileName, bytes));
    return written;
}

bool Prikaz23Packets::command(Prikaz23Packet packet, core::Prompter& prompter, core::IniFile& ini) const
{
    const auto folder = core::chooseFolder(prompter, QStringLiteral("Папка для выгрузки реестров"), QString());
    if (!folder)
        return false;
#ifdef Q_OS_WIN
    const QString defaultCopy = QStringLiteral("C:\\");
#else
    const QString defaultCopy;
#endif
    write(packet, *folder, ini.readString(QStringLiteral("Directory"), QStringLiteral("Prikaz23SLK"), defaultCopy));
    prompter.inform(QStringLiteral("OK"));
    return true;
}

} // namespace monitoring
