#pragma once

#include "core/Value.h"

#include <QHash>
#include <QString>
#include <vector>

namespace db {

// One column of a block of rows held compactly: numbers, decimals and date-times as 8-byte
// integers, texts packed one after another in one string per column with each row's span, so a
// cell costs its own bytes rather than a value object. A text repeated in the column (a file name,
// a code, a classifier's name) is kept once. A column whose values change kind (an expression
// column of SQLite, bytes) falls back to values.
class CompactColumn {
public:
    void append(const core::Value& v);
    core::Value value(int row) const;
    int size() const { return count_; }
    // The block is complete: spare room and the index of repeated texts go.
    void squeeze();

private:
    enum class Kind : quint8 { Empty, Integer, Decimal, Double, DateTime, Text, Values };
    struct Span {
        quint32 start = 0;
        quint32 length = 0;
    };
    static Kind kindOf(const core::Value& v);
    bool isNull(int row) const { return (nulls_[std::size_t(row) / 64] >> (row % 64)) & 1U; }
    void pushSlot();
    void start(Kind kind);
    void toValues();
    Span textSpan(const QString& text);

    Kind kind_ = Kind::Empty; // Empty: only nulls so far
    int count_ = 0;
    std::vector<quint64> nulls_;  // a bit per row
    std::vector<qint64> numbers_; // Integer, Decimal (unscaled), Double (bits), DateTime (ms since 1970, UTC)
    std::vector<qint8> scales_;   // Decimal
    std::vector<Span> spans_;     // Text
    QString text_;                // Text: the characters of every distinct text of the block
    QHash<QString, Span> seen_;   // Text: the first distinct texts, found again without a copy
    std::vector<core::Value> values_;
};

} // namespace db
