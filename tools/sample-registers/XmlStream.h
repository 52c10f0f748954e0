#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace samples {

// One element per line without indentation, as senders write them, CR LF after each line,
// Windows-1251 (or UTF-8 bytes under the same declaration); buffered and written through QSaveFile
// so memory stays flat and a failed run leaves no half file.
class XmlStream {
public:
    XmlStream(const QString& path, bool utf8Body);
    ~XmlStream();

    void open(const char* tag);
    void close(const char* tag);
    void text(const char* tag, QStringView value);  // escaped and encoded
    void ascii(const char* tag, const char* value); // codes we make up: nothing to escape
    void ascii(const char* tag, const QByteArray& value) { ascii(tag, value.constData()); }
    void number(const char* tag, qint64 value);
    void money(const char* tag, qint64 kopecks);
    void date(const char* tag, int julianDay);

    // Flushes and renames into place; returns the size of the file. Throws core::FileError.
    qint64 commit();

private:
    void start(const char* tag);
    void end(const char* tag);
    void flushIfFull();

    QString path_;
    QSaveFile file_;
    QByteArray buffer_;
    QString scratch_;
    qint64 written_ = 0;
    bool utf8_;
};

// "2020-01-31" into a buffer of at least 16 bytes.
void formatDate(int julianDay, char* out);
QByteArray kopecksText(qint64 kopecks);

} // namespace samples
