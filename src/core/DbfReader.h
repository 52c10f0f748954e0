#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace core {

// Reads a dBase table (dBase III, dBase IV/5, Visual FoxPro) record by record, in file order,
// skipping records marked deleted. Every value comes as text: character fields without their
// padding, numbers as written, dates as YYYYMMDD, logicals as their letter, Visual FoxPro integers
// in digits. The text is decoded by the code page the file's language byte names. The Visual
// FoxPro system field `_NullFlags` is not a field of the table.
class DbfReader {
public:
    struct Field {
        QString name;
        char type = 'C';
        int width = 0;
        int decimals = 0;
        int offset = 0; // in the record, after the deletion flag
    };

    // Throws core::FileError when the file cannot be opened, is not a dBase table or is cut short.
    explicit DbfReader(const QString& path);
    ~DbfReader();
    DbfReader(const DbfReader&) = delete;
    DbfReader& operator=(const DbfReader&) = delete;

    const QList<Field>& fields() const { return fields_; }
    int fieldIndex(QStringView name) const; // without regard to case; -1 when absent
    int codePage() const { return codePage_; }
    int recordCount() const { return recordCount_; } // deleted records included

    // The next record that is not deleted, or false at the end.
    bool next(QStringList& values);

private:
    void readHeader();
    QString decode(QByteArrayView bytes) const;
    QString text(const Field& f, const char* raw) const;

    QString path_;
    QList<Field> fields_;
    int codePage_ = 866;
    int recordCount_ = 0;
    int recordLength_ = 0;
    int position_ = 0;
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

} // namespace core
