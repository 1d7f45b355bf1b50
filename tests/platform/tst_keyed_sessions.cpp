// Several handles, sessions and programs on the same keyed-table files:
// aliases, positions, records changed elsewhere, and reads that give way to
// writers.

#include "platform/drivers/KeyedFile.h"
#include "common/TestStore.h"
#include "platform/support/DriverFixture.h"

#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace drv;

namespace {

void setFirstName(QByteArray &record, const QByteArray &name)
{
    putText(record, Field(People(), "FIRSTNAME"), name);
}

QList<int> idsInKeyOrder(KeyedFile &file, QByteArray &record, bool *ok = nullptr)
{
    QList<int> ids;
    file.set(0);
    Result r;
    while ((r = file.next()).ok())
        ids << idOf(record);
    if (ok)
        *ok = r.code == NoMoreRecords;
    return ids;
}

// Runs helper_keyed_writer to its end; returns its exit code, output in *out.
int write(const QStringList &arguments, QByteArray *out = nullptr)
{
    QProcess writer;
    writer.start(QStringLiteral(HELPER_DIR "/helper_keyed_writer"), arguments);
    if (!writer.waitForFinished(30000))
        return -1;
    if (out)
        *out = writer.readAllStandardOutput();
    return writer.exitStatus() == QProcess::NormalExit ? writer.exitCode() : -2;
}

// Who changes the record that a handle has read.
enum class Changer { Alias, OtherSession, OtherProgram };

} // namespace

Q_DECLARE_METATYPE(Changer)

class TestKeyedSessions : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScratchDir> m_dir;

    void fillPeople(const TableDef &def, int first, int last)
    {
        QList<QByteArray> people;
        for (int id = first; id <= last; ++id)
            people << Person(id, "Name" + QByteArray::number(id));
        fill(def, people);
    }

private slots:
    void initTestCase() { SKIP_WITHOUT_SERVER(); }

    void init()
    {
        m_dir = std::make_unique<ScratchDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup() { m_dir.reset(); }

    void aliasSharesTheFile()
    {
        fill(People(), {});
        KeyedSession session;
        QByteArray peopleRecord = blank(People());
        QByteArray aliasRecord = blank(People());
        KeyedFile people(session, People(), peopleRecord.data());
        KeyedFile alias(session, AliasPeople(), aliasRecord.data());
        VERIFY_OK(people.open());
        VERIFY_OK(alias.open());
        QCOMPARE(alias.fileName(), people.fileName());

        load(peopleRecord, Person(1, "Uno"));
        VERIFY_OK(people.add());
        load(aliasRecord, Person(1, ""));
        VERIFY_OK(alias.get(0));
        QCOMPARE(aliasRecord, Person(1, "Uno"));

        load(aliasRecord, Person(2, "Dos"));
        VERIFY_OK(alias.add());
        load(peopleRecord, Person(0, "dos"));
        VERIFY_OK(people.get(1));
        QCOMPARE(idOf(peopleRecord), 2);
        for (int id = 3; id <= 6; ++id) {
            load(peopleRecord, Person(id, "N"));
            VERIFY_OK(people.add());
        }

        // Each handle keeps its own place in its own order.
        people.set(0);
        alias.setLast(0);
        struct Read {
            KeyedFile &file;
            const QByteArray &record;
            Result (KeyedFile::*step)();
        };
        const Read peopleNext{people, peopleRecord, &KeyedFile::next};
        const Read peoplePrevious{people, peopleRecord, &KeyedFile::previous};
        const Read aliasNext{alias, aliasRecord, &KeyedFile::next};
        const Read aliasPrevious{alias, aliasRecord, &KeyedFile::previous};
        QList<int> seen;
        for (const Read &read : {peopleNext, peopleNext, aliasPrevious, peopleNext, aliasPrevious, aliasPrevious,
                                 peoplePrevious, aliasNext}) {
            VERIFY_OK((read.file.*read.step)());
            seen << idOf(read.record);
        }
        QCOMPARE(seen, (QList<int>{1, 2, 6, 3, 5, 4, 2, 5}));

        // A record removed through one handle is gone for the other.
        load(aliasRecord, Person(3, ""));
        VERIFY_OK(alias.get(0));
        load(peopleRecord, Person(3, ""));
        VERIFY_OK(people.get(0));
        VERIFY_OK(alias.remove());
        COMPARE_CODE(people.remove(), RecordNotFound);
    }

    void twoSessionsKeepTheirPositions()
    {
        fillPeople(People(), 1, 8);
        KeyedSession first;
        KeyedSession second;
        QByteArray one = blank(People());
        QByteArray two = blank(People());
        KeyedFile a(first, People(), one.data());
        KeyedFile b(second, People(), two.data());
        VERIFY_OK(a.open());
        VERIFY_OK(b.open());
        a.set(0);
        b.set(0);
        VERIFY_OK(a.next());
        VERIFY_OK(a.next());
        for (int i = 0; i < 5; ++i)
            VERIFY_OK(b.next());
        QCOMPARE(idOf(one), 2);
        QCOMPARE(idOf(two), 5);

        // The second session removes the third person and adds a tenth; the
        // first one's next reads see both changes, in its own order.
        load(two, Person(3, ""));
        VERIFY_OK(b.get(0));
        VERIFY_OK(b.remove());
        load(two, Person(10, "Diez"));
        VERIFY_OK(b.add());

        QList<int> rest;
        while (a.next().ok())
            rest << idOf(one);
        QCOMPARE(rest, (QList<int>{4, 5, 6, 7, 8, 10}));
        VERIFY_OK(b.reset(0, b.position()));
        VERIFY_OK(b.previous());
        VERIFY_OK(b.previous());
        QCOMPARE(idOf(two), 8);
    }

    void recordChangedElsewhere_data()
    {
        QTest::addColumn<Changer>("other");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("changed through the alias") << Changer::Alias << false;
        QTest::newRow("changed through another session") << Changer::OtherSession << false;
        QTest::newRow("deleted through another session") << Changer::OtherSession << true;
        QTest::newRow("changed by another program") << Changer::OtherProgram << false;
    }

    void recordChangedElsewhere()
    {
        QFETCH(Changer, other);
        QFETCH(bool, deleted);
        fillPeople(People(), 1, 3);

        KeyedSession session;
        KeyedSession otherSession;
        QByteArray mine = blank(People());
        QByteArray theirs = blank(People());
        KeyedFile file(session, People(), mine.data());
        KeyedFile alias(session, AliasPeople(), theirs.data());
        KeyedFile elsewhere(otherSession, People(), theirs.data());
        VERIFY_OK(file.open());
        load(mine, Person(2, ""));
        VERIFY_OK(file.get(0));

        if (other == Changer::OtherProgram) {
            QByteArray out;
            QVERIFY2(write({"rename", "2", "Otro"}, &out) == 0, out.constData());
        } else {
            KeyedFile &changer = other == Changer::Alias ? alias : elsewhere;
            VERIFY_OK(changer.open());
            load(theirs, Person(2, ""));
            VERIFY_OK(changer.get(0));
            if (deleted) {
                VERIFY_OK(changer.remove());
            } else {
                setFirstName(theirs, "Otro");
                VERIFY_OK(changer.put());
            }
        }

        setFirstName(mine, "Mio");
        COMPARE_CODE(file.put(), RecordChanged);
        Db db("PEO.db");
        QCOMPARE(db.text("SELECT coalesce(max(FIRSTNAME), '-') FROM PEO WHERE ID = 2"),
                 QByteArray(deleted ? "-" : "Otro"));
        if (deleted)
            return;

        // Read again, the change goes through.
        VERIFY_OK(file.get(file.position()));
        QCOMPARE(fieldBytes(mine, Field(People(), "FIRSTNAME")).left(4), QByteArray("Otro"));
        setFirstName(mine, "Mio");
        VERIFY_OK(file.put());
        QCOMPARE(db.text("SELECT FIRSTNAME FROM PEO WHERE ID = 2"), QByteArray("Mio"));
        // What this handle wrote is what it checks against next time.
        setFirstName(mine, "Mio otra vez");
        VERIFY_OK(file.put());
    }

    void secondProgramWritesMeanwhile_data()
    {
        QTest::addColumn<bool>("wal");
        QTest::newRow("WAL journal") << true;
        QTest::newRow("rollback journal") << false;
    }

    // Another program adds people one by one, until told to stop, while this
    // one reads the whole table again and again and adds people of its own.
    void secondProgramWritesMeanwhile()
    {
        QFETCH(bool, wal);
        const TableDef &def = People(wal ? Journal::Wal : Journal::Rollback);
        fillPeople(def, 1, 50);

        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, def, record.data());
        VERIFY_OK(file.open());

        QProcess writer;
        writer.start(QStringLiteral(HELPER_DIR "/helper_keyed_writer"),
                     {"add", wal ? "wal" : "rollback", "100000", "0"});
        QVERIFY(writer.waitForStarted());
        int mine = 0;
        QList<qsizetype> theirsSeen; // how many of the other program's people each read met
        while (theirsSeen.size() < 2000 && writer.state() == QProcess::Running) {
            bool complete = false;
            const QList<int> ids = idsInKeyOrder(file, record, &complete);
            QVERIFY(complete);
            QVERIFY(std::is_sorted(ids.begin(), ids.end()));
            QVERIFY(std::adjacent_find(ids.begin(), ids.end()) == ids.end());
            const qsizetype theirs = ids.size() - 50 - mine;
            QVERIFY(theirs >= (theirsSeen.isEmpty() ? 0 : theirsSeen.last()));
            theirsSeen << theirs;
            load(record, Person(5000 + mine, "Mine"));
            VERIFY_OK(file.add());
            ++mine;
            // A pause, as any program has between two records it adds:
            // SQLite's locks queue nobody, and a program that commits back to
            // back keeps the other one's waits from ever finding the file free.
            QTest::qSleep(2);
            QCoreApplication::processEvents();
            // Enough once this program has seen the other one's count grow
            // between its own reads and writes three times.
            if (QSet<qsizetype>(theirsSeen.begin(), theirsSeen.end()).size() >= 4 && mine >= 10)
                break;
        }
        writer.closeWriteChannel();
        writer.waitForFinished(20000);
        const QByteArray out = writer.readAllStandardOutput();
        QVERIFY2(writer.state() == QProcess::NotRunning, out.constData());
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QVERIFY2(writer.exitCode() == 0 && out.startsWith("added "), out.constData());
        QVERIFY2(QSet<qsizetype>(theirsSeen.begin(), theirsSeen.end()).size() >= 4,
                 qPrintable("the other program's writes never showed up between this program's reads: " + out));
        const int theirs = out.mid(6).trimmed().toInt();
        QVERIFY(theirs >= theirsSeen.last());

        QList<int> expected;
        for (int id = 1; id <= 50; ++id)
            expected << id;
        for (int id = 5000; id < 5000 + mine; ++id)
            expected << id;
        for (int id = 100000; id < 100000 + theirs; ++id)
            expected << id;
        QCOMPARE(idsInKeyOrder(file, record), expected);
    }

    void readsGiveWayToWriters_data()
    {
        QTest::addColumn<bool>("wal");
        QTest::addColumn<bool>("eventLoop"); // or KeyedSession::closeAllReads()
        QTest::addColumn<bool>("blocksWhileReading");
        QTest::newRow("rollback journal, event loop waits") << false << true << true;
        QTest::newRow("rollback journal, reads closed on demand") << false << false << true;
        QTest::newRow("WAL journal never blocks the writer") << true << true << false;
    }

    // A read in the middle of a burst may hold the file; once the event loop
    // is about to wait, no read holds it, and reading goes on where it was.
    void readsGiveWayToWriters()
    {
        QFETCH(bool, wal);
        QFETCH(bool, eventLoop);
        QFETCH(bool, blocksWhileReading);
        // A reader on the server holds nothing a writer waits for.
        if (teststore::onServer())
            blocksWhileReading = false;
        const TableDef &def = People(wal ? Journal::Wal : Journal::Rollback);
        const QString journal = wal ? "wal" : "rollback";
        fillPeople(def, 1, 5);

        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, def, record.data());
        VERIFY_OK(file.open());
        file.set(0);
        VERIFY_OK(file.next());
        QCOMPARE(idOf(record), 1);

        QByteArray out;
        const int during = write({"add", journal, "100", "1", "300"}, &out);
        if (blocksWhileReading) {
            QCOMPARE(during, 1);
            QVERIFY2(out.startsWith("add: failed 90"), out.constData());
        } else {
            QVERIFY2(during == 0, out.constData());
        }

        if (eventLoop) {
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        } else {
            KeyedSession::closeAllReads();
        }
        QVERIFY2(write({"add", journal, "101", "1", "300"}, &out) == 0, out.constData());

        QList<int> rest;
        while (file.next().ok())
            rest << idOf(record);
        QList<int> expected{2, 3, 4, 5};
        if (!blocksWhileReading)
            expected << 100;
        expected << 101;
        QCOMPARE(rest, expected);
    }
};

QTEST_GUILESS_MAIN(TestKeyedSessions)
#include "tst_keyed_sessions.moc"
