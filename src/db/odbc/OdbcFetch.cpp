#include "db/odbc/OdbcFetch.h"

#include "db/ColumnTypes.h"

namespace db::odbc {

using core::Value;

namespace {

struct ColumnInfo {
    Column column;
    SQLSMALLINT sqlType = 0;
};

DeclaredType typeOf(SQLSMALLINT sqlType, SQLSMALLINT digits)
{
    using T = Value::Type;
    switch (sqlType) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_BIT: return {T::Integer, 0, true};
    case SQL_DECIMAL:
    case SQL_NUMERIC: return {T::Decimal, digits, true};
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: return {T::Double, 0, true};
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIMESTAMP: return {T::DateTime, 0, true};
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return {T::Bytes, 0, true};
    default: return {T::Text, 0, true};
    }
}

// Reads a long value in pieces; false when it is null.
template <typename Unit>
bool readPieces(SQLHSTMT h, SQLUSMALLINT col, SQLSMALLINT cType, QByteArray& out)
{
    char buffer[8192];
    const qsizetype terminator = cType == SQL_C_BINARY ? 0 : qsizetype(sizeof(Unit));
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(h, col, cType, buffer, sizeof(buffer), &ind);
        if (rc == SQL_NO_DATA)
            return true;
        if (!succeeded(rc))
            fail(SQL_HANDLE_STMT, h, Error::Kind::General, QStringLiteral("не удалось прочитать поле %1").arg(col));
        if (ind == SQL_NULL_DATA)
            return false;
        const qsizetype room = qsizetype(sizeof(buffer)) - terminator;
        const qsizetype got = (ind == SQL_NO_TOTAL || ind > room) ? room : qsizetype(ind);
        out.append(buffer, got);
        if (rc == SQL_SUCCESS)
            return true;
    }
}

Value readValue(SQLHSTMT h, SQLUSMALLINT col, const ColumnInfo& info)
{
    using T = Value::Type;
    SQLLEN ind = 0;
    switch (info.column.type) {
    case T::Integer: {
        qint64 v = 0;
        if (!succeeded(SQLGetData(h, col, SQL_C_SBIGINT, &v, 0, &ind)))
            fail(SQL_HANDLE_STMT, h, Error::Kind::General, QStringLiteral("не удалось прочитать поле %1").arg(col));
        return ind == SQL_NULL_DATA ? Value() : Value(v);
    }
    case T::Double: {
        double v = 0;
        if (!succeeded(SQLGetData(h, col, SQL_C_DOUBLE, &v, 0, &ind)))
            fail(SQL_HANDLE_STMT, h, Error::Kind::General, QStringLiteral("не удалось прочитать поле %1").arg(col));
        return ind == SQL_NULL_DATA ? Value() : Value(v);
    }
    case T::DateTime: {
        SQL_TIMESTAMP_STRUCT ts{};
        if (!succeeded(SQLGetData(h, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof(ts), &ind)))
            fail(SQL_HANDLE_STMT, h, Error::Kind::General, QStringLiteral("не удалось прочитать поле %1").arg(col));
        return ind == SQL_NULL_DATA ? Value() : Value(dateTimeOf(ts));
    }
    case T::Decimal: {
        QByteArray text;
        if (!readPieces<char>(h, col, SQL_C_CHAR, text))
            return {};
        const auto d = core::Decimal::parse(QString::fromLatin1(text));
        if (!d)
            return Value(QString::fromLatin1(text));
        const auto r = info.column.scale < 0 ? d : d->rescaled(info.column.scale);
        return r ? Value(*r) : Value(*d);
    }
    case T::Bytes: {
        QByteArray bytes;
        return readPieces<char>(h, col, SQL_C_BINARY, bytes) ? Value(bytes) : Value();
    }
    case T::Null:
    case T::Text: break;
    }
    QByteArray raw;
    if (!readPieces<SQLWCHAR>(h, col, SQL_C_WCHAR, raw))
        return {};
    return Value(
        fromWide(reinterpret_cast<const SQLWCHAR*>(raw.constData()), raw.size() / qsizetype(sizeof(SQLWCHAR))));
}

} // namespace

// The rows of a result into the sink; false when the sink stopped the fetch.
bool fetchRows(SQLHSTMT h, SQLSMALLINT count, RowSink& sink)
{
    QList<ColumnInfo> infos;
    QList<Column> columns;
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!succeeded(SQLDescribeColW(h, i, name, SQLSMALLINT(std::size(name)), &nameLength, &type, &size, &digits,
                                       &nullable)))
            fail(SQL_HANDLE_STMT, h, Error::Kind::General, QStringLiteral("не удалось описать поле %1").arg(i));
        DeclaredType t = typeOf(type, digits);
        if (t.type == Value::Type::Double || t.type == Value::Type::Text) {
            // Some drivers (SQLite's) describe numeric(15,2) as a double; the declared name tells.
            SQLWCHAR typeName[128] = {};
            SQLSMALLINT typeNameLength = 0;
            if (succeeded(
                    SQLColAttributeW(h, i, SQL_DESC_TYPE_NAME, typeName, sizeof(typeName), &typeNameLength, nullptr))) {
                const DeclaredType named = declaredType(
                    fromWide(typeName, qMin<qsizetype>(typeNameLength / qsizetype(sizeof(SQLWCHAR)), 127)));
                if (named.type == Value::Type::Decimal)
                    t = named;
            }
        }
        ColumnInfo info{{fromWide(name, qMin<qsizetype>(nameLength, 255)), t.type, t.scale}, type};
        infos.append(info);
        columns.append(info.column);
    }
    sink.columns(columns);
    for (;;) {
        const SQLRETURN rc = SQLFetch(h);
        if (rc == SQL_NO_DATA)
            return true;
        if (!succeeded(rc))
            fail(SQL_HANDLE_STMT, h, Error::Kind::General, QStringLiteral("не удалось прочитать строку результата"));
        std::vector<Value> row;
        row.reserve(std::size_t(count));
        for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i)
            row.push_back(readValue(h, i, infos[i - 1]));
        if (!sink.row(std::move(row)))
            return false;
    }
}

ResultSet fetchResult(SQLHSTMT h, SQLSMALLINT count)
{
    struct Whole : RowSink {
        ResultSet result;
        void columns(const QList<Column>& c) override { result = ResultSet(c); }
        bool row(std::vector<Value>&& r) override
        {
            result.appendRow(std::move(r));
            return true;
        }
    } whole;
    fetchRows(h, count, whole);
    return std::move(whole.result);
}

} // namespace db::odbc
