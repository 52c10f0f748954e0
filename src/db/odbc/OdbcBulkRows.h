#pragma once

#include "db/BatchedRows.h"
#include "db/RowWriter.h"

#include <map>

namespace db {

// Rows of one column set as the JSON array OPENJSON shreds: an array per row, its values in the
// order of `columns` (an engine reads a position faster than a key), null for NULL. Exact decimals
// and texts as JSON strings, integers and doubles as numbers, date-times as ISO 8601 text
// ("2020-01-31T00:00:00.000"), whatever the server's language.
// A text never carries a JSON escape (not every T-SQL engine undoes them): '"', '\' and control
// characters travel as U+E000 + their code and the INSERT puts them back; `mapped[i]` lists those
// of column i. `privateUse`: a text holds such a character itself, so the rows cannot go this way.
struct OpenJsonRows {
    QByteArray json;
    std::vector<QByteArray> mapped;
    bool privateUse = false;
};
OpenJsonRows openJsonRows(const BatchTable& table, const std::vector<int>& columns, const std::vector<Cell>& cells,
                          std::size_t rows, const QByteArray& text);
// INSERT … SELECT … FROM OPENJSON(:J) WITH (…) for those columns, and the `constants` columns
// from the parameters :K0, :K1, … (one value for every row), with IDENTITY_INSERT around it when
// the key is among them. Throws db::Error for a declared type it cannot pass on.
QString openJsonInsert(const BatchTable& table, const std::vector<int>& columns,
                       const std::vector<QByteArray>& mapped = {}, const std::vector<int>& constants = {});

// Held rows on SQL Server (2016 and later): the register tables locked exclusively for the
// transaction, the next keys read once, rows numbered by the loader and sent thousands to a round
// trip as one JSON text, the identities caught up at the end.
class OdbcBulkEngine : public BatchEngine {
public:
    explicit OdbcBulkEngine(Connection& connection);
    ~OdbcBulkEngine() override;

    // True when the server shreds JSON (SQL Server 2016+, compatibility level 130+).
    static bool available(Connection& connection, QString* why);

    std::size_t rowsPerBatch() const override { return 5000; }
    qint64 firstKey(const BatchTable& table) override;
    void insert(const BatchTable& table, const std::vector<int>& columns, const std::vector<Cell>& cells,
                std::size_t rows, const QByteArray& text) override;
    void update(const BatchTable& table, const std::vector<int>& columns, const std::vector<Cell>& cells,
                const QByteArray& text) override;
    void finish(const std::vector<const BatchTable*>& tables, const std::vector<qint64>& nextKeys) override;

private:
    using Key = std::pair<const BatchTable*, std::vector<int>>;
    // The rows of a batch as sent: the columns that vary, cell after cell, and the columns with
    // one value for every row.
    struct Batch {
        std::vector<int> columns;
        std::vector<Cell> cells;
        std::vector<int> constants;
        std::vector<core::Value> values;
    };
    Connection& connection_;
    void insertGiven(const BatchTable& table, const Batch& b, std::size_t rows, const QByteArray& text);
    void insertOneByOne(const BatchTable& table, const Batch& b, std::size_t rows, const QByteArray& text);
    std::map<Key, std::unique_ptr<RowInserter>> inserters_;
    std::map<Key, std::unique_ptr<RowUpdater>> updaters_;
};

} // namespace db
