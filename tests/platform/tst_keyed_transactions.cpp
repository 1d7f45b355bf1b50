// Transactions over the files of a group: committed and rolled back as one,
// refused when they cannot be atomic, waiting for another program's lock,
// and rolled back when their session ends.

#include "platform/drivers/KeyedFile.h"
#include "common/TestStore.h"
#include "platform/support/DriverFixture.h"

#include <QDir>
#include <QTest>

#include <sqlite3.h>

#include <functional>
#include <memory>

using namespace drv;

namespace {

// The field offsets and sizes tile the record with no gap: 101 + 101 puts EQUIVALENTE at 202, its
// 2 bytes put USE at 204, and 4 more end the record at 208. Change one size and the later offsets
// and the total must follow. The static is built on the first call, and later calls return the
// same object.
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

// Same scheme as Menus(): 31 + 101 + 21 = 153, with IDMENU at 31 and ACCION at 132. The two keys
// hold the same pair of fields in opposite order. The journal mode and the last string, "REL",
// match those of Menus(), which is what lets one transaction take both files.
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
    // 0 picks the first definition and any other number the second.
    return n == 0 ? first : second;
}

// Only the two texts are set; EQUIVALENTE and USE keep the zero fill that the blank image starts
// with.
QByteArray menuImage(const QByteArray &id)
{
    const TableDef &def = Menus();
    QByteArray image = blank(def, '\0');
    putText(image, Field(def, "IDMENU"), id);
    putText(image, Field(def, "DESCRIPCION"), "Texto");
    return image;
}

// Sets all three fields, so that a row can be compared as a whole once it is read back.
QByteArray userMenu(const QByteArray &user, const QByteArray &menu, const QByteArray &action)
{
    const TableDef &def = UserMenus();
    QByteArray image = blank(def, '\0');
    putText(image, Field(def, "USUARIO"), user);
    putText(image, Field(def, "IDMENU"), menu);
    putText(image, Field(def, "ACCION"), action);
    return image;
}

// The handles a transaction is chosen from: menus, people and its alias are
// open, the others closed.
struct Handles {
    // The members are references to locals of transactionRefused(), so a Choose must not keep them
    // beyond its own call.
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

// Needed to carry a Choose through a test data column and QFETCH. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Choose)

class TestKeyedTransactions : public QObject {
    Q_OBJECT

private:
    // Replaced for each test and each data row, so no row meets files left by an earlier one.
    std::unique_ptr<ScratchDir> m_dir;

private slots:
    void initTestCase() { SKIP_WITHOUT_SERVER(); }

    void init()
    {
        m_dir = std::make_unique<ScratchDir>();
        QVERIFY(m_dir->isValid());
    }

    // Runs after the test function has returned, when its handles and sessions are already
    // destroyed, so the directory goes last.
    void cleanup() { m_dir.reset(); }

    // One session writes to both files while a second session reads one of them. The handles are
    // given the address of their array's data and work on that memory, so the arrays are declared
    // first and must keep their storage: assigning a new array to one of them would leave its
    // handle on the old bytes.
    void transactionCommitsBothFiles()
    {
        // One menu row gives the watcher something to read before the commit; the link file starts
        // empty, so a count of 0 shows that the added link is still hidden.
        fill(Menus(), {menuImage("M0")});
        fill(UserMenus(), {});
        KeyedSession session;
        KeyedSession reader;
        QByteArray menu = blank(Menus(), '\0');
        QByteArray link = blank(UserMenus(), '\0');
        QByteArray seen = blank(Menus(), '\0');
        KeyedFile menus(session, Menus(), menu.data());
        KeyedFile links(session, UserMenus(), link.data());
        KeyedFile watcher(reader, Menus(), seen.data());
        VERIFY_OK(menus.open());
        VERIFY_OK(links.open());
        VERIFY_OK(watcher.open());

        VERIFY_OK(session.begin({&menus, &links}, 2000));
        QVERIFY(session.inTransaction());
        load(menu, menuImage("M1"));
        VERIFY_OK(menus.add());
        load(link, userMenu("ana", "M1", "Mostrar"));
        VERIFY_OK(links.add());

        // Not there for anyone else before the commit.
        QCOMPARE(Db("USXMN.db").text("SELECT count(*) FROM USXMN"), QByteArray("0"));
        watcher.set(0);
        VERIFY_OK(watcher.next());
        // The terminating zero is compared too, so an id that merely starts with M0, such as M01,
        // would not pass.
        QCOMPARE(seen.left(3), QByteArray("M0\0", 3));
        // The watcher's read is still open (it holds the rollback-journal
        // file); the commit must not wait for a read of its own thread.
        VERIFY_OK(session.commit());
        QVERIFY(!session.inTransaction());

        QCOMPARE(Db("MENUS.db").text("SELECT group_concat(IDMENU) FROM MENUS"), QByteArray("M0,M1"));
        QCOMPARE(Db("USXMN.db").text("SELECT USUARIO || IDMENU || ACCION FROM USXMN"), QByteArray("anaM1Mostrar"));
        // There is no new set() here: the watcher goes on from M0 in the pass it began before the
        // commit, and has to reach the row committed since.
        VERIFY_OK(watcher.next());
        QCOMPARE(seen.left(3), QByteArray("M1\0", 3));
    }

    // Makes an update and an insert in one file and a delete and an insert in the other, then
    // expects both database files to be the same byte for byte.
    void rollbackLeavesBothFilesUnchanged()
    {
        fill(Menus(), {menuImage("M1")});
        fill(UserMenus(), {userMenu("ana", "M1", "Mostrar")});
        // Taken before the handles open, so a change made by merely opening or closing a file
        // would show up as well.
        const QByteArray menusBefore = contents("MENUS.db");
        const QByteArray linksBefore = contents("USXMN.db");

        KeyedSession session;
        QByteArray menu = blank(Menus(), '\0');
        QByteArray link = blank(UserMenus(), '\0');
        KeyedFile menus(session, Menus(), menu.data());
        KeyedFile links(session, UserMenus(), link.data());
        VERIFY_OK(menus.open());
        VERIFY_OK(links.open());

        VERIFY_OK(session.begin({&menus, &links}, 2000));
        load(menu, menuImage("m1"));
        VERIFY_OK(menus.get(0)); // found in other case
        // The update changes the key field itself, from M1 to M2, so the rollback has to bring
        // back the key as well as the row.
        putText(menu, Field(Menus(), "IDMENU"), "M2");
        VERIFY_OK(menus.put());
        load(menu, menuImage("M3"));
        VERIFY_OK(menus.add());
        // remove() takes no argument and works on the current record, so the only link is read
        // first.
        links.set(0);
        VERIFY_OK(links.next());
        VERIFY_OK(links.remove());
        load(link, userMenu("luis", "M2", "Ocultar"));
        VERIFY_OK(links.add());
        VERIFY_OK(session.rollback());
        QVERIFY(!session.inTransaction());

        // Both handles are closed first, so that the bytes and the directory listing show what the
        // rollback left and not the state of open connections.
        menus.close();
        links.close();
        QVERIFY(contents("MENUS.db") == menusBefore);
        QVERIFY(contents("USXMN.db") == linksBefore);
        // A leftover rollback journal could be replayed by SQLite at the next open, so none may
        // remain.
        QCOMPARE(QDir::current().entryList({"*-journal", "*-wal"}, QDir::Files), QStringList());
    }

    // Pairs a function that picks the files with the code begin() must return for them. The
    // functions only run inside the test, since the handles do not exist yet while this table is
    // built. The last two rows are the accepted cases, to set against the refusals.
    void transactionRefused_data()
    {
        QTest::addColumn<Choose>("choose");
        QTest::addColumn<int>("code");
        using Files = std::vector<KeyedFile *>;
        QTest::newRow("files of different groups") << Choose([](Handles &h, Files &files) {
            files = {&h.menus, &h.people};
        }) << int(TransactionFailed);
        QTest::newRow("a file that is not open") << Choose([](Handles &h, Files &files) {
            files = {&h.menus, &h.links};
        }) << int(FileNotOpen);
        // Both files are open and of one group, so the transaction already begun is the only
        // reason left to refuse.
        QTest::newRow("a transaction already active") << Choose([](Handles &h, Files &files) {
            VERIFY_OK(h.links.open());
            VERIFY_OK(h.session.begin({&h.menus}, 1000));
            files = {&h.menus, &h.links};
        }) << int(TransactionFailed);
        QTest::newRow("no files") << Choose([](Handles &, Files &) {}) << int(TransactionFailed);
        // The test leaves links closed, so this row can open it in its own mode.
        QTest::newRow("a file open read-only") << Choose([](Handles &h, Files &files) {
            VERIFY_OK(h.links.open(ReadOnly | DenyNone));
            files = {&h.menus, &h.links};
        }) << int(AccessDenied);
        // Both files are opened and share a group, which leaves their journal mode as the reason
        // for the refusal.
        QTest::newRow("a group in WAL mode") << Choose([](Handles &h, Files &files) {
            VERIFY_OK(h.first.open());
            VERIFY_OK(h.second.open());
            files = {&h.first, &h.second};
        }) << int(TransactionFailed);
        // A single file has no other to stay in step with, so it needs no group.
        QTest::newRow("one file of no group")
            << Choose([](Handles &h, Files &files) { files = {&h.people}; }) << int(NoError);
        QTest::newRow("a file and its alias") << Choose([](Handles &h, Files &files) {
            files = {&h.people, &h.aliasPeople};
        }) << int(NoError);
    }

    void transactionRefused()
    {
        QFETCH(Choose, choose);
        QFETCH(int, code);
        // The row is recognised by its tag text; rename the row and this comparison must change
        // with it.
        if (QByteArray(QTest::currentDataTag()) == "a group in WAL mode")
            SQLITE_ONLY("SQLite's journal modes");
        fill(Menus(), {});
        fill(UserMenus(), {});
        fill(People(), {});
        fill(WalGroupFile(0), {});
        fill(WalGroupFile(1), {});

        KeyedSession session;
        QByteArray menu = blank(Menus(), '\0');
        QByteArray link = blank(UserMenus(), '\0');
        QByteArray person = blank(People());
        QByteArray alias = blank(People());
        QByteArray ga = blank(WalGroupFile(0), '\0');
        QByteArray gb = blank(WalGroupFile(1), '\0');
        KeyedFile menus(session, Menus(), menu.data());
        KeyedFile links(session, UserMenus(), link.data());
        KeyedFile people(session, People(), person.data());
        KeyedFile aliasPeople(session, AliasPeople(), alias.data());
        KeyedFile first(session, WalGroupFile(0), ga.data());
        KeyedFile second(session, WalGroupFile(1), gb.data());
        // links, first and second stay closed here: one row needs a closed file, and others open
        // them in the way they test.
        VERIFY_OK(menus.open());
        VERIFY_OK(people.open());
        VERIFY_OK(aliasPeople.open());

        Handles handles{session, menus, links, people, aliasPeople, first, second};
        std::vector<KeyedFile *> chosen;
        choose(handles, chosen);
        // A failed check inside the chosen function returns from that function only, so the test
        // has to stop itself here.
        if (QTest::currentTestFailed())
            return;
        const bool wasActive = session.inTransaction();
        const Result r = session.begin(chosen, 1000);
        QVERIFY2(r.code == code, qPrintable(describe(r)));
        // A refusal must neither start a transaction nor end a running one. With "no files" the
        // session stays inactive; with "a transaction already active" begin() fails and the first
        // transaction is still there.
        QCOMPARE(session.inTransaction(), code == NoError || wasActive);
        if (code != NoError)
            QVERIFY(!r.driverText.isEmpty());
        // Ends either the transaction just accepted or the one a row began itself, so the commit
        // below finds nothing active in any row.
        if (session.inTransaction())
            VERIFY_OK(session.rollback());
        COMPARE_CODE(session.commit(), DriverError);
    }

    // The lock is held on one of the two files only, so begin() has to give up as a whole although
    // the other file is free.
    void transactionWaitsThenFails()
    {
        fill(Menus(), {});
        fill(UserMenus(), {});
        KeyedSession session;
        QByteArray menu = blank(Menus(), '\0');
        QByteArray link = blank(UserMenus(), '\0');
        KeyedFile menus(session, Menus(), menu.data());
        KeyedFile links(session, UserMenus(), link.data());
        VERIFY_OK(menus.open());
        VERIFY_OK(links.open());
        {
            Holder holder({"sqlite", "USXMN.db", "immediate"});
            QVERIFY(holder.held());
            const Result r = session.begin({&menus, &links}, 300);
            QVERIFY2(r.code == TransactionFailed, qPrintable(describe(r)));
            // TransactionFailed is also the answer for files of different groups, so the code
            // alone would not prove that the lock was the cause.
            QVERIFY2(isLockTimeout(r), qPrintable(describe(r)));
            QVERIFY(!session.inTransaction());
        }
        // The holder is gone with its block. The same session and handles must now succeed without
        // being reopened, which shows that the failed attempt left nothing locked.
        VERIFY_OK(session.begin({&menus, &links}, 300));
        load(menu, menuImage("M1"));
        VERIFY_OK(menus.add());
        VERIFY_OK(session.commit());
        QCOMPARE(Db("MENUS.db").text("SELECT count(*) FROM MENUS"), QByteArray("1"));
    }

    // Locals are destroyed in reverse order, so the handle goes before its session while the
    // transaction is still active. The row is counted after the block, when both are gone; 0 means
    // that the pending add was dropped and not committed.
    void sessionEndRollsBack()
    {
        fill(Menus(), {});
        fill(UserMenus(), {});
        {
            KeyedSession session;
            QByteArray menu = blank(Menus(), '\0');
            KeyedFile menus(session, Menus(), menu.data());
            VERIFY_OK(menus.open());
            VERIFY_OK(session.begin({&menus}, 1000));
            load(menu, menuImage("M1"));
            VERIFY_OK(menus.add());
        }
        QCOMPARE(Db("MENUS.db").text("SELECT count(*) FROM MENUS"), QByteArray("0"));
    }
};

// Creates no GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(TestKeyedTransactions)
#include "tst_keyed_transactions.moc"
