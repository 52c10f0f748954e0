#pragma once

#include "core/Value.h"
#include "db/BatchedRows.h"
#include "db/ColumnTypes.h"
#include "db/Connection.h"
#include "intake/BulkLoader.h"
#include "intake/MappingSchema.h"

#include <QHash>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>

namespace intake {

class XmlFeed;

struct ColumnInfo {
    QString name;
    db::DeclaredType type;
    bool hasDefault = false;
    QString declared; // the type as the database gives it
};

// A column the file does not fill: a constant, or the key of an enclosing row of another table.
struct Extra {
    QString table;
    QString column;
    core::Value constant;
    QString ancestor;
};

struct TableInfo {
    QString name;
    std::vector<ColumnInfo> columns;
    std::vector<std::pair<int, const Extra*>> extras; // column index (-1: missing), what fills it
    int identity = -1;                                // index of the identity column
    bool anyDefault = false;
    int ordinal = 0; // 0, 1, 2, … in the order the load first met the tables

    int column(const QString& columnName) const;
    QString identityName() const { return identity < 0 ? QString() : columns[std::size_t(identity)].name; }
};

// The tables a load writes, as the database describes them, and the schema's nodes resolved to
// them once: the work per element must not grow with the schema. Both writers share it.
class BulkTables {
public:
    static constexpr int kUnresolved = std::numeric_limits<int>::min();
    static constexpr int kServerNumbered = -2; // a field of the identity column, left to the numbering

    BulkTables(db::Connection& connection, const MappingSchema& schema, BulkLoadOptions options);

    db::Connection& connection() { return connection_; }
    const MappingSchema& schema() const { return schema_; }
    const BulkLoadOptions& options() const { return options_; }
    std::deque<Extra>& extras() { return extras_; }
    void setFeed(const XmlFeed* feed) { feed_ = feed; }
    qint64 line() const; // the line being read, 0 when none

    // "строка N: what", N the line being read.
    [[noreturn]] void fail(const QString& what) const;
    [[noreturn]] void failNoKey(const TableInfo& t) const;
    [[noreturn]] void failTooLong(const TableInfo& t, const ColumnInfo& col, qsizetype length) const;

    TableInfo& table(const QString& name);
    TableInfo& tableOf(const MappingNode& rowNode);
    // The column a field fills (SchemaGen adds a missing one); -1 none, kServerNumbered.
    int columnOf(TableInfo& t, const MappingNode& field);
    bool needsKey(const MappingNode& n);
    // The text as the column's value; throws naming the line when it cannot be one.
    core::Value convert(const TableInfo& t, const ColumnInfo& col, const QString& text) const;
    // A text for a column of limited width: refused when longer, as the server refuses it.
    void checkWidth(const TableInfo& t, const ColumnInfo& col, QStringView text) const;
    void checkWidth(const TableInfo& t, const ColumnInfo& col, QByteArrayView utf8) const;
    std::vector<TableInfo*> all() const;

    // For rows numbered by the loader and read in a thread with no database: every table and
    // column the schema names resolved now; a missing one fails when the file reaches it.
    void resolveAll();
    bool frozen() const { return frozen_; }
    void unfreeze() { frozen_ = false; }
    // Per row node, after resolveAll(): each relationship's parent column and own column.
    const std::vector<std::pair<int, int>>* linksOf(const MappingNode& n) const;
    // Per row node with KeepNulls: the schema's columns written as NULL where the file is silent.
    const std::vector<int>* nullsOf(const MappingNode& n) const;

    // Called before SchemaGen alters a table: rows held for its old statements go first.
    std::function<void(TableInfo&)> beforeAlter;

private:
    // From the columns of every table, read once (a server's catalogue answers slowly, so one
    // query rather than one per table), or afresh for a table this load created or altered.
    TableInfo describe(const QString& name, bool fresh = false);
    void createTable(const QString& name);
    template <typename F>
    void forEachNode(F f);

    db::Connection& connection_;
    const MappingSchema& schema_;
    BulkLoadOptions options_;
    const XmlFeed* feed_ = nullptr;
    std::unordered_map<QString, std::unique_ptr<TableInfo>> tables_; // by lower-case name
    std::deque<Extra> extras_;
    QHash<const MappingNode*, TableInfo*> nodeTable_;
    std::vector<int> nodeColumn_; // by node ordinal
    QHash<const MappingNode*, bool> nodeNeedsKey_;
    QHash<const MappingNode*, std::vector<std::pair<int, int>>> nodeLinks_;
    QHash<const MappingNode*, std::vector<int>> nodeNulls_;
    std::optional<db::ResultSet> catalogue_;            // every table's columns
    QHash<QString, std::pair<int, int>> catalogueRows_; // lower-case name -> its first row, row count
    bool frozen_ = false;
};

// A row being read; each writer keeps its own kind of row.
struct LoadRow {
    const MappingNode* node = nullptr;
    TableInfo* table = nullptr;
    LoadRow* parent = nullptr; // the row this one lies in
    bool inserted = false;
    qint64 key = -1;
};

// The nearest row of `table` among `from` and the rows it lies in.
LoadRow* ancestorRow(LoadRow* from, const QString& table);

// Where the walk over the file puts its rows.
class RowSink {
public:
    virtual ~RowSink() = default;
    // A row element starts.
    virtual LoadRow& open(const MappingNode& node, LoadRow* parent) = 0;
    // A field or attribute of the row, as UTF-8.
    virtual void setField(LoadRow& row, const MappingNode& field, QByteArrayView text) = 0;
    // The row is written now: a row inside it starts and needs its key.
    virtual void insert(LoadRow& row) = 0;
    // The row's element ended: written if not yet, else its later fields are.
    virtual void complete(LoadRow& row) = 0;
    // The row's element is over and the walk needs the row no more.
    virtual void release(LoadRow& row) = 0;
    // Runs `read`, which walks the file into this sink, and writes everything; `percent` gives
    // how far the reading got.
    virtual void run(const std::function<void(const std::function<void(qint64 percent)>&)>& read,
                     core::Progress* progress) = 0;
    // Rows written per table.
    virtual QHash<QString, qint64> rowsWritten() const = 0;
};

// Rows stored in a deque for stable addresses; a released row at the end goes back to a spare
// list whose buffers the next rows reuse. Only the open chain is held, whatever the file's size.
template <typename RowType>
class RowStore {
public:
    RowType& next()
    {
        if (spare_.empty()) {
            rows_.emplace_back();
        } else {
            rows_.push_back(std::move(spare_.back()));
            spare_.pop_back();
        }
        return rows_.back();
    }
    void release(LoadRow& row)
    {
        if (!rows_.empty() && &rows_.back() == &row) {
            spare_.push_back(std::move(rows_.back()));
            rows_.pop_back();
        }
    }

private:
    std::deque<RowType> rows_;
    std::vector<RowType> spare_;
};

std::unique_ptr<RowSink> makeStatementSink(BulkTables& tables);
// Rows numbered by the loader; the connection must keep other writers out until it commits.
std::unique_ptr<RowSink> makeBatchedSink(BulkTables& tables, db::BatchEngine& engine);

} // namespace intake
