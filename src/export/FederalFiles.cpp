#include "export/FederalFiles.h"

#include "core/Money.h"
#include "core/TextFile.h"
#include "db/Connection.h"
#include "export/ExchangeName.h"
#include "export/RegisterXml.h"

#include <QDate>
#include <QHash>
#include <algorithm>

namespace exportfiles {

namespace {

constexpr int kTimeoutSeconds = 1800;
const QString kFund = QStringLiteral("T79");

// Elements stored joined by commas because they repeat in the file.
bool repeats(const QString& element)
{
    static const QStringList list{QStringLiteral("DOST"), QStringLiteral("DOST_P"), QStringLiteral("VNOV_M"),
                                  QStringLiteral("CODE_EXP")};
    return list.contains(element);
}

ValueKind kindOf(const db::ResultSet& r, int column)
{
    switch (r.columns()[column].type) {
    case core::Value::Type::DateTime: return ValueKind::Date;
    case core::Value::Type::Decimal:
    case core::Value::Type::Double: return ValueKind::Number;
    default: return ValueKind::AsStored;
    }
}

// Nothing but spaces: the server's NULLIF(x, '') takes such a text for empty (trailing spaces do
// not count in its comparisons).
bool blank(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar ch) { return ch == u' '; });
}

// Writes the elements of a row whose columns exist, in the order given; empty values are left out.
void writeRow(core::XmlLineWriter& w, const db::ResultSet& r, int row, const QStringList& elements)
{
    for (const QString& e : elements) {
        const int c = r.columnIndex(e);
        if (c < 0)
            continue;
        const QString text = xmlValueText(r.value(row, c), kindOf(r, c));
        if (blank(text))
            continue;
        if (repeats(e)) {
            for (const QString& piece : text.split(u',')) {
                if (!piece.trimmed().isEmpty())
                    w.element(e, piece.trimmed());
            }
        } else {
            w.element(e, text);
        }
    }
}

QStringList words(const char* text)
{
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

// Rows of a result by the value of a parent key column.
QHash<qint64, QList<int>> byParent(const db::ResultSet& r, const QString& column)
{
    QHash<qint64, QList<int>> out;
    const int c = r.requireColumn(column);
    for (int i = 0; i < r.rowCount(); ++i)
        out[r.value(i, c).toInteger()].append(i);
    return out;
}

core::Money amount(const db::ResultSet& r, int row, const QString& column)
{
    return core::Money::orZero(r.value(row, column));
}

QString number(core::Money v)
{
    return v.numberText();
}

// The document on one line, as the server's functions return it (FOR XML puts no breaks between
// elements): the export writes either text followed by one CR LF, so both engines give the same bytes.
QString oneLine(const core::XmlLineWriter& w)
{
    return w.lines().join(QString());
}

// The kind letters in front of the sender's type: H, T, D… and DP, DV… (a digit follows one letter).
QString kindPart(const QString& loadedName)
{
    return loadedName.size() > 2 && !loadedName[2].isDigit() ? loadedName.left(2) : loadedName.left(1);
}

// The fund receives the files of everyone but itself: its own export goes to the other party of the
// register as it was loaded (HM790001T79_… gives …T79M790001_…), the fund only when that name
// cannot be read.
QString receiverOf(const QString& sender, const QString& loadedName)
{
    if (sender != kFund)
        return kFund;
    return fundCounterpart(loadedName, kFund).value_or(kFund);
}

} // namespace

std::optional<PersonalFile> personalFile(db::Connection& connection, qint64 idZglvPers)
{
    const db::ResultSet reg = connection.queryNamed(QStringLiteral("export_federal_register"),
                                                    {{QStringLiteral("IDP"), idZglvPers}});
    if (reg.isEmpty())
        return std::nullopt;
    PersonalFile out;
    const core::Value year = reg.value(0, u"YEAR"), month = reg.value(0, u"MONTH");
    out.nomer = reg.value(0, u"Nomer").isNull()
                    ? connection
                          .queryNamed(QStringLiteral("export_federal_next_nomer"),
                                      {{QStringLiteral("YEAR"), year}, {QStringLiteral("MONTH"), month}})
                          .value(0, 0)
                          .toInteger()
                    : reg.value(0, u"Nomer").toInteger();
    const QString ownCode = reg.value(0, u"own_code").toText().trimmed();
    const QString ownType = reg.value(0, u"own_type").toText().trimmed();
    const QString type = ownType.isEmpty() ? QStringLiteral("S") : ownType.left(1).toUpper();
    const QString body = type + ownCode + receiverOf(type + ownCode, reg.value(0, u"NAME_FILE").toText()) + u'_' +
                         QStringLiteral("%1").arg(year.toInteger() % 100, 2, 10, QChar(u'0')) +
                         QStringLiteral("%1").arg(month.toInteger(), 2, 10, QChar(u'0')) + QString::number(out.nomer);
    out.fl = u'L' + body;
    out.fl1 = kindPart(reg.value(0, u"NAME_FILE").toText()).toUpper() + body;

    const db::ResultSet persons = connection.queryNamed(QStringLiteral("export_federal_persons"),
                                                        {{QStringLiteral("IDP"), idZglvPers}}, kTimeoutSeconds);
    core::XmlLineWriter w;
    w.open(QStringLiteral("PERS_LIST"));
    w.open(QStringLiteral("ZGLV"));
    const QString version = reg.value(0, u"pers_version").toText();
    w.element(QStringLiteral("VERSION"), version.isEmpty() ? QStringLiteral("3.1") : version);
    w.element(QStringLiteral("DATA"), QDate::currentDate().toString(Qt::ISODate));
    w.element(QStringLiteral("FILENAME"), out.fl);
    w.element(QStringLiteral("FILENAME1"), out.fl1);
    w.close(QStringLiteral("ZGLV"));
    const QStringList fields = words("ID_PAC FAM IM OT W DR DOST TEL FAM_P IM_P OT_P W_P DR_P DOST_P MR DOCTYPE DOCSER "
                                     "DOCNUM DOCDATE DOCORG SNILS OKATOG OKATOP COMENTP");
    for (int i = 0; i < persons.rowCount(); ++i) {
        w.open(QStringLiteral("PERS"));
        writeRow(w, persons, i, fields);
        w.close(QStringLiteral("PERS"));
    }
    w.close(QStringLiteral("PERS_LIST"));
    out.xml = oneLine(w);
    return out;
}

namespace {

// The rows of one register's main file, each table's rows by the key of their parent.
struct MainRows {
    db::ResultSet reg, entries, completed, cases, services, sanctions;
    QHash<qint64, QList<int>> completedOf, casesOf, servicesOf, sanctionsOf;

    MainRows(db::Connection& connection, qint64 idFiles)
    {
        const db::Params id{{QStringLiteral("ID"), idFiles}};
        reg = connection.queryNamed(QStringLiteral("export_federal_file"), id);
        entries = connection.queryNamed(QStringLiteral("export_federal_entries"), id, kTimeoutSeconds);
        completed = connection.queryNamed(QStringLiteral("export_federal_completed_cases"), id, kTimeoutSeconds);
        cases = connection.queryNamed(QStringLiteral("export_federal_cases"), id, kTimeoutSeconds);
        services = connection.queryNamed(QStringLiteral("export_federal_services"), id, kTimeoutSeconds);
        sanctions = connection.queryNamed(QStringLiteral("export_federal_sanctions"), id, kTimeoutSeconds);
        completedOf = byParent(completed, QStringLiteral("ID_PACIENT"));
        casesOf = byParent(cases, QStringLiteral("ID_Z_SL"));
        servicesOf = byParent(services, QStringLiteral("ID_SLUCH"));
        sanctionsOf = byParent(sanctions, QStringLiteral("owner_z_sl"));
    }
};

// The results of control: sanctions by kind, and what remains accepted of each completed case.
struct Control {
    core::Money sanctionTotal[3];
    QHash<qint64, core::Money> accepted;
    core::Money acceptedTotal;

    explicit Control(const MainRows& r)
    {
        for (int i = 0; i < r.sanctions.rowCount(); ++i) {
            const qint64 tip = r.sanctions.value(i, u"S_TIP").toInteger();
            if (tip >= 1 && tip <= 3)
                sanctionTotal[tip - 1] += amount(r.sanctions, i, QStringLiteral("S_SUM"));
        }
        for (int i = 0; i < r.completed.rowCount(); ++i) {
            const qint64 key = r.completed.value(i, u"ID_Z_SL").toInteger();
            core::Money sanctioned;
            for (int k : r.sanctionsOf.value(key))
                sanctioned += amount(r.sanctions, k, QStringLiteral("S_SUM"));
            const core::Money sump = amount(r.completed, i, QStringLiteral("SUMV")) - sanctioned;
            accepted.insert(key, sump);
            acceptedTotal += sump;
        }
    }
};

void writeMainHeader(core::XmlLineWriter& w, const MainRows& r, const Control& control, const QString& fl1)
{
    w.open(QStringLiteral("ZGLV"));
    const QString version = r.reg.isEmpty() ? QString() : r.reg.value(0, u"VERSION").toText();
    w.element(QStringLiteral("VERSION"), version.isEmpty() ? QStringLiteral("3.1") : version);
    w.element(QStringLiteral("DATA"), QDate::currentDate().toString(Qt::ISODate));
    w.element(QStringLiteral("FILENAME"), fl1);
    w.element(QStringLiteral("SD_Z"), QString::number(r.completed.rowCount()));
    w.close(QStringLiteral("ZGLV"));
    w.open(QStringLiteral("SCHET"));
    if (!r.reg.isEmpty())
        writeRow(w, r.reg, 0, words("CODE CODE_MO YEAR MONTH NSCHET DSCHET PLAT SUMMAV COMENTS"));
    w.element(QStringLiteral("SUMMAP"), number(control.acceptedTotal));
    w.element(QStringLiteral("SANK_MEK"), number(control.sanctionTotal[0]));
    w.element(QStringLiteral("SANK_MEE"), number(control.sanctionTotal[1]));
    w.element(QStringLiteral("SANK_EKMP"), number(control.sanctionTotal[2]));
    w.close(QStringLiteral("SCHET"));
}

// One completed case with its cases, their services, and its sanctions.
void writeCompletedCase(core::XmlLineWriter& w, const MainRows& r, const Control& control, int z)
{
    static const QStringList completedHead = words(
        "IDCASE USL_OK VIDPOM FOR_POM NPR_MO NPR_DATE LPU DATE_Z_1 DATE_Z_2 KD_Z VNOV_M RSLT ISHOD OS_SLUCH VB_P");
    static const QStringList caseFields = words("SL_ID LPU_1 PODR PROFIL PROFIL_K DET P_CEL NHISTORY P_PER DATE_1 "
                                                "DATE_2 KD WEI DS0 DS1 DS2 DS3 C_ZAB DN CODE_MES1 CODE_MES2 REAB PRVS "
                                                "VERS_SPEC IDDOKT ED_COL TARIF SUM_M");
    static const QStringList serviceFields = words("IDSERV LPU LPU_1 PODR PROFIL VID_VME DET DATE_IN DATE_OUT DS "
                                                   "CODE_USL KOL_USL TARIF SUMV_USL PRVS CODE_MD NPL COMENTU");
    static const QStringList sanctionFields = words(
        "S_CODE S_SUM S_TIP SL_ID S_OSN DATE_ACT NUM_ACT CODE_EXP S_COM S_IST");
    const qint64 zKey = r.completed.value(z, u"ID_Z_SL").toInteger();
    w.open(QStringLiteral("Z_SL"));
    writeRow(w, r.completed, z, completedHead);
    for (int s : r.casesOf.value(zKey)) {
        w.open(QStringLiteral("SL"));
        writeRow(w, r.cases, s, caseFields);
        for (int u : r.servicesOf.value(r.cases.value(s, u"ID_SLUCH").toInteger())) {
            w.open(QStringLiteral("USL"));
            writeRow(w, r.services, u, serviceFields);
            w.close(QStringLiteral("USL"));
        }
        writeRow(w, r.cases, s, words("COMENTSL"));
        w.close(QStringLiteral("SL"));
    }
    writeRow(w, r.completed, z, words("IDSP SUMV OPLATA"));
    w.element(QStringLiteral("SUMP"), number(control.accepted.value(zKey)));
    core::Money sanctioned;
    for (int k : r.sanctionsOf.value(zKey)) {
        w.open(QStringLiteral("SANK"));
        writeRow(w, r.sanctions, k, sanctionFields);
        w.close(QStringLiteral("SANK"));
        sanctioned += amount(r.sanctions, k, QStringLiteral("S_SUM"));
    }
    if (!r.sanctionsOf.value(zKey).isEmpty())
        w.element(QStringLiteral("SANK_IT"), number(sanctioned));
    w.close(QStringLiteral("Z_SL"));
}

} // namespace

QString mainFile(db::Connection& connection, qint64 idFiles, const QString& fl1)
{
    const MainRows r(connection, idFiles);
    const Control control(r);
    core::XmlLineWriter w;
    w.open(QStringLiteral("ZL_LIST"));
    writeMainHeader(w, r, control, fl1);
    const QStringList entryFields = words("N_ZAP PR_NOV");
    const QStringList personFields = words(
        "ID_PAC VPOLIS SPOLIS NPOLIS ENP ST_OKATO SMO SMO_OGRN SMO_OK SMO_NAM INV MSE NOVOR VNOV_D");
    for (int e = 0; e < r.entries.rowCount(); ++e) {
        w.open(QStringLiteral("ZAP"));
        writeRow(w, r.entries, e, entryFields);
        w.open(QStringLiteral("PACIENT"));
        writeRow(w, r.entries, e, personFields);
        w.close(QStringLiteral("PACIENT"));
        for (int z : r.completedOf.value(r.entries.value(e, u"ID_PACIENT").toInteger()))
            writeCompletedCase(w, r, control, z);
        w.close(QStringLiteral("ZAP"));
    }
    w.close(QStringLiteral("ZL_LIST"));
    return oneLine(w);
}

} // namespace exportfiles
