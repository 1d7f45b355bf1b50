// Opening and creating keyed-table files: missing, foreign, damaged, held by
// another program, read-only; and the files left exactly as they were when
// they are not ours.

#include "platform/drivers/KeyedFile.h"
#include "platform/drivers/sqlite/KeyedSchema.h"
#include "platform/drivers/sqlite/KeyedSql.h"
#include "common/TestStore.h"
#include "platform/support/DriverFixture.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <sqlite3.h>

#include <functional>
#include <memory>

using namespace drv;

namespace {

// Lists plain files only, in name order, so two calls give equal lists when nothing was created or
// removed between them. Folders do not show up in it.
QStringList Files()
{
    return QDir::current().entryList(QDir::Files, QDir::Name);
}

// Makes a PEO.db that is not ours, or not whole.
using MakeFile = std::function<void()>;

// The content is captured by value because the closure runs long after the data function that
// built it has returned. The QFile is local to the closure, so its destructor has flushed and
// closed the file before the driver looks at it.
MakeFile writing(const QByteArray &content)
{
    return [content] {
        QFile f("PEO.db");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
}

// The Db lives only as long as the closure runs, so this connection is gone before the driver
// opens the file and cannot hold a lock on it.
MakeFile running(const QByteArray &sql)
{
    return [sql] {
        Db db("PEO.db", true);
        QVERIFY(db.exec(sql));
    };
}

} // namespace

// Lets addColumn and QFETCH carry the closure in a QVariant. The macro specialises a Qt template,
// so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(MakeFile)

class TestKeyedOpen : public QObject {
    Q_OBJECT

private:
    // The tests use bare names such as PEO.db, so what one row leaves behind must not reach the
    // next: init makes a new folder for each row and cleanup drops it.
    std::unique_ptr<ScratchDir> m_dir;

    // Creates the table and adds ids 1 to count. Last names repeat every seven records: ids 1 and
    // 8 are both Name1, so larger tables have duplicates in the last name key. The session is
    // local, so it has ended before the caller opens the file.
    void fill(const TableDef &def, int count)
    {
        KeyedSession session;
        QByteArray record = blank(def);
        // The file works on the raw address of the buffer. The record is therefore declared before
        // it, to be destroyed after it, and is refilled in place with load; assigning another
        // QByteArray could leave the file pointing at old memory.
        KeyedFile file(session, def, record.data());
        VERIFY_OK(file.create());
        VERIFY_OK(file.open());
        // One transaction spans all the adds, so the 3000 records of the truncated case are
        // committed once and not one by one.
        VERIFY_OK(session.begin({&file}, 1000));
        for (int id = 1; id <= count; ++id) {
            load(record, Person(id, "Name" + QByteArray::number(id % 7)));
            VERIFY_OK(file.add());
        }
        VERIFY_OK(session.commit());
    }

private slots:
    // A skip raised in initTestCase makes Qt Test leave out the whole class, not just one row.
    void initTestCase() { SKIP_WITHOUT_SERVER(); }

    void init()
    {
        m_dir = std::make_unique<ScratchDir>();
        QVERIFY(m_dir->isValid());
    }

    // In init, make_unique builds the new object before the assignment destroys the old one.
    // Resetting here keeps the two from overlapping.
    void cleanup() { m_dir.reset(); }

    void missingFileThenCreateThenOpen_data()
    {
        QTest::addColumn<bool>("wal");
        QTest::newRow("WAL journal") << true;
        QTest::newRow("rollback journal") << false;
    }

    // Follows a table from nothing to use: open refuses a missing file in both modes, create makes
    // it but leaves it closed, and only the next open makes it usable. The stored marks are then
    // read back through a separate connection.
    void missingFileThenCreateThenOpen()
    {
        QFETCH(bool, wal);
        const TableDef &def = People(wal ? Journal::Wal : Journal::Rollback);
        KeyedSession session;
        QByteArray record = blank(def);
        KeyedFile file(session, def, record.data());
        QCOMPARE(file.fileName(), teststore::fileName("PEO"));

        COMPARE_CODE(file.open(), FileNotFound);
        COMPARE_CODE(file.open(ReadOnly | DenyNone), FileNotFound);
        QVERIFY(!file.isOpen());
        // SQLite creates a missing database by default, so the empty list shows that the two
        // refused opens left nothing behind.
        QCOMPARE(Files(), QStringList());

        VERIFY_OK(file.create());
        QVERIFY(!file.isOpen());
        VERIFY_OK(file.open());
        QVERIFY(file.isOpen());
        QVERIFY(!file.isReadOnly());
        // Starts at -1 so that a call that succeeds without setting the count cannot pass for an
        // empty table.
        std::int64_t count = -1;
        VERIFY_OK(file.records(count));
        QCOMPARE(count, 0);

        Db db("PEO.db");
        if (teststore::onServer()) {
            QCOMPARE(db.rows("SELECT name, application_id, layout FROM traspaso_tables"),
                     QStringList{"peo|" + QString::number(schema::kApplicationId) + "|1"});
            QCOMPARE(db.text("SELECT string_agg(indexname, ' ' ORDER BY indexname) FROM pg_indexes "
                             "WHERE schemaname = current_schema() AND tablename = 'peo'"),
                     QByteArray("peo_keyid peo_keylastname peo_pkey"));
            return;
        }
        QCOMPARE(db.text("PRAGMA application_id"), QByteArray::number(schema::kApplicationId));
        QCOMPARE(db.text("PRAGMA user_version"), QByteArray::number(schema::kFormatVersion));
        // "delete" is SQLite's name for the usual rollback journal, which is deleted when a
        // transaction ends. WAL mode is stored in the file, so this second connection sees it too.
        QCOMPARE(db.text("PRAGMA journal_mode"), QByteArray(wal ? "wal" : "delete"));
        // The inner SELECT sorts the names before group_concat joins them. The comparison covers
        // the whole schema, so an object too many fails as surely as a missing one.
        QCOMPARE(db.text("SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_schema ORDER BY name)"),
                 QByteArray("PEO PEO_KeyId PEO_KeyLastName PEO_changed PEO_removed PEO_rewrites"));
        // No record rewritten yet.
        QCOMPARE(db.text("SELECT count(*) FROM PEO_rewrites"), QByteArray("0"));
    }

    // Calling create on a table that exists must succeed and change nothing. The count shows that
    // the records survived, the bytes that not even a header field was rewritten.
    void createKeepsAnExistingFile()
    {
        fill(People(), 3);
        const QByteArray before = contents("PEO.db");
        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        VERIFY_OK(file.create());
        VERIFY_OK(file.open());
        std::int64_t count = 0;
        VERIFY_OK(file.records(count));
        QCOMPARE(count, 3);
        // Closed before the comparison, so that the bytes also cover what open, the count and
        // close may write.
        file.close();
        QCOMPARE(contents("PEO.db"), before);
    }

    void foreignFilesLeftAlone_data()
    {
        // Makes the file that some other program, or a damage, left as PEO.db.
        QTest::addColumn<MakeFile>("make");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("driverCode"); // SQLite's primary code, or 0 when the driver found it
        // Gives a file the driver's own application id, so that in the rows that start with it a
        // wrong mark cannot be the reason for the refusal.
        const QByteArray ours = "PRAGMA application_id = " + QByteArray::number(schema::kApplicationId) + ";";
        const QByteArray people = "CREATE TABLE PEO(ID INTEGER, FIRSTNAME TEXT, LASTNAME TEXT, GENDER TEXT);"
                                  "INSERT INTO PEO VALUES(1, 'a', 'b', 'c');";
        // 14 bytes times 300 gives 4200, far more than the 100-byte header of a database, so the
        // file is refused for its content and not for being short.
        QTest::newRow("text file") << writing(QByteArray("Juan:Perez:M\r\n").repeated(300)) << int(DriverError)
                                   << SQLITE_NOTADB;
        // Not the same as an empty file: SQLite takes a file of length zero for a new database,
        // but here it finds 8192 bytes without its header text and answers NOTADB.
        QTest::newRow("zeros") << writing(QByteArray(8192, '\0')) << int(DriverError) << SQLITE_NOTADB;
        // The cut keeps the start of the file, so SQLite still recognises its header and only then
        // misses the pages behind it: CORRUPT, not NOTADB. The closure runs inside the test
        // function, after init, so fill writes into that row's own folder.
        QTest::newRow("truncated") << MakeFile([this] {
            fill(People(Journal::Rollback), 3000);
            QVERIFY(QFile::resize("PEO.db", 8192));
        }) << int(DriverError) << SQLITE_CORRUPT;
        // A file made by the driver itself in which only user_version has changed, so the version
        // alone has to be enough for a refusal.
        QTest::newRow("newer layout") << MakeFile([this] {
            fill(People(Journal::Rollback), 3);
            QVERIFY(Db("PEO.db").exec("PRAGMA user_version = 2"));
        }) << int(InvalidRecordDeclaration)
                                      << 0;
        QTest::newRow("other application")
            << running("PRAGMA application_id = 305419896;" + people) << int(InvalidRecordDeclaration) << 0;
        QTest::newRow("unmarked database with the table") << running(people) << int(InvalidRecordDeclaration) << 0;
        // A restored dump is taken only as exactly the table and its keys.
        const QByteArray keys = QByteArray::fromStdString(keyedsql::indexDefinition(People(), 0)) + ";"
            + QByteArray::fromStdString(keyedsql::indexDefinition(People(), 1)) + ";";
        QTest::newRow("unmarked, the table and its keys beside another table")
            << running(people + keys + "CREATE TABLE OTHER(X);") << int(InvalidRecordDeclaration) << 0;
        QTest::newRow("unmarked, the keys' names on other columns")
            << running("CREATE TABLE PEO(ID INTEGER, FIRSTNAME TEXT, LASTNAME TEXT, GENDER TEXT, NOTE TEXT);" + keys)
            << int(InvalidRecordDeclaration) << 0;
        QTest::newRow("our mark, other columns")
            << running(ours + "CREATE TABLE PEO(ID INTEGER, NAME TEXT);") << int(InvalidRecordDeclaration) << 0;
        // Names and types are not enough, the order counts too: here ID and FIRSTNAME have changed
        // places.
        QTest::newRow("our mark, columns in another order")
            << running(ours + "CREATE TABLE PEO(FIRSTNAME TEXT, ID INTEGER, LASTNAME TEXT, GENDER TEXT);")
            << int(InvalidRecordDeclaration) << 0;
        QTest::newRow("our mark, column of another type")
            << running(ours + "CREATE TABLE PEO(ID TEXT, FIRSTNAME TEXT, LASTNAME TEXT, GENDER TEXT);")
            << int(InvalidRecordDeclaration) << 0;
        QTest::newRow("our mark, another table")
            << running(ours + "CREATE TABLE OTHER(X);") << int(InvalidRecordDeclaration) << 0;
    }

    // Puts each file through both open modes, create and rebuildKeys. Every call must refuse it
    // with the row's code, and afterwards the folder listing and the bytes must be what they were.
    void foreignFilesLeftAlone()
    {
        SQLITE_ONLY("the files' own marks (the server's: tst_server)");
        QFETCH(MakeFile, make);
        QFETCH(int, code);
        QFETCH(int, driverCode);
        make();
        // A QVERIFY that fails inside the closure returns from the closure only, so the failure
        // has to be looked for here before going on with a half-made file.
        if (QTest::currentTestFailed())
            return;
        const QByteArray before = contents("PEO.db");
        const QStringList files = Files();

        {
            // Session and file live in a block of their own. Both are gone before the comparison,
            // so whatever they write or leave behind on closing is caught as well.
            KeyedSession session;
            QByteArray record = blank(People());
            KeyedFile file(session, People(), record.data());
            for (int mode : {ReadWrite | DenyNone, ReadOnly | DenyNone}) {
                const Result r = file.open(mode);
                QVERIFY2(r.code == code, qPrintable(describe(r)));
                // SQLite's extended codes keep the primary code in the low eight bits. The
                // extended code 267, for example, gives 267 & 0xFF = 11, which is SQLITE_CORRUPT.
                QCOMPARE(r.driverCode & 0xFF, driverCode);
                QVERIFY(!r.text.isEmpty());
                QVERIFY(!file.isOpen());
            }
            COMPARE_CODE(file.create(), code);
            COMPARE_CODE(file.rebuildKeys(), code);
        }
        // The listing would also show a journal, -wal or -shm file left beside the database.
        QCOMPARE(Files(), files);
        QVERIFY(contents("PEO.db") == before);
    }

    // A file of length zero counts as missing for a read-only open, which must not write to it. A
    // read-write open sets up the table in it, with no call to create.
    void emptyFileAdoptedAsNew()
    {
        SQLITE_ONLY("a file whose creation was cut short");
        QFile empty("PEO.db");
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();

        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        COMPARE_CODE(file.open(ReadOnly | DenyNone), FileNotFound);
        // Still zero bytes, so the read-only attempt wrote no header before it gave up.
        QCOMPARE(QFileInfo("PEO.db").size(), 0);

        VERIFY_OK(file.open());
        load(record, Person(1, "Uno"));
        VERIFY_OK(file.add());
        Db db("PEO.db");
        if (teststore::onServer()) {
            QCOMPARE(db.rows("SELECT name, application_id, layout FROM traspaso_tables"),
                     QStringList{"peo|" + QString::number(schema::kApplicationId) + "|1"});
            QCOMPARE(db.text("SELECT string_agg(indexname, ' ' ORDER BY indexname) FROM pg_indexes "
                             "WHERE schemaname = current_schema() AND tablename = 'peo'"),
                     QByteArray("peo_keyid peo_keylastname peo_pkey"));
            return;
        }
        QCOMPARE(db.text("PRAGMA application_id"), QByteArray::number(schema::kApplicationId));
        QCOMPARE(db.text("SELECT LASTNAME FROM PEO"), QByteArray("Uno"));
    }

    void directoryInTheWay()
    {
        SQLITE_ONLY("a directory in the file's place");
        QVERIFY(QDir::current().mkdir("PEO.db"));
        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        // The name is taken by something that is not a file, so the answer is DriverError and not
        // FileNotFound, which would suggest that create could help.
        COMPARE_CODE(file.open(), DriverError);
        // Only asks that create fails, not with which code.
        QVERIFY(file.create().code != NoError);
        QVERIFY(QFileInfo("PEO.db").isDir());
    }

    // Each row damages a good table by SQL and gives the code that open must then return. The
    // server's rows use the lower-case names that its indexes have there.
    void damagedKeys_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::addColumn<int>("code");
        if (teststore::onServer()) {
            QTest::newRow("index dropped") << QByteArray("DROP INDEX peo_keylastname") << int(KeysInvalid);
            // The index keeps its name and only its definition changes, so a check that looked at
            // names alone would let it through.
            QTest::newRow("index on another column")
                << QByteArray("DROP INDEX peo_keylastname; CREATE INDEX peo_keylastname ON peo(firstname, rowid)")
                << int(KeysInvalid);
            QTest::newRow("unique index made plain")
                << QByteArray("DROP INDEX peo_keyid; CREATE INDEX peo_keyid ON peo(id) WHERE id <> 0")
                << int(KeysInvalid);
            // An index on the plain lastname column is not accepted as the key, even with rowid
            // behind it as in a proper one.
            QTest::newRow("sort key left out")
                << QByteArray("DROP INDEX peo_keylastname; CREATE INDEX peo_keylastname ON peo(lastname, rowid)")
                << int(KeysInvalid);
            QTest::newRow("empty values no longer left out")
                << QByteArray("DROP INDEX peo_keyid; CREATE UNIQUE INDEX peo_keyid ON peo(id)") << int(KeysInvalid);
            QTest::newRow("an index of someone else does no harm")
                << QByteArray("CREATE INDEX peo_gender ON peo(gender)") << int(NoError);
            return;
        }
        QTest::newRow("index dropped") << QByteArray("DROP INDEX PEO_KeyLastName") << int(KeysInvalid);
        // Keeps the collation and changes only the column. SQLite has no W1252_NOCASE of its own,
        // so the statement works only on a connection where that collation is registered.
        QTest::newRow("index on another column")
            << QByteArray("DROP INDEX PEO_KeyLastName; CREATE INDEX PEO_KeyLastName ON PEO(FIRSTNAME COLLATE "
                          "W1252_NOCASE)")
            << int(KeysInvalid);
        // Keeps the WHERE and loses UNIQUE; the row about empty values does the reverse. Between
        // them they show that both parts of the definition are checked.
        QTest::newRow("unique index made plain")
            << QByteArray("DROP INDEX PEO_KeyId; CREATE INDEX PEO_KeyId ON PEO(ID) WHERE ID <> 0") << int(KeysInvalid);
        // Without a COLLATE clause SQLite falls back to the column's own collation, so order and
        // matching of upper and lower case may no longer be those the reads rely on.
        QTest::newRow("collation removed")
            << QByteArray("DROP INDEX PEO_KeyLastName; CREATE INDEX PEO_KeyLastName ON PEO(LASTNAME)")
            << int(KeysInvalid);
        // Without the WHERE, records with id 0 would enter the unique index and a second one would
        // be refused. The five records have ids 1 to 5, so the index itself can be built.
        QTest::newRow("empty values no longer left out")
            << QByteArray("DROP INDEX PEO_KeyId; CREATE UNIQUE INDEX PEO_KeyId ON PEO(ID)") << int(KeysInvalid);
        // Only the table's own keys have to match. An additional index is tolerated and open
        // succeeds.
        QTest::newRow("an index of someone else does no harm")
            << QByteArray("CREATE INDEX PEO_Gender ON PEO(GENDER)") << int(NoError);
    }

    // After the damage open must refuse, rebuildKeys must repair the closed file without opening
    // it, and a second open must succeed. Definitions, record count and uniqueness are then
    // checked.
    void damagedKeys()
    {
        QFETCH(QByteArray, damage);
        QFETCH(int, code);
        fill(People(), 5);
        // The temporary Db is destroyed at the end of this statement, before the driver opens the
        // file.
        QVERIFY(Db("PEO.db").exec(damage));

        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        COMPARE_CODE(file.open(), code);
        if (code == NoError)
            return;
        QVERIFY(!file.isOpen());
        VERIFY_OK(file.rebuildKeys());
        QVERIFY(!file.isOpen());
        VERIFY_OK(file.open());

        const TableDef &def = People();
        Db db("PEO.db");
        // Keys are numbered from 0: the id key, then the last name key. The condition on the
        // server belongs to the loop because sqlite_schema exists only in SQLite.
        for (int key = 0; key < 2 && !teststore::onServer(); ++key) {
            const QByteArray name = QByteArray::fromStdString(keyedsql::indexName(def, key));
            // SQLite keeps the text of the CREATE statement, so one comparison covers UNIQUE,
            // columns, collation and WHERE.
            QCOMPARE(db.text("SELECT sql FROM sqlite_schema WHERE name = '" + name + "'"),
                     QByteArray::fromStdString(keyedsql::indexDefinition(def, key)));
        }
        std::int64_t count = 0;
        VERIFY_OK(file.records(count));
        QCOMPARE(count, 5);
        // Ids 1 to 5 are taken, so the refusal of a second 3 shows that the rebuilt unique key
        // works and is not merely declared.
        load(record, Person(3, "Again"));
        COMPARE_CODE(file.add(), DuplicateKey);
    }

    void rebuildRefusedByDuplicates()
    {
        fill(People(), 2);
        {
            Db db("PEO.db");
            // The unique index has to go first, or the second record with id 1 would be refused.
            // That leaves three records, two of them with the same id.
            QVERIFY(db.exec(teststore::onServer()
                                ? "DROP INDEX peo_keyid; INSERT INTO peo (id, firstname, lastname, gender, "
                                  "\"lastname:nocase\") VALUES (1, 'x', 'Twin', 'M', '\\x01')"
                                : "DROP INDEX PEO_KeyId; INSERT INTO PEO VALUES(1, 'x', 'Twin', 'M')"));
        }
        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        COMPARE_CODE(file.open(), KeysInvalid);
        const Result r = file.rebuildKeys();
        QVERIFY2(r.code == DuplicateKey, qPrintable(describe(r)));
        QVERIFY2(r.driverText.contains("PEO:KeyId"), qPrintable(r.driverText));
        // 23505 is PostgreSQL's SQLSTATE for a unique violation. SQLite's counterpart is an
        // extended code, so it is compared whole, without the mask that foreignFilesLeftAlone
        // uses.
        if (teststore::onServer())
            QVERIFY2(r.driverText.contains("23505"), qPrintable(r.driverText));
        else
            QCOMPARE(r.driverCode, SQLITE_CONSTRAINT_UNIQUE);

        // All or nothing: the other index is still there, the records too.
        Db db("PEO.db");
        QCOMPARE(db.text(teststore::onServer()
                             ? "SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema() "
                               "AND indexname = 'peo_keylastname'"
                             : "SELECT count(*) FROM sqlite_schema WHERE name = 'PEO_KeyLastName'"),
                 QByteArray("1"));
        QCOMPARE(db.text("SELECT count(*) FROM PEO"), QByteArray("3"));
        // A failed rebuild does not make the table usable: open goes on refusing it while the
        // duplicate is there.
        COMPARE_CODE(file.open(), KeysInvalid);
    }

    void accessDeniedWhileAnotherProgramWrites_data()
    {
        QTest::addColumn<bool>("wal");
        QTest::addColumn<QString>("lock");
        QTest::addColumn<bool>("readable"); // whether a read-only open gets through
        QTest::newRow("WAL file, writer active") << true << "immediate" << true;
        QTest::newRow("rollback file, writer active") << false << "immediate" << true;
        // The exclusive lock has a row only for the rollback journal, where it shuts out readers
        // too. In WAL mode SQLite treats an exclusive transaction like an immediate one, and
        // readers get through.
        QTest::newRow("rollback file, writer committing") << false << "exclusive" << false;
    }

    void accessDeniedWhileAnotherProgramWrites()
    {
        QFETCH(bool, wal);
        QFETCH(QString, lock);
        QFETCH(bool, readable);
        if (!readable && teststore::onServer())
            QSKIP("the SQLite store's own behaviour: a committing writer's lock shuts readers out of the file");
        const TableDef &def = People(wal ? Journal::Wal : Journal::Rollback);
        fill(def, 2);

        KeyedSession session;
        // Short timeouts, because every refused open below first waits for the lock.
        session.setTimeouts(300, 300);
        QByteArray record = blank(def);
        KeyedFile file(session, def, record.data());
        {
            // The block bounds the time the lock is held: the opens inside meet it, the one after
            // the block must not.
            Holder holder({"sqlite", "PEO.db", lock});
            QVERIFY(holder.held());
            const Result denied = file.open(ReadWrite | DenyNone);
            QVERIFY2(denied.code == AccessDenied, qPrintable(describe(denied)));
            // AccessDenied is also what writes on a read-only open return, so this tells a lock
            // that was waited for in vain from a refusal of that kind.
            QVERIFY2(isLockTimeout(denied), qPrintable(describe(denied)));
            // The command is accepted while the file is closed, and the next open is still denied.
            VERIFY_OK(file.send("Recover=10"));
            COMPARE_CODE(file.open(ReadWrite | DenyNone), AccessDenied);

            const Result readOnly = file.open(ReadOnly | DenyNone);
            if (!readable) {
                COMPARE_CODE(readOnly, AccessDenied);
            } else {
                VERIFY_OK(readOnly);
                QVERIFY(file.isReadOnly());
                // Key 0 is the id key, so the first record read is id 1.
                file.set(0);
                VERIFY_OK(file.next());
                QCOMPARE(idOf(record), 1);
                // These are refused because of the open mode. On a file opened for writing the
                // same lock gives DriverError instead, as
                // writeFailsWhileAnotherProgramHoldsTheLock shows.
                COMPARE_CODE(file.add(), AccessDenied);
                COMPARE_CODE(file.put(), AccessDenied);
                COMPARE_CODE(file.remove(), AccessDenied);
            }
            file.close();
        }
        // Once the other program has let go, writes wait as long as the program's do.
        session.setTimeouts(300, 5000);
        VERIFY_OK(file.open(ReadWrite | DenyNone));
        load(record, Person(3, "Three"));
        VERIFY_OK(file.add());
    }

    // The file is opened before the lock is taken, so the wait runs out in add and not in open,
    // and the code is DriverError where open gives AccessDenied.
    void writeFailsWhileAnotherProgramHoldsTheLock()
    {
        fill(People(), 2);
        KeyedSession session;
        session.setTimeouts(300, 300);
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        VERIFY_OK(file.open());
        Holder holder({"sqlite", "PEO.db", "immediate"});
        QVERIFY(holder.held());
        load(record, Person(3, "Three"));
        const Result r = file.add();
        QVERIFY2(r.code == DriverError, qPrintable(describe(r)));
        QVERIFY2(isLockTimeout(r), qPrintable(describe(r)));
        QVERIFY(!r.driverText.isEmpty());
        holder.release();
        session.setTimeouts(300, 5000);
        // The buffer is not loaded again: after a failed add the same record can be added once the
        // lock is gone.
        VERIFY_OK(file.add());
    }

    void readOnlyOpenRefusesWrites()
    {
        fill(People(), 2);
        const QByteArray before = contents("PEO.db");
        {
            KeyedSession session;
            QByteArray record = blank(People());
            KeyedFile file(session, People(), record.data());
            VERIFY_OK(file.open(ReadOnly | DenyNone));
            QVERIFY(file.isReadOnly());
            // -1 stands for file order. A record has to be current, or put and remove could fail
            // for lack of one and not for the open mode.
            file.set(-1);
            VERIFY_OK(file.next());
            // Changes the current record, so that put really has something to write.
            record[10] = 'X';
            COMPARE_CODE(file.put(), AccessDenied);
            COMPARE_CODE(file.remove(), AccessDenied);
            COMPARE_CODE(file.add(), AccessDenied);
            COMPARE_CODE(file.rebuildKeys(), AccessDenied);
        }
        QVERIFY(contents("PEO.db") == before);
    }

    void driverCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("code");
        QTest::newRow("lock recovery") << "Recover=10" << int(NoError);
        // Command names are matched without regard to case, and zero is a valid number here.
        QTest::newRow("lock recovery, other case") << "recover=0" << int(NoError);
        QTest::newRow("quick scan on") << "QUICKSCAN=on" << int(NoError);
        QTest::newRow("quick scan off") << "QUICKSCAN=off" << int(NoError);
        QTest::newRow("recovery without seconds") << "Recover=" << int(DriverError);
        QTest::newRow("recovery with a word") << "Recover=ten" << int(DriverError);
        // Each command has its own kind of value: Recover takes a number, QUICKSCAN only on or
        // off.
        QTest::newRow("quick scan with a number") << "QUICKSCAN=1" << int(DriverError);
        QTest::newRow("unknown command") << "BUFFERS=8" << int(DriverError);
        QTest::newRow("empty") << "" << int(DriverError);
    }

    void driverCommands()
    {
        QFETCH(QString, command);
        QFETCH(int, code);
        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        // A string_view does not own its bytes, so they need a named variable that lives until
        // send returns.
        const QByteArray bytes = command.toUtf8();
        // The file has been neither created nor opened, so commands must work without a table.
        const Result r = file.send(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        QCOMPARE(r.code, code);
        if (code != NoError)
            QVERIFY(r.driverText.contains(command));
    }

    // Two processes create the same table and add a record each. Whichever comes second must
    // accept what the first has made; three rounds give the race more than one chance to show.
    void twoProgramsCreatingAtOnce()
    {
        for (int round = 0; round < 3; ++round) {
            // On the server each round has a schema of its own, as it has a folder here.
            if (round > 0 && teststore::onServer()) {
                teststore::endCase();
                teststore::beginCase();
            }
            const QString sub = QStringLiteral("round%1").arg(round);
            QVERIFY(QDir::current().mkdir(sub));
            QVERIFY(QDir::setCurrent(sub));
            QProcess first;
            QProcess second;
            // start does not wait for the program to end, so the two run side by side. Waiting for
            // the first before starting the second would remove the race.
            first.start(QStringLiteral(HELPER_DIR "/helper_keyed_writer"), {"create", "wal", "1"});
            second.start(QStringLiteral(HELPER_DIR "/helper_keyed_writer"), {"create", "wal", "2"});
            QVERIFY(first.waitForFinished(20000));
            QVERIFY(second.waitForFinished(20000));
            QVERIFY2(first.exitCode() == 0, first.readAll().constData());
            QVERIFY2(second.exitCode() == 0, second.readAll().constData());

            KeyedSession session;
            QByteArray record = blank(People());
            KeyedFile file(session, People(), record.data());
            VERIFY_OK(file.open());
            std::int64_t count = 0;
            VERIFY_OK(file.records(count));
            // One record from each program, so neither create wiped out what the other had
            // written.
            QCOMPARE(count, 2);
            file.close();
            // Back up, so that the next round's folder is made beside this one and not inside it.
            QVERIFY(QDir::setCurrent(".."));
        }
    }

    void codeTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("2") << int(FileNotFound) << "File Not Found";
        QTest::newRow("5") << int(AccessDenied) << "Access Denied";
        QTest::newRow("33") << int(NoMoreRecords) << "No Records";
        QTest::newRow("35") << int(RecordNotFound) << "Record Not Found";
        QTest::newRow("37") << int(FileNotOpen) << "File Not Open";
        QTest::newRow("40") << int(DuplicateKey) << "Creates Duplicate Key";
        QTest::newRow("46") << int(KeysInvalid) << "Invalid Key File";
        QTest::newRow("47") << int(InvalidRecordDeclaration) << "Invalid Record Declaration";
        QTest::newRow("56") << int(TransactionFailed) << "Transaction Failed";
        QTest::newRow("89") << int(RecordChanged) << "Record Changed By Another Station";
        QTest::newRow("90") << int(DriverError) << "File System Error";
        // A code without a text of its own falls back to its number.
        QTest::newRow("unknown") << 123 << "Error 123";
    }

    void codeTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(codeText(code), text);
        // fail must fill in the same text as codeText, so a Result never needs a second lookup.
        QCOMPARE(fail(code).text, text);
    }
};

QTEST_GUILESS_MAIN(TestKeyedOpen)
#include "tst_keyed_open.moc"
