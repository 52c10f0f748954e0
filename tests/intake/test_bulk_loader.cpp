#include "QtPrinters.h"
#include "TempDir.h"
#include "TestDatabase.h"
#include "core/Error.h"
#include "intake/BulkLoader.h"

using BulkLoaderTest = testing_support::TempDirTest;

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

TEST_F(BulkLoaderTest, SchemaFeaturesAndRowsCompletedAfterTheirChildren)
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
    const intake::BulkLoadResult r = intake::BulkLoader(*c, schema).load(path(QStringLiteral("box.xml")),
                                                                         {{QStringLiteral("tag"), QStringLiteral("t1")}});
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

TEST_F(BulkLoaderTest, SchemaErrorsAndValuesTheColumnCannotTake)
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
        intake::BulkLoader(*c, schema).load(path(QStringLiteral("bad.xml")));
        FAIL() << "a price that is not a number was taken";
    } catch (const core::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ITEM.AMOUNT"))) << e.message().toStdString();
    }
    // Without SchemaGen a missing table is an error, not a new table.
    c->exec(QStringLiteral("DROP TABLE ITEM"));
    writeBytes(path(QStringLiteral("ok.xml")), "<BOX><ITEM><NAME>a</NAME></ITEM></BOX>");
    EXPECT_THROW(intake::BulkLoader(*c, schema).load(path(QStringLiteral("ok.xml"))), core::Error);
}
