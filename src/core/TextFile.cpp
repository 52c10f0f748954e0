#include "core/TextFile.h"

#include "core/Cp1251.h"
#include "core/Error.h"

#include <QSaveFile>

namespace core {

QByteArray textFileBytes(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines) {
        out.append(encodeCp1251(l, Unmappable::CharacterReference));
        out.append("\r\n");
    }
    return out;
}

void saveFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError::cannotOpen(path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileError::cannotWrite(path, reason);
    }
    if (!file.commit())
        throw FileError::cannotWrite(path, file.errorString());
}

QString xmlEscape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        default: out += c;
        }
    }
    return out;
}

XmlLineWriter::XmlLineWriter(const QString& declaration)
{
    lines_.append(declaration);
}

void XmlLineWriter::line(const QString& text, int indent)
{
    lines_.append(QString(indent, QLatin1Char(' ')) + text);
}

void XmlLineWriter::element(const QString& name, const QString& value, int indent)
{
    line(QLatin1Char('<') + name + QLatin1Char('>') + xmlEscape(value) + QLatin1String("</") + name +
             QLatin1Char('>'),
         indent);
}

void XmlLineWriter::open(const QString& name, int indent)
{
    line(QLatin1Char('<') + name + QLatin1Char('>'), indent);
}

void XmlLineWriter::close(const QString& name, int indent)
{
    line(QLatin1String("</") + name + QLatin1Char('>'), indent);
}

} // namespace core
