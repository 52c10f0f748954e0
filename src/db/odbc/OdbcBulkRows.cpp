#include "db/odbc/OdbcBulkRows.h"

#include "db/ColumnTypes.h"
#include "db/Error.h"

#include <QRegularExpression>
#include <algorithm>

namespace db {

namespace {

// True for the first two bytes of U+E000..U+E07F in UTF-8.
bool isPrivateUseLead(QByteArrayView utf8, qsizetype i)
{
    return uchar(utf8[i]) == 0xEE && i + 1 < utf8.size() && (uchar(utf8[i + 1]) == 0x80 || uchar(utf8[i + 1]) == 0x81);
}

void appendJsonString(QByteArray& out, QByteArrayView utf8, QByteArray& mapped, bool& privateUse)
{
    out.append('"');
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char ch = utf8[i];
        const auto b = uchar(ch);
        if (ch == '"' || ch == '\\' || b < 0x20) {
            // U+E000 + b in UTF-8
            out.append(char(0xEE)).append(char(0x80 + (b >> 6))).append(char(0x80 | (b & 0x3F)));
            if (!mapped.contains(ch))
                mapped.append(ch);
        } else {
            privateUse = privateUse || isPrivateUseLead(utf8, i);
            out.append(ch); // UTF-8 as it is: Cyrillic stays intact
        }
    }
    out.append('"');
}

bool isDateTime(const QString& declared)
{
    return declaredType(declared).type == core::Value::Type::DateTime;
}

// "YYYY-MM-DD HH:MM…" with a "T": the form every server language reads as year, month, day.
QByteArray isoDateTime(QByteArrayView bytes)
{
    QByteArray iso = bytes.toByteArray();
    if (iso.size() > 10 && iso[10] == ' ')
        iso[10] = 'T';
    return iso;
}

// A declared type as the server's catalogue spells it, safe to stand in the WITH clause.
QString withType(const QString& declared)
{
    static const QRegularExpression plain(QStringLiteral(R"(^[A-Za-z]+( ?\((\d+( ?, ?\d+)?|max)\))?$)"));
    if (!plain.match(declared).hasMatch())
        throw Error(Error::Kind::Parameter, QStringLiteral("тип поля «%1» не передать через OPENJSON").arg(declared));
    return declared;
}

// The server's message with the table it was writing, so a refusal in a batch says where.
[[noreturn]] void failIn(const BatchTable& table, const Error& e)
{
    throw Error(e.kind(), QStringLiteral("таблица %1: %2").arg(table.name, e.serverText()), e.nativeCode(),
                e.sqlState());
}

} // namespace

OpenJsonRows openJsonRows(const BatchTable& table, const std::vector<int>& columns, const std::vector<Cell>& cells,
                          std::size_t rows, const QByteArray& text)
{
    std::vector<bool> dates;
    for (int col : columns)
        dates.push_back(col < table.types.size() && isDateTime(table.types[col]));
    const std::size_t width = columns.size();
    OpenJsonRows result;
    result.mapped.resize(width);
    QByteArray& out = result.json;
    out.reserve(qsizetype(rows * width * 10 + text.size() + 2));
    out.append('[');
    for (std::size_t r = 0; r < rows; ++r) {
        out.append(r == 0 ? "[" : ",[");
        for (std::size_t i = 0; i < width; ++i) {
            const Cell& c = cells[r * width + i];
            if (i > 0)
                out.append(',');
            const QByteArrayView bytes(text.constData() + c.integer, c.kind == Cell::Kind::Text ? c.size : 0);
            switch (c.kind) {
            case Cell::Kind::Null: out.append("null"); break;
            case Cell::Kind::Integer: out.append(QByteArray::number(c.integer)); break;
            case Cell::Kind::Real: out.append(QByteArray::number(c.real, 'g', 17)); break;
            case Cell::Kind::Blob:
                throw Error(Error::Kind::Parameter,
                            QStringLiteral("поле %1.%2: двоичные значения через OPENJSON не передаются")
                                .arg(table.name, table.columns[columns[i]]));
            case Cell::Kind::Text:
                if (dates[i])
                    appendJsonString(out, isoDateTime(bytes), result.mapped[i], result.privateUse);
                else
                    appendJsonString(out, bytes, result.mapped[i], result.privateUse);
            }
        }
        out.append(']');
    }
    out.append(']');
    return result;
}

QString openJsonInsert(const BatchTable& table, const std::vector<int>& columns, const std::vector<QByteArray>& mapped,
                       const std::vector<int>& constants)
{
    QStringList names, values, with;
    bool key = false;
    auto typeOf = [&](int col) {
        const QString type = withType(table.types.value(col));
        if (declaredType(type).type == core::Value::Type::Bytes)
            throw Error(Error::Kind::Parameter,
                        QStringLiteral("поле %1.%2: двоичные значения через OPENJSON не передаются")
                            .arg(table.name, table.columns[col]));
        // Read as datetime2, which takes the ISO text for what it is, and stored by the INSERT's own
        // conversion: Babelfish reads text as datetime several times slower than any other type.
        if (type.compare(QLatin1String("datetime"), Qt::CaseInsensitive) == 0 ||
            type.compare(QLatin1String("smalldatetime"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("datetime2(3)");
        return type;
    };
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int col = columns[i];
        const QString name = quotedName(table.columns[col]);
        names.append(name);
        with.append(QStringLiteral("%1 %2 '$[%3]'").arg(name, typeOf(col)).arg(i));
        QString value = name;
        if (i < mapped.size() && !mapped[i].isEmpty()) {
            // A binary collation: other collations may take private-use characters for nothing.
            value += QStringLiteral(" COLLATE Latin1_General_BIN2");
            for (char ch : mapped[i])
                value = QStringLiteral("REPLACE(%1, NCHAR(%2), NCHAR(%3))")
                            .arg(value)
                            .arg(0xE000 + int(uchar(ch)))
                            .arg(int(uchar(ch)));
        }
        values.append(value);
        key = key || col == table.identity;
    }
    for (std::size_t i = 0; i < constants.size(); ++i) {
        const int col = constants[i];
        names.append(quotedName(table.columns[col]));
        values.append(QStringLiteral("CAST(:K%1 AS %2)").arg(i).arg(typeOf(col)));
        key = key || col == table.identity;
    }
    const QString into = quotedName(table.name);
    QString sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM OPENJSON(CAST(:J AS nvarchar(max))) WITH (%4);")
                      .arg(into, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
                           with.join(QStringLiteral(", ")));
    if (key)
        sql = QStringLiteral("SET IDENTITY_INSERT %1 ON; %2 SET IDENTITY_INSERT %1 OFF;").arg(into, sql);
    return sql;
}

OdbcBulkEngine::OdbcBulkEngine(Connection& connection) : connection_(connection) {}

OdbcBulkEngine::~OdbcBulkEngine() = default;

bool OdbcBulkEngine::available(Connection& connection, QString* why)
{
    try {
        connection.query(QStringLiteral("SELECT count(*) AS n FROM OPENJSON(N'[[1]]') WITH (c0 int '$[0]')"));
        return true;
    } catch (const Error& e) {
        if (why)
            *why = e.serverText();
        return false;
    }
}

// The table locked for the rest of the transaction (a row is read so that the lock is taken:
// a plan that reads nothing may take none), then the key the server would give next: past
// the identity's current value once it has been used, and past the largest stored. An empty table
// at its seed has never numbered a row (sys.identity_columns would say so on SQL Server, but not
// every T-SQL engine fills it per table).
qint64 OdbcBulkEngine::firstKey(const BatchTable& table)
{
    const QString t = quotedName(table.name);
    connection_.query(QStringLiteral("SELECT TOP (1) 1 AS locked FROM %1 WITH (TABLOCKX, HOLDLOCK)").arg(t));
    const ResultSet r = connection_.query(
        QStringLiteral("SELECT CAST(IDENT_CURRENT(:T) AS bigint) AS at, CAST(IDENT_SEED(:T) AS bigint) AS seed,"
                       " (SELECT CAST(max(%2) AS bigint) FROM %1) AS stored")
            .arg(t, quotedName(table.identityName())),
        {{QStringLiteral("T"), table.name}});
    const qint64 at = r.value(0, u"at").toInteger();
    const qint64 seed = r.value(0, u"seed").toInteger();
    if (r.value(0, u"stored").isNull())
        return at <= seed ? seed : at + 1;
    return std::max(at, r.value(0, u"stored").toInteger()) + 1;
}

namespace {

bool sameCell(const Cell& a, const Cell& b, const QByteArray& text)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Cell::Kind::Null: return true;
    case Cell::Kind::Integer: return a.integer == b.integer;
    case Cell::Kind::Real: return a.real == b.real;
    default:
        return QByteArrayView(text.constData() + a.integer, a.size) ==
               QByteArrayView(text.constData() + b.integer, b.size);
    }
}

} // namespace

// Columns no row of the batch gives go unnamed, and a column that holds one value in every row
// goes as one parameter: the server's cost grows with the values it reads from the text.
void OdbcBulkEngine::insert(const BatchTable& table, const std::vector<int>& columns, const std::vector<Cell>& cells,
                            std::size_t rows, const QByteArray& text)
{
    const std::size_t width = columns.size();
    std::vector<std::size_t> varying, fixed;
    for (std::size_t i = 0; i < width; ++i) {
        bool any = table.hasDefault[std::size_t(columns[i])];
        bool same = rows > 1 && columns[i] != table.identity;
        for (std::size_t r = 0; r < rows && (!any || same); ++r) {
            const Cell& c = cells[r * width + i];
            any = any || c.kind != Cell::Kind::Null;
            same = same && sameCell(c, cells[i], text);
        }
        if (any)
            (same ? fixed : varying).push_back(i);
    }
    if (varying.empty() && !fixed.empty()) {
        varying.push_back(fixed.back());
        fixed.pop_back();
    }
    Batch b;
    for (std::size_t i : varying)
        b.columns.push_back(columns[i]);
    b.cells.reserve(rows * varying.size());
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t i : varying)
            b.cells.push_back(cells[r * width + i]);
    }
    for (std::size_t i : fixed) {
        b.constants.push_back(columns[i]);
        const Cell& c = cells[i];
        const bool date = isDateTime(table.types.value(columns[i])) && c.kind == Cell::Kind::Text;
        b.values.push_back(
            date ? core::Value(QString::fromLatin1(isoDateTime(QByteArrayView(text.constData() + c.integer, c.size))))
                 : valueOf(c, text));
    }
    insertGiven(table, b, rows, text);
}

void OdbcBulkEngine::insertGiven(const BatchTable& table, const Batch& b, std::size_t rows, const QByteArray& text)
{
    try {
        const OpenJsonRows json = openJsonRows(table, b.columns, b.cells, rows, text);
        if (json.privateUse) {
            insertOneByOne(table, b, rows, text);
            return;
        }
        Params params{{QStringLiteral("J"), QString::fromUtf8(json.json)}};
        for (std::size_t i = 0; i < b.values.size(); ++i)
            params.set(QStringLiteral("K%1").arg(i), b.values[i]);
        connection_.exec(openJsonInsert(table, b.columns, json.mapped, b.constants), params);
    } catch (const Error& e) {
        failIn(table, e);
    }
}

// Rows whose texts hold the characters the JSON path borrows: one statement each, as plain values.
void OdbcBulkEngine::insertOneByOne(const BatchTable& table, const Batch& b, std::size_t rows, const QByteArray& text)
{
    std::vector<int> columns = b.columns;
    columns.insert(columns.end(), b.constants.begin(), b.constants.end());
    QByteArray bytes = text;
    std::vector<Cell> constants;
    for (const core::Value& v : b.values)
        constants.push_back(cellOf(v, bytes));
    std::vector<Cell> cells;
    cells.reserve(rows * columns.size());
    const std::size_t width = b.columns.size();
    for (std::size_t r = 0; r < rows; ++r) {
        cells.insert(cells.end(), b.cells.begin() + std::ptrdiff_t(r * width),
                     b.cells.begin() + std::ptrdiff_t((r + 1) * width));
        cells.insert(cells.end(), constants.begin(), constants.end());
    }
    auto& inserter = inserters_[Key{&table, columns}];
    if (!inserter)
        inserter = std::make_unique<RowInserter>(connection_, table.name, table.names(columns), QString());
    const bool key = std::find(columns.begin(), columns.end(), table.identity) != columns.end();
    if (key)
        connection_.exec(QStringLiteral("SET IDENTITY_INSERT %1 ON").arg(quotedName(table.name)));
    inserter->insertCells(cells, rows, bytes);
    if (key)
        connection_.exec(QStringLiteral("SET IDENTITY_INSERT %1 OFF").arg(quotedName(table.name)));
}

void OdbcBulkEngine::update(const BatchTable& table, const std::vector<int>& columns, const std::vector<Cell>& cells,
                            const QByteArray& text)
{
    auto& updater = updaters_[Key{&table, columns}];
    if (!updater)
        updater = std::make_unique<RowUpdater>(connection_, table.name, table.names(columns), table.identityName());
    try {
        updater->updateCells(cells, text);
    } catch (const Error& e) {
        failIn(table, e);
    }
}

// Keys given with IDENTITY_INSERT move the identity on SQL Server; where the engine did not, it is
// reseeded so that rows the server numbers later follow the loader's.
void OdbcBulkEngine::finish(const std::vector<const BatchTable*>& tables, const std::vector<qint64>& nextKeys)
{
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const BatchTable& t = *tables[i];
        if (t.identity < 0)
            continue;
        const qint64 last = nextKeys[i] - 1;
        const qint64 current = connection_
                                   .query(QStringLiteral("SELECT CAST(IDENT_CURRENT(:T) AS bigint) AS at"),
                                          {{QStringLiteral("T"), t.name}})
                                   .value(0, 0)
                                   .toInteger();
        if (last > 0 && current < last)
            connection_.exec(QStringLiteral("DBCC CHECKIDENT ('%1', RESEED, %2) WITH NO_INFOMSGS")
                                 .arg(quotedName(t.name))
                                 .arg(last));
    }
}

} // namespace db
