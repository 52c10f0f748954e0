#include "intake/BulkTables.h"

#include "core/Error.h"
#include "db/RowWriter.h"
#include "intake/XmlFeed.h"

#include <QDateTime>

namespace intake {

using core::Value;

namespace {

QString sqlTypeFor(const MappingNode& n)
{
    if (!n.datatype.isEmpty())
        return n.datatype;
    const QString t = n.xsdType.toLower();
    if (t == QLatin1String("int") || t == QLatin1String("integer") || t == QLatin1String("long") ||
        t == QLatin1String("short"))
        return QStringLiteral("int");
    if (t == QLatin1String("decimal"))
        return QStringLiteral("numeric(15,2)");
    if (t == QLatin1String("date") || t == QLatin1String("datetime"))
        return QStringLiteral("datetime");
    return QStringLiteral("nvarchar(1000)");
}

// True when rows lie inside the element: it needs its key, and may get fields after it is written.
bool hasChildRows(const MappingNode& n)
{
    for (const auto& c : n.children) {
        if (c->row || (!c->isField() && hasChildRows(*c)))
            return true;
    }
    return false;
}

template <typename F>
void walk(const MappingNode& n, F& f)
{
    f(n);
    for (const auto& a : n.attributes)
        walk(*a, f);
    for (const auto& c : n.children)
        walk(*c, f);
}

// UTF-16 units of UTF-8 text, as a server counts the length of an nvarchar value.
qsizetype utf16Length(QByteArrayView utf8)
{
    qsizetype n = 0;
    for (char ch : utf8) {
        const auto b = uchar(ch);
        if ((b & 0xC0) != 0x80)
            n += b >= 0xF0 ? 2 : 1;
    }
    return n;
}

} // namespace

int TableInfo::column(const QString& columnName) const
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(columnName, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

LoadRow* ancestorRow(LoadRow* from, const QString& table)
{
    for (LoadRow* r = from; r; r = r->parent) {
        if (r->table->name.compare(table, Qt::CaseInsensitive) == 0)
            return r;
    }
    return nullptr;
}

BulkTables::BulkTables(db::Connection& connection, const MappingSchema& schema, BulkLoadOptions options)
    : connection_(connection)
    , schema_(schema)
    , options_(options)
    , nodeColumn_(std::size_t(schema.nodeCount()), kUnresolved)
{
}

qint64 BulkTables::line() const
{
    return feed_ ? feed_->line() : 0;
}

void BulkTables::fail(const QString& what) const
{
    throw core::Error(QStringLiteral("строка %1: %2").arg(line()).arg(what));
}

void BulkTables::failNoKey(const TableInfo& t) const
{
    fail(QStringLiteral("таблица %1 без ключа: поля после вложенных строк некуда записать").arg(t.name));
}

void BulkTables::failTooLong(const TableInfo& t, const ColumnInfo& col, qsizetype length) const
{
    fail(QStringLiteral("поле %1.%2: значение длиной %3 знаков не помещается в поле длиной %4")
             .arg(t.name, col.name)
             .arg(length)
             .arg(col.type.length));
}

void BulkTables::checkWidth(const TableInfo& t, const ColumnInfo& col, QStringView text) const
{
    if (col.type.length > 0 && text.size() > col.type.length)
        failTooLong(t, col, text.size());
}

void BulkTables::checkWidth(const TableInfo& t, const ColumnInfo& col, QByteArrayView utf8) const
{
    // A UTF-16 unit takes at least one byte: only a longer text can be too long.
    if (col.type.length > 0 && utf8.size() > col.type.length) {
        const qsizetype length = utf16Length(utf8);
        if (length > col.type.length)
            failTooLong(t, col, length);
    }
}

template <typename F>
void BulkTables::forEachNode(F f)
{
    for (const MappingNode* r : schema_.roots())
        walk(*r, f);
}

std::vector<TableInfo*> BulkTables::all() const
{
    std::vector<TableInfo*> out;
    for (const auto& [key, t] : tables_)
        out.push_back(t.get());
    std::sort(out.begin(), out.end(), [](const TableInfo* a, const TableInfo* b) { return a->ordinal < b->ordinal; });
    return out;
}

TableInfo& BulkTables::table(const QString& name)
{
    const QString key = name.toLower();
    auto it = tables_.find(key);
    if (it != tables_.end())
        return *it->second;
    if (frozen_)
        fail(QStringLiteral("в базе нет таблицы %1").arg(name));
    auto info = std::make_unique<TableInfo>(describe(name));
    if (info->columns.empty()) {
        if (!options_.schemaGen)
            fail(QStringLiteral("в базе нет таблицы %1").arg(name));
        createTable(name);
        info = std::make_unique<TableInfo>(describe(name, true));
    }
    info->ordinal = int(tables_.size());
    return *tables_.emplace(key, std::move(info)).first->second;
}

TableInfo& BulkTables::tableOf(const MappingNode& rowNode)
{
    auto it = nodeTable_.constFind(&rowNode);
    if (it != nodeTable_.cend())
        return **it;
    TableInfo& t = table(rowNode.relation);
    nodeTable_.insert(&rowNode, &t);
    return t;
}

TableInfo BulkTables::describe(const QString& name, bool fresh)
{
    if (!catalogue_) {
        catalogue_ = connection_.queryNamed(QStringLiteral("all_table_columns"));
        const int tbl = catalogue_->requireColumn(u"tbl");
        for (int i = 0; i < catalogue_->rowCount(); ++i) {
            const QString exact = catalogue_->value(i, tbl).toText();
            auto& rows = catalogueRows_[exact.toLower()];
            if (rows.second == 0)
                rows.first = i;
            ++rows.second;
            // Two tables whose names differ only in case (a case-sensitive database) are asked for by name.
            if (catalogue_->value(rows.first, tbl).toText() != exact)
                rows.second = std::numeric_limits<int>::min();
        }
    }
    TableInfo t;
    t.name = name;
    // A table the catalogue read did not see (another schema's, one made since) is asked for by name.
    const auto known = catalogueRows_.constFind(name.toLower());
    const bool own = fresh || known == catalogueRows_.cend() || known->second <= 0;
    const db::ResultSet single = own ? connection_.queryNamed(QStringLiteral("table_columns"),
                                                              {{QStringLiteral("TABLE"), name}})
                                     : db::ResultSet();
    const db::ResultSet& r = own ? single : *catalogue_;
    const int from = own ? 0 : known->first;
    const int to = own ? single.rowCount() : known->first + known->second;
    for (int i = from; i < to; ++i) {
        if (r.value(i, u"is_identity").toInteger() != 0)
            t.identity = int(t.columns.size());
        const QString declared = r.value(i, u"type").toText();
        t.columns.push_back({r.value(i, u"name").toText(), db::declaredType(declared),
                             r.value(i, u"has_default").toInteger() != 0, declared});
        t.anyDefault = t.anyDefault || t.columns.back().hasDefault;
    }
    for (const Extra& e : extras_) {
        if (e.table.compare(name, Qt::CaseInsensitive) == 0)
            t.extras.emplace_back(t.column(e.column), &e);
    }
    return t;
}

// SchemaGen: the table with the columns the schema gives it, and a key when a child needs one.
void BulkTables::createTable(const QString& name)
{
    QStringList defs;
    QString key;
    forEachNode([&](const MappingNode& n) {
        for (const Relationship& r : n.relationships) {
            if (r.parent.compare(name, Qt::CaseInsensitive) == 0)
                key = r.parentKey;
        }
    });
    if (!key.isEmpty())
        defs.append(db::quotedName(key) + (connection_.dialect() == db::Dialect::Sqlite
                                               ? QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT")
                                               : QStringLiteral(" int IDENTITY(1,1) PRIMARY KEY")));
    forEachNode([&](const MappingNode& n) {
        if (n.isField() && n.mapped && n.relation.compare(name, Qt::CaseInsensitive) == 0 &&
            n.column.compare(key, Qt::CaseInsensitive) != 0) {
            const QString def = db::quotedName(n.column) + QLatin1Char(' ') + sqlTypeFor(n);
            if (!defs.contains(def))
                defs.append(def);
        }
    });
    connection_.exec(QStringLiteral("CREATE TABLE ") + db::quotedName(name) + QStringLiteral(" (") +
                     defs.join(QStringLiteral(", ")) + QLatin1Char(')'));
}

int BulkTables::columnOf(TableInfo& t, const MappingNode& field)
{
    int& cached = nodeColumn_[std::size_t(field.ordinal)];
    if (cached != kUnresolved)
        return cached;
    int col = t.column(field.column);
    if (col < 0) {
        if (!options_.schemaGen || frozen_)
            fail(QStringLiteral("в таблице %1 нет поля %2").arg(t.name, field.column));
        if (beforeAlter)
            beforeAlter(t);
        connection_.exec(QStringLiteral("ALTER TABLE ") + db::quotedName(t.name) + QStringLiteral(" ADD ") +
                         db::quotedName(field.column) + QLatin1Char(' ') + sqlTypeFor(field));
        TableInfo fresh = describe(t.name, true);
        t.columns = std::move(fresh.columns);
        t.identity = fresh.identity;
        t.anyDefault = fresh.anyDefault;
        t.extras = std::move(fresh.extras);
        col = t.column(field.column);
    }
    if (!options_.keepIdentity && col == t.identity)
        col = kServerNumbered;
    cached = col;
    return col;
}

bool BulkTables::needsKey(const MappingNode& n)
{
    auto it = nodeNeedsKey_.constFind(&n);
    if (it != nodeNeedsKey_.cend())
        return *it;
    const bool need = hasChildRows(n);
    nodeNeedsKey_.insert(&n, need);
    return need;
}

Value BulkTables::convert(const TableInfo& t, const ColumnInfo& col, const QString& text) const
{
    using T = Value::Type;
    const QString v = col.type.type == T::Text ? text : text.trimmed();
    if (v.isEmpty() && col.type.type != T::Text)
        return {};
    const auto refuse = [&](const char* what) {
        fail(QStringLiteral("поле %1.%2: «%3» не является %4").arg(t.name, col.name, v, QString::fromUtf8(what)));
    };
    switch (col.type.type) {
    case T::Integer: {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (!ok)
            refuse("целым числом");
        return Value(n);
    }
    case T::Decimal: {
        const auto d = core::Decimal::parse(QString(v).replace(QLatin1Char(','), QLatin1Char('.')));
        if (!d)
            refuse("числом");
        return Value(*d);
    }
    case T::Double: {
        bool ok = false;
        const double n = v.toDouble(&ok);
        if (!ok)
            refuse("числом");
        return Value(n);
    }
    case T::DateTime: {
        const QDateTime dt = core::parseDateTime(v);
        if (!dt.isValid())
            refuse("датой");
        return Value(dt);
    }
    default: checkWidth(t, col, QStringView(text)); return Value(text);
    }
}

void BulkTables::resolveAll()
{
    forEachNode([&](const MappingNode& n) {
        try {
            if (n.row) {
                TableInfo& t = tableOf(n);
                std::vector<std::pair<int, int>> links;
                for (const Relationship& rel : n.relationships) {
                    int parentCol = -1;
                    try {
                        parentCol = table(rel.parent).column(rel.parentKey);
                    } catch (const core::Error&) {
                    }
                    links.emplace_back(parentCol, t.column(rel.childKey));
                }
                nodeLinks_.insert(&n, std::move(links));
                if (options_.keepNulls) {
                    std::vector<int> cols;
                    for (const QString& column : schema_.columnsOf(n.relation)) {
                        const int col = t.column(column);
                        if (col >= 0 && (options_.keepIdentity || col != t.identity))
                            cols.push_back(col);
                    }
                    nodeNulls_.insert(&n, std::move(cols));
                }
            } else if (n.isField() && n.mapped) {
                columnOf(table(n.relation), n);
            }
        } catch (const core::Error&) {
        }
    });
    frozen_ = true;
}

const std::vector<std::pair<int, int>>* BulkTables::linksOf(const MappingNode& n) const
{
    const auto it = nodeLinks_.constFind(&n);
    return it == nodeLinks_.cend() ? nullptr : &*it;
}

const std::vector<int>* BulkTables::nullsOf(const MappingNode& n) const
{
    const auto it = nodeNulls_.constFind(&n);
    return it == nodeNulls_.cend() ? nullptr : &*it;
}

} // namespace intake
