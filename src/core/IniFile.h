#pragma once

#include <QString>
#include <QStringList>

namespace core {

// The settings file: a Windows INI file read and written key by key, straight from and to the
// disk, as the older Windows program does. Sections and keys are case-insensitive; a missing file
// or key gives the default; every other line (comments, broken lines) is kept as it was.
// A file in Windows-1251 stays Windows-1251 so the older program still reads it; a file in UTF-8
// (with or without a byte-order mark) stays UTF-8.
class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return path_; }

    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // As the older program: a number other than 0 is true, 0 is false, anything else the default.
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    bool hasKey(const QString& section, const QString& key) const;
    // Key names of a section, as spelled in the file, in file order.
    QStringList keys(const QString& section) const;

    // Throw FileError when the file cannot be written; the file is then unchanged.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeInteger(const QString& section, const QString& key, int value);

private:
    enum class Encoding { Cp1251, Utf8, Utf8Bom, Utf16Bom };
    struct Content {
        QStringList lines;
        Encoding encoding = Encoding::Cp1251;
        QString eol = QStringLiteral("\r\n");
    };
    Content load() const;
    void store(Content content) const;

    QString path_;
};

} // namespace core
