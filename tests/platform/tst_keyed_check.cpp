// A table file looked over (KeyedFile::check) and a table restored from a
// dump taken: what other tools leave behind — an index written under a
// stand-in for the program's collation, a dropped or altered index, a
// damaged page, a dump replayed into a new file — is found, mended by
// rebuilding the keys where that mends it, and anything else left as it is.

#include "common/OtherTools.h"
#include "platform/drivers/KeyedFile.h"
#include "platform/drivers/sqlite/KeyedSchema.h"
#include "platform/drivers/sqlite/KeyedSql.h"
#include "platform/runtime/Cp1252.h"
#include "platform/support/DriverFixture.h"

#include <QFile>
#include <QTest>

#include <sqlite3.h>

#include <functional>
#include <memory>

using namespace drv;

namespace {

using Fault = FileCheck::Fault;

// Last names whose byte order is far from the program's.
const QStringList kNames = {"Zapata", "núñez", "Álvarez", "Nuñez", "alvarez", "Oca", "Ñandú", "Barrios", "ZAPATA"};
// The order key 1 has to give. Ñ counts as a letter of its own, after the N names and before Oca.
// An unaccented spelling comes ahead of its accented one even with a higher id: alvarez is record
// 5, Álvarez record 3. Zapata and ZAPATA differ by case alone and come as records 1 and 9.
const QStringList kProgramsOrder = {"alvarez", "Álvarez", "Barrios", "Nuñez", "núñez",
                                    "Ñandú",   "Oca",     "Zapata",  "ZAPATA"};

// Index i of kNames becomes record i + 1, so ids run from 1 to 9. The names are turned into
// Windows-1252, the bytes a record holds, whereas writtenBy stores the same names as UTF-8, the
// way they stand in the table file.
QList<QByteArray> people()
{
    QList<QByteArray> out;
    for (int i = 0; i < kNames.size(); ++i)
        out << Person(i + 1, cp1252::fromQString(kNames[i]));
    return out;
}

// The people written by a tool with the collation given, into a file of ours made empty.
void writtenBy(ToolCollation collation)
{
    // The program makes the table and its indexes first, so the schema is ours. The entries come
    // later, through the tool's connection, and land in the last-name index where the tool's
    // collation puts them.
    fill(People(Journal::Rollback), {});
    // Opened with no collation, so that giveCollation decides which one this connection has. The
    // inserts need one, since each of them also writes to the last-name index.
    Db tool("PEO.db", false, Db::Collation::None);
    QVERIFY(giveCollation(tool.db, collation));
    for (int i = 0; i < kNames.size(); ++i) {
        sqlite3_stmt *stmt = nullptr;
        QCOMPARE(sqlite3_prepare_v2(tool.db, "INSERT INTO PEO VALUES(?1, 'Ana', ?2, 'F')", -1, &stmt, nullptr),
                 SQLITE_OK);
        const QByteArray name = kNames[i].toUtf8();
        sqlite3_bind_int(stmt, 1, i + 1);
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the binding does not depend on
        // how long name lives.
        sqlite3_bind_text(stmt, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
    }
}

// The file must be open and record must be the buffer it was built with, because next() delivers
// each row there. The list ends at the first next() that does not succeed.
QStringList byLastName(KeyedFile &file, QByteArray &record)
{
    QStringList out;
    file.set(1);
    while (file.next())
        out << cp1252::toQString(fieldBytes(record, Field(People(), "LASTNAME"))).trimmed();
    return out;
}

// Text for a failing check: one finding a line, as fault number, key and detail, so the log shows
// what was found in place of what was expected.
QString faults(const FileCheck &report)
{
    QStringList out;
    for (const FileCheck::Finding &f : report.findings)
        out << QStringLiteral("%1/%2: %3").arg(int(f.fault)).arg(f.key).arg(QString::fromStdString(f.detail));
    return out.join(QLatin1Char('\n'));
}

// Both fault and key have to match, and other findings may stand beside the one looked for. A
// single damage can show up in more than one way, so the tests do not ask for an exact list.
bool has(const FileCheck &report, Fault fault, int key)
{
    for (const FileCheck::Finding &f : report.findings) {
        if (f.fault == fault && f.key == key)
            return true;
    }
    return false;
}

using Damage = std::function<void()>;

} // namespace

// Lets a function be a column of test data, so a row can carry the steps that prepare its file.
// The steps run in the test function, not while the rows are being listed.
Q_DECLARE_METATYPE(Damage)
Q_DECLARE_METATYPE(ToolCollation)

class TestKeyedCheck : public QObject {
    Q_OBJECT

private:
    // The tests name their files without a path. Qt runs init and cleanup around every data row,
    // so a row does not meet the PEO.db of the row before.
    std::unique_ptr<ScratchDir> m_dir;

private slots:
    void init()
    {
        m_dir = std::make_unique<ScratchDir>();
        QVERIFY(m_dir->isValid());
    }
    // By now the test function has returned and its sessions and files, being locals, are gone, so
    // the directory goes after whatever had files open in it.
    void cleanup() { m_dir.reset(); }

    void aSoundFileHasNothingToTellAndIsLeftAsItWas_data()
    {
        QTest::addColumn<bool>("wal");
        QTest::newRow("WAL journal") << true;
        QTest::newRow("rollback journal") << false;
    }

    void aSoundFileHasNothingToTellAndIsLeftAsItWas()
    {
        QFETCH(bool, wal);
        // The file gets the row's journal, while the KeyedFile below is declared with plain
        // People() in both rows. In one of them the two journals therefore differ, and that must
        // not count as a finding.
        fill(People(wal ? Journal::Wal : Journal::Rollback), people());
        const QByteArray before = contents("PEO.db");
        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        FileCheck report;
        VERIFY_OK(file.check(report));
        QCOMPARE(int(report.state), int(FileCheck::State::Ours));
        QVERIFY2(report.findings.empty(), qPrintable(faults(report)));
        QCOMPARE(report.records, kNames.size());
        // check works on a file that was not opened beforehand and does not leave it open.
        QVERIFY(!file.isOpen());
        QVERIFY(contents("PEO.db") == before);
    }

    void whatIsNotATableFileOfOurs_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<int>("state");
        QTest::newRow("no file") << QByteArray() << int(FileCheck::State::Missing);
        QTest::newRow("a file of 0 bytes") << QByteArray("") << int(FileCheck::State::Empty);
    }

    void whatIsNotATableFileOfOurs()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, state);
        // QByteArray() is null and makes no file; QByteArray("") is empty but not null and makes
        // one of 0 bytes. A test with isEmpty() would treat both rows alike.
        if (!content.isNull()) {
            QFile f("PEO.db");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        FileCheck report;
        // A missing or empty file is no failure of the check: the call succeeds and the answer is
        // in report.state.
        VERIFY_OK(file.check(report));
        QCOMPARE(int(report.state), state);
        QVERIFY(report.findings.empty());
        // contents gives "<missing>" where there is no file, so the first row also shows that
        // check did not create one.
        QCOMPARE(contents("PEO.db"), content.isNull() ? QByteArray("<missing>") : content);
    }

    void anotherProgramsFileIsNamedAndLeftAlone()
    {
        {
            // The table has the name and columns of ours, but the file carries another program's
            // id. The block closes this connection before the bytes are read for the comparison.
            Db other("PEO.db", true);
            QVERIFY(other.exec("PRAGMA application_id = 305419896; CREATE TABLE PEO(ID INTEGER, FIRSTNAME TEXT, "
                               "LASTNAME TEXT, GENDER TEXT); INSERT INTO PEO VALUES(1, 'a', 'b', 'c')"));
        }
        const QByteArray before = contents("PEO.db");
        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        FileCheck report;
        VERIFY_OK(file.check(report));
        QCOMPARE(int(report.state), int(FileCheck::State::NotOurs));
        QVERIFY2(QString::fromStdString(report.why).contains("305419896"), report.why.c_str());
        QVERIFY(contents("PEO.db") == before);
    }

    // What other tools do to a file of ours, what a check finds, and what
    // rebuilding the keys leaves.
    void faultsFoundAndMended_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<int>("fault");
        // 0 is the id key and 1 the last-name key; -1 marks a finding that belongs to no key.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("mends");
        // Starts from a sound file and runs the statements on it. They are captured by value
        // because the function runs later, when the data function has returned.
        const auto sql = [](const QByteArray &statements) {
            return Damage([statements] {
                fill(People(Journal::Rollback), people());
                QVERIFY(Db("PEO.db").exec(statements));
            });
        };
        QTest::newRow("people written by a tool with a stand-in collation")
            << Damage([] { writtenBy(ToolCollation::StandIn); }) << int(Fault::KeyOutOfOrder) << 1 << true;
        QTest::newRow("the last-name index dropped")
            << sql("DROP INDEX PEO_KeyLastName") << int(Fault::KeyMissing) << 1 << true;
        // The name of the index is right and its definition is not: here the collation is another
        // one, in the next row the index on ID is a plain one. The fault is therefore KeyDiffers
        // and not KeyMissing.
        QTest::newRow("the last-name index in the earlier order")
            << sql("DROP INDEX PEO_KeyLastName; CREATE INDEX PEO_KeyLastName ON PEO(LASTNAME COLLATE W1252_NOCASE)")
            << int(Fault::KeyDiffers) << 1 << true;
        QTest::newRow("the id index made plain")
            << sql("DROP INDEX PEO_KeyId; CREATE INDEX PEO_KeyId ON PEO(ID)") << int(Fault::KeyDiffers) << 0 << true;
        // Built without one entry, then declared whole: SQLite takes it as it says.
        const QByteArray whole = QByteArray::fromStdString(keyedsql::indexDefinition(People(), 1));
        // The WHERE clause leaves Oca out, so the index holds 8 entries for 9 records. The schema
        // text is then replaced by the whole definition, with its quotes doubled because it sits
        // inside an SQL literal. Comparing definitions finds nothing now; the entries have to be
        // compared with the table.
        QTest::newRow("an index without the entry of one record") << sql(
            "DROP INDEX PEO_KeyLastName; " + whole
            + " WHERE LASTNAME <> 'Oca';"
              "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = '"
            + QByteArray(whole).replace("'", "''") + "' WHERE name = 'PEO_KeyLastName'; PRAGMA writable_schema = OFF;")
                                                                  << int(Fault::KeyEntries) << 1 << true;
        // Four hundred people make the table outgrow a single page. The rows on the lost page
        // cannot be had back from a rebuild of the keys, so this row expects no mending.
        QTest::newRow("a page of the table overwritten") << Damage([] {
            QList<QByteArray> many;
            for (int id = 1; id <= 400; ++id)
                many << Person(id, "Apellido" + QByteArray::number(id));
            fill(People(Journal::Rollback), many);
            // Both numbers come from the file itself. Each Db is a temporary, closed at the end of
            // its statement and so before the raw write below.
            const int pageSize = Db("PEO.db").text("PRAGMA page_size").toInt();
            const int rootPage = Db("PEO.db").text("SELECT rootpage FROM sqlite_schema WHERE name = 'PEO'").toInt();
            QFile f("PEO.db");
            // SQLite numbers pages from 1, so this offset is the start of page rootPage + 1. With
            // pages of 4096 bytes and root 2, offset 8192 begins page 3.
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The page after the table's root, which its growth made a leaf of it.
            QVERIFY(f.seek(qint64(pageSize) * rootPage));
            f.write(QByteArray(pageSize, '\xEE'));
        }) << int(Fault::Damage) << -1 << false;
    }

    void faultsFoundAndMended()
    {
        QFETCH(Damage, damage);
        QFETCH(int, fault);
        QFETCH(int, key);
        QFETCH(bool, mends);
        damage();
        // A failed QVERIFY inside damage returns from that function alone. Without this test the
        // check would go on with a file that was not prepared.
        if (QTest::currentTestFailed())
            return;
        // Taken after the damage: the comparison further down shows that check reports and does
        // not mend.
        const QByteArray before = contents("PEO.db");
        KeyedSession session;
        QByteArray record = blank(People(Journal::Rollback));
        KeyedFile file(session, People(Journal::Rollback), record.data());
        FileCheck report;
        VERIFY_OK(file.check(report));
        QCOMPARE(int(report.state), int(FileCheck::State::Ours));
        QVERIFY2(has(report, Fault(fault), key), qPrintable(faults(report)));
        // keysMend tells the caller whether rebuildKeys is worth calling, so it has to agree with
        // what the row expects of a rebuild.
        QCOMPARE(report.keysMend(), mends);
        QVERIFY(contents("PEO.db") == before);
        if (!mends)
            return;

        // The rebuild runs while the file is not open. A second check must then find nothing, the
        // nine records must still be there, and key 1 must read in the program's order.
        VERIFY_OK(file.rebuildKeys());
        FileCheck again;
        VERIFY_OK(file.check(again));
        QVERIFY2(again.findings.empty(), qPrintable(faults(again)));
        QCOMPARE(again.records, kNames.size());
        VERIFY_OK(file.open());
        QCOMPARE(byLastName(file, record), kProgramsOrder);
    }

    // What the user saw before: the list in another order, and a person it
    // shows not found by name (the report's "No hay Registros").
    void aStandInsIndexMisleadsTheProgramUntilRebuilt()
    {
        writtenBy(ToolCollation::StandIn);
        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        // The open succeeds although the index is out of order. It does not report the disorder;
        // check does.
        VERIFY_OK(file.open());
        QVERIFY(byLastName(file, record) != kProgramsOrder);
        file.close();
        VERIFY_OK(file.rebuildKeys());
        VERIFY_OK(file.open());
        QCOMPARE(byLastName(file, record), kProgramsOrder);
        for (const QString &name : kNames) {
            // The name is given in capitals, so NÚÑEZ has to find núñez or Nuñez: the key ignores
            // case. The id can be 0 because key 1 looks for the last name.
            load(record, Person(0, cp1252::fromQString(name.toUpper())));
            VERIFY_OK(file.get(1));
        }
    }

    // A dump restored into a new file: the table and its keys without our
    // mark. A read-write open takes it; the read-only one refuses it
    // untouched.
    void aRestoredDumpIsTaken_data()
    {
        QTest::addColumn<Damage>("before");        // done to the original
        QTest::addColumn<ToolCollation>("replay"); // the restoring tool's collation
        QTest::newRow("restored with the extension") << Damage() << ToolCollation::Ours;
        QTest::newRow("restored by a tool with a stand-in collation") << Damage() << ToolCollation::StandIn;
        QTest::newRow("a dump of keys built in the earlier order") << Damage([] {
            QVERIFY(Db("PEO.db").exec("DROP INDEX PEO_KeyLastName; CREATE INDEX PEO_KeyLastName ON "
                                      "PEO(LASTNAME COLLATE W1252_NOCASE)"));
        }) << ToolCollation::Ours;
    }

    void aRestoredDumpIsTaken()
    {
        QFETCH(Damage, before);
        QFETCH(ToolCollation, replay);
        fill(People(), people());
        // An empty std::function throws when called, and the first two rows have nothing to do to
        // the original.
        if (before)
            before();
        QVERIFY(QFile::rename("PEO.db", "original.db"));
        QVERIFY(restoreDump("original.db", "PEO.db", replay));
        // A dump carries tables, rows and indexes but not the application id, so the new file has
        // SQLite's default of 0. Without that the file would not be the unmarked one this test is
        // about.
        QCOMPARE(Db("PEO.db").text("PRAGMA application_id"), QByteArray("0"));
        const QByteArray restored = contents("PEO.db");

        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        FileCheck report;
        VERIFY_OK(file.check(report));
        QCOMPARE(int(report.state), int(FileCheck::State::Unmarked));
        COMPARE_CODE(file.open(ReadOnly | DenyNone), InvalidRecordDeclaration);
        QVERIFY(contents("PEO.db") == restored);

        VERIFY_OK(file.open());
        QCOMPARE(byLastName(file, record), kProgramsOrder);
        load(record, Person(10, "Ibarra"));
        VERIFY_OK(file.add());
        file.close();
        Db db("PEO.db");
        QCOMPARE(db.text("PRAGMA application_id"), QByteArray::number(schema::kApplicationId));
        QCOMPARE(db.text("PRAGMA user_version"), QByteArray::number(schema::kFormatVersion));
        // The stored text of both indexes must equal what the program would write. In the third
        // row that means the index in the earlier order was replaced.
        for (int key = 0; key < 2; ++key) {
            const QByteArray name = QByteArray::fromStdString(keyedsql::indexName(People(), key));
            QCOMPARE(db.text("SELECT sql FROM sqlite_schema WHERE name = '" + name + "'"),
                     QByteArray::fromStdString(keyedsql::indexDefinition(People(), key)));
        }
        FileCheck again;
        VERIFY_OK(file.check(again));
        QCOMPARE(int(again.state), int(FileCheck::State::Ours));
        QVERIFY2(again.findings.empty(), qPrintable(faults(again)));
        QCOMPARE(again.records, kNames.size() + 1);
    }

    // A restore without the collation cannot make the last-name index: the
    // file is not the table with its keys, and is left as it is.
    void aDumpRestoredWithoutTheCollationIsNotTaken()
    {
        fill(People(), people());
        QVERIFY(QFile::rename("PEO.db", "original.db"));
        QVERIFY(restoreDump("original.db", "PEO.db", ToolCollation::None));
        const QByteArray restored = contents("PEO.db");
        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        // Kept whole because two things are looked at: the code, and the driver's text, which must
        // name the key that is lacking.
        const Result r = file.open();
        QVERIFY2(r.code == InvalidRecordDeclaration, qPrintable(describe(r)));
        QVERIFY2(r.driverText.contains("PEO:KeyLastName"), qPrintable(r.driverText));
        // The refused open leaves no mark behind, so the file is still the one the tool restored.
        QVERIFY(contents("PEO.db") == restored);
    }
};

QTEST_GUILESS_MAIN(TestKeyedCheck)
#include "tst_keyed_check.moc"
