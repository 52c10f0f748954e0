#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace testing_support {

// Writes the bytes of a small dBase table by hand, so that a test fixes every byte it relies on.
struct DbfBuilder {
    struct Field {
        QByteArray name;
        char type;
        int width;
        int decimals = 0;
    };
    unsigned char version = 0x03;
    unsigned char language = 0x65;
    bool foxProBacklink = false; // the 263 bytes Visual FoxPro keeps after the field list
    QList<Field> fields;
    QList<std::pair<bool, QList<QByteArray>>> records; // (deleted, raw value per field)

    DbfBuilder& field(const QByteArray& name, char type, int width, int decimals = 0)
    {
        fields.append({name, type, width, decimals});
        return *this;
    }
    // Character values are padded with blanks, numbers right-aligned; give other values whole.
    DbfBuilder& record(const QList<QByteArray>& values, bool deleted = false)
    {
        records.append({deleted, values});
        return *this;
    }

    QByteArray bytes() const
    {
        int recordLength = 1;
        for (const Field& f : fields)
            recordLength += f.width;
        const int headerLength = 32 + 32 * int(fields.size()) + 1 + (foxProBacklink ? 263 : 0);
        QByteArray out(32, '\0');
        out[0] = char(version);
        out[1] = char(124);
        out[2] = char(5);
        out[3] = char(17);
        const auto put = [&](int at, quint32 v, int n) {
            for (int i = 0; i < n; ++i)
                out[at + i] = char((v >> (8 * i)) & 0xFF);
        };
        put(4, quint32(records.size()), 4);
        put(8, quint32(headerLength), 2);
        put(10, quint32(recordLength), 2);
        out[29] = char(language);
        int offset = 1;
        for (const Field& f : fields) {
            QByteArray d(32, '\0');
            d.replace(0, qMin<qsizetype>(f.name.size(), 10), f.name.left(10));
            d[11] = f.type;
            for (int i = 0; i < 4; ++i)
                d[12 + i] = char((offset >> (8 * i)) & 0xFF);
            d[16] = char(f.width & 0xFF);
            d[17] = char(f.type == 'C' ? (f.width >> 8) : f.decimals);
            if (f.type == '0')
                d[18] = char(0x05); // system field, hidden
            out += d;
            offset += f.width;
        }
        out += '\r';
        if (foxProBacklink)
            out += QByteArray(263, '\0');
        for (const auto& [deleted, values] : records) {
            out += deleted ? '*' : ' ';
            for (int i = 0; i < fields.size(); ++i) {
                const Field& f = fields[i];
                QByteArray v = i < values.size() ? values[i] : QByteArray();
                if (f.type == 'N' || f.type == 'F')
                    v = v.rightJustified(f.width, ' ', true);
                else if (f.type == 'C' || f.type == 'D' || f.type == 'L')
                    v = v.leftJustified(f.width, ' ', true);
                else
                    v = v.leftJustified(f.width, '\0', true);
                out += v;
            }
        }
        out += char(0x1A);
        return out;
    }

    bool write(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes()) >= 0;
    }
};

} // namespace testing_support
