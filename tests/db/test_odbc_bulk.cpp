#include "db/Error.h"
#include "db/odbc/OdbcBulkRows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

db::BatchTable personTable()
{
    db::BatchTable t;
    t.name = QStringLiteral("PERS");
    t.columns = {QStringLiteral("ID_PERS"), QStringLiteral("FAM"), QStringLiteral("DR"), QStringLiteral("SUMV"),
                 QStringLiteral("W")};
    t.types = {QStringLiteral("int"), QStringLiteral("nvarchar(40)"), QStringLiteral("datetime"),
               QStringLiteral("numeric(15,2)"), QStringLiteral("float")};
    t.identity = 0;
    return t;
}

db::Cell text(QByteArray& buffer, const QByteArray& bytes)
{
    db::Cell c;
    c.kind = db::Cell::Kind::Text;
    c.integer = buffer.size();
    c.size = qint32(bytes.size());
    buffer.append(bytes);
    return c;
}

db::Cell integer(qint64 n)
{
    db::Cell c;
    c.kind = db::Cell::Kind::Integer;
    c.integer = n;
    return c;
}

} // namespace

// What OPENJSON is given must read back, through an independent JSON reader, as exactly the
// values held: texts with quotes, backslashes, control characters and Cyrillic (carried without
// JSON escapes, which not every engine undoes), decimals as exact text, date-times in the ISO form
// every server language reads, nulls as null in their place.
TEST(OdbcBulkRows, JsonCarriesEveryValueExactly)
{
    const db::BatchTable t = personTable();
    QByteArray buffer;
    db::Cell real;
    real.kind = db::Cell::Kind::Real;
    real.real = 0.1;
    const QByteArray awkward = QStringLiteral("Ёлкина \"Мария\" \\ x\ty").toUtf8() + QByteArray(1, '\x01');
    const std::vector<db::Cell> cells{
        integer(41),
        text(buffer, awkward),
        text(buffer, "2020-02-29 00:00:00.000"),
        text(buffer, "12345678901234.56"),
        real,
        integer(42),
        db::Cell{},
        db::Cell{},
        text(buffer, "-0.01"),
        db::Cell{},
    };
    const std::vector<int> columns{0, 1, 2, 3, 4};
    const db::OpenJsonRows rows = db::openJsonRows(t, columns, cells, 2, buffer);
    EXPECT_FALSE(rows.json.contains('\\')) << rows.json.toStdString();
    EXPECT_FALSE(rows.privateUse);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(rows.json, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonArray array = doc.array();
    ASSERT_EQ(array.size(), 2);
    const QJsonArray first = array[0].toArray();
    ASSERT_EQ(first.size(), 5);
    EXPECT_EQ(first[0].toInteger(), 41);
    // What the INSERT puts back, done here by hand.
    QString name = first[1].toString();
    for (char ch : rows.mapped[1])
        name.replace(QChar(0xE000 + uchar(ch)), QChar(uchar(ch)));
    EXPECT_EQ(name, QString::fromUtf8(awkward));
    EXPECT_EQ(rows.mapped[1].size(), 4); // '"', '\\', tab, 0x01
    EXPECT_EQ(first[2].toString(), QStringLiteral("2020-02-29T00:00:00.000"));
    EXPECT_EQ(first[3].toString(), QStringLiteral("12345678901234.56"));
    EXPECT_EQ(first[4].toDouble(), 0.1);
    const QJsonArray second = array[1].toArray();
    ASSERT_EQ(second.size(), 5);
    EXPECT_EQ(second[0].toInteger(), 42);
    EXPECT_TRUE(second[1].isNull() && second[2].isNull() && second[4].isNull());
    EXPECT_EQ(second[3].toString(), QStringLiteral("-0.01"));

    // A text that holds one of the borrowed characters itself cannot go this way.
    QByteArray other;
    const std::vector<db::Cell> borrowed{integer(1), text(other, QString(QChar(0xE022)).toUtf8())};
    EXPECT_TRUE(db::openJsonRows(t, {0, 1}, borrowed, 1, other).privateUse);
}

TEST(OdbcBulkRows, InsertTextTakesIdentityInsertOnlyWithTheKeyAndRefusesOddTypes)
{
    db::BatchTable t = personTable();
    const QString withKey = db::openJsonInsert(t, {0, 1});
    EXPECT_TRUE(withKey.startsWith(QStringLiteral("SET IDENTITY_INSERT [PERS] ON;"))) << withKey.toStdString();
    EXPECT_TRUE(withKey.contains(QStringLiteral("WITH ([ID_PERS] int '$[0]', [FAM] nvarchar(40) '$[1]')")))
        << withKey.toStdString();
    EXPECT_TRUE(withKey.endsWith(QStringLiteral("SET IDENTITY_INSERT [PERS] OFF;")));
    EXPECT_FALSE(db::openJsonInsert(t, {1, 3}).contains(QStringLiteral("IDENTITY_INSERT")));
    EXPECT_TRUE(db::openJsonInsert(t, {1, 3}, {QByteArray("\""), {}})
                    .contains(QStringLiteral(
                        "SELECT REPLACE([FAM] COLLATE Latin1_General_BIN2, NCHAR(57378), NCHAR(34)), [SUMV] FROM")));
    // A datetime is read as datetime2 (the INSERT stores it in the column's own type).
    EXPECT_TRUE(db::openJsonInsert(t, {0, 2}).contains(QStringLiteral("[DR] datetime2(3) '$[1]'")));
    // A column with one value for every row of the batch comes from a parameter, typed by its column.
    const QString constant = db::openJsonInsert(t, {0, 1}, {}, {3, 2});
    EXPECT_TRUE(
        constant.contains(QStringLiteral("INSERT INTO [PERS] ([ID_PERS], [FAM], [SUMV], [DR]) SELECT [ID_PERS], "
                                         "[FAM], CAST(:K0 AS numeric(15,2)), CAST(:K1 AS datetime2(3)) FROM")))
        << constant.toStdString();
    t.types[1] = QStringLiteral("nvarchar(40)) x; DROP TABLE y; --");
    EXPECT_THROW(db::openJsonInsert(t, {1}), db::Error);
    t.types[1] = QStringLiteral("nvarchar(max)");
    EXPECT_NO_THROW(db::openJsonInsert(t, {1}));
}
