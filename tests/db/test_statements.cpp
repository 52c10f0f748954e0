#include "QtPrinters.h"
#include "db/Catalogue.h"
#include "db/ConnectionSettings.h"
#include "db/Error.h"
#include "db/Params.h"

#include <QMap>
#include <gtest/gtest.h>

TEST(NamedParameters, PlaceholdersOutsideLiteralsAndComments)
{
    const QString sql = QStringLiteral("SELECT ':NOT', [a:b], \"x:y\" -- :NOR\n"
                                       "FROM t /* :NEITHER */ WHERE a = :A AND b = :b_2 AND c = :A AND d='it''s :no'"
                                       " AND t = '10:30' AND e=:Имя");
    const db::PositionalStatement p = db::toPositional(sql);
    EXPECT_EQ(p.names,
              (QStringList{QStringLiteral("A"), QStringLiteral("b_2"), QStringLiteral("A"), QStringLiteral("Имя")}));
    EXPECT_EQ(p.text.count(QLatin1Char('?')), 4);
    EXPECT_TRUE(p.text.contains(QStringLiteral("':NOT', [a:b], \"x:y\" -- :NOR\n")));
    EXPECT_TRUE(p.text.contains(QStringLiteral("d='it''s :no' AND t = '10:30' AND e=?")));
    EXPECT_EQ(db::parameterNames(sql),
              (QStringList{QStringLiteral("A"), QStringLiteral("B_2"), QStringLiteral("ИМЯ")}));
}

TEST(NamedParameters, SplitStatementsKeepsSemicolonsInLiterals)
{
    EXPECT_EQ(db::splitStatements(QStringLiteral("SELECT 'a;b'; -- c;d\nSELECT 2;  ")),
              (QStringList{QStringLiteral("SELECT 'a;b'"), QStringLiteral(" -- c;d\nSELECT 2")}));
}

namespace {

// An independent reading of an ODBC connection string: KEY=value pairs, braces quote a value,
// "}}" inside braces is one "}".
QMap<QString, QString> parseOdbc(const QString& s)
{
    QMap<QString, QString> out;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype eq = s.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const QString key = s.mid(i, eq - i).trimmed().toUpper();
        QString value;
        i = eq + 1;
        if (i < s.size() && s[i] == u'{') {
            for (++i; i < s.size(); ++i) {
                if (s[i] == u'}') {
                    if (i + 1 < s.size() && s[i + 1] == u'}') {
                        value += u'}';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i];
            }
            if (i < s.size() && s[i] == u';')
                ++i;
        } else {
            const qsizetype semi = s.indexOf(QLatin1Char(';'), i);
            value = s.mid(i, (semi < 0 ? s.size() : semi) - i);
            i = semi < 0 ? s.size() : semi + 1;
        }
        out.insert(key, value);
    }
    return out;
}

} // namespace

TEST(OdbcConnectionString, EveryValueQuotedSoNothingCanChangeTheString)
{
    db::ConnectionSettings s;
    s.server = QStringLiteral("srv\\SQLEXPRESS;Trusted_Connection=Yes");
    s.database = QStringLiteral("Kor}valis");
    s.windowsSignIn = false;
    s.user = QStringLiteral("u=1;");
    s.password = QStringLiteral("p}};{;PWD=x");
    s.odbcDriver = QStringLiteral("FreeTDS");
    const auto kv = parseOdbc(db::odbcConnectionString(s));
    EXPECT_EQ(kv.value(QStringLiteral("SERVER")), s.server);
    EXPECT_EQ(kv.value(QStringLiteral("DATABASE")), s.database);
    EXPECT_EQ(kv.value(QStringLiteral("UID")), s.user);
    EXPECT_EQ(kv.value(QStringLiteral("PWD")), s.password);
    EXPECT_FALSE(kv.contains(QStringLiteral("TRUSTED_CONNECTION")));
    EXPECT_EQ(kv.size(), 5);

    s.windowsSignIn = true;
    const auto win = parseOdbc(db::odbcConnectionString(s));
    EXPECT_EQ(win.value(QStringLiteral("TRUSTED_CONNECTION")), QStringLiteral("Yes"));
    EXPECT_FALSE(win.contains(QStringLiteral("PWD")));
}

// Server names as SQL Server users write them, and what FreeTDS (host and port apart, a named
// instance found by the driver) and another driver (the name as written) are given.
TEST(OdbcConnectionString, ServerNamesAsUsersWriteThem)
{
    struct Case {
        const char* written;
        const char* freeTdsServer;
        const char* freeTdsPort; // "" when none is given
        const char* otherServer;
    };
    const Case cases[] = {
        {"db7", "db7", "1433", "db7"},
        {" db7.fund.local ", "db7.fund.local", "1433", "db7.fund.local"},
        {"127.0.0.1,14330", "127.0.0.1", "14330", "127.0.0.1,14330"},
        {"tcp:db7, 2433", "db7", "2433", "tcp:db7, 2433"},
        {"db7\\SQLEXPRESS", "db7\\SQLEXPRESS", "", "db7\\SQLEXPRESS"},
        {"(local)\\SQLEXPRESS", "localhost\\SQLEXPRESS", "", "(local)\\SQLEXPRESS"},
        {".", "localhost", "1433", "."},
        {"db7\\FUND,1500", "db7", "1500", "db7\\FUND,1500"},
    };
    for (const Case& c : cases) {
        db::ConnectionSettings s;
        s.server = QString::fromUtf8(c.written);
        s.database = QStringLiteral("Korvalis");
        s.odbcDriver = QStringLiteral("FreeTDS");
        const auto tds = parseOdbc(db::odbcConnectionString(s));
        EXPECT_EQ(tds.value(QStringLiteral("SERVER")), QString::fromUtf8(c.freeTdsServer)) << c.written;
        EXPECT_EQ(tds.value(QStringLiteral("PORT")), QString::fromUtf8(c.freeTdsPort)) << c.written;
        s.odbcDriver = QStringLiteral("ODBC Driver 17 for SQL Server");
        const auto other = parseOdbc(db::odbcConnectionString(s));
        EXPECT_EQ(other.value(QStringLiteral("SERVER")), QString::fromUtf8(c.otherServer)) << c.written;
        EXPECT_FALSE(other.contains(QStringLiteral("PORT"))) << c.written;
    }
    for (const char* bad : {"db7,", "db7,port", "db7,70000", ",1433", "\\SQLEXPRESS", "  "}) {
        db::ConnectionSettings s;
        s.server = QString::fromUtf8(bad);
        s.odbcDriver = QStringLiteral("FreeTDS");
        EXPECT_THROW(db::odbcConnectionString(s), db::Error) << bad;
    }
}

TEST(Catalogue, BlocksPerEngineAndSharedBlocks)
{
    const auto c = db::Catalogue::parse(QStringLiteral("-- header comment\n"
                                                       "-- name: a\n-- engine: sqlite\nSELECT 1\n\n"
                                                       "-- name: a\n-- engine: sqlserver\nSELECT 2\n"
                                                       "-- name: b\n/*Filter*/ 1=1\n  -- kept\n\n"),
                                        QStringLiteral("test"));
    EXPECT_EQ(c.text(QStringLiteral("a"), db::Dialect::Sqlite), QStringLiteral("SELECT 1"));
    EXPECT_EQ(c.text(QStringLiteral("a"), db::Dialect::SqlServer), QStringLiteral("SELECT 2"));
    EXPECT_EQ(c.text(QStringLiteral("b"), db::Dialect::Sqlite), QStringLiteral("/*Filter*/ 1=1\n  -- kept"));
    EXPECT_THROW(c.text(QStringLiteral("missing"), db::Dialect::Sqlite), db::Error);
    EXPECT_THROW(db::Catalogue::parse(QStringLiteral("-- name: a\nX\n-- name: a\nY\n"), QStringLiteral("t")),
                 db::Error);
}

TEST(Catalogue, EveryStatementHasATextForEachEngineWithTheSameParameters)
{
    const db::Catalogue& c = db::Catalogue::instance();
    ASSERT_FALSE(c.names().isEmpty());
    for (const QString& name : c.names()) {
        ASSERT_TRUE(c.has(name, db::Dialect::Sqlite)) << name.toStdString();
        ASSERT_TRUE(c.has(name, db::Dialect::SqlServer)) << name.toStdString();
        QStringList a = db::parameterNames(c.text(name, db::Dialect::Sqlite));
        QStringList b = db::parameterNames(c.text(name, db::Dialect::SqlServer));
        a.sort();
        b.sort();
        EXPECT_EQ(a, b) << name.toStdString();
    }
}

// A site's own name for the population register reaches the statements as a name and as a text;
// nothing that merely contains "srz3" changes, and only plain names are taken.
TEST(Catalogue, PopulationRegisterUnderTheSitesOwnName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT * FROM srz3.dbo.people AS pp JOIN SRZ3.dbo.polis AS po ON 1 = 1",
         "SELECT * FROM [reg_2019].dbo.people AS pp JOIN [reg_2019].dbo.polis AS po ON 1 = 1"},
        {"SELECT CASE WHEN DB_ID('srz3') IS NULL THEN 0 ELSE 1 END",
         "SELECT CASE WHEN DB_ID('reg_2019') IS NULL THEN 0 ELSE 1 END"},
        {"SELECT srz3 FROM t; SELECT x.srz3.dbo.t, xsrz3.dbo.t, srz3x.dbo.t, srz3.people, 'srz3 '",
         "SELECT srz3 FROM t; SELECT x.srz3.dbo.t, xsrz3.dbo.t, srz3x.dbo.t, srz3.people, 'srz3 '"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(
            db::Catalogue::renameDatabase(QString::fromUtf8(in), QStringLiteral("srz3"), QStringLiteral("reg_2019")),
            QString::fromUtf8(out));
    for (const char* name : {"srz3", "reg_2019", "_x"})
        EXPECT_TRUE(db::Catalogue::isPlainName(QString::fromLatin1(name))) << name;
    for (const char* name : {"", "1srz3", "srz3]; DROP TABLE x; --", "a'b", "a.b", "a b"})
        EXPECT_FALSE(db::Catalogue::isPlainName(QString::fromLatin1(name))) << name;
}
