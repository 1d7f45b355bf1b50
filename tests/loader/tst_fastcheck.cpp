// The look at a text file before a fast load: each line sorted by what the
// field map does with it, exactly as the split hands its pieces out, and the
// file as a whole counted (lines, records, kinds, first line numbers) as the
// load would read it; files the load could not read are refused at the open.

#include "support/LoaderFixture.h"

#include "loader/FastLoadCheck.h"
#include "loader/LineCheck.h"

#include <QDir>
#include <QTest>

#include <sys/stat.h>

#include <functional>

using namespace loader;
using Fields = std::vector<std::int16_t>;
using PathMaker = std::function<QString()>;
// Both types travel through data columns and QFETCH, which need them known to Qt's metatype
// system.
Q_DECLARE_METATYPE(Fields)
Q_DECLARE_METATYPE(PathMaker)

namespace {

const Fields kNames = {2, 3, 4};

// No table names are handed to checkFile() here, so the expected kinds come from the lines
// themselves and no people are needed.
CheckReport check(const QString &path, const Fields &fields = kNames, char separator = ';')
{
    WorkProgress progress;
    return checkFile(path, separator, fields, progress, {});
}

QList<long long> firstLines(const CheckReport &r, LineKind kind)
{
    int index = 0;
    // Looks for the position of the kind's bit, which is its slot in the tally; the kind must be a
    // single bit, or the loop finds no match.
    while ((1u << index) != kind)
        ++index;
    const std::vector<long long> &lines = r.tally.first[std::size_t(index)];
    return QList<long long>(lines.begin(), lines.end());
}

long long count(const CheckReport &r, LineKind kind)
{
    int index = 0;
    while ((1u << index) != kind)
        ++index;
    return r.tally.count[std::size_t(index)];
}

} // namespace

// QTest calls init() and cleanup() around every data row, not just every function, so each row
// works in a new folder and the relative file names cannot meet those of another row.
class TestFastCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { initServices(); }
    void init() { m_cwd = std::make_unique<ScratchDir>(); }
    void cleanup() { m_cwd.reset(); }

    void lineKinds_data();
    void lineKinds();
    void fileIsCountedAsTheLoadReadsIt();
    void onlyTheFirstLinesOfAKindAreListed();
    void encodingIsTold_data();
    void encodingIsTold();
    void fileThatCannotBeReadIsRefused_data();
    void fileThatCannotBeReadIsRefused();

private:
    // Held by pointer so that the folder lives exactly from init() to cleanup() rather than as
    // long as the suite.
    std::unique_ptr<ScratchDir> m_cwd;
};

// The kinds are bits joined in one number, 0 for a line with nothing to tell. The casts to
// unsigned matter: QTest insists that a value has exactly the type of its column.
void TestFastCheck::lineKinds_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<char>("separator");
    QTest::addColumn<unsigned>("kinds");
    const char sep = ';';
    QTest::newRow("one piece per row") << QByteArray("Ana;Perez;F") << kNames << sep << 0u;
    QTest::newRow("fewer pieces than rows") << QByteArray("Ana;Perez") << kNames << sep << unsigned(FewerPieces);
    QTest::newRow("more pieces than rows") << QByteArray("Ana;Perez;F;extra") << kNames << sep << unsigned(MorePieces);
    // An empty line has fewer pieces than the map has rows as well, but it is expected as empty
    // only.
    QTest::newRow("empty") << QByteArray() << kNames << sep << unsigned(EmptyLine);
    QTest::newRow("blanks only are empty") << QByteArray("    ") << kNames << sep << unsigned(EmptyLine);
    // Splits into an empty piece, "Perez" and another empty piece: three for three rows, so
    // neither too few nor too many.
    QTest::newRow("separators at both ends give empty pieces") << QByteArray(";Perez;") << kNames << sep << 0u;
    // Together with the next row this fixes the limit: 30 letters fit the field, 31 do not.
    QTest::newRow("a first name of 31 letters")
        << QByteArray(31, 'x') + ";Perez;F" << kNames << sep << unsigned(PieceTooLong);
    QTest::newRow("a first name of exactly 30 letters") << QByteArray(30, 'x') + ";Perez;F" << kNames << sep << 0u;
    QTest::newRow("a gender of two letters") << QByteArray("Ana;Perez;FM") << kNames << sep << unsigned(PieceTooLong);
    // "F " is two characters for a field of one, so the blank makes it too long; the fourth piece
    // adds the second kind.
    QTest::newRow("blanks inside pieces count")
        << QByteArray("Ana;Perez;F ;x") << kNames << sep << unsigned(PieceTooLong | MorePieces);
    QTest::newRow("identifier that is a number") << QByteArray(" 12 ;Ana;Perez") << Fields{1, 2, 3} << sep << 0u;
    QTest::newRow("identifier with a sign") << QByteArray("-7;Ana;Perez") << Fields{1, 2, 3} << sep << 0u;
    QTest::newRow("identifier with letters")
        << QByteArray("12a;Ana;Perez") << Fields{1, 2, 3} << sep << unsigned(IdNotNumber);
    QTest::newRow("empty identifier") << QByteArray(";Ana;Perez") << Fields{1, 2, 3} << sep << unsigned(IdNotNumber);
    // The piece "X" is used up by the row of field 0 and stored nowhere, which is what brings
    // "Perez" to field 3.
    QTest::newRow("a row of field 0 still takes its piece")
        << QByteArray("Ana;X;Perez") << Fields{2, 0, 3} << sep << 0u;
    QTest::newRow("a row of field 0 counts as a row")
        << QByteArray("Ana;X") << Fields{2, 0, 3} << sep << unsigned(FewerPieces);
    // Two pieces for no rows would be more than the map takes, but an empty map is expected to
    // flag nothing.
    QTest::newRow("no map rows: nothing is assigned") << QByteArray("Ana;Perez") << Fields{} << sep << 0u;
    // Without a ":" the whole line is one piece of 11 characters, short enough for the first name;
    // only the missing pieces are flagged.
    QTest::newRow("another separator makes one piece")
        << QByteArray("Ana;Perez;F") << kNames << ':' << unsigned(FewerPieces);
    // The length is given because the constructor would otherwise stop at the NUL and leave just
    // "Ana".
    QTest::newRow("a NUL byte") << QByteArray("Ana\0;Perez;F", 12) << kNames << sep << unsigned(ControlBytes);
    QTest::newRow("a tab") << QByteArray("Ana\t;Perez;F") << kNames << sep << unsigned(ControlBytes);
}

void TestFastCheck::lineKinds()
{
    QFETCH(QByteArray, line);
    QFETCH(Fields, fields);
    QFETCH(char, separator);
    QFETCH(unsigned, kinds);
    const LineClassifier classifier(separator, fields);
    // The line goes through clipLine() before it is classified. The view is built with its size,
    // so a NUL inside the line does not end it early.
    QCOMPARE(classifier.classify(clipLine(std::string_view(line.constData(), std::size_t(line.size())))), kinds);
}

// Lines of the file, not records: a line of 300 characters is one line of
// two records, and both records are looked at.
void TestFastCheck::fileIsCountedAsTheLoadReadsIt()
{
    // 4 characters and 296 more make the 300 that do not fit in one record.
    const QByteArray longLine = "Ana;" + QByteArray(296, 'x');
    writeFile(QStringLiteral("gente.txt"),
              "Ana;Perez;F\r\n"          // 1
              "\n"                       // 2 empty
              "Eva;Rios\n"               // 3 fewer
                  + longLine + "\n"      // 4 long; both records fewer, the first too long
                  + "Luis;Gil;M;extra\r" // 5 more, lone CR
                  + "   \n"              // 6 blanks
                  + "Sol;Paz;F");        // 7 no line break
    const CheckReport r = check(QStringLiteral("gente.txt"));
    QVERIFY(r.opened);
    QVERIFY(r.read);
    QCOMPARE(r.lines, 7);
    // Six lines of one record each and the long one of two: 6 + 2 = 8.
    QCOMPARE(r.records, 8);
    QCOMPARE(firstLines(r, EmptyLine), (QList<long long>{2, 6}));
    QCOMPARE(firstLines(r, FewerPieces), (QList<long long>{3, 4}));
    QCOMPARE(firstLines(r, LongLine), QList<long long>{4});
    QCOMPARE(firstLines(r, PieceTooLong), QList<long long>{4});
    QCOMPARE(firstLines(r, MorePieces), QList<long long>{5});
    QCOMPARE(count(r, IdNotNumber), 0);
    QCOMPARE(r.tally.flaggedLines, 5);
}

void TestFastCheck::onlyTheFirstLinesOfAKindAreListed()
{
    QByteArray bytes;
    // The odd lines lack the gender: 13 of the 25, more than the list of first lines holds.
    for (int i = 1; i <= 25; ++i)
        bytes += i % 2 ? "Ana;Perez\n" : "Ana;Perez;F\n";
    writeFile(QStringLiteral("gente.txt"), bytes);
    const CheckReport r = check(QStringLiteral("gente.txt"));
    QCOMPARE(count(r, FewerPieces), 13);
    QCOMPARE(firstLines(r, FewerPieces), (QList<long long>{1, 3, 5, 7, 9, 11, 13, 15, 17, 19}));
}

void TestFastCheck::encodingIsTold_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("UTF-8") << QByteArray("Jos\xC3\xA9;P\xC3\xA9rez;M\n") << true;
    // The mark must not count against the line: the test expects one line and none flagged, as
    // without it.
    QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xEF\xBB\xBFJos\xC3\xA9;Perez;M\n") << true;
    QTest::newRow("Windows-1252") << QByteArray("Jos\xE9;P\xE9rez;M\n") << false;
    // The byte C3 opens a sequence of two, but a ";" follows instead of a continuation byte, so
    // the file as a whole is not UTF-8.
    QTest::newRow("invalid UTF-8 is taken byte by byte") << QByteArray("Jos\xC3;Perez;M\n") << false;
}

void TestFastCheck::encodingIsTold()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    writeFile(QStringLiteral("gente.txt"), bytes);
    const CheckReport r = check(QStringLiteral("gente.txt"));
    QVERIFY(r.opened);
    QCOMPARE(r.utf8, utf8);
    QCOMPARE(r.lines, 1);
    QCOMPARE(r.tally.flaggedLines, 0);
}

// QTest runs this function once, before init() has made the folder of any row. The rows therefore
// carry functions that create the file when the test calls them, not paths made here.
void TestFastCheck::fileThatCannotBeReadIsRefused_data()
{
    QTest::addColumn<PathMaker>("make");
    QTest::newRow("no such file") << PathMaker([] { return QStringLiteral("nada.txt"); });
    QTest::newRow("a directory") << PathMaker([] {
        QDir().mkdir(QStringLiteral("carpeta"));
        return QStringLiteral("carpeta");
    });
    // With no writer, a plain blocking open of a FIFO for reading would wait without end, so it
    // has to be recognised without such an open.
    QTest::newRow("a FIFO, which would never end") << PathMaker([] {
        ::mkfifo("tubo", 0600);
        return QStringLiteral("tubo");
    });
    // Reading it never reaches an end of file, so a check that started to read would not return.
    QTest::newRow("an endless device") << PathMaker([] { return QStringLiteral("/dev/zero"); });
}

// Refused at the open, never read: the check must not hang on a FIFO or read a device for ever.
void TestFastCheck::fileThatCannotBeReadIsRefused()
{
    QFETCH(PathMaker, make);
    const CheckReport r = check(make());
    QVERIFY(!r.opened);
    // A refused file leaves the report at zero lines, which shows that nothing of it was counted.
    QCOMPARE(r.lines, 0);
}

QTEST_MAIN(TestFastCheck)
#include "tst_fastcheck.moc"
