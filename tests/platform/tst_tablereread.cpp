// A list's table read again on a thread of its own: where the file tells
// what another writer added, changed and removed since the list read it,
// only those records are read, and either way the rows come out exactly as
// a whole fresh read gives them.

#include "platform/drivers/KeyedFile.h"
#include "platform/framework/lists/TableReread.h"
#include "platform/support/DriverFixture.h"

#include <QTest>

#include <atomic>
#include <functional>
#include <memory>

using namespace drv;

namespace {

using Outcome = fw::TableReread::Outcome;

// With no previous rows and an empty basis this is a whole read; with both from an earlier outcome
// it is a reread that may be partial. The shared pointer is taken by value, so the caller's own
// copy still holds the rows afterwards.
Outcome reread(int key, std::shared_ptr<const fw::HeldRows> previous, const fw::ReadBasis &basis,
               const fw::PieceSizes &pieces = {})
{
    // Atomic because the completion callback may run on another thread than the one that waits
    // here.
    std::atomic<bool> done = false;
    fw::TableReread read(People(), key, std::move(previous), basis, [&done] { done = true; }, pieces);
    // The wait keeps the event loop turning. A read that never ends stops the whole program, since
    // returning would destroy the flag its callback still refers to.
    if (!QTest::qWaitFor([&] { return done.load(); }, 10000))
        qFatal("the read did not end");
    return std::move(read.outcome());
}

// The images lie end to end in one block, each of the table's record size, so row i begins at i *
// recordSize.
QList<qint32> ids(const fw::HeldRows &rows)
{
    QList<qint32> out;
    for (std::size_t i = 0; i < rows.size(); ++i)
        out.append(idOf(rows.images.data() + i * std::size_t(People().recordSize)));
    return out;
}

// Another program's writes, on a session of its own.
using Writes = std::function<void(KeyedSession &session, KeyedFile &file, QByteArray &record)>;

// Walks the file until the buffer, which each next() refills, holds the wanted id; remove() then
// acts on the record just read. On a missing id QFAIL marks the test failed but leaves only this
// helper, not the test that called it.
void removeId(KeyedFile &file, QByteArray &record, qint32 id)
{
    file.set(-1);
    while (file.next()) {
        if (idOf(record) == id) {
            VERIFY_OK(file.remove());
            return;
        }
    }
    QFAIL("no such person");
}

// The search stops on the match so that put() writes back the record just read, with only its last
// name altered in the buffer.
void changeLast(KeyedFile &file, QByteArray &record, qint32 id, const QByteArray &last)
{
    file.set(-1);
    while (file.next()) {
        if (idOf(record) == id) {
            putText(record, Field(People(), "LASTNAME"), last);
            VERIFY_OK(file.put());
            return;
        }
    }
    QFAIL("no such person");
}

// The file writes from the buffer it was opened with, so the image has to be loaded there before
// add().
void add(KeyedFile &file, QByteArray &record, const QByteArray &image)
{
    load(record, image);
    VERIFY_OK(file.add());
}

// Ruiz, LOPEZ and gomez repeat, in part with other case, the last names of the three people
// already there, so the merge has ties to settle.
const char *const kLasts[] = {"Vega", "alba", "Ruiz", "Mora", "LOPEZ", "Diaz", "gomez", "Zapata", "Baez", "Soto"};

// Ten people after the others, ids 4 to 13, under last names old and new in no order.
void addTen(KeyedFile &file, QByteArray &record)
{
    for (qint32 i = 0; i < 10; ++i)
        add(file, record, Person(4 + i, kLasts[i]));
}

} // namespace

// Lets these types travel through the columns of a test's data table.
Q_DECLARE_METATYPE(Writes)
Q_DECLARE_METATYPE(fw::PieceSizes)

class TestTableReread : public QObject {
    Q_OBJECT
    std::unique_ptr<ScratchDir> m_dir;

private slots:
    // Runs before every data row, so each case starts in a new directory and no table is left over
    // from the row before.
    void init()
    {
        m_dir = std::make_unique<ScratchDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    void readAgainAfterAnotherWrote_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Writes>("writes");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<QList<qint32>>("order");
        QTest::addColumn<fw::PieceSizes>("pieces");
        // Each case read as a list reads it, and with what was added cut into pieces of one record.
        const fw::PieceSizes whole;
        const fw::PieceSizes inPieces{1, 3};
        // The suffix keeps the row names of the two passes apart.
        for (const fw::PieceSizes &pieces : {whole, inPieces})
            addCases(pieces.records == whole.records ? "" : ", in pieces", pieces);
    }

    // Qt Test runs only slots without parameters, so this one is never taken for a test although
    // it stands among them.
    void addCases(const char *how, const fw::PieceSizes &pieces)
    {
        auto newRow = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QString::fromLatin1(name) + QLatin1String(how)));
        };
        const QList<qint32> before{2, 1, 3}; // Gomez, Lopez, Ruiz
        newRow("ten added, by id")
            << 0 << Writes([](KeyedSession &, KeyedFile &f, QByteArray &r) { addTen(f, r); }) << true
            << QList<qint32>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13} << pieces;
        // The expected order ignores case, and equal names follow the order in which they were
        // added: Gomez 2 before gomez 10, Lopez 1 before LOPEZ 8, Ruiz 3 before Ruiz 6.
        newRow("ten added, by last name")
            << 1 << Writes([](KeyedSession &, KeyedFile &f, QByteArray &r) { addTen(f, r); }) << true
            << QList<qint32>{5, 12, 9, 2, 10, 1, 8, 7, 3, 6, 13, 4, 11} << pieces;
        // The ids 4 to 13 are added and 6 is taken out again, so the run of new records has a hole
        // in it when it is read.
        newRow("ten added, the one where a piece would begin removed")
            << 0 << Writes([](KeyedSession &, KeyedFile &f, QByteArray &r) {
                   addTen(f, r);
                   removeId(f, r, 6);
               })
            << true << QList<qint32>{1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13} << pieces;
        newRow("nothing") << 1 << Writes([](KeyedSession &, KeyedFile &, QByteArray &) { }) << true << before << pieces;
        newRow("one added amid the others")
            << 1 << Writes([](KeyedSession &, KeyedFile &f, QByteArray &r) { add(f, r, Person(4, "Martin")); }) << true
            << QList<qint32>{2, 1, 4, 3} << pieces;
        newRow("added first, last, and under keys that are there, after them")
            << 1 << Writes([](KeyedSession &, KeyedFile &f, QByteArray &r) {
                   add(f, r, Person(5, "LOPEZ"));
                   add(f, r, Person(4, "Alba"));
                   add(f, r, Person(6, "lopez"));
                   add(f, r, Person(7, "Zapata"));
               })
            << true << QList<qint32>{4, 2, 1, 5, 6, 3, 7} << pieces;
        // Id 0 is in the file but not under key 0, so the added record must not show up as a row.
        newRow("one the key leaves out added")
            << 0 << Writes([](KeyedSession &, KeyedFile &f, QByteArray &r) { add(f, r, Person(0, "Nadie")); }) << true
            << QList<qint32>{1, 2, 3} << pieces;
        // After add() the new record is still the current one, so put() changes it without a
        // search. The reread must place it by its final name, Martin, not by the blank it was
        // added with.
        newRow("added, then changed, as a form adds")
            << 1 << Writes([](KeyedSession &, KeyedFile &f, QByteArray &r) {
                   add(f, r, Person(4, ""));
                   putText(r, Field(People(), "LASTNAME"), "Martin");
                   VERIFY_OK(f.put());
               })
            << true << QList<qint32>{2, 1, 4, 3} << pieces;
        newRow("added, then changed more often than the file keeps")
            << 1 << Writes([](KeyedSession &s, KeyedFile &f, QByteArray &r) {
                   add(f, r, Person(4, "Martin"));
                   VERIFY_OK(s.begin({&f}, 1000));
                   // Counting from 0 to 1024 makes 1025 changes, past what the file remembers. The
                   // reread then has to fall back to a whole read, hence the false for partial,
                   // with the rows still in the right order.
                   for (int i = 0; i <= 1024; ++i) {
                       putText(r, Field(People(), "FIRSTNAME"), QByteArray::number(i));
                       VERIFY_OK(f.put());
                   }
                   VERIFY_OK(s.commit());
               })
            << false << QList<qint32>{2, 1, 4, 3} << pieces;
        newRow("one changed")
            << 1 << Writes([](KeyedSession &, KeyedFile &f, QByteArray &r) {
                   f.set(-1);
                   QVERIFY(f.next());
                   putText(r, Field(People(), "LASTNAME"), "Zapata");
                   VERIFY_OK(f.put());
               })
            << true << QList<qint32>{2, 3, 1} << pieces;
        // Ruiz becomes a second gomez. Records with equal keys keep their order in the file, so id
        // 3 lands behind id 2. In the next case id 2 likewise lands behind id 1, although it stood
        // before it.
        newRow("changed to the key of a record after it")
            << 1 << Writes([](KeyedSession &, KeyedFile &f, QByteArray &r) { changeLast(f, r, 3, "gomez"); }) << true
            << QList<qint32>{2, 3, 1} << pieces;
        newRow("changed to the key of a record before it")
            << 1 << Writes([](KeyedSession &, KeyedFile &f, QByteArray &r) { changeLast(f, r, 2, "LOPEZ"); }) << true
            << QList<qint32>{1, 2, 3} << pieces;
        newRow("one removed")
            << 1 << Writes([](KeyedSession &, KeyedFile &f, QByteArray &r) { removeId(f, r, 2); }) << true << QList<qint32>{1, 3} << pieces;
        // Three records before and three after: a reread that only compared counts would see no
        // change.
        newRow("the last removed and one added: as many as before")
            << 1 << Writes([](KeyedSession &, KeyedFile &f, QByteArray &r) {
                   removeId(f, r, 3);
                   add(f, r, Person(4, "Alba"));
               })
            << true << QList<qint32>{4, 2, 1} << pieces;
    }

    void readAgainAfterAnotherWrote()
    {
        QFETCH(int, key);
        QFETCH(Writes, writes);
        QFETCH(bool, partial);
        QFETCH(QList<qint32>, order);
        QFETCH(fw::PieceSizes, pieces);
        fill(People(), {Person(1, "Lopez"), Person(2, "Gomez"), Person(3, "Ruiz")});
        // Nothing is held yet, so this must be a whole read. Its rows and basis are what the
        // second read starts from.
        Outcome first = reread(key, {}, {});
        QVERIFY(first.ok);
        QVERIFY(!first.partial);
        QVERIFY(first.basis.valid());
        QCOMPARE(first.basis.records, 3);
        {
            // The inner block ends the writer's session and closes its file before the table is
            // read again.
            KeyedSession session;
            QByteArray record = blank(People());
            KeyedFile file(session, People(), record.data());
            VERIFY_OK(file.open());
            writes(session, file, record);
        }
        QVERIFY(first.rows);
        Outcome again = reread(key, first.rows, first.basis, pieces);
        QVERIFY(again.ok);
        QCOMPARE(again.partial, partial);
        // None added: the rows held before stand.
        const fw::HeldRows &rows = again.rows ? *again.rows : *first.rows;
        QCOMPARE(ids(rows), order);
        // A whole read of the same file is the yardstick. Images, positions and basis must all
        // match it, since a wrong basis would spoil the reread after this one even where the rows
        // look right.
        const Outcome fresh = reread(key, {}, {});
        QCOMPARE(rows.images, fresh.rows->images);
        QCOMPARE(rows.positions, fresh.rows->positions);
        QCOMPARE(again.basis.records, fresh.basis.records);
        QCOMPARE(again.basis.last, fresh.basis.last);
    }

    void missingTableIsNoRead()
    {
        // The scratch directory is new and nothing fills it, so there is no table to open. The
        // outcome has no rows at all, which differs from an empty set of rows.
        const Outcome outcome = reread(1, {}, {});
        QVERIFY(!outcome.ok);
        QVERIFY(!outcome.rows);
    }
};

QTEST_MAIN(TestTableReread)
#include "tst_tablereread.moc"
