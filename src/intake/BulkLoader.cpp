#include "intake/BulkLoader.h"

#include "core/Error.h"
#include "db/ColumnTypes.h"
#include "db/Error.h"
#include "db/RowWriter.h"
#include "intake/XmlFeed.h"

#include <QDateTime>
#include <deque>
#include <map>

namespace intake {

using core::Value;

namespace {

struct ColumnInfo {
    QString name;
    db::DeclaredType type;
};

struct TableInfo {
    QString name;
    std::vector<ColumnInfo> columns;
    QString identity;
    const ColumnInfo* column(const QString& n) const
    {
        for (const ColumnInfo& c : columns) {
            if (c.name.compare(n, Qt::CaseInsensitive) == 0)
                return &c;
        }
        return nullptr;
    }
};

struct Row {
    const MappingNode* node = nullptr;
    TableInfo* table = nullptr;
    Row* parent = nullptr; // the row this one lies in
    std::vector<std::pair<QString, Value>> pending;
    std::vector<std::pair<QString, Value>> written;
    bool inserted = false;
    qint64 key = -1;
};

struct Frame {
    const MappingNode* node = nullptr; // nullptr: passed over with everything inside
    Row* row = nullptr;                // the row fields of this element go to
    bool ownsRow = false;
    QByteArray text;
};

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

} // namespace

struct BulkLoader::Impl {
    db::Connection& c;
    const MappingSchema& schema;
    BulkLoadOptions options;
    QHash<QString, TableInfo> tables; // by lower-case name
    std::map<QString, std::unique_ptr<db::RowInserter>> inserters;
    std::map<QString, std::unique_ptr<db::RowUpdater>> updaters;
    BulkLoadResult result;
    qint64 line = 0;

    Impl(db::Connection& c, const MappingSchema& s, BulkLoadOptions o) : c(c), schema(s), options(o) {}

    [[noreturn]] void fail(const QString& what) const
    {
        throw core::Error(QStringLiteral("строка %1: %2").arg(line).arg(what));
    }

    TableInfo& table(const QString& name)
    {
        const QString key = name.toLower();
        auto it = tables.find(key);
        if (it != tables.end())
            return *it;
        TableInfo info = describe(name);
        if (info.columns.empty()) {
            if (!options.schemaGen)
                fail(QStringLiteral("в базе нет таблицы %1").arg(name));
            createTable(name);
            info = describe(name);
        }
        return *tables.insert(key, info);
    }

    TableInfo describe(const QString& name)
    {
        TableInfo t;
        t.name = name;
        const db::ResultSet r = c.queryNamed(QStringLiteral("table_columns"), {{QStringLiteral("TABLE"), name}});
        for (int i = 0; i < r.rowCount(); ++i) {
            ColumnInfo col{r.value(i, u"name").toText(), db::declaredType(r.value(i, u"type").toText())};
            if (r.value(i, u"is_identity").toInteger() != 0)
                t.identity = col.name;
            t.columns.push_back(col);
        }
        return t;
    }

    // SchemaGen: the table with the columns the schema gives it, and a key when a child needs one.
    void createTable(const QString& name)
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
            defs.append(db::quotedName(key) + (c.dialect() == db::Dialect::Sqlite ? QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT")
                                                                               : QStringLiteral(" int IDENTITY(1,1) PRIMARY KEY")));
        forEachNode([&](const MappingNode& n) {
            if (n.isField() && n.mapped && n.relation.compare(name, Qt::CaseInsensitive) == 0 &&
                n.column.compare(key, Qt::CaseInsensitive) != 0) {
                const QString def = db::quotedName(n.column) + QLatin1Char(' ') + sqlTypeFor(n);
                if (!defs.contains(def))
                    defs.append(def);
            }
        });
        c.exec(QStringLiteral("CREATE TABLE ") + db::quotedName(name) + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) +
               QLatin1Char(')'));
    }

    void addColumn(TableInfo& t, const MappingNode& n)
    {
        c.exec(QStringLiteral("ALTER TABLE ") + db::quotedName(t.name) + QStringLiteral(" ADD ") + db::quotedName(n.column) +
               QLatin1Char(' ') + sqlTypeFor(n));
        t = describe(t.name);
    }

    template <typename F>
    void forEachNode(F f)
    {
        std::function<void(const MappingNode&)> walk = [&](const MappingNode& n) {
            f(n);
            for (const auto& a : n.attributes)
                walk(*a);
            for (const auto& ch : n.children)
                walk(*ch);
        };
        for (const MappingNode* r : schema.roots())
            walk(*r);
    }

    Value convert(const TableInfo& t, const ColumnInfo& col, const QString& text) const
    {
        using T = Value::Type;
        const QString v = col.type.type == T::Text ? text : text.trimmed();
        if (v.isEmpty() && col.type.type != T::Text)
            return {};
        switch (col.type.type) {
        case T::Integer: {
            bool ok = false;
            const qint64 n = v.toLongLong(&ok);
            if (!ok)
                fail(QStringLiteral("поле %1.%2: «%3» не является целым числом").arg(t.name, col.name, v));
            return Value(n);
        }
        case T::Decimal: {
            const auto d = core::Decimal::parse(QString(v).replace(QLatin1Char(','), QLatin1Char('.')));
            if (!d)
                fail(QStringLiteral("поле %1.%2: «%3» не является числом").arg(t.name, col.name, v));
            return Value(*d);
        }
        case T::Double: {
            bool ok = false;
            const double n = v.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("поле %1.%2: «%3» не является числом").arg(t.name, col.name, v));
            return Value(n);
        }
        case T::DateTime: {
            const QDateTime dt = core::parseDateTime(v);
            if (!dt.isValid())
                fail(QStringLiteral("поле %1.%2: «%3» не является датой").arg(t.name, col.name, v));
            return Value(dt);
        }
        default: return Value(text);
        }
    }

    // A value for a column of the row: converted to the column's type now, so errors name the line.
    void setValue(Row& row, const MappingNode& field, const QString& text)
    {
        TableInfo& t = *row.table;
        const ColumnInfo* col = t.column(field.column);
        if (!col) {
            if (!options.schemaGen)
                fail(QStringLiteral("в таблице %1 нет поля %2").arg(t.name, field.column));
            addColumn(t, field);
            col = t.column(field.column);
        }
        if (!options.keepIdentity && col->name.compare(t.identity, Qt::CaseInsensitive) == 0)
            return; // the server numbers the rows
        auto& target = row.pending; // after the row is written, these become its completion
        for (auto& [name, value] : target) {
            if (name == col->name) {
                // A repeated element: its values joined by commas.
                if (col->type.type == Value::Type::Text)
                    value = Value(value.toText() + QLatin1Char(',') + text);
                return;
            }
        }
        target.emplace_back(col->name, convert(t, *col, text));
    }

    Row* ancestor(Row* from, const QString& table)
    {
        for (Row* r = from; r; r = r->parent) {
            if (r->table->name.compare(table, Qt::CaseInsensitive) == 0)
                return r;
        }
        return nullptr;
    }

    const Value* writtenValue(const Row& r, const QString& column) const
    {
        for (const auto& [name, value] : r.written) {
            if (name.compare(column, Qt::CaseInsensitive) == 0)
                return &value;
        }
        return nullptr;
    }

    void insert(Row& row)
    {
        // The keys this row takes from the rows it lies in.
        for (const Relationship& rel : row.node->relationships) {
            Row* parent = ancestor(row.parent, rel.parent);
            if (!parent)
                fail(QStringLiteral("элемент %1 не лежит в строке таблицы %2").arg(row.node->name, rel.parent));
            if (!parent->inserted)
                insert(*parent);
            Value key;
            if (parent->table->identity.compare(rel.parentKey, Qt::CaseInsensitive) == 0 && !options.keepIdentity)
                key = Value(parent->key);
            else if (const Value* v = writtenValue(*parent, rel.parentKey))
                key = *v;
            const ColumnInfo* col = row.table->column(rel.childKey);
            if (!col)
                fail(QStringLiteral("в таблице %1 нет поля %2").arg(row.table->name, rel.childKey));
            row.pending.emplace_back(col->name, key);
        }
        if (options.keepNulls) {
            for (const QString& column : schema.columnsOf(row.node->relation)) {
                const ColumnInfo* col = row.table->column(column);
                if (!col || (!options.keepIdentity && col->name.compare(row.table->identity, Qt::CaseInsensitive) == 0))
                    continue;
                const bool present = std::any_of(row.pending.begin(), row.pending.end(),
                                                 [&](const auto& p) { return p.first == col->name; });
                if (!present)
                    row.pending.emplace_back(col->name, Value());
            }
        }
        QStringList columns;
        std::vector<Value> values;
        for (auto& [name, value] : row.pending) {
            columns.append(name);
            values.push_back(value);
        }
        const QString key = row.table->name + QLatin1Char('|') + columns.join(QLatin1Char(','));
        auto& inserter = inserters[key];
        if (!inserter)
            inserter = std::make_unique<db::RowInserter>(c, row.table->name, columns, row.table->identity);
        row.key = inserter->insert(values);
        row.inserted = true;
        row.written = std::move(row.pending);
        row.pending.clear();
        ++result.rows[row.table->name];
    }

    void complete(Row& row)
    {
        if (!row.inserted) {
            insert(row);
            return;
        }
        if (row.pending.empty())
            return;
        if (row.table->identity.isEmpty())
            fail(QStringLiteral("таблица %1 без ключа: поля после вложенных строк некуда записать").arg(row.table->name));
        QStringList columns;
        std::vector<Value> values;
        for (auto& [name, value] : row.pending) {
            columns.append(name);
            values.push_back(value);
        }
        const QString key = row.table->name + QLatin1Char('|') + columns.join(QLatin1Char(','));
        auto& updater = updaters[key];
        if (!updater)
            updater = std::make_unique<db::RowUpdater>(c, row.table->name, columns, row.table->identity);
        updater->update(row.key, values);
        std::move(row.pending.begin(), row.pending.end(), std::back_inserter(row.written));
        row.pending.clear();
    }
};

BulkLoader::BulkLoader(db::Connection& connection, const MappingSchema& schema, BulkLoadOptions options)
    : d_(std::make_unique<Impl>(connection, schema, options))
{
}

BulkLoader::~BulkLoader() = default;

BulkLoadResult BulkLoader::load(const QString& path, const QList<QPair<QString, QString>>& rootAttributes,
                                core::Progress* progress)
{
    Impl& d = *d_;
    d.result = {};
    std::vector<Frame> stack;
    std::deque<Row> rows; // stable addresses; rows are dropped when their element ends
    XmlFeed feed(path);
    bool rootSeen = false;
    Row* rootRow = nullptr;

    XmlFeed::Handlers h;
    h.start = [&](const char* rawName, const char** atts) {
        d.line = feed.line();
        const QString name = QString::fromUtf8(rawName);
        const MappingNode* node = nullptr;
        Row* row = nullptr;
        if (stack.empty()) {
            if (rootSeen)
                d.fail(QStringLiteral("второй корневой элемент"));
            rootSeen = true;
            node = d.schema.root(name);
            if (!node)
                throw core::Error(QStringLiteral("корневой элемент %1 не описан схемой загрузки").arg(name));
        } else if (stack.back().node && !stack.back().node->isField()) {
            node = stack.back().node->child(name);
            row = stack.back().row;
            if (node && !node->mapped)
                node = nullptr;
        }
        Frame f{node, row, false, {}};
        if (node && node->row) {
            // A child row starts: the rows it lies in are written now, so it can take their keys.
            for (Row* r = row; r && !r->inserted; r = r->parent)
                d.insert(*r);
            rows.push_back(Row{node, &d.table(node->relation), row, {}, {}, false, -1});
            f.row = &rows.back();
            f.ownsRow = true;
            if (stack.empty())
                rootRow = f.row;
        }
        if (node && !node->isField()) {
            auto attribute = [&](const QString& an, const QString& av) {
                const MappingNode* a = node->attributeNamed(an);
                if (a && a->mapped && f.row)
                    d.setValue(*f.row, *a, av);
            };
            for (const char** a = atts; a && *a; a += 2)
                attribute(QString::fromUtf8(a[0]), QString::fromUtf8(a[1]));
            if (stack.empty()) {
                for (const auto& [an, av] : rootAttributes)
                    attribute(an, av);
            }
        }
        stack.push_back(std::move(f));
    };
    h.text = [&](const char* s, int len) {
        Frame& f = stack.back();
        if (f.node && f.node->isField())
            f.text.append(s, len);
    };
    h.end = [&](const char*) {
        d.line = feed.line();
        Frame f = std::move(stack.back());
        stack.pop_back();
        if (f.node && f.node->isField() && f.row) {
            d.setValue(*f.row, *f.node, QString::fromUtf8(f.text));
        } else if (f.ownsRow) {
            d.complete(*f.row);
            // Rows end in reverse order of their start: only the open chain is held, whatever the file's size.
            if (f.row != rootRow && !rows.empty() && &rows.back() == f.row)
                rows.pop_back();
        }
    };

    if (progress)
        progress->begin(QString(), 0);
    feed.read(h, [&](qint64 done, qint64 total) {
        if (progress)
            progress->advance(total > 0 ? done * 100 / total : 0);
    });
    if (progress)
        progress->end();
    d.result.rootKey = rootRow ? rootRow->key : -1;
    return d.result;
}

} // namespace intake
