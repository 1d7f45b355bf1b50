// Several handles, sessions and programs on the same keyed-table files:
// aliases, positions, records changed elsewhere, reads that give way to
// writers, and transactions over a group of files.

#include "platform/drivers/KeyedFile.h"
#include "platform/support/DriverFixture.h"

#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

using namespace drv;

namespace {

const TableDef &Menus()
{
    static const TableDef def{"MENUS",
                              "MENUS",
                              "MENUS",
                              208,
                              {{"MENUS:IDMENU", "IDMENU", FieldType::CString, 0, 101},
                               {"MENUS:DESCRIPCION", "DESCRIPCION", FieldType::CString, 101, 101},
                               {"MENUS:EQUIVALENTE", "EQUIVALENTE", FieldType::Short, 202, 2},
                               {"MENUS:USE", "USE", FieldType::Long, 204, 4}},
                              {KeyDef{.label = "MENUS:KEYIDMENU",
                                      .name = "KEYIDMENU",
                                      .fields = {0},
                                      .unique = true,
                                      .noCase = true,
                                      .primary = true}},
                              Journal::Rollback,
                              "REL"};
    return def;
}

const TableDef &UserMenus()
{
    static const TableDef def{
        "USXMN",
        "USXMN",
        "USXMN",
        153,
        {{"USXMN:USUARIO", "USUARIO", FieldType::CString, 0, 31},
         {"USXMN:IDMENU", "IDMENU", FieldType::CString, 31, 101},
         {"USXMN:ACCION", "ACCION", FieldType::CString, 132, 21}},
        {KeyDef{.label = "USXMN:KEYUSUARIO",
                .name = "KEYUSUARIO",
                .fields = {0, 1},
                .unique = true,
                .noCase = true,
                .primary = true},
         KeyDef{.label = "USXMN:KEYIDMENU", .name = "KEYIDMENU", .fields = {1, 0}, .unique = true, .noCase = true}},
        Journal::Rollback,
        "REL"};
    return def;
}

// Two files of one group kept in WAL mode, where SQLite cannot commit them
// atomically together.
const TableDef &WalGroupFile(int n)
{
    static const TableDef first{"GA", "GA",         "GA",      4, {{"GA:N", "N", FieldType::Long, 0, 4}},
                                {},   Journal::Wal, "WALGROUP"};
    static const TableDef second{"GB", "GB",         "GB",      4, {{"GB:N", "N", FieldType::Long, 0, 4}},
                                 {},   Journal::Wal, "WALGROUP"};
    return n == 0 ? first : second;
}

QByteArray Person(qint32 id, const QByteArray &last, const QByteArray &first = "Ana")
{
    const TableDef &def = People();
    QByteArray image = Blank(def);
    PutNumber(image, Field(def, "ID"), id);
    PutText(image, Field(def, "FIRSTNAME"), first);
    PutText(image, Field(def, "LASTNAME"), last);
    return image;
}

QByteArray Menu(const QByteArray &id)
{
    const TableDef &def = Menus();
    QByteArray image = Blank(def, '\0');
    PutText(image, Field(def, "IDMENU"), id);
    PutText(image, Field(def, "DESCRIPCION"), "Texto");
    return image;
}

QByteArray UserMenu(const QByteArray &user, const QByteArray &menu, const QByteArray &action)
{
    const TableDef &def = UserMenus();
    QByteArray image = Blank(def, '\0');
    PutText(image, Field(def, "USUARIO"), user);
    PutText(image, Field(def, "IDMENU"), menu);
    PutText(image, Field(def, "ACCION"), action);
    return image;
}

void SetFirstName(QByteArray &record, const QByteArray &name)
{
    PutText(record, Field(People(), "FIRSTNAME"), name);
}

qint32 IdOf(const QByteArray &record)
{
    return qFromLittleEndian<qint32>(record.constData());
}

QByteArray Contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QList<int> IdsInKeyOrder(KeyedFile &file, QByteArray &record, bool *ok = nullptr)
{
    QList<int> ids;
    file.set(0);
    Result r;
    while ((r = file.next()).ok())
        ids << IdOf(record);
    if (ok)
        *ok = r.code == NoMoreRecords;
    return ids;
}

// Runs helper_keyed_writer to its end; returns its exit code, output in *out.
int Write(const QStringList &arguments, QByteArray *out = nullptr)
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

// The handles a transaction is chosen from: menus, people and its alias are
// open, the others closed.
struct Handles {
    KeyedSession &session;
    KeyedFile &menus;
    KeyedFile &links;
    KeyedFile &people;
    KeyedFile &aliasPeople;
    KeyedFile &first;
    KeyedFile &second;
};
// Makes ready what a transaction needs and picks its files.
using Choose = std::function<void(Handles &, std::vector<KeyedFile *> &)>;

} // namespace

Q_DECLARE_METATYPE(Changer)
Q_DECLARE_METATYPE(Choose)

class TestKeyedSessions : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScratchDir> m_dir;

    void fill(const TableDef &def, const QList<QByteArray> &images)
    {
        KeyedSession session;
        QByteArray record = Blank(def);
        KeyedFile file(session, def, record.data());
        VERIFY_OK(file.create());
        VERIFY_OK(file.open());
        for (const QByteArray &image : images) {
            Load(record, image);
            VERIFY_OK(file.add());
        }
    }

    void fillPeople(const TableDef &def, int first, int last)
    {
        QList<QByteArray> people;
        for (int id = first; id <= last; ++id)
            people << Person(id, "Name" + QByteArray::number(id));
        fill(def, people);
    }

private slots:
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
        QByteArray peopleRecord = Blank(People());
        QByteArray aliasRecord = Blank(People());
        KeyedFile people(session, People(), peopleRecord.data());
        KeyedFile alias(session, AliasPeople(), aliasRecord.data());
        VERIFY_OK(people.open());
        VERIFY_OK(alias.open());
        QCOMPARE(alias.fileName(), people.fileName());

        Load(peopleRecord, Person(1, "Uno"));
        VERIFY_OK(people.add());
        Load(aliasRecord, Person(1, ""));
        VERIFY_OK(alias.get(0));
        QCOMPARE(aliasRecord, Person(1, "Uno"));

        Load(aliasRecord, Person(2, "Dos"));
        VERIFY_OK(alias.add());
        Load(peopleRecord, Person(0, "dos"));
        VERIFY_OK(people.get(1));
        QCOMPARE(IdOf(peopleRecord), 2);
        for (int id = 3; id <= 6; ++id) {
            Load(peopleRecord, Person(id, "N"));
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
            seen << IdOf(read.record);
        }
        QCOMPARE(seen, (QList<int>{1, 2, 6, 3, 5, 4, 2, 5}));

        // A record removed through one handle is gone for the other.
        Load(aliasRecord, Person(3, ""));
        VERIFY_OK(alias.get(0));
        Load(peopleRecord, Person(3, ""));
        VERIFY_OK(people.get(0));
        VERIFY_OK(alias.remove());
        COMPARE_CODE(people.remove(), RecordNotFound);
    }

    void twoSessionsKeepTheirPositions()
    {
        fillPeople(People(), 1, 8);
        KeyedSession first;
        KeyedSession second;
        QByteArray one = Blank(People());
        QByteArray two = Blank(People());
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
        QCOMPARE(IdOf(one), 2);
        QCOMPARE(IdOf(two), 5);

        // The second session removes the third person and adds a tenth; the
        // first one's next reads see both changes, in its own order.
        Load(two, Person(3, ""));
        VERIFY_OK(b.get(0));
        VERIFY_OK(b.remove());
        Load(two, Person(10, "Diez"));
        VERIFY_OK(b.add());

        QList<int> rest;
        while (a.next().ok())
            rest << IdOf(one);
        QCOMPARE(rest, (QList<int>{4, 5, 6, 7, 8, 10}));
        VERIFY_OK(b.reset(0, b.position()));
        VERIFY_OK(b.previous());
        VERIFY_OK(b.previous());
        QCOMPARE(IdOf(two), 8);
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
        QByteArray mine = Blank(People());
        QByteArray theirs = Blank(People());
        KeyedFile file(session, People(), mine.data());
        KeyedFile alias(session, AliasPeople(), theirs.data());
        KeyedFile elsewhere(otherSession, People(), theirs.data());
        VERIFY_OK(file.open());
        Load(mine, Person(2, ""));
        VERIFY_OK(file.get(0));

        if (other == Changer::OtherProgram) {
            QByteArray out;
            QVERIFY2(Write({"rename", "2", "Otro"}, &out) == 0, out.constData());
        } else {
            KeyedFile &changer = other == Changer::Alias ? alias : elsewhere;
            VERIFY_OK(changer.open());
            Load(theirs, Person(2, ""));
            VERIFY_OK(changer.get(0));
            if (deleted) {
                VERIFY_OK(changer.remove());
            } else {
                SetFirstName(theirs, "Otro");
                VERIFY_OK(changer.put());
            }
        }

        SetFirstName(mine, "Mio");
        COMPARE_CODE(file.put(), RecordChanged);
        Db db("PEO.db");
        QCOMPARE(db.text("SELECT coalesce(max(FIRSTNAME), '-') FROM PEO WHERE ID = 2"),
                 QByteArray(deleted ? "-" : "Otro"));
        if (deleted)
            return;

        // Read again, the change goes through.
        VERIFY_OK(file.get(file.position()));
        QCOMPARE(FieldBytes(mine, Field(People(), "FIRSTNAME")).left(4), QByteArray("Otro"));
        SetFirstName(mine, "Mio");
        VERIFY_OK(file.put());
        QCOMPARE(db.text("SELECT FIRSTNAME FROM PEO WHERE ID = 2"), QByteArray("Mio"));
        // What this handle wrote is what it checks against next time.
        SetFirstName(mine, "Mio otra vez");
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
        QByteArray record = Blank(People());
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
            const QList<int> ids = IdsInKeyOrder(file, record, &complete);
            QVERIFY(complete);
            QVERIFY(std::is_sorted(ids.begin(), ids.end()));
            QVERIFY(std::adjacent_find(ids.begin(), ids.end()) == ids.end());
            const qsizetype theirs = ids.size() - 50 - mine;
            QVERIFY(theirs >= (theirsSeen.isEmpty() ? 0 : theirsSeen.last()));
            theirsSeen << theirs;
            Load(record, Person(5000 + mine, "Mine"));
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
        QCOMPARE(IdsInKeyOrder(file, record), expected);
    }

    void readsGiveWayToWriters_data()
    {
        QTest::addColumn<bool>("wal");
        QTest::addColumn<bool>("eventLoop"); // or KeyedSession::CloseAllReads()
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
        const TableDef &def = People(wal ? Journal::Wal : Journal::Rollback);
        const QString journal = wal ? "wal" : "rollback";
        fillPeople(def, 1, 5);

        KeyedSession session;
        QByteArray record = Blank(People());
        KeyedFile file(session, def, record.data());
        VERIFY_OK(file.open());
        file.set(0);
        VERIFY_OK(file.next());
        QCOMPARE(IdOf(record), 1);

        QByteArray out;
        const int during = Write({"add", journal, "100", "1", "300"}, &out);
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
            KeyedSession::CloseAllReads();
        }
        QVERIFY2(Write({"add", journal, "101", "1", "300"}, &out) == 0, out.constData());

        QList<int> rest;
        while (file.next().ok())
            rest << IdOf(record);
        QList<int> expected{2, 3, 4, 5};
        if (!blocksWhileReading)
            expected << 100;
        expected << 101;
        QCOMPARE(rest, expected);
    }

    void transactionCommitsBothFiles()
    {
        fill(Menus(), {Menu("M0")});
        fill(UserMenus(), {});
        KeyedSession session;
        KeyedSession reader;
        QByteArray menu = Blank(Menus(), '\0');
        QByteArray link = Blank(UserMenus(), '\0');
        QByteArray seen = Blank(Menus(), '\0');
        KeyedFile menus(session, Menus(), menu.data());
        KeyedFile links(session, UserMenus(), link.data());
        KeyedFile watcher(reader, Menus(), seen.data());
        VERIFY_OK(menus.open());
        VERIFY_OK(links.open());
        VERIFY_OK(watcher.open());

        VERIFY_OK(session.begin({&menus, &links}, 2000));
        QVERIFY(session.inTransaction());
        Load(menu, Menu("M1"));
        VERIFY_OK(menus.add());
        Load(link, UserMenu("ana", "M1", "Mostrar"));
        VERIFY_OK(links.add());

        // Not there for anyone else before the commit.
        QCOMPARE(Db("USXMN.db").text("SELECT count(*) FROM USXMN"), QByteArray("0"));
        watcher.set(0);
        VERIFY_OK(watcher.next());
        QCOMPARE(seen.left(3), QByteArray("M0\0", 3));
        // The watcher's read is still open (it holds the rollback-journal
        // file); the commit must not wait for a read of its own thread.
        VERIFY_OK(session.commit());
        QVERIFY(!session.inTransaction());

        QCOMPARE(Db("MENUS.db").text("SELECT group_concat(IDMENU) FROM MENUS"), QByteArray("M0,M1"));
        QCOMPARE(Db("USXMN.db").text("SELECT USUARIO || IDMENU || ACCION FROM USXMN"), QByteArray("anaM1Mostrar"));
        VERIFY_OK(watcher.next());
        QCOMPARE(seen.left(3), QByteArray("M1\0", 3));
    }

    void rollbackLeavesBothFilesUnchanged()
    {
        fill(Menus(), {Menu("M1")});
        fill(UserMenus(), {UserMenu("ana", "M1", "Mostrar")});
        const QByteArray menusBefore = Contents("MENUS.db");
        const QByteArray linksBefore = Contents("USXMN.db");

        KeyedSession session;
        QByteArray menu = Blank(Menus(), '\0');
        QByteArray link = Blank(UserMenus(), '\0');
        KeyedFile menus(session, Menus(), menu.data());
        KeyedFile links(session, UserMenus(), link.data());
        VERIFY_OK(menus.open());
        VERIFY_OK(links.open());

        VERIFY_OK(session.begin({&menus, &links}, 2000));
        Load(menu, Menu("m1"));
        VERIFY_OK(menus.get(0)); // found in other case
        PutText(menu, Field(Menus(), "IDMENU"), "M2");
        VERIFY_OK(menus.put());
        Load(menu, Menu("M3"));
        VERIFY_OK(menus.add());
        links.set(0);
        VERIFY_OK(links.next());
        VERIFY_OK(links.remove());
        Load(link, UserMenu("luis", "M2", "Ocultar"));
        VERIFY_OK(links.add());
        VERIFY_OK(session.rollback());
        QVERIFY(!session.inTransaction());

        menus.close();
        links.close();
        QVERIFY(Contents("MENUS.db") == menusBefore);
        QVERIFY(Contents("USXMN.db") == linksBefore);
        QCOMPARE(QDir::current().entryList({"*-journal", "*-wal"}, QDir::Files), QStringList());
    }

    void transactionRefused_data()
    {
        QTest::addColumn<Choose>("choose");
        QTest::addColumn<int>("code");
        using Files = std::vector<KeyedFile *>;
        QTest::newRow("files of different groups")
            << Choose([](Handles &h, Files &files) { files = {&h.menus, &h.people}; }) << int(TransactionFailed);
        QTest::newRow("a file that is not open")
            << Choose([](Handles &h, Files &files) { files = {&h.menus, &h.links}; }) << int(FileNotOpen);
        QTest::newRow("a transaction already active") << Choose([](Handles &h, Files &files) {
            VERIFY_OK(h.links.open());
            VERIFY_OK(h.session.begin({&h.menus}, 1000));
            files = {&h.menus, &h.links};
        }) << int(TransactionFailed);
        QTest::newRow("no files") << Choose([](Handles &, Files &) { }) << int(TransactionFailed);
        QTest::newRow("a file open read-only") << Choose([](Handles &h, Files &files) {
            VERIFY_OK(h.links.open(ReadOnly | DenyNone));
            files = {&h.menus, &h.links};
        }) << int(AccessDenied);
        QTest::newRow("a group in WAL mode") << Choose([](Handles &h, Files &files) {
            VERIFY_OK(h.first.open());
            VERIFY_OK(h.second.open());
            files = {&h.first, &h.second};
        }) << int(TransactionFailed);
        QTest::newRow("one file of no group")
            << Choose([](Handles &h, Files &files) { files = {&h.people}; }) << int(NoError);
        QTest::newRow("a file and its alias")
            << Choose([](Handles &h, Files &files) { files = {&h.people, &h.aliasPeople}; }) << int(NoError);
    }

    void transactionRefused()
    {
        QFETCH(Choose, choose);
        QFETCH(int, code);
        fill(Menus(), {});
        fill(UserMenus(), {});
        fill(People(), {});
        fill(WalGroupFile(0), {});
        fill(WalGroupFile(1), {});

        KeyedSession session;
        QByteArray menu = Blank(Menus(), '\0');
        QByteArray link = Blank(UserMenus(), '\0');
        QByteArray person = Blank(People());
        QByteArray alias = Blank(People());
        QByteArray ga = Blank(WalGroupFile(0), '\0');
        QByteArray gb = Blank(WalGroupFile(1), '\0');
        KeyedFile menus(session, Menus(), menu.data());
        KeyedFile links(session, UserMenus(), link.data());
        KeyedFile people(session, People(), person.data());
        KeyedFile aliasPeople(session, AliasPeople(), alias.data());
        KeyedFile first(session, WalGroupFile(0), ga.data());
        KeyedFile second(session, WalGroupFile(1), gb.data());
        VERIFY_OK(menus.open());
        VERIFY_OK(people.open());
        VERIFY_OK(aliasPeople.open());

        Handles handles{session, menus, links, people, aliasPeople, first, second};
        std::vector<KeyedFile *> chosen;
        choose(handles, chosen);
        if (QTest::currentTestFailed())
            return;
        const bool wasActive = session.inTransaction();
        const Result r = session.begin(chosen, 1000);
        QVERIFY2(r.code == code, qPrintable(Describe(r)));
        QCOMPARE(session.inTransaction(), code == NoError || wasActive);
        if (code != NoError)
            QVERIFY(!r.driverText.isEmpty());
        if (session.inTransaction())
            VERIFY_OK(session.rollback());
        COMPARE_CODE(session.commit(), DriverError);
    }

    void transactionWaitsThenFails()
    {
        fill(Menus(), {});
        fill(UserMenus(), {});
        KeyedSession session;
        QByteArray menu = Blank(Menus(), '\0');
        QByteArray link = Blank(UserMenus(), '\0');
        KeyedFile menus(session, Menus(), menu.data());
        KeyedFile links(session, UserMenus(), link.data());
        VERIFY_OK(menus.open());
        VERIFY_OK(links.open());
        {
            Holder holder({"sqlite", "USXMN.db", "immediate"});
            QVERIFY(holder.held());
            const Result r = session.begin({&menus, &links}, 300);
            QVERIFY2(r.code == TransactionFailed, qPrintable(Describe(r)));
            QCOMPARE(r.driverCode & 0xFF, SQLITE_BUSY);
            QVERIFY(!session.inTransaction());
        }
        VERIFY_OK(session.begin({&menus, &links}, 300));
        Load(menu, Menu("M1"));
        VERIFY_OK(menus.add());
        VERIFY_OK(session.commit());
        QCOMPARE(Db("MENUS.db").text("SELECT count(*) FROM MENUS"), QByteArray("1"));
    }

    void sessionEndRollsBack()
    {
        fill(Menus(), {});
        fill(UserMenus(), {});
        {
            KeyedSession session;
            QByteArray menu = Blank(Menus(), '\0');
            KeyedFile menus(session, Menus(), menu.data());
            VERIFY_OK(menus.open());
            VERIFY_OK(session.begin({&menus}, 1000));
            Load(menu, Menu("M1"));
            VERIFY_OK(menus.add());
        }
        QCOMPARE(Db("MENUS.db").text("SELECT count(*) FROM MENUS"), QByteArray("0"));
    }
};

QTEST_GUILESS_MAIN(TestKeyedSessions)
#include "tst_keyed_sessions.moc"
