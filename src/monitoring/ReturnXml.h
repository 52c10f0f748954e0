#pragma once

#include "core/Value.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstring>

namespace db {
class ResultSet;
}

namespace monitoring {

// How a value is written into a return: its display text as it stands, as a date (DD.MM.YYYY ->
// YYYY-MM-DD), or as a decimal (a point, two digits after it where one was shown).
enum class ValueKind { Text = 1, Date = 2, Decimal = 3 };

// The text of a value in a return, by kind.
QString returnText(const core::Value& value, ValueKind kind = ValueKind::Text);

// A return file as it is built: the XML declaration first, then one line per element with its
// indentation, each line ended by CR LF, in Windows-1251 without a byte-order mark; "&", "<" and
// ">" in element content as entity references, characters the code page lacks as character
// references. A return holds hundreds of thousands of lines: they go straight into the file's
// bytes, never through a text of their own.
class ReturnDocument {
public:
    ReturnDocument();

    void open(QStringView name, int indent = 0);
    void close(QStringView name, int indent = 0);
    // <name>text</name>, the text escaped; written even when empty.
    void element(QStringView name, QStringView text, int indent = 0);
    // The value's text as an element at the indentation, written even when empty.
    void value(QStringView tag, const core::Value& value, int indent, ValueKind kind = ValueKind::Text);
    // The value as the element `tag`, nine spaces in, left out when its text is empty: what the
    // returns' element writer does. Integers, dates and decimals are written without a text.
    void writer(QStringView tag, const core::Value& value, ValueKind kind = ValueKind::Text);
    // The value of the column `tag` of the row, through writer().
    void toxml(const db::ResultSet& result, int row, ValueKind kind, const QString& tag);

    // The file's bytes so far.
    const QByteArray& bytes()
    {
        bytes_.resize(used_);
        return bytes_;
    }

private:
    // Room for n more bytes at the end; returns where they start.
    char* extend(qsizetype n)
    {
        if (used_ + n > bytes_.size())
            grow(n);
        char* at = bytes_.data() + used_;
        used_ += n;
        return at;
    }
    void grow(qsizetype n);
    void start(QStringView name, int indent, bool closing);
    void end(QStringView name);
    void text(QStringView text);
    void ascii(const char* text, qsizetype n) { std::memcpy(extend(n), text, std::size_t(n)); }

    QByteArray bytes_; // its first used_ bytes are the file's
    qsizetype used_ = 0;
};

// The bytes of a return file made of the lines: each line followed by CR LF, Windows-1251 without a
// byte-order mark, characters it lacks as character references.
QByteArray returnFileBytes(const QStringList& lines);

} // namespace monitoring
