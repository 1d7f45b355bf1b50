// Values another program wrote into a table file with plain SQLite: NULL,
// reals, blobs, text in a number column, integers no field can hold, UTF-8
// that is not well-formed. Each reads with the value the README's rule
// gives, and reads by a key visit every row the key holds once, in both
// directions, with or without the reads closed in between.

#include "platform/drivers/KeyedBulk.h"
#include "platform/drivers/KeyedFile.h"
#include "platform/support/DriverFixture.h"

#include <QTest>

#include <memory>

using namespace drv;

namespace {

// An empty PEO.db of ours, its rows then written as another program would.
void writeRows(const QList<QByteArray> &values)
{
    // The driver makes the file, so it is taken as ours. The table starts empty, so plain inserts
    // get the rowids 1, 2, 3 and so on, and the expected positions rest on that.
    fill(People(), {});
    Db db(QStringLiteral("PEO.db"));
    for (const QByteArray &row : values)
        QVERIFY2(db.exec("INSERT INTO PEO(ID, FIRSTNAME, LASTNAME, GENDER) VALUES(" + row + ")"), row.constData());
}

// The rowids an order gives, read by the driver.
QList<qint64> drain(KeyedFile &file, int key, bool forward, bool closeBetween)
{
    // set goes before the first row for next(), setLast behind the last one for previous().
    forward ? file.set(key) : file.setLast(key);
    QList<qint64> rows;
    // The bound ends a read that goes round in circles: the test then fails on a wrong list and
    // does not hang.
    for (int guard = 0; guard < 100; ++guard) {
        if (closeBetween)
            KeyedSession::closeAllReads();
        const Result r = forward ? file.next() : file.previous();
        if (r.code == NoMoreRecords)
            break;
        // An error other than the end gives a list that no expected order equals, so it cannot
        // pass for a short read.
        if (!r)
            return {-1};
        rows << file.position();
    }
    return rows;
}

// The reference for drain: SQLite sorts the rows itself on a connection of its own, without the
// driver's reads.
QList<qint64> plainRowids(const QByteArray &sql)
{
    QList<qint64> rows;
    for (const QString &row : Db(QStringLiteral("PEO.db")).rows(sql))
        rows << row.toLongLong();
    return rows;
}

} // namespace

// The tests share one path: writeRows puts the values in, the driver opens the file afterwards,
// and what it reads is compared with a fixed value or with the order SQLite gives.
class TestKeyedForeign : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScratchDir> m_dir;

private slots:
    void init() { m_dir = std::make_unique<ScratchDir>(); }
    void cleanup() { m_dir.reset(); }

    void readsByTheRule_data()
    {
        QTest::addColumn<QByteArray>("values"); // of one row, the third one of the table
        QTest::addColumn<qint32>("id");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("last");

        QTest::newRow("plain") << QByteArray("12, 'Ana', 'Pérez', 'F'") << 12 << QByteArray("Ana")
                               << QByteArray("P\xE9rez");
        QTest::newRow("identifier NULL: minus the row's position")
            << QByteArray("NULL, 'Ana', 'Pérez', 'F'") << -3 << QByteArray("Ana") << QByteArray("P\xE9rez");
        QTest::newRow("identifier text") << QByteArray("'doce', 'Ana', 'B', 'F'") << -3 << QByteArray("Ana")
                                         << QByteArray("B");
        // The bytes spell 12 in ASCII, but a blob is not read as a number. The row is the third,
        // so its identifier is -3, as for NULL and text.
        QTest::newRow("identifier blob") << QByteArray("x'3132', 'Ana', 'B', 'F'") << -3 << QByteArray("Ana")
                                         << QByteArray("B");
        QTest::newRow("identifier real: toward zero")
            << QByteArray("-7.9, 'Ana', 'B', 'F'") << -7 << QByteArray("Ana") << QByteArray("B");
        // 4294967297 is 2^32 + 1. Its low 32 bits alone would read as 1, the identifier of another
        // row; the nearest value the field holds is 2147483647.
        QTest::newRow("identifier past the field: the nearest it holds, not its low bytes")
            << QByteArray("4294967297, 'Ana', 'B', 'F'") << 2147483647 << QByteArray("Ana") << QByteArray("B");
        QTest::newRow("identifier far below") << QByteArray("-9223372036854775808, 'A', 'B', 'F'")
                                              << qint32(-2147483647 - 1) << QByteArray("A") << QByteArray("B");
        QTest::newRow("identifier real past any integer")
            << QByteArray("1e300, 'A', 'B', 'F'") << 2147483647 << QByteArray("A") << QByteArray("B");
        QTest::newRow("names NULL: empty") << QByteArray("5, NULL, NULL, NULL") << 5 << QByteArray() << QByteArray();
        // C3 A9 is é in UTF-8, which is the single byte E9 in the record's Windows-1252.
        QTest::newRow("name a blob: its bytes as UTF-8")
            << QByteArray("5, x'C3A9', 'B', 'F'") << 5 << QByteArray("\xE9") << QByteArray("B");
        QTest::newRow("name a number: its text")
            << QByteArray("5, 2.5, 17, 'F'") << 5 << QByteArray("2.5") << QByteArray("17");
        // The CAST makes text of the bytes without checking them. C0 89 and E0 80 AF are overlong
        // forms, which UTF-8 does not allow, so there is no character to convert and the bytes
        // pass through.
        QTest::newRow("name not well-formed UTF-8: its bytes as they are")
            << QByteArray("5, CAST(x'C089' AS TEXT), CAST(x'E080AF' AS TEXT), 'F'") << 5 << QByteArray("\xC0\x89")
            << QByteArray("\xE0\x80\xAF");
        QTest::newRow("name an encoded surrogate: its bytes")
            << QByteArray("5, CAST(x'EDA080' AS TEXT), 'B', 'F'") << 5 << QByteArray("\xED\xA0\x80") << QByteArray("B");
    }

    void readsByTheRule()
    {
        QFETCH(QByteArray, values);
        QFETCH(qint32, id);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, last);
        // Two plain rows go first so that the row under test has position 3.
        writeRows({"1, 'Uno', 'U', 'M'", "2, 'Dos', 'D', 'F'", values});

        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        VERIFY_OK(file.open());
        // Read by position, since the identifier is the very thing in question.
        VERIFY_OK(file.get(RecordPosition(3)));
        QCOMPARE(idOf(record), id);
        // The field has a fixed width of 30: Ana is followed by 27 blanks, and a NULL name is 30
        // blanks.
        QCOMPARE(fieldBytes(record, Field(People(), "FIRSTNAME")), first.leftJustified(30, ' '));
        QCOMPARE(fieldBytes(record, Field(People(), "LASTNAME")), last.leftJustified(30, ' '));
        // A row read so can be written back: it is the row that was read.
        VERIFY_OK(file.put());
    }

    void readsEveryRowOnce_data()
    {
        QTest::addColumn<QList<QByteArray>>("rows");
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("order"); // the rowids as SQLite orders the key

        // NULL <> 0 is not true in SQL, so row 7 is not in this order. SQLite sorts numbers before
        // text and text before blobs, which gives the rowids 8, 1, 3, 6, 4, 5, 2.
        const QByteArray byId = "SELECT rowid FROM PEO WHERE ID <> 0 ORDER BY ID, rowid";
        // This key holds the NULL names too, and they come first: 2, 5, 7, 3, 6, 1, 8, 4. García
        // and garcía are equal to the collation, so the rowid puts 3 before 6.
        const QByteArray byName = "SELECT rowid FROM PEO ORDER BY LASTNAME COLLATE W1252_ES_NOCASE, rowid";
        const QList<QByteArray> ids{"1, 'a', 'A', 'F'",      "x'00', 'b', 'B', 'F'", "2.5, 'c', 'C', 'F'",
                                    "'tres', 'd', 'D', 'F'", "x'', 'e', 'E', 'F'",   "3, 'f', 'F', 'F'",
                                    "NULL, 'g', 'G', 'F'",   "-1.5, 'h', 'H', 'F'"};
        QTest::newRow("identifiers of every kind") << ids << 0 << byId;
        const QList<QByteArray> names{"1, 'a', x'', 'F'",   "2, 'b', NULL, 'F'", "3, 'c', 'García', 'F'",
                                      "4, 'd', x'00', 'F'", "5, 'e', NULL, 'F'", "6, 'f', 'garcía', 'F'",
                                      "7, 'g', '', 'F'",    "8, 'h', x'', 'F'"};
        QTest::newRow("last names NULL, blobs, text") << names << 1 << byName;
    }

    void readsEveryRowOnce()
    {
        QFETCH(QList<QByteArray>, rows);
        QFETCH(int, key);
        QFETCH(QByteArray, order);
        writeRows(rows);
        const QList<qint64> expected = plainRowids(order);
        QList<qint64> backwards(expected.rbegin(), expected.rend());

        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        VERIFY_OK(file.open());
        QCOMPARE(drain(file, key, true, false), expected);
        // With the reads closed after each row, the driver has to find its place again from the
        // last row read. Rows 2 and 5 both have a NULL name, so the key value alone would not tell
        // it where to go on.
        QCOMPARE(drain(file, key, true, true), expected);
        QCOMPARE(drain(file, key, false, false), backwards);
        QCOMPARE(drain(file, key, false, true), backwards);
    }

    void nextIdentifierFollowsTheHighestNumber_data()
    {
        QTest::addColumn<QList<QByteArray>>("ids");
        QTest::addColumn<qint64>("last"); // 0: none

        // The last entry of the index is the blob, not the highest number, so taking the last
        // entry would miss the 4.
        QTest::newRow("text and blobs sort last and count for none")
            << QList<QByteArray>{"4", "'zzz'", "x'FF'", "2"} << qint64(4);
        QTest::newRow("a real counts as its integer") << QList<QByteArray>{"4", "9.75", "'x'"} << qint64(9);
        QTest::newRow("nothing above 0: from 1") << QList<QByteArray>{"-4", "'x'", "NULL"} << qint64(0);
    }

    void nextIdentifierFollowsTheHighestNumber()
    {
        QFETCH(QList<QByteArray>, ids);
        QFETCH(qint64, last);
        QList<QByteArray> rows;
        for (const QByteArray &id : ids)
            rows << id + ", 'A', 'B', 'F'";
        writeRows(rows);

        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        VERIFY_OK(file.open());
        KeyedBulkInsert bulk(session, file);
        VERIFY_OK(bulk.begin(1000));
        // No value and 0 mean the same to this test: numbering starts from 1.
        QCOMPARE(bulk.lastAutoNumber().value_or(0), last);
        // Nothing was added; this ends the load that begin started.
        VERIFY_OK(bulk.rollback());
    }
};

QTEST_GUILESS_MAIN(TestKeyedForeign)
#include "tst_keyed_foreign.moc"
