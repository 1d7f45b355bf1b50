// Names compared by their keys, apart from any file or table: two keys are
// the same exactly when the collation finds both names equal, whatever the
// bytes and wherever they fall in the words a key is made of; an index finds
// every name it was given and no other, past many blocks and growths; and the
// comparison on threads tallies a stream of records and lines exactly as the
// load's one-thread comparison does, for any number of threads, with batches
// that end in the middle of a line.
#include "loader/DuplicateNames.h"
#include "loader/NameComparison.h"

#include "platform/runtime/Cp1252Bytes.h"
#include "platform/runtime/Cp1252NoCase.h"

#include <QTest>

#include <memory>
#include <string>
#include <vector>

using namespace loader;
Q_DECLARE_METATYPE(ComparisonThreads)

namespace {

const std::int16_t kNames[] = {2, 3, 4};

std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

bool sameName(std::string_view a, std::string_view b)
{
    return cp1252::compareNoCaseW1252(a.data(), a.size(), b.data(), b.size()) == 0;
}

NameKey keyOf(std::string_view first, std::string_view last)
{
    NameKey key;
    key.make(first, last);
    return key;
}

// Whether the keys of two people are the same, and when they are, their hashes too.
bool sameKey(std::string_view first1, std::string_view last1, std::string_view first2, std::string_view last2)
{
    const NameKey a = keyOf(first1, last1);
    const NameKey b = keyOf(first2, last2);
    if (a.view() != b.view())
        return false;
    if (a.hash != b.hash)
        qFatal("equal keys with different hashes");
    return true;
}

// Letters of both cases, accented and not, blanks and bytes that are no letter.
std::string filler(std::size_t size)
{
    static const std::string kBytes = "P\xe9rez Mu\xf1oz \xff\x9a\xdf" "abcXYZ\xc9\xd1 0\x01";
    std::string text;
    for (std::size_t i = 0; i < size; ++i)
        text += kBytes[(i * 7) % kBytes.size()];
    return text;
}

} // namespace

class tst_NameComparison : public QObject {
    Q_OBJECT
private slots:
    void keysAreEqualExactlyWhenTheNamesAre_data();
    void keysAreEqualExactlyWhenTheNamesAre();
    void everyPairOfBytesAtPlacesAcrossTheWords();
    void anIndexFindsWhatItWasGivenAndNothingElse();
    void threadsTallyAsTheLoadsComparison_data();
    void threadsTallyAsTheLoadsComparison();
};

void tst_NameComparison::keysAreEqualExactlyWhenTheNamesAre_data()
{
    QTest::addColumn<QByteArray>("first1");
    QTest::addColumn<QByteArray>("last1");
    QTest::addColumn<QByteArray>("first2");
    QTest::addColumn<QByteArray>("last2");
    QTest::addColumn<bool>("same");
    // Windows-1252 bytes, as the records hold them.
    QTest::newRow("letter case") << QByteArray("ana") << QByteArray("P\xe9rez") << QByteArray("ANA")
                                 << QByteArray("P\xc9REZ") << true;
    QTest::newRow("an accent counts") << QByteArray("Ana") << QByteArray("P\xe9rez") << QByteArray("Ana")
                                      << QByteArray("Perez") << false;
    QTest::newRow("a small enye is a capital one") << QByteArray("I\xf1igo") << QByteArray("Mu\xf1oz") << QByteArray("I\xd1IGO")
                                         << QByteArray("MU\xd1OZ") << true;
    QTest::newRow("an enye is not an n") << QByteArray("I\xf1igo") << QByteArray("x") << QByteArray("Inigo")
                                   << QByteArray("x") << false;
    QTest::newRow("the letters above ASCII that have an upper case")
        << QByteArray("\x9a\x9c\x9e\xff\xe0\xfe") << QByteArray("x") << QByteArray("\x8a\x8c\x8e\x9f\xc0\xde")
        << QByteArray("X") << true;
    QTest::newRow("division and multiplication signs are no case pair")
        << QByteArray("\xf7") << QByteArray("x") << QByteArray("\xd7") << QByteArray("x") << false;
    QTest::newRow("trailing blanks do not count") << QByteArray("Ana   ") << QByteArray("Paz ") << QByteArray("Ana")
                                                  << QByteArray("Paz") << true;
    QTest::newRow("padded to the field's width") << QByteArray("Ana").leftJustified(30) << QByteArray(30, ' ')
                                                 << QByteArray("ANA") << QByteArray() << true;
    QTest::newRow("blanks within a name count") << QByteArray("Ana") + QByteArray(17, ' ') + "x" << QByteArray("Paz")
                                                << QByteArray("Ana x") << QByteArray("Paz") << false;
    QTest::newRow("leading blanks do") << QByteArray(" Ana") << QByteArray("Paz") << QByteArray("Ana")
                                       << QByteArray("Paz") << false;
    QTest::newRow("where one name ends and the other begins")
        << QByteArray("AB") << QByteArray("C") << QByteArray("A") << QByteArray("BC") << false;
    QTest::newRow("an empty name") << QByteArray("") << QByteArray("Paz") << QByteArray("   ") << QByteArray("PAZ")
                                   << true;
    QTest::newRow("a NUL is a byte like any") << QByteArray("A\0", 2) << QByteArray("B") << QByteArray("A")
                                              << QByteArray("B") << false;
    QTest::newRow("thirty bytes, the last one differing")
        << QByteArray(30, 'a') << QByteArray(30, 'z') << QByteArray(29, 'A') + 'B' << QByteArray(30, 'Z') << false;
    QTest::newRow("thirty bytes each") << QByteArray(30, 'a') << QByteArray(30, '\xe9') << QByteArray(30, 'A')
                                       << QByteArray(30, '\xc9') << true;
}

void tst_NameComparison::keysAreEqualExactlyWhenTheNamesAre()
{
    QFETCH(QByteArray, first1);
    QFETCH(QByteArray, last1);
    QFETCH(QByteArray, first2);
    QFETCH(QByteArray, last2);
    QFETCH(bool, same);
    QCOMPARE(sameName(view(first1), view(first2)) && sameName(view(last1), view(last2)), same);
    QCOMPARE(sameKey(view(first1), view(last1), view(first2), view(last2)), same);
    QCOMPARE(sameKey(view(first2), view(last2), view(first1), view(last1)), same);
}

// The key is made eight bytes at a time: every pair of bytes, at the start,
// middle and end of a word and of a name, in either name, is equal in the
// keys exactly when the collation finds the names equal.
void tst_NameComparison::everyPairOfBytesAtPlacesAcrossTheWords()
{
    struct Place {
        std::size_t size;
        std::size_t at;
    };
    const Place places[] = {{1, 0}, {7, 6}, {9, 8}, {16, 3}, {23, 17}, {30, 29}};
    int mismatches = 0;
    for (const Place &place : places) {
        std::string a = filler(place.size);
        std::string b = a;
        const std::string other = filler(place.size + 3).substr(3);
        for (int x = 0; x < 256; ++x) {
            a[place.at] = char(x);
            for (int y = 0; y < 256; ++y) {
                b[place.at] = char(y);
                const bool same = sameName(a, b);
                if (sameKey(a, other, b, other) != same || sameKey(other, a, other, b) != same) {
                    if (++mismatches <= 5)
                        qWarning("bytes %02x and %02x at %zu of %zu: names %s", x, y, place.at, place.size,
                                 same ? "equal" : "different");
                }
            }
        }
    }
    QCOMPARE(mismatches, 0);
}

void tst_NameComparison::anIndexFindsWhatItWasGivenAndNothingElse()
{
    // Enough names for several blocks of entries and many growths of the slots.
    constexpr int kPeople = 200000;
    auto person = [](int i, bool upper) {
        const std::string first = "Nombre " + std::to_string(i);
        std::string last = "Apellido de la Pe\xf1" "a " + std::to_string(i * 7919LL);
        if (upper)
            for (char &c : last)
                c = char(cp1252::upper(static_cast<unsigned char>(c)));
        return keyOf(first, last);
    };
    NameIndex index;
    for (int i = 0; i < kPeople; ++i)
        QVERIFY(index.add(person(i, false)));
    QCOMPARE(index.size(), std::size_t(kPeople));
    int found = 0;
    int addedAgain = 0;
    int foundOthers = 0;
    for (int i = 0; i < kPeople; ++i) {
        found += index.contains(person(i, true));
        addedAgain += index.add(person(i, true));
        foundOthers += index.contains(person(kPeople + i, false));
    }
    QCOMPARE(found, kPeople);
    QCOMPARE(addedAgain, 0);
    QCOMPARE(foundOthers, 0);
    QCOMPARE(index.size(), std::size_t(kPeople));
    QVERIFY(!NameIndex().contains(person(1, false)));
}

void tst_NameComparison::threadsTallyAsTheLoadsComparison_data()
{
    QTest::addColumn<ComparisonThreads>("threads");
    QTest::addColumn<bool>("withTable");
    QTest::newRow("one thread of each") << ComparisonThreads{1, 1} << true;
    QTest::newRow("more keying threads than shards") << ComparisonThreads{3, 1} << true;
    QTest::newRow("more shards than keying threads") << ComparisonThreads{2, 5} << true;
    QTest::newRow("four of each") << ComparisonThreads{4, 4} << true;
    QTest::newRow("no table read") << ComparisonThreads{2, 3} << false;
}

// A stream of lines as the check hands them over: a line of several
// records now and then, one of 17,000 records (batches end inside it),
// records that do not reach both names and empty ones, lines with other
// kinds. Repeats and people of the table are few and far apart, so that the
// first lines of each kind come from many batches.
void tst_NameComparison::threadsTallyAsTheLoadsComparison()
{
    QFETCH(ComparisonThreads, threads);
    QFETCH(bool, withTable);
    auto personLine = [](int person, bool upper) {
        std::string line = "Nombre " + std::to_string(person) + ";Mu\xf1oz " + std::to_string(person) + ";F";
        if (upper)
            for (char &c : line)
                c = char(cp1252::upper(static_cast<unsigned char>(c)));
        return line;
    };
    std::shared_ptr<NameIndex> table;
    if (withTable) {
        table = std::make_shared<NameIndex>();
        for (int person = 1000000; person < 1002000; ++person)
            table->add(keyOf("Nombre " + std::to_string(person), "Mu\xf1oz " + std::to_string(person)));
    }
    std::vector<std::vector<std::string>> lines;
    std::vector<unsigned> otherKinds;
    for (int i = 1; i <= 50000; ++i) {
        std::vector<std::string> records{personLine(i, false)};
        if (i % 4001 == 0)
            records = {personLine(i - 1000, true)};
        if (i % 2503 == 0)
            records = {personLine(1000000 + i % 2000, i % 2 == 0)};
        if (i % 13 == 0)
            records = {"Solo " + std::to_string(i)};
        if (i % 17 == 0)
            records = {""};
        if (i % 3001 == 0)
            records = {personLine(i + 1000000, false), "x", personLine(i - 1, true)};
        if (i == 30000) {
            records.clear();
            for (int r = 0; r < 17000; ++r)
                records.push_back(personLine(r == 5000 ? 1000001 : 3000000 + r, false));
        }
        lines.push_back(std::move(records));
        otherKinds.push_back(i % 11 == 0 ? unsigned(MorePieces) : 0u);
    }

    KindTally expected;
    {
        DuplicateFinder finder(';', kNames, table);
        for (std::size_t l = 0; l < lines.size(); ++l) {
            unsigned kinds = otherKinds[l];
            for (const std::string &record : lines[l])
                kinds |= finder.classify(record);
            expected.note(kinds, static_cast<long long>(l + 1));
        }
    }
    KindTally tally;
    DuplicateFinder finder(';', kNames, table);
    {
        NameComparison comparison(finder, tally, threads);
        for (std::size_t l = 0; l < lines.size(); ++l) {
            for (const std::string &record : lines[l])
                comparison.record(record);
            comparison.line(static_cast<long long>(l + 1), otherKinds[l]);
        }
    }
    for (int kind = 0; kind < kLineKindCount; ++kind) {
        QCOMPARE(tally.count[std::size_t(kind)], expected.count[std::size_t(kind)]);
        QCOMPARE(tally.first[std::size_t(kind)], expected.first[std::size_t(kind)]);
    }
    QCOMPARE(tally.flaggedLines, expected.flaggedLines);
    const int inTableIndex = 7;
    const int repeatedIndex = 8;
    QCOMPARE(1u << inTableIndex, unsigned(InTable));
    QCOMPARE(1u << repeatedIndex, unsigned(RepeatedInFile));
    // The first of each lie thousands of lines apart, in several batches.
    QVERIFY(expected.count[repeatedIndex] > 20);
    QVERIFY(expected.first[repeatedIndex].back() > 20000);
    if (withTable) {
        QVERIFY(expected.count[inTableIndex] > 15);
        QVERIFY(expected.first[inTableIndex].back() > 20000);
    }
}

QTEST_GUILESS_MAIN(tst_NameComparison)
#include "tst_namecomparison.moc"
