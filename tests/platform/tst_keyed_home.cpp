// A table kept in the file of another (its home): made there beside the
// home's table, or with it in a file made for it; refused where the home is
// not ours; written together with the home's table in one transaction that
// keeps WAL, by records and by a bulk load alike.

#include "platform/drivers/KeyedBulk.h"
#include "platform/drivers/KeyedFile.h"
#include "platform/drivers/sqlite/KeyedSchema.h"
#include "platform/support/DriverFixture.h"
#include "common/OtherTools.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>
#include <memory>

using namespace drv;

namespace {

// Notes about people, kept in PEO.db.
const TableDef &Notes()
{
    // Built once, at the first call, by a function because home is set after the list of members.
    // TableDef keeps the address of People(), so that definition has to stay alive as long as this
    // one.
    static const TableDef def = [] {
        // The number takes bytes 0 to 3 and the text bytes 4 to 23, together the 24 bytes of the
        // record. A change to one field has to be carried into the offsets and the length.
        TableDef d{"NOTAS",
                   "NOTAS",
                   "NOTAS",
                   24,
                   {{"NOTAS:N", "N", FieldType::Long, 0, 4}, {"NOTAS:TEXTO", "TEXTO", FieldType::String, 4, 20}},
                   {KeyDef{.label = "NOTAS:KeyN", .name = "KeyN", .fields = {0}, .unique = true}},
                   Journal::Wal,
                   ""};
        d.home = &People();
        return d;
    }();
    return def;
}

// Starts from a blank image, so whatever the two fields do not fill is as the driver expects it in
// an empty record.
QByteArray note(qint32 n, const QByteArray &text)
{
    QByteArray image = blank(Notes());
    putNumber(image, Field(Notes(), "N"), n);
    putText(image, Field(Notes(), "TEXTO"), text);
    return image;
}

// Sorted by name, so NOTAS comes before PEO in the expected lists. It reads through a connection
// of its own and shows what is in the file, not what the driver believes.
QStringList tables()
{
    return Db("PEO.db").rows("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
}

// Each row is one text with its columns joined by a bar, as in "7|siete", in the order the rows
// were added.
QStringList rowsOf(const char *table)
{
    return Db("PEO.db").rows(QByteArray("SELECT * FROM ") + table + " ORDER BY rowid");
}

using Make = std::function<void()>;

} // namespace

// Needed for a column of functions in the test data; each row brings its own way of preparing
// PEO.db.
Q_DECLARE_METATYPE(Make)

class TestKeyedHome : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScratchDir> m_dir;

private slots:
    void init()
    {
        m_dir = std::make_unique<ScratchDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup() { m_dir.reset(); }

    void madeInItsHomesFile_data()
    {
        QTest::addColumn<Make>("make");
        QTest::addColumn<QStringList>("people");
        QTest::newRow("no file yet: made with its home's table")
            << Make([] {
                   KeyedSession session;
                   QByteArray record = blank(Notes());
                   KeyedFile notes(session, Notes(), record.data());
                   // With no PEO.db at all, open reports the file missing and makes nothing.
                   // create is the step that makes it, with the home's table inside.
                   COMPARE_CODE(notes.open(), FileNotFound);
                   VERIFY_OK(notes.create());
               })
            << QStringList();
        // NOTAS is not created in this row: the file exists, so the open in the test itself adds
        // the table to it.
        QTest::newRow("the home's file, holding people: made beside them")
            << Make([] { fill(People(), {Person(1, "Perez"), Person(2, "Zapata")}); })
            << QStringList{"1|Ana|Perez|F", "2|Ana|Zapata|F"};
    }

    void madeInItsHomesFile()
    {
        QFETCH(Make, make);
        QFETCH(QStringList, people);
        make();
        {
            // The session and the file end with this block, so the checks after it read a file the
            // driver has let go.
            KeyedSession session;
            QByteArray record = blank(Notes());
            KeyedFile notes(session, Notes(), record.data());
            VERIFY_OK(notes.open());
            load(record, note(7, "siete"));
            VERIFY_OK(notes.add());
            QCOMPARE(notes.fileName(), QStringLiteral("PEO.db"));
        }
        // No NOTAS.db may appear beside it. The pattern does not match the journal files SQLite
        // keeps, such as PEO.db-wal.
        QCOMPARE(QDir::current().entryList({"*.db"}, QDir::Files), QStringList{"PEO.db"});
        QCOMPARE(tables(), (QStringList{"NOTAS", "PEO"}));
        QCOMPARE(rowsOf("NOTAS"), QStringList{"7|siete"});
        // WAL is recorded in the file itself, so a fresh connection sees it. Adding the guest
        // table must not have changed it.
        QCOMPARE(Db("PEO.db").text("PRAGMA journal_mode"), QByteArray("wal"));
        // The home's table opens as ever, its people and keys as they were.
        KeyedSession session;
        QByteArray person = blank(People());
        KeyedFile peopleFile(session, People(), person.data());
        VERIFY_OK(peopleFile.open());
        QCOMPARE(rowsOf("PEO"), people);
    }

    // Read only, a table not made yet is missing, and nothing is written.
    void notMadeByAReadOnlyOpen()
    {
        fill(People(), {Person(1, "Perez")});
        const QByteArray before = contents("PEO.db");
        {
            KeyedSession session;
            QByteArray record = blank(Notes());
            KeyedFile notes(session, Notes(), record.data());
            // The default open would make the table here, since the home's file exists. A
            // read-only one cannot write and answers as if the file were not there.
            COMPARE_CODE(notes.open(ReadOnly | DenyNone), FileNotFound);
        }
        QCOMPARE(tables(), QStringList{"PEO"});
        QVERIFY(contents("PEO.db") == before);
    }

    // A dump of the home's file restored into a new one: the home's table
    // is taken with the table kept beside it, and both read as they were.
    void aRestoredDumpIsTakenWithItsGuest()
    {
        fill(People(), {Person(1, "Perez"), Person(2, "Zapata")});
        {
            KeyedSession session;
            QByteArray record = blank(Notes());
            KeyedFile notes(session, Notes(), record.data());
            // This open adds NOTAS to the file fill made, so the dump taken below holds both
            // tables.
            VERIFY_OK(notes.open());
            load(record, note(7, "siete"));
            VERIFY_OK(notes.add());
        }
        QVERIFY(QFile::rename("PEO.db", "original.db"));
        QVERIFY(restoreDump("original.db", "PEO.db", ToolCollation::Ours));
        // The dump does not carry the application id, so the restored file starts without our
        // mark.
        QCOMPARE(Db("PEO.db").text("PRAGMA application_id"), QByteArray("0"));

        KeyedSession session;
        QByteArray person = blank(People());
        KeyedFile peopleFile(session, People(), person.data());
        // The home is opened first and the guest after it, on the same session. Both opens must
        // succeed and the file must then bear our id, with the rows of both tables unchanged.
        VERIFY_OK(peopleFile.open());
        QByteArray record = blank(Notes());
        KeyedFile notes(session, Notes(), record.data());
        VERIFY_OK(notes.open());
        QCOMPARE(Db("PEO.db").text("PRAGMA application_id"), QByteArray::number(schema::kApplicationId));
        QCOMPARE(rowsOf("PEO"), (QStringList{"1|Ana|Perez|F", "2|Ana|Zapata|F"}));
        QCOMPARE(rowsOf("NOTAS"), QStringList{"7|siete"});
    }

    // Beside a home that is not ours, nothing is made and nothing changes.
    void leftAloneBesideAForeignHome()
    {
        {
            // A table with the home's name but other columns, in a file without our mark. The
            // block closes the connection before the bytes are read.
            Db db("PEO.db", true);
            QVERIFY(db.exec("CREATE TABLE PEO(ID INTEGER, NAME TEXT)"));
        }
        const QByteArray before = contents("PEO.db");
        KeyedSession session;
        QByteArray record = blank(Notes());
        KeyedFile notes(session, Notes(), record.data());
        COMPARE_CODE(notes.open(), InvalidRecordDeclaration);
        // create is refused like open: it must not put NOTAS into a file that belongs to someone
        // else.
        COMPARE_CODE(notes.create(), InvalidRecordDeclaration);
        QVERIFY(contents("PEO.db") == before);
    }

    void oneTransactionWithItsHome_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("committed: both there") << true;
        QTest::newRow("rolled back: neither") << false;
    }

    void oneTransactionWithItsHome()
    {
        QFETCH(bool, commit);
        fill(People(), {Person(1, "Perez")});
        KeyedSession session;
        QByteArray person = blank(People());
        QByteArray record = blank(Notes());
        KeyedFile peopleFile(session, People(), person.data());
        KeyedFile notes(session, Notes(), record.data());
        VERIFY_OK(peopleFile.open());
        VERIFY_OK(notes.open());
        // Both files are open before the transaction begins, and both are named in it. NOTAS was
        // therefore made before the begin, and a rollback takes away its rows but not the table.
        VERIFY_OK(session.begin({&peopleFile, &notes}, 2000));
        load(person, Person(2, "Zapata"));
        VERIFY_OK(peopleFile.add());
        load(record, note(2, "de Zapata"));
        VERIFY_OK(notes.add());
        // Another program sees neither until the commit.
        QCOMPARE(rawQuery("PEO.db", "SELECT count(*) FROM NOTAS"), QStringList{"0"});
        // One call on the session settles both tables; neither file is committed by itself.
        VERIFY_OK(commit ? session.commit() : session.rollback());
        // Perez was written by fill before the transaction, so he is there after a rollback too.
        QCOMPARE(rowsOf("PEO"), commit ? (QStringList{"1|Ana|Perez|F", "2|Ana|Zapata|F"})
                                       : QStringList{"1|Ana|Perez|F"});
        QCOMPARE(rowsOf("NOTAS"), commit ? QStringList{"2|de Zapata"} : QStringList());
        QCOMPARE(Db("PEO.db").text("PRAGMA journal_mode"), QByteArray("wal"));
    }

    // The same two rows, so the bulk load is held to the same outcome as the single records.
    void bulkLoadTakesItAlong_data() { oneTransactionWithItsHome_data(); }

    void bulkLoadTakesItAlong()
    {
        QFETCH(bool, commit);
        KeyedSession session;
        QByteArray person = blank(People());
        QByteArray record = blank(Notes());
        KeyedFile peopleFile(session, People(), person.data());
        KeyedFile notes(session, Notes(), record.data());
        VERIFY_OK(peopleFile.create());
        VERIFY_OK(peopleFile.open());
        // The home has to exist by now: this open puts NOTAS into the file create has just made,
        // ahead of the load.
        VERIFY_OK(notes.open());
        KeyedBulkInsert bulk(session, peopleFile);
        // The load is of the home's table, and the guest is named so that its writes belong to the
        // same transaction.
        VERIFY_OK(bulk.begin(2000, {&notes}));
        for (qint32 id = 1; id <= 3; ++id) {
            const QByteArray image = Person(id, "Perez");
            // The load takes each record from the image handed to it, not from the buffer the file
            // was built with.
            VERIFY_OK(bulk.add(image.constData()));
        }
        load(record, note(3, "tres cargados"));
        // An ordinary add while the load is under way. Its row must share the fate of the three
        // loaded people: with them after the commit, gone with them after the rollback.
        VERIFY_OK(notes.add());
        VERIFY_OK(commit ? bulk.commit() : bulk.rollback());
        QCOMPARE(rowsOf("PEO").size(), commit ? 3 : 0);
        QCOMPARE(rowsOf("NOTAS"), commit ? QStringList{"3|tres cargados"} : QStringList());
    }
};

QTEST_GUILESS_MAIN(TestKeyedHome)
#include "tst_keyed_home.moc"
