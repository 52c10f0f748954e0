#include "intake/BulkLoader.h"

#include "core/Error.h"
#include "db/ColumnTypes.h"
#include "db/Error.h"
#include "db/RowWriter.h"
#include "intake/XmlFeed.h"

#include <QDateTime>
#include <deque>
#include <map>
#include <unordered_map>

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
    int identity = -1; // index of the identity column
    // Prepared writers by the column set they write.
    std::map<std::vector<int>, std::unique_ptr<db::RowInserter>> inserters;
    std::map<std::vector<int>, std::unique_ptr<db::RowUpdater>> updaters;

    int column(const QString& n) const
    {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].name.compare(n, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    }
    QString identityName() const { return identity < 0 ? QString() : columns[std::size_t(identity)].name; }
};

using Values = std::vector<std::pair<int, Value>>; // column index, value

struct Row {
    const MappingNode* node = nullptr;
    TableInfo* table = nullptr;
    Row* parent = nullptr; // the row this one lies in
    Values pending;
    Values written;
    bool inserted = false;
    qint64 key = -1;
};

struct Frame {
    const MappingNode* node = nullptr; // nullptr: passed over with everything inside
    Row* row = nullptr;                // the row fields of this element go to
    bool ownsRow = false;
    QByteArray text;
    std::size_t cursor = 0; // where the last child was found: files follow the schema's order
};

// The child element of that name, searched from where the last one was found.
const MappingNode* childOf(Frame& f, const char* name)
{
    const auto& children = f.node->children;
    for (std::size_t k = 0; k < children.size(); ++k) {
        const std::size_t i = (f.cursor + k) % children.size();
        if (qstrcmp(children[i]->nameUtf8.constData(), name) == 0) {
            f.cursor = i;
            return children[i].get();
        }
    }
    return nullptr;
}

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

} // namespace

struct BulkLoader::Impl {
    db::Connection& c;
    const MappingSchema& schema;
    BulkLoadOptions options;
    std::unordered_map<QString, std::unique_ptr<TableInfo>> tables; // by lower-case name
    // Caches per schema node: the work per element must not grow with the schema.
    QHash<const MappingNode*, TableInfo*> nodeTable;
    QHash<const MappingNode*, int> nodeColumn; // -2: identity, left to the server
    QHash<const MappingNode*, bool> nodeNeedsKey;
    BulkLoadResult result;
    qint64 line = 0;

    Impl(db::Connection& c, const MappingSchema& s, BulkLoadOptions o) : c(c), schema(s), options(o) {}

    [[noreturn]] void fail(const QString& what) const
    {
        throw core::Error(QStringLiteral("строка %1: %2").arg(line).arg(what));
    }

    template <typename F>
    void forEachNode(F f)
    {
        for (const MappingNode* r : schema.roots())
            walk(*r, f);
    }

    TableInfo& table(const QString& name)
    {
        const QString key = name.toLower();
        auto it = tables.find(key);
        if (it != tables.end())
            return *it->second;
        auto info = std::make_unique<TableInfo>(describe(name));
        if (info->columns.empty()) {
            if (!options.schemaGen)
                fail(QStringLiteral("в базе нет таблицы %1").arg(name));
            createTable(name);
            info = std::make_unique<TableInfo>(describe(name));
        }
        return *tables.emplace(key, std::move(info)).first->second;
    }

    TableInfo& tableOf(const MappingNode& rowNode)
    {
        auto it = nodeTable.constFind(&rowNode);
        if (it != nodeTable.cend())
            return **it;
        TableInfo& t = table(rowNode.relation);
        nodeTable.insert(&rowNode, &t);
        return t;
    }

    TableInfo describe(const QString& name)
    {
        TableInfo t;
        t.name = name;
        const db::ResultSet r = c.queryNamed(QStringLiteral("table_columns"), {{QStringLiteral("TABLE"), name}});
        for (int i = 0; i < r.rowCount(); ++i) {
            if (r.value(i, u"is_identity").toInteger() != 0)
                t.identity = int(t.columns.size());
            t.columns.push_back({r.value(i, u"name").toText(), db::declaredType(r.value(i, u"type").toText())});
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

    // The column a field fills, resolved once per schema node (SchemaGen adds a missing one).
    int columnOf(TableInfo& t, const MappingNode& field)
    {
        auto it = nodeColumn.constFind(&field);
        if (it != nodeColumn.cend())
            return *it;
        int col = t.column(field.column);
        if (col < 0) {
            if (!options.schemaGen)
                fail(QStringLiteral("в таблице %1 нет поля %2").arg(t.name, field.column));
            for (auto& [columns, inserter] : t.inserters)
                inserter->flush(); // held rows go with the statements made for the old columns
            c.exec(QStringLiteral("ALTER TABLE ") + db::quotedName(t.name) + QStringLiteral(" ADD ") +
                   db::quotedName(field.column) + QLatin1Char(' ') + sqlTypeFor(field));
            TableInfo fresh = describe(t.name);
            t.columns = std::move(fresh.columns);
            t.identity = fresh.identity;
            t.inserters.clear();
            t.updaters.clear();
            col = t.column(field.column);
        }
        if (!options.keepIdentity && col == t.identity)
            col = -2; // the server numbers the rows
        nodeColumn.insert(&field, col);
        return col;
    }

    bool needsKey(const MappingNode& n)
    {
        auto it = nodeNeedsKey.constFind(&n);
        if (it != nodeNeedsKey.cend())
            return *it;
        const bool need = hasChildRows(n);
        nodeNeedsKey.insert(&n, need);
        return need;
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
        const int col = columnOf(t, field);
        if (col < 0)
            return;
        for (auto& [index, value] : row.pending) {
            if (index == col) {
                // A repeated element: its values joined by commas.
                if (t.columns[std::size_t(col)].type.type == Value::Type::Text)
                    value = Value(value.toText() + QLatin1Char(',') + text);
                return;
            }
        }
        row.pending.emplace_back(col, convert(t, t.columns[std::size_t(col)], text));
    }

    Row* ancestor(Row* from, const QString& table)
    {
        for (Row* r = from; r; r = r->parent) {
            if (r->table->name.compare(table, Qt::CaseInsensitive) == 0)
                return r;
        }
        return nullptr;
    }

    static const Value* valueOf(const Values& values, int col)
    {
        for (const auto& [index, value] : values) {
            if (index == col)
                return &value;
        }
        return nullptr;
    }

    static void split(const Values& values, std::vector<int>& columns, std::vector<Value>& data)
    {
        columns.clear();
        data.clear();
        for (const auto& [index, value] : values) {
            columns.push_back(index);
            data.push_back(value);
        }
    }

    static QStringList names(const TableInfo& t, const std::vector<int>& columns)
    {
        QStringList out;
        for (int i : columns)
            out.append(t.columns[std::size_t(i)].name);
        return out;
    }

    void insert(Row& row)
    {
        TableInfo& t = *row.table;
        // The keys this row takes from the rows it lies in.
        for (const Relationship& rel : row.node->relationships) {
            Row* parent = ancestor(row.parent, rel.parent);
            if (!parent)
                fail(QStringLiteral("элемент %1 не лежит в строке таблицы %2").arg(row.node->name, rel.parent));
            if (!parent->inserted)
                insert(*parent);
            const int parentCol = parent->table->column(rel.parentKey);
            Value key;
            if (parentCol >= 0 && parentCol == parent->table->identity && !options.keepIdentity)
                key = Value(parent->key);
            else if (const Value* v = valueOf(parent->written, parentCol))
                key = *v;
            const int col = t.column(rel.childKey);
            if (col < 0)
                fail(QStringLiteral("в таблице %1 нет поля %2").arg(t.name, rel.childKey));
            row.pending.emplace_back(col, key);
        }
        if (options.keepNulls) {
            for (const QString& column : schema.columnsOf(row.node->relation)) {
                const int col = t.column(column);
                if (col < 0 || (!options.keepIdentity && col == t.identity) || valueOf(row.pending, col))
                    continue;
                row.pending.emplace_back(col, Value());
            }
        }
        std::vector<int> columns;
        std::vector<Value> values;
        split(row.pending, columns, values);
        const bool key = needsKey(*row.node) && t.identity >= 0;
        std::vector<int> signature = columns;
        signature.push_back(key ? 1 : 0);
        auto& inserter = t.inserters[signature];
        if (!inserter)
            inserter = std::make_unique<db::RowInserter>(c, t.name, names(t, columns), key ? t.identityName() : QString());
        if (key)
            row.key = inserter->insert(values);
        else
            inserter->queue(std::move(values)); // nothing lies inside it: it can wait for its batch
        row.inserted = true;
        row.written = std::move(row.pending);
        row.pending.clear();
        ++result.rows[t.name];
    }

    void complete(Row& row)
    {
        if (!row.inserted) {
            insert(row);
            return;
        }
        if (row.pending.empty())
            return;
        TableInfo& t = *row.table;
        if (t.identity < 0)
            fail(QStringLiteral("таблица %1 без ключа: поля после вложенных строк некуда записать").arg(t.name));
        std::vector<int> columns;
        std::vector<Value> values;
        split(row.pending, columns, values);
        auto& updater = t.updaters[columns];
        if (!updater)
            updater = std::make_unique<db::RowUpdater>(c, t.name, names(t, columns), t.identityName());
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
        const MappingNode* node = nullptr;
        Row* row = nullptr;
        if (stack.empty()) {
            if (rootSeen)
                d.fail(QStringLiteral("второй корневой элемент"));
            rootSeen = true;
            const QString name = QString::fromUtf8(rawName);
            node = d.schema.root(name);
            if (!node)
                throw core::Error(QStringLiteral("корневой элемент %1 не описан схемой загрузки").arg(name));
        } else if (stack.back().node && !stack.back().node->isField()) {
            node = childOf(stack.back(), rawName);
            row = stack.back().row;
            if (node && !node->mapped)
                node = nullptr;
        }
        Frame f{node, row, false, {}};
        if (node && node->row) {
            // A child row starts: the rows it lies in are written now, so it can take their keys.
            for (Row* r = row; r && !r->inserted; r = r->parent)
                d.insert(*r);
            rows.push_back(Row{node, &d.tableOf(*node), row, {}, {}, false, -1});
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
    for (auto& [name, table] : d.tables) {
        for (auto& [columns, inserter] : table->inserters)
            inserter->flush();
    }
    if (progress)
        progress->end();
    d.result.rootKey = rootRow ? rootRow->key : -1;
    return d.result;
}

} // namespace intake
