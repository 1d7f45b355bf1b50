// Record images, key rules and read orders of the keyed-table driver, checked
// against what lands in the SQLite file and what a caller reads back.

#include "platform/drivers/KeyedFile.h"
#include "platform/drivers/sqlite/KeyedSql.h"
#include "platform/drivers/sqlite/W1252Collation.h"
#include "platform/support/DriverFixture.h"

#include <QDir>
#include <QTest>
#include <QtEndian>

#include <sqlite3.h>

#include <cstring>
#include <memory>

using namespace drv;

namespace {

const TableDef &FieldMap()
{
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

QByteArray Person(qint32 id, const QByteArray &last, const QByteArray &first = "Ana", char gender = 'F')
{
    const TableDef &def = People();
    QByteArray image = Blank(def);
    PutNumber(image, Field(def, "ID"), id);
    PutText(image, Field(def, "FIRSTNAME"), first);
    PutText(image, Field(def, "LASTNAME"), last);
    PutText(image, Field(def, "GENDER"), QByteArray(1, gender));
    return image;
}

QByteArray FieldRow(const QByteArray &table, qint16 field, qint16 order)
{
    const TableDef &def = FieldMap();
    QByteArray image = Blank(def);
    PutText(image, Field(def, "TABLA"), table);
    PutNumber(image, Field(def, "IDCAMPO"), field);
    PutText(image, Field(def, "CAMPO"), "campo");
    PutNumber(image, Field(def, "ORDEN"), order);
    return image;
}

QByteArray User(const QByteArray &name)
{
    const TableDef &def = Users();
    QByteArray image = Blank(def, '\0');
    PutText(image, Field(def, "USUARIO"), name);
    PutText(image, Field(def, "PASSWORD"), "pass");
    return image;
}

qint32 IdOf(const char *image)
{
    return qFromLittleEndian<qint32>(image);
}

// People in insertion order: rowid 1..7. Last names in upper case are
// ÁLVAREZ, GARCÍA, GARCÍA, NOBODY, NUÑEZ, ÑÚÑEZ, ZAPATA in key order
// (letters as a Spanish reader orders them: Á with A, Ñ after N); id 0 is
// left out of the id key.
const QList<QByteArray> &Cast()
{
    static const QList<QByteArray> cast{
        Person(3,
               "garc\xED"
               "a"),         // rowid 1
        Person(1, "Zapata"), // rowid 2
        Person(2,
               "GARC\xCD"
               "A"), // rowid 3
        Person(5,
               "\xD1\xFA\xF1"
               "ez"),            // rowid 4
        Person(4, "\xE1lvarez"), // rowid 5
        Person(0, "Nobody"),     // rowid 6
        Person(6,
               "nu\xF1"
               "ez"), // rowid 7
    };
    return cast;
}

// Where a read in key order starts.
using Start = void (KeyedFile::*)(int);
// One step of a read sequence.
using Step = Result (KeyedFile::*)();

} // namespace

Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(const drv::TableDef *)

class TestKeyedRecords : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScratchDir> m_dir;

    // A fresh file of the table with the given records, added in order.
    void fill(const TableDef &def, const QList<QByteArray> &images)
    {
        KeyedSession session;
        QByteArray record = Blank(def);
        KeyedFile file(session, def, record.data());
        QVERIFY(file.create().ok());
        QVERIFY(file.open().ok());
        for (const QByteArray &image : images) {
            Load(record, image);
            const Result r = file.add();
            QVERIFY2(r.ok(), qPrintable(Describe(r)));
        }
    }

    // Ids in the order that a read sequence gives them.
    static QList<int> Drain(KeyedFile &file, bool forward, char *record)
    {
        QList<int> ids;
        for (int guard = 0; guard < 100; ++guard) {
            const Result r = forward ? file.next() : file.previous();
            if (r.code == NoMoreRecords)
                return ids;
            if (!r.ok())
                return ids << -1000 - r.code;
            ids << IdOf(record);
        }
        return ids << -1;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<ScratchDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup() { m_dir.reset(); }

    void imageRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("image");

        const TableDef &def = Mixed();
        const FieldDef &text = Field(def, "TEXT");
        const FieldDef &name = Field(def, "NAME");
        QByteArray all = Blank(def);
        for (int i = 0; i < 256; ++i)
            all[text.offset + i] = static_cast<char>(i);
        PutText(all, name, QByteArray("N\xF1\x80\x81\x8D\x8F\x90\x9D", 8));
        PutNumber(all, Field(def, "B"), 0xFF);
        PutNumber(all, Field(def, "S"), -32768);
        PutNumber(all, Field(def, "L"), std::numeric_limits<qint32>::min());
        QTest::newRow("all 256 byte values, undefined code points, extremes") << all;

        QByteArray padded = Blank(def);
        PutText(padded, text, "  a b");
        PutText(padded, name, "");
        QTest::newRow("leading and inner blanks kept, trailing ones padding") << padded;

        QByteArray full = Blank(def);
        for (int i = 0; i < 256; ++i)
            full[text.offset + i] = static_cast<char>('A' + i % 26);
        PutText(full, name, "12345678901");
        PutNumber(full, Field(def, "S"), 32767);
        PutNumber(full, Field(def, "L"), std::numeric_limits<qint32>::max());
        QTest::newRow("every field full") << full;

        QByteArray empty = Blank(def, '\0');
        PutText(empty, text, "");
        QTest::newRow("empty text, zero numbers") << empty;
    }

    void imageRoundTrip()
    {
        QFETCH(QByteArray, image);
        fill(Mixed(), {image});

        KeyedSession session;
        QByteArray record = Blank(Mixed(), 'x');
        KeyedFile file(session, Mixed(), record.data());
        VERIFY_OK(file.open());
        file.set(-1);
        VERIFY_OK(file.next());
        QCOMPARE(record.toHex(), image.toHex());
        COMPARE_CODE(file.next(), NoMoreRecords);
    }

    void textLandsAsUtf8WithoutPadding()
    {
        QByteArray image = Person(7, "Nand\xFA \x80uro",
                                  "  Mar\xED"
                                  "a");
        fill(People(), {image});

        Db db("PEO.db");
        QCOMPARE(QString::fromUtf8(db.text("SELECT LASTNAME FROM PEO")), QString::fromUtf8("Nandú €uro"));
        QCOMPARE(db.text("SELECT hex(FIRSTNAME) FROM PEO"), QByteArray("20204D6172C3AD61"));
        QCOMPARE(db.text("SELECT typeof(ID) || ID FROM PEO"), QByteArray("integer7"));
        QCOMPARE(db.text("SELECT GENDER FROM PEO"), QByteArray("F"));
    }

    void cstringStoredUpToTerminator()
    {
        QByteArray user = User("ana");
        user.replace(4, 10, "leftovers!"); // after the terminator
        fill(Users(), {user});

        Db db("USUSU.db");
        QCOMPARE(db.text("SELECT USUARIO FROM USUSU"), QByteArray("ana"));

        KeyedSession session;
        QByteArray record = Blank(Users(), 'x');
        KeyedFile file(session, Users(), record.data());
        VERIFY_OK(file.open());
        file.set(-1);
        VERIFY_OK(file.next());
        QCOMPARE(FieldBytes(record, Field(Users(), "USUARIO")), QByteArray("ana").leftJustified(31, '\0'));
        // The image as written can be changed again: what was read back
        // counts, not the bytes after the terminator.
        COMPARE_CODE(file.add(), DuplicateKey);
        PutText(user, Field(Users(), "PASSWORD"), "new!");
        Load(record, user);
        VERIFY_OK(file.put());
        VERIFY_OK(file.put());
        QCOMPARE(db.text("SELECT PASSWORD FROM USUSU"), QByteArray("new!"));
    }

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
        QTest::newRow("zero ids are left out of the unique key")
            << &People() << QList<QByteArray>{Person(0, "Ruiz"), Person(0, "Sol"), Person(1, "Paz")} << int(NoError);
        QTest::newRow("\xF1 and \xD1 collide in a case-insensitive unique key")
            << &Users() << QList<QByteArray>{User("mu\xF1oz"), User("MU\xD1OZ")} << int(DuplicateKey);
        QTest::newRow("\xE9 and \xC9 collide")
            << &Users() << QList<QByteArray>{User("jos\xE9"), User("JOS\xC9")} << int(DuplicateKey);
        QTest::newRow("ascii letters collide")
            << &Users() << QList<QByteArray>{User("Admin"), User("aDMIN")} << int(DuplicateKey);
        QTest::newRow("trailing blanks do not make a user distinct")
            << &Users() << QList<QByteArray>{User("ana"), User("ANA  ")} << int(DuplicateKey);
        QTest::newRow("n and \xF1 stay distinct")
            << &Users() << QList<QByteArray>{User("muno"), User("mu\xF1o")} << int(NoError);
        QTest::newRow("case-sensitive key keeps peo and PEO distinct")
            << &FieldMap() << QList<QByteArray>{FieldRow("peo", 1, 1), FieldRow("PEO", 1, 1)} << int(NoError);
        QTest::newRow("case-sensitive key refuses the same table and field")
            << &FieldMap() << QList<QByteArray>{FieldRow("PEO", 1, 1), FieldRow("PEO", 1, 2)} << int(DuplicateKey);
        QTest::newRow("second key refuses the same table and order")
            << &FieldMap() << QList<QByteArray>{FieldRow("PEO", 1, 1), FieldRow("PEO", 2, 1)} << int(DuplicateKey);
        QTest::newRow("another field and order is a new row")
            << &FieldMap() << QList<QByteArray>{FieldRow("PEO", 1, 1), FieldRow("PEO", 2, 2)} << int(NoError);
    }

    void keyRules()
    {
        QFETCH(const TableDef *, table);
        QFETCH(QList<QByteArray>, images);
        QFETCH(int, lastCode);
        const TableDef &def = *table;
        fill(def, images.mid(0, images.size() - 1));

        KeyedSession session;
        QByteArray record = images.last();
        KeyedFile file(session, def, record.data());
        VERIFY_OK(file.open());
        COMPARE_CODE(file.add(), lastCode);

        std::int64_t count = 0;
        VERIFY_OK(file.records(count));
        QCOMPARE(count, images.size() - (lastCode == NoError ? 0 : 1));
    }

    void putCreatingDuplicateChangesNothing()
    {
        fill(People(), {Person(1, "Ruiz"), Person(2, "Sol")});
        KeyedSession session;
        QByteArray record = Person(2, "");
        KeyedFile file(session, People(), record.data());
        VERIFY_OK(file.open());
        VERIFY_OK(file.get(0));
        PutNumber(record, Field(People(), "ID"), 1);
        PutText(record, Field(People(), "LASTNAME"), "Changed");
        COMPARE_CODE(file.put(), DuplicateKey);

        Db db("PEO.db");
        QCOMPARE(db.text("SELECT group_concat(ID || LASTNAME, ',') FROM (SELECT * FROM PEO ORDER BY rowid)"),
                 QByteArray("1Ruiz,2Sol"));
    }

    void readOrder_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Start>("start");
        QTest::addColumn<QByteArray>("from"); // the buffer for setFrom: a person
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QList<int>>("ids");

        const QByteArray none;
        QTest::newRow("file order") << -1 << Start(&KeyedFile::set) << none << true << QList<int>{3, 1, 2, 5, 4, 0, 6};
        QTest::newRow("file order backwards")
            << -1 << Start(&KeyedFile::setLast) << none << false << QList<int>{6, 0, 4, 5, 2, 1, 3};
        QTest::newRow("id key leaves out the zero id")
            << 0 << Start(&KeyedFile::set) << none << true << QList<int>{1, 2, 3, 4, 5, 6};
        QTest::newRow("id key backwards")
            << 0 << Start(&KeyedFile::setLast) << none << false << QList<int>{6, 5, 4, 3, 2, 1};
        QTest::newRow("last name key, duplicates by position")
            << 1 << Start(&KeyedFile::set) << none << true << QList<int>{4, 3, 2, 0, 6, 5, 1};
        QTest::newRow("last name key backwards")
            << 1 << Start(&KeyedFile::setLast) << none << false << QList<int>{1, 5, 6, 0, 2, 3, 4};
        QTest::newRow("previous right after set gives nothing")
            << 1 << Start(&KeyedFile::set) << none << false << QList<int>{};
        QTest::newRow("next right after setLast gives nothing")
            << 0 << Start(&KeyedFile::setLast) << none << true << QList<int>{};
        QTest::newRow("setFrom a partial last name in other case")
            << 1 << Start(&KeyedFile::setFrom) << Person(0, "gA") << true << QList<int>{3, 2, 0, 6, 5, 1};
        QTest::newRow("setFrom between two names")
            << 1 << Start(&KeyedFile::setFrom) << Person(0, "NOC") << true << QList<int>{6, 5, 1};
        QTest::newRow("setFrom an equal name includes all its duplicates") << 1 << Start(&KeyedFile::setFrom)
                                                                           << Person(0,
                                                                                     "GARC\xED"
                                                                                     "A")
                                                                           << true << QList<int>{3, 2, 0, 6, 5, 1};
        QTest::newRow("setFrom \xF1 finds \xD1, after N")
            << 1 << Start(&KeyedFile::setFrom) << Person(0, "\xF1") << true << QList<int>{5, 1};
        QTest::newRow("setFrom past the end")
            << 1 << Start(&KeyedFile::setFrom) << Person(0, "\xDE") << true << QList<int>{};
        QTest::newRow("previous from setFrom gives the name and those before")
            << 1 << Start(&KeyedFile::setFrom) << Person(0, "nobody") << false << QList<int>{0, 2, 3, 4};
        QTest::newRow("setFrom an id") << 0 << Start(&KeyedFile::setFrom) << Person(4, "") << true
                                       << QList<int>{4, 5, 6};
        QTest::newRow("setFrom an id backwards")
            << 0 << Start(&KeyedFile::setFrom) << Person(4, "") << false << QList<int>{4, 3, 2, 1};
    }

    void readOrder()
    {
        QFETCH(int, key);
        QFETCH(Start, start);
        QFETCH(QByteArray, from);
        QFETCH(bool, forward);
        QFETCH(QList<int>, ids);
        fill(People(), Cast());

        KeyedSession session;
        QByteArray record = from.isEmpty() ? Blank(People()) : from;
        KeyedFile file(session, People(), record.data());
        VERIFY_OK(file.open());
        (file.*start)(key);
        QCOMPARE(Drain(file, forward, record.data()), ids);
        // The end stays the end.
        COMPARE_CODE(forward ? file.next() : file.previous(), NoMoreRecords);
    }

    void readsContinueAcrossClosedReads_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("forward");
        QTest::newRow("file order") << -1 << true;
        QTest::newRow("id key") << 0 << true;
        QTest::newRow("last name key") << 1 << true;
        QTest::newRow("last name key backwards") << 1 << false;
    }

    // Every read seeks again from the last record; the sequence must be the
    // same as when one statement keeps stepping, duplicates included.
    void readsContinueAcrossClosedReads()
    {
        QFETCH(int, key);
        QFETCH(bool, forward);
        QList<QByteArray> people = Cast();
        for (int id = 10; id < 30; ++id)
            people << Person(id,
                             id % 2 ? "GARC\xCD"
                                      "A"
                                    : "garc\xED"
                                      "a");
        fill(People(), people);

        KeyedSession session;
        QByteArray record = Blank(People());
        KeyedFile file(session, People(), record.data());
        VERIFY_OK(file.open());
        forward ? file.set(key) : file.setLast(key);
        const QList<int> expected = Drain(file, forward, record.data());
        QCOMPARE(expected.size(), key == 0 ? people.size() - 1 : people.size());

        forward ? file.set(key) : file.setLast(key);
        QList<int> interrupted;
        for (;;) {
            KeyedSession::CloseAllReads();
            const Result r = forward ? file.next() : file.previous();
            if (r.code == NoMoreRecords)
                break;
            VERIFY_OK(r);
            interrupted << IdOf(record.constData());
            QVERIFY(interrupted.size() <= expected.size());
        }
        QCOMPARE(interrupted, expected);
    }

    void directionChanges()
    {
        fill(People(), Cast());
        KeyedSession session;
        QByteArray record = Blank(People());
        KeyedFile file(session, People(), record.data());
        VERIFY_OK(file.open());
        file.set(0);
        QList<int> ids;
        const Step next = &KeyedFile::next;
        const Step previous = &KeyedFile::previous;
        for (Step step : {next, next, next, previous, previous, previous, previous, next, next}) {
            const Result r = (file.*step)();
            ids << (r.ok() ? IdOf(record.constData()) : -r.code);
        }
        // Past the start, next begins again at the first record.
        QCOMPARE(ids, (QList<int>{1, 2, 3, 2, 1, -NoMoreRecords, -NoMoreRecords, 1, 2}));

        file.set(1);
        while (file.next().ok()) { }
        VERIFY_OK(file.previous());
        QCOMPARE(IdOf(record.constData()), 1); // the last in last-name order
    }

    void resetContinuesAtRecord_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("atId");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("last name key, first of two duplicates") << 1 << 3 << true << QList<int>{3, 2, 0, 6, 5, 1};
        QTest::newRow("last name key, second of two duplicates") << 1 << 2 << true << QList<int>{2, 0, 6, 5, 1};
        QTest::newRow("last name key backwards") << 1 << 6 << false << QList<int>{6, 0, 2, 3, 4};
        QTest::newRow("id key") << 0 << 4 << true << QList<int>{4, 5, 6};
        QTest::newRow("file order") << -1 << 5 << true << QList<int>{5, 4, 0, 6};
        QTest::newRow("file order backwards") << -1 << 5 << false << QList<int>{5, 2, 1, 3};
    }

    void resetContinuesAtRecord()
    {
        QFETCH(int, key);
        QFETCH(int, atId);
        QFETCH(bool, forward);
        QFETCH(QList<int>, ids);
        fill(People(), Cast());

        KeyedSession session;
        QByteArray record = Person(atId, "");
        KeyedFile file(session, People(), record.data());
        VERIFY_OK(file.open());
        VERIFY_OK(file.get(0));
        const RecordPosition position = file.position();
        Load(record, Blank(People()));
        VERIFY_OK(file.reset(key, position));
        QCOMPARE(Drain(file, forward, record.data()), ids);

        COMPARE_CODE(file.reset(key, 999), RecordNotFound);
    }

    void getByKeyAndPosition_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("search");
        QTest::addColumn<int>("id"); // found, or minus the code
        QTest::newRow("id") << 0 << Person(5, "") << 5;
        QTest::newRow("missing id") << 0 << Person(9, "") << -int(RecordNotFound);
        QTest::newRow("zero id is not in the key") << 0 << Person(0, "Nobody") << -int(RecordNotFound);
        QTest::newRow("last name in other case finds the first duplicate") << 1
                                                                           << Person(0,
                                                                                     "Garc\xCD"
                                                                                     "a")
                                                                           << 3;
        QTest::newRow("\xD1 found by \xF1") << 1
                                            << Person(0,
                                                      "\xF1\xDA\xD1"
                                                      "EZ")
                                            << 5;
        QTest::newRow("a partial name is not equal") << 1 << Person(0, "Zap") << -int(RecordNotFound);
    }

    void getByKeyAndPosition()
    {
        QFETCH(int, key);
        QFETCH(QByteArray, search);
        QFETCH(int, id);
        fill(People(), Cast());

        KeyedSession session;
        QByteArray record = search;
        KeyedFile file(session, People(), record.data());
        VERIFY_OK(file.open());
        const Result r = file.get(key);
        if (id < 0) {
            QCOMPARE(r.code, -id);
            QCOMPARE(record, search);
            return;
        }
        VERIFY_OK(r);
        QCOMPARE(IdOf(record.constData()), id);
        const QByteArray found(record.constData(), record.size()); // a copy, not a share
        const RecordPosition position = file.position();
        QCOMPARE(position, RecordPosition(Cast().indexOf(found) + 1));

        Load(record, Blank(People()));
        VERIFY_OK(file.get(position));
        QCOMPARE(record, found);
        COMPARE_CODE(file.get(RecordPosition(999)), RecordNotFound);
    }

    // A read seeks through the key's index in the key's order, with no sort.
    void queriesUseTheIndex_data()
    {
        QTest::addColumn<const TableDef *>("table");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("read");
        const char *reads[] = {"first", "last", "after", "before", "equal", "rest of equal run", "equal run backwards"};
        static_assert(std::size(reads) == keyedsql::kReadCount);
        for (const TableDef *table : {&People(), &FieldMap(), &Users()}) {
            const TableDef &def = *table;
            for (int key = -1; key < static_cast<int>(def.keys.size()); ++key) {
                for (int read = 0; read < keyedsql::kReadCount; ++read) {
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
        QFETCH(const TableDef *, table);
        QFETCH(int, key);
        QFETCH(int, read);
        const TableDef &def = *table;
        fill(def, {});

        Db db(QString::fromUtf8(def.diskName) + ".db");
        const std::string sql = keyedsql::Select(def, "main", key, static_cast<keyedsql::Read>(read));
        const QStringList plan = db.plan(sql);
        const QString all = plan.join(" | ");
        QVERIFY2(!plan.isEmpty(), qPrintable(QString::fromStdString(sql)));
        QVERIFY2(!all.contains("TEMP B-TREE"), qPrintable(all));
        if (key >= 0) {
            const QString index = QString::fromStdString(keyedsql::IndexName(def, key));
            QVERIFY2(all.contains("INDEX " + index), qPrintable(all + " / " + QString::fromStdString(sql)));
        }
        if (read >= int(keyedsql::Read::After))
            QVERIFY2(all.contains("SEARCH"), qPrintable(all));
        // The rest of a run of duplicates is found by seeking the rowid too,
        // not by walking the run.
        const auto r = static_cast<keyedsql::Read>(read);
        if ((r == keyedsql::Read::EqualAfter || r == keyedsql::Read::EqualBefore) && !def.keys[key].unique)
            QVERIFY2(all.contains(r == keyedsql::Read::EqualAfter ? "rowid>?" : "rowid<?"), qPrintable(all));
    }

    void writesFollowPosition()
    {
        fill(People(), Cast());
        KeyedSession session;
        QByteArray record = Blank(People());
        KeyedFile file(session, People(), record.data());
        VERIFY_OK(file.open());
        COMPARE_CODE(file.put(), RecordNotFound);
        COMPARE_CODE(file.remove(), RecordNotFound);

        Load(record, Person(8, "Nuevo"));
        VERIFY_OK(file.add());
        QCOMPARE(file.position(), RecordPosition(8));
        PutText(record, Field(People(), "FIRSTNAME"), "Otra");
        VERIFY_OK(file.put());

        file.set(0);
        VERIFY_OK(file.next());
        QCOMPARE(IdOf(record.constData()), 1);
        VERIFY_OK(file.remove());
        COMPARE_CODE(file.remove(), RecordNotFound);

        Db db("PEO.db");
        QCOMPARE(db.text("SELECT FIRSTNAME FROM PEO WHERE rowid = 8"), QByteArray("Otra"));
        QCOMPARE(db.text("SELECT count(*) FROM PEO WHERE ID = 1"), QByteArray("0"));
        QCOMPARE(db.text("SELECT count(*) FROM PEO"), QByteArray("7"));
        // The sequence goes on after the removed record.
        VERIFY_OK(file.next());
        QCOMPARE(IdOf(record.constData()), 2);
    }

    void nothingWithoutOpen()
    {
        KeyedSession session;
        QByteArray record = Blank(People());
        KeyedFile file(session, People(), record.data());
        file.set(0);
        COMPARE_CODE(file.next(), FileNotOpen);
        COMPARE_CODE(file.get(0), FileNotOpen);
        COMPARE_CODE(file.add(), FileNotOpen);
        QVERIFY(!QFile::exists("PEO.db"));
    }
};

QTEST_GUILESS_MAIN(TestKeyedRecords)
#include "tst_keyed_records.moc"
