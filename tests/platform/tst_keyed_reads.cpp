// Read orders and positions of the keyed-table driver: where a sequence of
// reads starts, goes on and ends, in file order and in key order, and what
// it gives after a write.

#include "platform/drivers/KeyedFile.h"
#include "common/TestStore.h"
#include "platform/support/DriverFixture.h"

#include <QTest>

#include <memory>

using namespace drv;

namespace {

// People in insertion order: rowid 1..7. Last names in upper case are
// ÁLVAREZ, GARCÍA, GARCÍA, NOBODY, NUÑEZ, ÑÚÑEZ, ZAPATA in key order
// (letters as a Spanish reader orders them: Á with A, Ñ after N); id 0 is
// left out of the id key.
const QList<QByteArray> &Cast()
{
    // The literals are split because a hex escape takes in every hex digit that follows: the a
    // after \xED would otherwise become part of the escape. The bytes are Windows-1252, where \xED
    // is í and \xCD is Í. The order of the list sets the rowids, which the expected results rely
    // on.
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

// Needed for the start column of readOrder_data, which carries a pointer to a member function.
// Step is never put in a column and needs no such line.
Q_DECLARE_METATYPE(Start)

class TestKeyedReads : public QObject {
    Q_OBJECT

private:
    // Made anew by init for every row, so each one fills its own table and rowids start at 1
    // again.
    std::unique_ptr<ScratchDir> m_dir;

    // Ids in the order that a read sequence gives them.
    static QList<int> drain(KeyedFile &file, bool forward, char *record)
    {
        // Steps until NoMoreRecords and takes each id from the buffer, so record must be the one
        // the file was built on. Failures end up in the list as negative numbers, which no
        // expected list contains.
        QList<int> ids;
        // The longest table here has 27 records, so a hundred steps mean that the reads go round
        // in circles; the closing -1 then fails the comparison instead of letting the test hang.
        for (int guard = 0; guard < 100; ++guard) {
            const Result r = forward ? file.next() : file.previous();
            if (r.code == NoMoreRecords)
                return ids;
            // Keeps the code readable in the output: code 90 shows up as -1090.
            if (!r.ok())
                return ids << -1000 - r.code;
            ids << idOf(record);
        }
        return ids << -1;
    }

private slots:
    void initTestCase() { SKIP_WITHOUT_SERVER(); }

    void init()
    {
        m_dir = std::make_unique<ScratchDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup() { m_dir.reset(); }

    void readOrder_data()
    {
        // -1 stands for file order, 0 for the id key and 1 for the last name key.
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
        // Both GARCÍA records have equal keys, so their position decides: id 3 is rowid 1 and
        // comes before id 2, which is rowid 3.
        QTest::newRow("last name key, duplicates by position")
            << 1 << Start(&KeyedFile::set) << none << true << QList<int>{4, 3, 2, 0, 6, 5, 1};
        // The exact mirror of the forward order, duplicates included: id 2 now comes before id 3.
        QTest::newRow("last name key backwards")
            << 1 << Start(&KeyedFile::setLast) << none << false << QList<int>{1, 5, 6, 0, 2, 3, 4};
        // set stands before the first record, not on it, so there is nothing to go back to.
        QTest::newRow("previous right after set gives nothing")
            << 1 << Start(&KeyedFile::set) << none << false << QList<int>{};
        QTest::newRow("next right after setLast gives nothing")
            << 0 << Start(&KeyedFile::setLast) << none << true << QList<int>{};
        // setFrom looks for the first key not less than the given one. GA comes after ÁLVAREZ and
        // before GARCÍA, so the reads start at id 3 and go on through the other names.
        QTest::newRow("setFrom a partial last name in other case")
            << 1 << Start(&KeyedFile::setFrom) << Person(0, "gA") << true << QList<int>{3, 2, 0, 6, 5, 1};
        // NOC lies between NOBODY and NUÑEZ, so id 0 is passed over and id 6 comes first.
        QTest::newRow("setFrom between two names")
            << 1 << Start(&KeyedFile::setFrom) << Person(0, "NOC") << true << QList<int>{6, 5, 1};
        QTest::newRow("setFrom an equal name includes all its duplicates") << 1 << Start(&KeyedFile::setFrom)
                                                                           << Person(0,
                                                                                     "GARC\xED"
                                                                                     "A")
                                                                           << true << QList<int>{3, 2, 0, 6, 5, 1};
        // A lone Ñ comes after NUÑEZ and before ÑÚÑEZ, so id 6 is left out. If Ñ were sorted as N,
        // it would be among the results.
        QTest::newRow("setFrom \xF1 finds \xD1, after N")
            << 1 << Start(&KeyedFile::setFrom) << Person(0, "\xF1") << true << QList<int>{5, 1};
        QTest::newRow("setFrom past the end")
            << 1 << Start(&KeyedFile::setFrom) << Person(0, "\xDE") << true << QList<int>{};
        // An equal name belongs to the result in both directions. Going back starts with nobody
        // itself, id 0, and then gives 2, 3 and 4.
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
        // The one buffer serves twice: setFrom takes its search value from it, and the reads that
        // follow overwrite it.
        QByteArray record = from.isEmpty() ? blank(People()) : from;
        // Calling data() on the non-const copy detaches it from the fetched value before the file
        // gets the address.
        KeyedFile file(session, People(), record.data());
        VERIFY_OK(file.open());
        (file.*start)(key);
        QCOMPARE(drain(file, forward, record.data()), ids);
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
        // Adds twenty more GARCÍA in two spellings. With ids 2 and 3 that makes 22 records with
        // equal keys, so a seek by name alone would repeat or skip some; the position has to break
        // the tie.
        for (int id = 10; id < 30; ++id)
            people << Person(id,
                             id % 2 ? "GARC\xCD"
                                      "A"
                                    : "garc\xED"
                                      "a");
        fill(People(), people);

        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        VERIFY_OK(file.open());
        forward ? file.set(key) : file.setLast(key);
        // A first pass without interruption sets the order that the second has to match.
        const QList<int> expected = drain(file, forward, record.data());
        // The id key leaves out id 0, so it gives 26 of the 27 records; the other orders give them
        // all.
        QCOMPARE(expected.size(), key == 0 ? people.size() - 1 : people.size());

        forward ? file.set(key) : file.setLast(key);
        QList<int> interrupted;
        for (;;) {
            // Done before every step, the first included, so no open statement can carry the
            // sequence on.
            KeyedSession::closeAllReads();
            const Result r = forward ? file.next() : file.previous();
            if (r.code == NoMoreRecords)
                break;
            VERIFY_OK(r);
            interrupted << idOf(record.constData());
            // A seek that landed on the same record again would keep this loop going for ever;
            // this stops it one record past the expected number.
            QVERIFY(interrupted.size() <= expected.size());
        }
        QCOMPARE(interrupted, expected);
    }

    void directionChanges()
    {
        fill(People(), Cast());
        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        VERIFY_OK(file.open());
        file.set(0);
        QList<int> ids;
        const Step next = &KeyedFile::next;
        const Step previous = &KeyedFile::previous;
        // previous moves away from the current record and does not give it again: after 1, 2, 3 it
        // goes to 2 and 1. Two more steps stay before the start, and the next after them gives 1.
        for (Step step : {next, next, next, previous, previous, previous, previous, next, next}) {
            const Result r = (file.*step)();
            // Codes are stored as negative numbers so that they cannot be taken for ids.
            ids << (r.ok() ? idOf(record.constData()) : -r.code);
        }
        // Past the start, next begins again at the first record.
        QCOMPARE(ids, (QList<int>{1, 2, 3, 2, 1, -NoMoreRecords, -NoMoreRecords, 1, 2}));

        file.set(1);
        // The same at the other end: after running past the last record, previous gives that last
        // record and not the one before it.
        while (file.next().ok()) { }
        VERIFY_OK(file.previous());
        QCOMPARE(idOf(record.constData()), 1); // the last in last-name order
    }

    void resetContinuesAtRecord_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("atId");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("last name key, first of two duplicates") << 1 << 3 << true << QList<int>{3, 2, 0, 6, 5, 1};
        // Starting from the second duplicate must not fall back to the first: id 3 has the same
        // name but is missing from the result.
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
        // Only the id matters here, since get(0) searches by the id key. The last name is left
        // empty.
        QByteArray record = Person(atId, "");
        KeyedFile file(session, People(), record.data());
        VERIFY_OK(file.open());
        VERIFY_OK(file.get(0));
        const RecordPosition position = file.position();
        // Blanks the buffer, so that reset has only the position to go by and cannot use the key
        // values of the record just read.
        load(record, blank(People()));
        VERIFY_OK(file.reset(key, position));
        // The first read after reset gives the record at the position itself, in either direction,
        // and not its neighbour.
        QCOMPARE(drain(file, forward, record.data()), ids);

        COMPARE_CODE(file.reset(key, 999), RecordNotFound);
    }

    void getByKeyAndPosition_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("search");
        QTest::addColumn<int>("id"); // found, or minus the code
        QTest::newRow("id") << 0 << Person(5, "") << 5;
        QTest::newRow("missing id") << 0 << Person(9, "") << -int(RecordNotFound);
        // The record is in the table, but the key leaves out id 0, so a search by that key cannot
        // find it.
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
        // get wants the whole name to be equal, where setFrom would have settled for the next one,
        // ZAPATA.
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
            // A search that finds nothing must leave the buffer as the caller filled it.
            QCOMPARE(record, search);
            return;
        }
        VERIFY_OK(r);
        QCOMPARE(idOf(record.constData()), id);
        // The file writes through the raw address it was given, which QByteArray's sharing does
        // not notice. A shared copy would change along with the next read.
        const QByteArray found(record.constData(), record.size()); // a copy, not a share
        const RecordPosition position = file.position();
        // Rowids start at 1 and list indexes at 0: García with id 3 is at index 0 and position 1.
        // A record that differed in any byte would give index -1 and fail here.
        QCOMPARE(position, RecordPosition(Cast().indexOf(found) + 1));

        load(record, blank(People()));
        VERIFY_OK(file.get(position));
        QCOMPARE(record, found);
        // The explicit type selects the search by position; a plain 999 would be taken for a key
        // number.
        COMPARE_CODE(file.get(RecordPosition(999)), RecordNotFound);
    }

    void writesFollowPosition()
    {
        fill(People(), Cast());
        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        VERIFY_OK(file.open());
        // Opening a file makes no record current, so put and remove have nothing to work on.
        COMPARE_CODE(file.put(), RecordNotFound);
        COMPARE_CODE(file.remove(), RecordNotFound);

        load(record, Person(8, "Nuevo"));
        VERIFY_OK(file.add());
        // Seven records are there already, so the new one gets rowid 8 and becomes current. The
        // put below changes that record without a read in between.
        QCOMPARE(file.position(), RecordPosition(8));
        putText(record, Field(People(), "FIRSTNAME"), "Otra");
        VERIFY_OK(file.put());

        file.set(0);
        VERIFY_OK(file.next());
        QCOMPARE(idOf(record.constData()), 1);
        VERIFY_OK(file.remove());
        // The removed record is no longer current, so a second remove finds nothing and does not
        // hit a neighbour.
        COMPARE_CODE(file.remove(), RecordNotFound);

        Db db("PEO.db");
        QCOMPARE(db.text("SELECT FIRSTNAME FROM PEO WHERE rowid = 8"), QByteArray("Otra"));
        QCOMPARE(db.text("SELECT count(*) FROM PEO WHERE ID = 1"), QByteArray("0"));
        // Seven at the start, one added and one removed.
        QCOMPARE(db.text("SELECT count(*) FROM PEO"), QByteArray("7"));
        // The sequence goes on after the removed record.
        VERIFY_OK(file.next());
        QCOMPARE(idOf(record.constData()), 2);
    }
};

QTEST_GUILESS_MAIN(TestKeyedReads)
#include "tst_keyed_reads.moc"
