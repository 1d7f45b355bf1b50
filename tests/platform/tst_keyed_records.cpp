// Record images and key rules of the keyed-table driver, checked against
// what lands in the SQLite file and what a caller reads back.

#include "platform/drivers/KeyedFile.h"
#include "platform/drivers/RecordImage.h"
#include "platform/drivers/sqlite/KeyedSql.h"
#include "common/TestStore.h"
#include "platform/support/DriverFixture.h"

#include <QTest>

#include <limits>
#include <memory>
#include <string>

using namespace drv;

namespace {

// The four fields fill the 44-byte image without gaps: 20 + 2 + 20 + 2. The numbers in a key's
// field list are positions in this list, so key 0 covers TABLA with IDCAMPO and key 1 TABLA with
// ORDEN. Both are unique and case-sensitive, which the key rules below rely on.
const TableDef &FieldMap()
{
    // Being static, the definition outlives the call, so data rows can store its address and the
    // test functions can use it later.
    static const TableDef def{
        "IDCAMPOS",
        "IDCAMPOS",
        "IDCAMPOS",
        44,
        {{"IDCAMPOS:TABLA", "TABLA", FieldType::String, 0, 20},
         {"IDCAMPOS:IDCAMPO", "IDCAMPO", FieldType::Short, 20, 2},
         {"IDCAMPOS:CAMPO", "CAMPO", FieldType::String, 22, 20},
         {"IDCAMPOS:ORDEN", "ORDEN", FieldType::Short, 42, 2}},
        {KeyDef{.label = "IDCAMPOS:IDCAMPOSIDCAMPO", .name = "IDCAMPOSIDCAMPO", .fields = {0, 1}, .unique = true},
         KeyDef{.label = "IDCAMPOS:IDCAMPOSTABLA",
                .name = "IDCAMPOSTABLA",
                .fields = {0, 3},
                .unique = true,
                .primary = true}},
        Journal::Wal,
        ""};
    return def;
}

// Both fields are CString, 31 + 51 = 82 bytes, so text ends at a NUL and not at trailing blanks.
// The only key ignores case, which makes this the table for the collision rows.
const TableDef &Users()
{
    static const TableDef def{"USUSU",
                              "USUSU",
                              "USUSU",
                              82,
                              {{"USUSU:USUARIO", "USUARIO", FieldType::CString, 0, 31},
                               {"USUSU:PASSWORD", "PASSWORD", FieldType::CString, 31, 51}},
                              {KeyDef{.label = "USUSU:KEYUSUARIO",
                                      .name = "KEYUSUARIO",
                                      .fields = {0},
                                      .unique = true,
                                      .noCase = true,
                                      .primary = true}},
                              Journal::Rollback,
                              ""};
    return def;
}

// Every field type; the STRING holds all 256 byte values.
const TableDef &Mixed()
{
    // Sizes add up to 256 + 12 + 1 + 2 + 4 = 275. S and L start at the odd offsets 269 and 271, so
    // the numbers lie unaligned in the image. The only key, on field 4 (L), is neither unique nor
    // primary.
    static const TableDef def{"MIXED",
                              "MIX",
                              "MIXED",
                              275,
                              {{"MIX:TEXT", "TEXT", FieldType::String, 0, 256},
                               {"MIX:NAME", "NAME", FieldType::CString, 256, 12},
                               {"MIX:B", "B", FieldType::Byte, 268, 1},
                               {"MIX:S", "S", FieldType::Short, 269, 2},
                               {"MIX:L", "L", FieldType::Long, 271, 4}},
                              {KeyDef{.label = "MIX:KeyL", .name = "KeyL", .fields = {4}}},
                              Journal::Wal,
                              ""};
    return def;
}

// CAMPO is the same in each row, so two images differ only in the fields that the keys cover.
QByteArray fieldRow(const QByteArray &table, qint16 field, qint16 order)
{
    const TableDef &def = FieldMap();
    QByteArray image = blank(def);
    putText(image, Field(def, "TABLA"), table);
    putNumber(image, Field(def, "IDCAMPO"), field);
    putText(image, Field(def, "CAMPO"), "campo");
    putNumber(image, Field(def, "ORDEN"), order);
    return image;
}

QByteArray userImage(const QByteArray &name)
{
    const TableDef &def = Users();
    QByteArray image = blank(def, '\0');
    putText(image, Field(def, "USUARIO"), name);
    putText(image, Field(def, "PASSWORD"), "pass");
    return image;
}

} // namespace

// QTest keeps column values in a QVariant, which needs the pointer type declared as a metatype,
// outside any namespace.
Q_DECLARE_METATYPE(const drv::TableDef *)

class TestKeyedRecords : public QObject {
    Q_OBJECT

private:
    // Replaced for each test row, so no row meets records left by an earlier one;
    // nothingWithoutOpen() depends on finding no PEO.db.
    std::unique_ptr<ScratchDir> m_dir;

private slots:
    // A skip raised in initTestCase() makes Qt Test leave out all the test functions of the class,
    // not just one.
    void initTestCase() { SKIP_WITHOUT_SERVER(); }

    void init()
    {
        m_dir = std::make_unique<ScratchDir>();
        QVERIFY(m_dir->isValid());
    }

    // Qt Test calls this after each data row, also when the row failed.
    void cleanup() { m_dir.reset(); }

    void imageRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("image");

        const TableDef &def = Mixed();
        const FieldDef &text = Field(def, "TEXT");
        const FieldDef &name = Field(def, "NAME");
        QByteArray all = blank(def);
        // Byte 0 comes first, so on the server imageRoundTrip() finds the NUL at index 0 and
        // expects all 256 bytes of TEXT back as blanks.
        for (int i = 0; i < 256; ++i)
            all[text.offset + i] = static_cast<char>(i);
        // In Windows-1252, 80 is the euro sign while 81, 8D, 8F, 90 and 9D have no character
        // assigned; they still have to come back unchanged. The eight bytes leave room for the
        // terminator in the 12-byte field.
        putText(all, name, QByteArray("N\xF1\x80\x81\x8D\x8F\x90\x9D", 8));
        putNumber(all, Field(def, "B"), 0xFF);
        putNumber(all, Field(def, "S"), -32768);
        putNumber(all, Field(def, "L"), std::numeric_limits<qint32>::min());
        QTest::newRow("all 256 byte values, undefined code points, extremes") << all;

        QByteArray noNul = all;
        // Indexes 0 to 254 get the values 1 to 255, and index 255 keeps the 0xFF copied from the
        // first image. With no NUL in the text, this row expects the same image back from either
        // store.
        for (int i = 0; i < 255; ++i)
            noNul[text.offset + i] = static_cast<char>(i + 1);
        QTest::newRow("every byte but NUL") << noNul;

        QByteArray padded = blank(def);
        putText(padded, text, "  a b");
        putText(padded, name, "");
        QTest::newRow("leading and inner blanks kept, trailing ones padding") << padded;

        QByteArray full = blank(def);
        // The last byte is 'A' + 255 % 26, which is 'V', so no trailing blank can be taken for
        // padding. NAME gets 11 characters, the most that fit in 12 bytes with a terminator.
        for (int i = 0; i < 256; ++i)
            full[text.offset + i] = static_cast<char>('A' + i % 26);
        putText(full, name, "12345678901");
        putNumber(full, Field(def, "S"), 32767);
        putNumber(full, Field(def, "L"), std::numeric_limits<qint32>::max());
        QTest::newRow("every field full") << full;

        QByteArray empty = blank(def, '\0');
        // The NUL fill suits the numbers and the CString, but in a String field NUL bytes are
        // content, so TEXT has to be made empty separately.
        putText(empty, text, "");
        QTest::newRow("empty text, zero numbers") << empty;
    }

    void imageRoundTrip()
    {
        QFETCH(QByteArray, image);
        // The server's text holds no NUL byte: there a text reads back up to its first one, padded.
        const FieldDef &text = Field(Mixed(), "TEXT");
        // Only the text before its padding is searched for a NUL. For a text "ab", NUL, "cd" the
        // index is 2, and the remaining 254 bytes of the field are expected as blanks.
        QByteArray expected = image;
        if (teststore::onServer()) {
            const int length = int(textLength(text, image.constData()));
            const int nul = fieldBytes(image, text).left(length).indexOf('\0');
            if (nul >= 0)
                expected.replace(int(text.offset) + nul, text.size - nul,
                                 QByteArray(text.size - nul, text.type == FieldType::String ? ' ' : '\0'));
        }
        fill(Mixed(), {image});

        KeyedSession session;
        // The 'x' fill shows up in the comparison wherever a read leaves a byte of the image
        // unwritten.
        QByteArray record = blank(Mixed(), 'x');
        // The handle works on this buffer through the raw pointer, so the array must outlive it
        // and must not be reassigned or resized while the handle is in use.
        KeyedFile file(session, Mixed(), record.data());
        VERIFY_OK(file.open());
        // Order -1 means no key: records come in the table's own order, not through an index.
        file.set(-1);
        VERIFY_OK(file.next());
        QCOMPARE(record.toHex(), expected.toHex());
        COMPARE_CODE(file.next(), NoMoreRecords);
    }

    void textLandsAsUtf8WithoutPadding()
    {
        // The literal is split after \xED because a hex escape takes in every hex digit that
        // follows, and the next letter, "a", is one.
        QByteArray image = Person(7, "Nand\xFA \x80uro",
                                  "  Mar\xED"
                                  "a");
        fill(People(), {image});

        Db db("PEO.db");
        QCOMPARE(QString::fromUtf8(db.text("SELECT LASTNAME FROM PEO")), QString::fromUtf8("Nandú €uro"));
        // The two leading blanks (20 20) are kept, the accented i becomes the two bytes C3 AD, and
        // no 20 follows the final 61.
        QCOMPARE(db.text("SELECT hex(FIRSTNAME) FROM PEO"), QByteArray("20204D6172C3AD61"));
        QCOMPARE(db.text("SELECT typeof(ID) || ID FROM PEO"), QByteArray("integer7"));
        QCOMPARE(db.text("SELECT GENDER FROM PEO"), QByteArray("F"));
    }

    void cstringStoredUpToTerminator()
    {
        QByteArray user = userImage("ana");
        // "ana" takes bytes 0 to 2 and its terminator byte 3, so the ten characters land in bytes
        // 4 to 13. Replacing ten bytes by ten keeps PASSWORD at its offset.
        user.replace(4, 10, "leftovers!"); // after the terminator
        fill(Users(), {user});

        Db db("USUSU.db");
        QCOMPARE(db.text("SELECT USUARIO FROM USUSU"), QByteArray("ana"));

        KeyedSession session;
        QByteArray record = blank(Users(), 'x');
        KeyedFile file(session, Users(), record.data());
        VERIFY_OK(file.open());
        file.set(-1);
        VERIFY_OK(file.next());
        QCOMPARE(fieldBytes(record, Field(Users(), "USUARIO")), QByteArray("ana").leftJustified(31, '\0'));
        // The image as written can be changed again: what was read back
        // counts, not the bytes after the terminator.
        COMPARE_CODE(file.add(), DuplicateKey);
        putText(user, Field(Users(), "PASSWORD"), "new!");
        // Copied into the existing buffer, because assigning the array would leave the handle
        // pointing at the old one. The leftovers after the terminator come along, so the record
        // differs there from what was read, and put() must still accept it.
        load(record, user);
        VERIFY_OK(file.put());
        // The second put() is checked against what the first one wrote, not against the original
        // read.
        VERIFY_OK(file.put());
        QCOMPARE(db.text("SELECT PASSWORD FROM USUSU"), QByteArray("new!"));
    }

    // All images but the last are stored beforehand; the last goes through add(), which must
    // return lastCode.
    void keyRules_data()
    {
        QTest::addColumn<const TableDef *>("table");
        QTest::addColumn<QList<QByteArray>>("images");
        QTest::addColumn<int>("lastCode");

        QTest::newRow("same id refused") << &People() << QList<QByteArray>{Person(1, "Ruiz"), Person(1, "Sol")}
                                         << int(DuplicateKey);
        QTest::newRow("two identical last names both stored") << &People()
                                                              << QList<QByteArray>{Person(1,
                                                                                          "Garc\xED"
                                                                                          "a"),
                                                                                   Person(2,
                                                                                          "Garc\xED"
                                                                                          "a")}
                                                              << int(NoError);
        QTest::newRow("last names differing in case both stored") << &People()
                                                                  << QList<QByteArray>{Person(1,
                                                                                              "garc\xED"
                                                                                              "a"),
                                                                                       Person(2,
                                                                                              "GARC\xCD"
                                                                                              "A")}
                                                                  << int(NoError);
        // Both zero ids are stored by fill(), and add() then puts an ordinary id beside them, so
        // three records must be counted.
        QTest::newRow("zero ids are left out of the unique key")
            << &People() << QList<QByteArray>{Person(0, "Ruiz"), Person(0, "Sol"), Person(1, "Paz")} << int(NoError);
        // SQLite's built-in NOCASE folds ASCII letters only, so with it alone this pair and the
        // next would both be stored.
        QTest::newRow("\xF1 and \xD1 collide in a case-insensitive unique key")
            << &Users() << QList<QByteArray>{userImage("mu\xF1oz"), userImage("MU\xD1OZ")} << int(DuplicateKey);
        QTest::newRow("\xE9 and \xC9 collide")
            << &Users() << QList<QByteArray>{userImage("jos\xE9"), userImage("JOS\xC9")} << int(DuplicateKey);
        QTest::newRow("ascii letters collide")
            << &Users() << QList<QByteArray>{userImage("Admin"), userImage("aDMIN")} << int(DuplicateKey);
        QTest::newRow("trailing blanks do not make a user distinct")
            << &Users() << QList<QByteArray>{userImage("ana"), userImage("ANA  ")} << int(DuplicateKey);
        // Folding case must not go as far as dropping accents or tildes.
        QTest::newRow("n and \xF1 stay distinct")
            << &Users() << QList<QByteArray>{userImage("muno"), userImage("mu\xF1o")} << int(NoError);
        QTest::newRow("case-sensitive key keeps peo and PEO distinct")
            << &FieldMap() << QList<QByteArray>{fieldRow("peo", 1, 1), fieldRow("PEO", 1, 1)} << int(NoError);
        // The orders differ, 1 and 2, so only key 0 can refuse the row; in the next row the field
        // numbers differ and only key 1 can.
        QTest::newRow("case-sensitive key refuses the same table and field")
            << &FieldMap() << QList<QByteArray>{fieldRow("PEO", 1, 1), fieldRow("PEO", 1, 2)} << int(DuplicateKey);
        QTest::newRow("second key refuses the same table and order")
            << &FieldMap() << QList<QByteArray>{fieldRow("PEO", 1, 1), fieldRow("PEO", 2, 1)} << int(DuplicateKey);
        QTest::newRow("another field and order is a new row")
            << &FieldMap() << QList<QByteArray>{fieldRow("PEO", 1, 1), fieldRow("PEO", 2, 2)} << int(NoError);
    }

    void keyRules()
    {
        QFETCH(const TableDef *, table);
        QFETCH(QList<QByteArray>, images);
        QFETCH(int, lastCode);
        const TableDef &def = *table;
        fill(def, images.mid(0, images.size() - 1));

        KeyedSession session;
        // This shares its bytes with the list until data() detaches it, so the handle works on a
        // copy of its own.
        QByteArray record = images.last();
        KeyedFile file(session, def, record.data());
        VERIFY_OK(file.open());
        COMPARE_CODE(file.add(), lastCode);

        std::int64_t count = 0;
        VERIFY_OK(file.records(count));
        // A refused add() must leave nothing behind: two images with DuplicateKey give a count of
        // 1, and three with NoError give 3.
        QCOMPARE(count, images.size() - (lastCode == NoError ? 0 : 1));
    }

    void putCreatingDuplicateChangesNothing()
    {
        fill(People(), {Person(1, "Ruiz"), Person(2, "Sol")});
        KeyedSession session;
        // Only the id matters here: get(0) looks the record up by the key value found in the
        // buffer and then fills in the rest.
        QByteArray record = Person(2, "");
        KeyedFile file(session, People(), record.data());
        VERIFY_OK(file.open());
        VERIFY_OK(file.get(0));
        putNumber(record, Field(People(), "ID"), 1);
        putText(record, Field(People(), "LASTNAME"), "Changed");
        COMPARE_CODE(file.put(), DuplicateKey);

        Db db("PEO.db");
        // The new last name must be missing too, since a refused put() may not store even the
        // fields that break no key.
        QCOMPARE(db.text("SELECT group_concat(ID || LASTNAME, ',') FROM (SELECT * FROM PEO ORDER BY rowid) AS p"),
                 QByteArray("1Ruiz,2Sol"));
    }

    // A read seeks through the key's index in the key's order, with no sort.
    void queriesUseTheIndex_data()
    {
        QTest::addColumn<const TableDef *>("table");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("read");
        // The index is cast to keyedsql::Read, so these names must stay in the order of that enum;
        // the assertion compares only the counts.
        const char *reads[] = {"first", "last", "after", "before", "equal", "rest of equal run", "equal run backwards"};
        static_assert(std::size(reads) == keyedsql::kReadCount);
        for (const TableDef *table : {&People(), &FieldMap(), &Users()}) {
            const TableDef &def = *table;
            for (int key = -1; key < static_cast<int>(def.keys.size()); ++key) {
                for (int read = 0; read < keyedsql::kReadCount; ++read) {
                    // Without a key there is no value to be equal to, so key -1 gets just the
                    // first four reads. FieldMap, with two keys, thus yields 4 + 2 * 7 = 18 rows.
                    if (key < 0 && read >= int(keyedsql::Read::Equal))
                        continue;
                    const QByteArray name =
                        QByteArray(def.label) + " key " + QByteArray::number(key) + " " + reads[read];
                    QTest::newRow(name.constData()) << table << key << read;
                }
            }
        }
    }

    void queriesUseTheIndex()
    {
        SQLITE_ONLY("SQLite's query plans");
        QFETCH(const TableDef *, table);
        QFETCH(int, key);
        QFETCH(int, read);
        const TableDef &def = *table;
        // An empty table is enough, because the test looks at the query plan and not at any
        // records.
        fill(def, {});

        Db db(QString::fromUtf8(def.diskName) + ".db");
        const std::string sql = keyedsql::select(def, "main", key, static_cast<keyedsql::Read>(read));
        const QStringList plan = db.plan(sql);
        const QString all = plan.join(" | ");
        QVERIFY2(!plan.isEmpty(), qPrintable(QString::fromStdString(sql)));
        // SQLite reports a sort as a temporary B-tree, so its absence shows that the rows already
        // come out in order.
        QVERIFY2(!all.contains("TEMP B-TREE"), qPrintable(all));
        if (key >= 0) {
            const QString index = QString::fromStdString(keyedsql::indexName(def, key));
            QVERIFY2(all.contains("INDEX " + index), qPrintable(all + " / " + QString::fromStdString(sql)));
        }
        // First and last may scan, as they start at an end of the index; the reads from After on
        // start at a given place and have to seek it.
        if (read >= int(keyedsql::Read::After))
            QVERIFY2(all.contains("SEARCH"), qPrintable(all));
        // The rest of a run of duplicates is found by seeking the rowid too,
        // not by walking the run.
        const auto r = static_cast<keyedsql::Read>(read);
        // Key -1 never comes with these two reads, so the test on r, evaluated first, keeps
        // keys[key] from being indexed with -1.
        if ((r == keyedsql::Read::EqualAfter || r == keyedsql::Read::EqualBefore) && !def.keys[key].unique)
            QVERIFY2(all.contains(r == keyedsql::Read::EqualAfter ? "rowid>?" : "rowid<?"), qPrintable(all));
    }

    void nothingWithoutOpen()
    {
        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        // set() returns no result, so a handle that was never opened reports the error only at the
        // next read.
        file.set(0);
        COMPARE_CODE(file.next(), FileNotOpen);
        COMPARE_CODE(file.get(0), FileNotOpen);
        COMPARE_CODE(file.add(), FileNotOpen);
        // Neither constructing the handle nor its failed calls may create the file.
        QVERIFY(!QFile::exists("PEO.db"));
    }
};

// The guiless main sets up a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestKeyedRecords)
#include "tst_keyed_records.moc"
