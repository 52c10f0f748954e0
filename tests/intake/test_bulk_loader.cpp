#include "QtPrinters.h"
#include "TempDir.h"
#include "TestDatabase.h"
#include "core/Error.h"
#include "db/Connection.h"
#include "intake/BulkLoader.h"

// Outside a transaction the database numbers the rows; inside one (SQLite holds the writers off)
// the loader numbers them, reads in a thread of its own and sends rows in batches.
class BulkLoaderTest : public testing_support::TempDirTest, public ::testing::WithParamInterface<bool> {
protected:
    intake::BulkLoadResult load(db::Connection& c, intake::BulkLoader& loader, const QString& file,
                                const QList<QPair<QString, QString>>& rootAttributes = {})
    {
        if (!GetParam())
            return loader.load(file, rootAttributes);
        db::Transaction t(c);
        const intake::BulkLoadResult r = loader.load(file, rootAttributes);
        t.commit();
        return r;
    }
    intake::BulkLoadResult load(db::Connection& c, const intake::MappingSchema& schema, const QString& file,
                                const QList<QPair<QString, QString>>& rootAttributes = {}, intake::BulkLoadOptions o = {})
    {
        intake::BulkLoader loader(c, schema, o);
        return load(c, loader, file, rootAttributes);
    }
};

namespace {

// The mapping namespace under another prefix, a named type, default names, a passed-over element,
// key-fields (ignored) and a relationship from the root's row to its children.
const char* kSchema = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:m="urn:schemas-microsoft-com:mapping-schema">
  <xs:annotation><xs:appinfo>
    <m:relationship name="BH" parent="BOX" parent-key="ID" child="ITEM" child-key="BOX_ID"/>
  </xs:appinfo></xs:annotation>
  <xs:complexType name="ItemType">
    <xs:sequence>
      <xs:element name="NAME" type="xs:string"/>
      <xs:element name="PRICE" m:field="AMOUNT" type="xs:decimal"/>
      <xs:element name="SECRET" type="xs:string" m:mapped="false"/>
    </xs:sequence>
  </xs:complexType>
  <xs:element name="BOX" m:key-fields="ID">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="HEAD" m:is-constant="1">
          <xs:complexType><xs:sequence><xs:element name="LABEL" type="xs:string"/></xs:sequence></xs:complexType>
        </xs:element>
        <xs:element name="ITEM" type="ItemType" m:relationship="BH" maxOccurs="unbounded"/>
        <xs:element name="TOTAL" type="xs:integer"/>
      </xs:sequence>
      <xs:attribute name="tag" m:field="TAG" type="xs:string"/>
    </xs:complexType>
  </xs:element>
</xs:schema>)";

} // namespace

TEST_P(BulkLoaderTest, SchemaFeaturesAndRowsCompletedAfterTheirChildren)
{
    auto c = testing_support::openEmpty(QStringLiteral("sqlite"), dir_);
    c->exec(QStringLiteral("CREATE TABLE BOX (ID INTEGER PRIMARY KEY AUTOINCREMENT, LABEL nvarchar(20), TOTAL int, TAG nvarchar(10));"
                           "CREATE TABLE ITEM (ID INTEGER PRIMARY KEY AUTOINCREMENT, BOX_ID int, NAME nvarchar(20), "
                           "AMOUNT numeric(15,2), SECRET nvarchar(20))"));
    writeBytes(path(QStringLiteral("box.xml")),
               "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<BOX><HEAD><LABEL>\xDF\xF9\xE8\xEA</LABEL></HEAD>"
               "<EXTRA><ITEM><NAME>not mine</NAME></ITEM></EXTRA>"
               "<ITEM><NAME>a &amp; b</NAME><PRICE>1.50</PRICE><SECRET>x</SECRET></ITEM>"
               "<ITEM><NAME>c</NAME><PRICE>2</PRICE></ITEM><TOTAL>2</TOTAL></BOX>\r\n");
    const intake::MappingSchema schema = intake::MappingSchema::parse(QString::fromUtf8(kSchema));
    const intake::BulkLoadResult r = load(*c, schema, path(QStringLiteral("box.xml")), {{QStringLiteral("tag"), QStringLiteral("t1")}});
    EXPECT_EQ(r.rows.value(QStringLiteral("ITEM")), 2); // the ITEM inside an unknown element is passed over
    const db::ResultSet box = c->query(QStringLiteral("SELECT ID, LABEL, TOTAL, TAG FROM BOX"));
    ASSERT_EQ(box.rowCount(), 1);
    EXPECT_EQ(box.value(0, u"LABEL").toText(), QStringLiteral("Ящик"));
    EXPECT_EQ(box.value(0, u"TOTAL").toInteger(), 2); // came after the children: written at the end
    EXPECT_EQ(box.value(0, u"TAG").toText(), QStringLiteral("t1"));
    EXPECT_EQ(box.value(0, u"ID").toInteger(), r.rootKey);
    const db::ResultSet items = c->query(QStringLiteral("SELECT BOX_ID, NAME, AMOUNT, SECRET FROM ITEM ORDER BY ID"));
    ASSERT_EQ(items.rowCount(), 2);
    EXPECT_EQ(items.value(0, u"BOX_ID").toInteger(), r.rootKey);
    EXPECT_EQ(items.value(0, u"NAME").toText(), QStringLiteral("a & b"));
    EXPECT_EQ(items.value(0, u"AMOUNT").toDecimal(), core::Decimal(150, 2));
    EXPECT_TRUE(items.value(0, u"SECRET").isNull());
}

TEST_P(BulkLoaderTest, SchemaErrorsAndValuesTheColumnCannotTake)
{
    EXPECT_THROW(intake::MappingSchema::parse(QStringLiteral("<xs:schema")), core::Error);
    QString noRelationship = QString::fromUtf8(kSchema);
    noRelationship.replace(QStringLiteral("m:relationship=\"BH\""), QStringLiteral("m:relationship=\"NOPE\""));
    EXPECT_THROW(intake::MappingSchema::parse(noRelationship), core::Error);

    auto c = testing_support::openEmpty(QStringLiteral("sqlite"), dir_);
    c->exec(QStringLiteral("CREATE TABLE BOX (ID INTEGER PRIMARY KEY AUTOINCREMENT, LABEL nvarchar(20), TOTAL int, TAG nvarchar(10));"
                           "CREATE TABLE ITEM (ID INTEGER PRIMARY KEY AUTOINCREMENT, BOX_ID int, NAME nvarchar(20), AMOUNT numeric(15,2))"));
    writeBytes(path(QStringLiteral("bad.xml")), "<BOX><ITEM><NAME>a</NAME><PRICE>1,5x</PRICE></ITEM></BOX>");
    const intake::MappingSchema schema = intake::MappingSchema::parse(QString::fromUtf8(kSchema));
    try {
        load(*c, schema, path(QStringLiteral("bad.xml")));
        FAIL() << "a price that is not a number was taken";
    } catch (const core::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ITEM.AMOUNT"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("строка 1:"))) << e.message().toStdString();
    }
    EXPECT_EQ(c->query(QStringLiteral("SELECT count(*) FROM BOX")).value(0, 0).toInteger(), GetParam() ? 0 : 1);
    // Without SchemaGen a missing table is an error, not a new table.
    c->exec(QStringLiteral("DROP TABLE ITEM"));
    writeBytes(path(QStringLiteral("ok.xml")), "<BOX><ITEM><NAME>a</NAME></ITEM></BOX>");
    EXPECT_THROW(load(*c, schema, path(QStringLiteral("ok.xml"))), core::Error);
}

TEST_P(BulkLoaderTest, OptionsAndValuesTheFileDoesNotCarry)
{
    auto c = testing_support::openEmpty(QStringLiteral("sqlite"), dir_);
    c->exec(QStringLiteral("CREATE TABLE BOX (ID INTEGER PRIMARY KEY AUTOINCREMENT, LABEL nvarchar(20), TOTAL int, TAG nvarchar(10) DEFAULT 'none');"
                           "CREATE TABLE ITEM (ID INTEGER PRIMARY KEY AUTOINCREMENT, BOX_ID int, NAME nvarchar(20), "
                           "SECRET nvarchar(20), BATCH nvarchar(10), BOX_AGAIN int)"));
    c->exec(QStringLiteral("INSERT INTO BOX (ID, LABEL) VALUES (40, 'earlier')"));
    const intake::MappingSchema schema = intake::MappingSchema::parse(QString::fromUtf8(kSchema));
    writeBytes(path(QStringLiteral("box.xml")), "<BOX><HEAD><LABEL>b</LABEL></HEAD><ITEM><NAME>a</NAME><PRICE>1</PRICE></ITEM></BOX>");

    // SchemaGen adds the missing AMOUNT; KeepNulls writes NULL over TAG's default; new keys follow the old rows.
    intake::BulkLoader loader(*c, schema, {true, true, false});
    loader.setConstant(QStringLiteral("ITEM"), QStringLiteral("BATCH"), core::Value(QStringLiteral("b-7")));
    loader.setAncestorKey(QStringLiteral("item"), QStringLiteral("BOX_AGAIN"), QStringLiteral("BOX"));
    const intake::BulkLoadResult r = load(*c, loader, path(QStringLiteral("box.xml")));
    EXPECT_EQ(r.rootKey, 41);
    db::ResultSet box = c->query(QStringLiteral("SELECT TAG, LABEL FROM BOX WHERE ID = 41"));
    EXPECT_TRUE(box.value(0, u"TAG").isNull());
    EXPECT_EQ(box.value(0, u"LABEL").toText(), QStringLiteral("b"));
    const db::ResultSet item = c->query(QStringLiteral("SELECT BOX_ID, AMOUNT, BATCH, BOX_AGAIN FROM ITEM"));
    EXPECT_EQ(item.value(0, u"BOX_ID").toInteger(), 41);
    EXPECT_EQ(item.value(0, u"BOX_AGAIN").toInteger(), 41);
    EXPECT_EQ(item.value(0, u"BATCH").toText(), QStringLiteral("b-7"));
    EXPECT_EQ(item.value(0, u"AMOUNT").toInteger(), 1);

    // Without KeepNulls the default stands; KeepIdentity takes the key from the file.
    QString withId = QString::fromUtf8(kSchema);
    withId.replace(QStringLiteral("<xs:attribute name=\"tag\""), QStringLiteral("<xs:attribute name=\"id\" m:field=\"ID\" type=\"xs:integer\"/><xs:attribute name=\"tag\""));
    writeBytes(path(QStringLiteral("kept.xml")), "<BOX id=\"77\"><ITEM><NAME>k</NAME></ITEM></BOX>");
    EXPECT_EQ(load(*c, intake::MappingSchema::parse(withId), path(QStringLiteral("kept.xml")), {}, {false, false, true}).rootKey, 77);
    box = c->query(QStringLiteral("SELECT TAG FROM BOX WHERE ID = 77"));
    EXPECT_EQ(box.value(0, u"TAG").toText(), QStringLiteral("none"));
    EXPECT_EQ(c->query(QStringLiteral("SELECT BOX_ID FROM ITEM WHERE NAME = 'k'")).value(0, 0).toInteger(), 77);
    // Without it the file's key is passed over and the database's next one used.
    EXPECT_EQ(load(*c, intake::MappingSchema::parse(withId), path(QStringLiteral("kept.xml"))).rootKey, 78);
}

// More rows than one batch holds: the box is sent before its TOTAL arrives, and some items give
// a column with a default while others leave it to the default.
TEST_P(BulkLoaderTest, LargeFileAcrossBatches)
{
    auto c = testing_support::openEmpty(QStringLiteral("sqlite"), dir_);
    c->exec(QStringLiteral("CREATE TABLE BOX (ID INTEGER PRIMARY KEY AUTOINCREMENT, LABEL nvarchar(20), TOTAL int, TAG nvarchar(10));"
                           "CREATE TABLE ITEM (ID INTEGER PRIMARY KEY AUTOINCREMENT, BOX_ID int REFERENCES BOX (ID), NAME nvarchar(20), "
                           "AMOUNT numeric(15,2) DEFAULT 9.5, SECRET nvarchar(20))"));
    const int items = 5000;
    QByteArray xml = "<BOX><HEAD><LABEL>big</LABEL></HEAD>";
    for (int i = 0; i < items; ++i) {
        xml += "<ITEM><NAME>n" + QByteArray::number(i) + "</NAME>";
        if (i % 3 == 0)
            xml += "<PRICE>" + QByteArray::number(i) + ".25</PRICE>";
        xml += "</ITEM>\n";
    }
    xml += "<TOTAL>" + QByteArray::number(items) + "</TOTAL></BOX>";
    writeBytes(path(QStringLiteral("big.xml")), xml);
    const intake::MappingSchema schema = intake::MappingSchema::parse(QString::fromUtf8(kSchema));
    const intake::BulkLoadResult r = load(*c, schema, path(QStringLiteral("big.xml")));
    EXPECT_EQ(r.rows.value(QStringLiteral("ITEM")), items);
    EXPECT_EQ(c->query(QStringLiteral("SELECT TOTAL FROM BOX")).value(0, 0).toInteger(), items);
    const db::ResultSet sums = c->query(QStringLiteral(
        "SELECT count(*), count(DISTINCT BOX_ID), sum(AMOUNT = 9.5), min(ID), max(ID), sum(NAME = 'n' || (ID - 1)) FROM ITEM"));
    EXPECT_EQ(sums.value(0, 0).toInteger(), items);
    EXPECT_EQ(sums.value(0, 1).toInteger(), 1);
    EXPECT_EQ(sums.value(0, 2).toInteger(), items - (items + 2) / 3);
    EXPECT_EQ(sums.value(0, 4).toInteger(), items);
    EXPECT_EQ(sums.value(0, 5).toInteger(), items); // in the file's order
    EXPECT_EQ(c->query(QStringLiteral("SELECT AMOUNT FROM ITEM WHERE NAME = 'n4998'")).value(0, 0).toDecimal(), core::Decimal(499825, 2));

    // A database error half-way stops the reading and comes out as the load's error.
    c->exec(QStringLiteral("DELETE FROM ITEM; DELETE FROM BOX;"
                           "CREATE TRIGGER boom BEFORE INSERT ON ITEM WHEN NEW.NAME = 'n4000' BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    try {
        load(*c, schema, path(QStringLiteral("big.xml")));
        FAIL() << "the trigger's error was lost";
    } catch (const core::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("injected"))) << e.message().toStdString();
    }
    if (GetParam())
        EXPECT_EQ(c->query(QStringLiteral("SELECT count(*) FROM ITEM")).value(0, 0).toInteger(), 0);
}

INSTANTIATE_TEST_SUITE_P(Writers, BulkLoaderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "NumberedHere" : "NumberedByTheDatabase"; });
