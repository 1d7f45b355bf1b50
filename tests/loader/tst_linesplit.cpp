// Cutting a line into the people record along the map's field numbers,
// without a table: what each field holds afterwards, padding included; the
// pieces handed out where the separators fall at the edges of the blocks the
// splitter compares at once; and a million lines split the way the loads
// split them and by one memchr a piece, giving the same records.
#include "loader/LineSplit.h"

#include <QTest>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using Fields = QList<int>;

// The record as the line before left it: every field visibly set.
PEO::RECORD previousLine()
{
    // Nonblank values tell a field that was not assigned from one given an empty piece: the first
    // leaves "Viejo" in place, the second leaves thirty blanks.
    PEO::RECORD r;
    r.ID = 7;
    r.FIRSTNAME = "Viejo";
    r.LASTNAME = "Anterior";
    r.GENDER = "X";
    return r;
}

QByteArray padded(const QByteArray &text, int width)
{
    // Brings an expected text to the stored form of a fixed-width field: "Ana" with width 30
    // becomes three letters and 27 blanks. The last argument also cuts a text that is longer than
    // the width.
    return text.leftJustified(width, ' ', true);
}

// A line of `length` letters with separators at the given places (from 0).
QByteArray lineWithSeparators(int length, std::initializer_list<int> at)
{
    QByteArray line(length, 'x');
    for (int i = 0; i < length; ++i)
        line[i] = char('a' + i % 26);
    // A separator replaces the letter at its place and shifts nothing, so a piece's letters show
    // where it was cut. With separators at 15 and 16 the next piece starts with "r", the letter of
    // place 17.
    for (const int i : at)
        line[i] = ';';
    return line;
}

// "field=piece" for each piece handed out, split with the scan given.
template <loader::SplitScan Scan>
QList<QByteArray> piecesOf(const QByteArray &line, char separator, const std::vector<std::int16_t> &rows)
{
    QList<QByteArray> seen;
    loader::splitLine<Scan>({line.constData(), std::size_t(line.size())}, separator, rows,
                            [&](int field, std::string_view piece) {
                                // The piece is a view into the line, so its bytes are copied for
                                // the comparison after the split. The length is passed along
                                // because a piece is not ended by a zero byte.
                                seen << QByteArray::number(field) + '=' + QByteArray(piece.data(), qsizetype(piece.size()));
                            });
    return seen;
}

} // namespace

class tst_LineSplit : public QObject {
    Q_OBJECT
private slots:
    void splitAndAssign_data();
    void splitAndAssign();
    void piecesHandedOut_data();
    void piecesHandedOut();
    void aMillionLinesSplitAsByMemchr();
};

void tst_LineSplit::splitAndAssign_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<char>("separator");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("last");
    QTest::addColumn<QByteArray>("gender");

    // The numbers name the record's fields: 1 is ID, 2 FIRSTNAME, 3 LASTNAME and 4 GENDER. Without
    // a 1 in the map the identifier stays at the previous line's 7.
    const Fields names{2, 3, 4};
    const QByteArray long255 = [] {
        QByteArray l;
        for (int i = 0; l.size() < 255; ++i)
            l += char('A' + i % 26);
        return l;
    }();

    QTest::newRow("as many pieces as rows") << QByteArray("Ana;Perez;F") << ';' << names << 7 << QByteArray("Ana")
                                            << QByteArray("Perez") << QByteArray("F");
    QTest::newRow("fewer pieces: the gender keeps the previous line's")
        << QByteArray("Ana;Perez") << ';' << names << 7 << QByteArray("Ana") << QByteArray("Perez") << QByteArray("X");
    QTest::newRow("more pieces: the last row gets its own piece only")
        << QByteArray("Ana;Perez;F;extra") << ';' << names << 7 << QByteArray("Ana") << QByteArray("Perez")
        << QByteArray("F");
    QTest::newRow("empty pieces at both ends")
        << QByteArray(";Perez;") << ';' << names << 7 << QByteArray("") << QByteArray("Perez") << QByteArray("");
    // One separator makes two pieces, both empty. They blank the two names, while the third row
    // gets no piece and the gender keeps "X".
    QTest::newRow("a separator alone: two empty pieces")
        << QByteArray(";") << ';' << names << 7 << QByteArray("") << QByteArray("") << QByteArray("X");
    QTest::newRow("blanks inside the pieces stay") << QByteArray("Ana ; Perez") << ';' << names << 7
                                                   << QByteArray("Ana ") << QByteArray(" Perez") << QByteArray("X");
    QTest::newRow("leading blanks of the line stay") << QByteArray("  Ana;Perez") << ';' << names << 7
                                                     << QByteArray("  Ana") << QByteArray("Perez") << QByteArray("X");
    QTest::newRow("no rows: nothing assigned") << QByteArray("Ana;Perez;F") << ';' << Fields{} << 7
                                               << QByteArray("Viejo") << QByteArray("Anterior") << QByteArray("X");
    // An empty line counts as no piece rather than one empty piece; otherwise the first name would
    // come out blank here.
    QTest::newRow("empty line: nothing assigned")
        << QByteArray("") << ';' << names << 7 << QByteArray("Viejo") << QByteArray("Anterior") << QByteArray("X");
    QTest::newRow("line of blanks is empty once clipped")
        << QByteArray("     ") << ';' << names << 7 << QByteArray("Viejo") << QByteArray("Anterior") << QByteArray("X");
    QTest::newRow("colon on a semicolon line: the whole line to the first row")
        << QByteArray("Ana;Perez;F") << ':' << names << 7 << QByteArray("Ana;Perez;F") << QByteArray("Anterior")
        << QByteArray("X");
    QTest::newRow("underscore separator") << QByteArray("Ana_Perez_F") << '_' << names << 7 << QByteArray("Ana")
                                          << QByteArray("Perez") << QByteArray("F");
    // Rows and pieces are paired by position, whatever the field number: "Ana" goes to 2, "X" to 0
    // and is dropped, "Perez" to 3. Skipping the row without its piece would put "X" into the last
    // name.
    QTest::newRow("field 0 drops its piece, later rows still get later pieces")
        << QByteArray("Ana;X;Perez") << ';' << Fields{2, 0, 3} << 7 << QByteArray("Ana") << QByteArray("Perez")
        << QByteArray("X");
    QTest::newRow("field 5 and field -1 name nothing") << QByteArray("Ana;a;b;Perez") << ';' << Fields{2, 5, -1, 3} << 7
                                                       << QByteArray("Ana") << QByteArray("Perez") << QByteArray("X");
    QTest::newRow("map order is not field order") << QByteArray("F;Perez;Ana") << ';' << Fields{4, 3, 2} << 7
                                                  << QByteArray("Ana") << QByteArray("Perez") << QByteArray("F");
    // The first name has 34 letters and keeps 30: the 26 capitals and "abcd". The gender holds one
    // byte, so "Femenino" leaves "F".
    QTest::newRow("text cut to the field's width")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh;Perez;Femenino") << ';' << names << 7
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcd") << QByteArray("Perez") << QByteArray("F");
    QTest::newRow("255 characters without a separator go to the first row")
        << long255 << ';' << names << 7 << long255.left(30) << QByteArray("Anterior") << QByteArray("X");
    // The literals are broken after the escapes because a hexadecimal escape takes in as many hex
    // digits as follow, and the "a" after \xED or \xF1 would be read as one of them.
    QTest::newRow("Windows-1252 bytes kept as they are") << QByteArray("Mar\xED"
                                                                       "a Jos\xE9;Pe\xF1"
                                                                       "a;\xC9")
                                                         << ';' << names << 7
                                                         << QByteArray("Mar\xED"
                                                                       "a Jos\xE9")
                                                         << QByteArray("Pe\xF1"
                                                                       "a")
                                                         << QByteArray("\xC9");
    // Each letter is one byte in Windows-1252, so the thirty-first, \xE9, is the one cut off.
    QTest::newRow("thirty accented letters fill the field exactly")
        << QByteArray(30, '\xE1') + "\xE9;x" << ';' << names << 7 << QByteArray(30, '\xE1') << QByteArray("x")
        << QByteArray("X");

    // Two rows only, so in the identifier cases the last name and the gender keep the previous
    // line's values.
    const Fields idFirst{1, 2};
    QTest::newRow("identifier: digits") << QByteArray("42;Ana") << ';' << idFirst << 42 << QByteArray("Ana")
                                        << QByteArray("Anterior") << QByteArray("X");
    QTest::newRow("identifier: blanks and a sign") << QByteArray("  -17;Ana") << ';' << idFirst << -17
                                                   << QByteArray("Ana") << QByteArray("Anterior") << QByteArray("X");
    QTest::newRow("identifier: digits then letters") << QByteArray("12abc;Ana") << ';' << idFirst << 12
                                                     << QByteArray("Ana") << QByteArray("Anterior") << QByteArray("X");
    QTest::newRow("identifier: not a number is 0") << QByteArray("abc;Ana") << ';' << idFirst << 0 << QByteArray("Ana")
                                                   << QByteArray("Anterior") << QByteArray("X");
    QTest::newRow("identifier: empty piece is 0")
        << QByteArray(";Ana") << ';' << idFirst << 0 << QByteArray("Ana") << QByteArray("Anterior") << QByteArray("X");
    // Twenty nines exceed even a 64-bit integer, so the conversion must stop at the limit,
    // 2147483647, rather than wrap around while adding digits.
    QTest::newRow("identifier: beyond its range, the largest it holds")
        << QByteArray("99999999999999999999;Ana") << ';' << idFirst << std::numeric_limits<std::int32_t>::max()
        << QByteArray("Ana") << QByteArray("Anterior") << QByteArray("X");
    // One below the smallest 32-bit value, -2147483648, so an off-by-one in the lower limit would
    // show.
    QTest::newRow("identifier: below its range, the smallest it holds")
        << QByteArray("-2147483649;Ana") << ';' << idFirst << std::numeric_limits<std::int32_t>::min()
        << QByteArray("Ana") << QByteArray("Anterior") << QByteArray("X");
    QTest::newRow("identifier: a tab and a plus sign before the digits")
        << QByteArray("\t+8;Ana") << ';' << idFirst << 8 << QByteArray("Ana") << QByteArray("Anterior")
        << QByteArray("X");
    QTest::newRow("identifier: a sign alone is 0") << QByteArray("-;Ana") << ';' << idFirst << 0 << QByteArray("Ana")
                                                   << QByteArray("Anterior") << QByteArray("X");
}

void tst_LineSplit::splitAndAssign()
{
    QFETCH(QByteArray, line);
    QFETCH(char, separator);
    QFETCH(Fields, fields);
    QFETCH(int, id);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, last);
    QFETCH(QByteArray, gender);

    const std::vector<std::int16_t> rows(fields.begin(), fields.end());
    PEO::RECORD r = previousLine();
    // As the load run hands a line over: trailing blanks removed.
    loader::splitAndAssign(r, loader::clipLine({line.constData(), std::size_t(line.size())}), separator, rows);

    QCOMPARE(r.ID, id);
    // The bytes are compared over the field's full width, so letters of the previous line left
    // behind a shorter piece would fail the test, as the "or" of "Anterior" after a short name.
    QCOMPARE(r.FIRSTNAME.bytes(), padded(first, 30));
    QCOMPARE(r.LASTNAME.bytes(), padded(last, 30));
    QCOMPARE(r.GENDER.bytes(), padded(gender, 1));
}

// What the callback receives: one call per row that gets a piece, in order,
// with the row's field number as it stands.
void tst_LineSplit::piecesHandedOut_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QList<QByteArray>>("calls"); // "field=piece"

    // The line has four pieces, the last one empty after the closing separator, so rows 5 and 6
    // get no call at all rather than an empty one.
    QTest::newRow("rows beyond the last piece are not called")
        << QByteArray("a;;b;") << Fields{1, 2, 3, 4, 5, 6} << QList<QByteArray>{"1=a", "2=", "3=b", "4="};
    // Numbers that name no field, such as 9 and 0, still reach the callback; it is the assignment
    // to the record that drops them.
    QTest::newRow("pieces beyond the last row are not handed out")
        << QByteArray("a;b;c") << Fields{9, 0} << QList<QByteArray>{"9=a", "0=b"};
    QTest::newRow("empty line: no call") << QByteArray() << Fields{1, 2} << QList<QByteArray>{};
    QTest::newRow("no separator: the whole line once")
        << QByteArray("a b c") << Fields{3, 4} << QList<QByteArray>{"3=a b c"};

    // Where the separators fall among the bytes compared at once: the short
    // line read in halves, the first and last byte of a block of 16, the
    // last block read from the line's end, past the first 64 bytes.
    const Fields six{1, 2, 3, 4, 5, 6};
    QTest::newRow("three bytes, separator in the middle") << QByteArray("a;b") << six << QList<QByteArray>{"1=a", "2=b"};
    QTest::newRow("seven bytes, separators at both ends")
        << QByteArray(";abcde;") << six << QList<QByteArray>{"1=", "2=abcde", "3="};
    // Read as two halves of eight bytes, places 0 to 7 and 7 to 14 share byte 7. The separator
    // there must count once, or an extra empty piece would appear.
    QTest::newRow("fifteen bytes, halves overlapping")
        << lineWithSeparators(15, {6, 7, 8}) << six << QList<QByteArray>{"1=abcdef", "2=", "3=", "4=jklmno"};
    QTest::newRow("sixteen bytes, last one a separator")
        << lineWithSeparators(16, {15}) << six << QList<QByteArray>{"1=abcdefghijklmno", "2="};
    // A block of 16 that ends with the line starts at place 1 and covers bytes 1 to 16, of which
    // only the last was not seen before.
    QTest::newRow("seventeen bytes, separator at 16 read from the line's end")
        << lineWithSeparators(17, {16}) << six << QList<QByteArray>{"1=abcdefghijklmnop", "2="};
    // Places 15 and 31 end a block and 16 and 32 start the next, so empty pieces straddle both
    // edges. The third piece runs from 17 to 30, "r" to "e".
    QTest::newRow("separators on both sides of a block's edge")
        << lineWithSeparators(40, {15, 16, 31, 32}) << six
        << QList<QByteArray>{"1=abcdefghijklmno", "2=", "3=rstuvwxyzabcde", "4=", "5=hijklmn"};
    // Place 63 is the last of the first 64 bytes, 64 and 65 belong to what follows. The piece
    // before 63 has 63 letters and the last one covers places 66 to 69, "opqr".
    QTest::newRow("separator at 63, 64 and 65: the next window")
        << lineWithSeparators(70, {63, 64, 65}) << six
        << QList<QByteArray>{"1=abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijk", "2=", "3=", "4=opqr"};
    // A long stretch without a hit: the first piece must keep its start at 0 across several
    // windows and come out with 201 letters, followed by the 53 from place 202 on.
    QTest::newRow("first separator after 200 bytes")
        << lineWithSeparators(255, {201}) << Fields{1, 2}
        << QList<QByteArray>{"1=" + lineWithSeparators(255, {}).left(201), "2=" + lineWithSeparators(255, {}).mid(202)};
    // Ten separators but three rows: handing out must stop in the middle of a block's hits, before
    // it reads past the end of the map.
    QTest::newRow("more separators in a block than rows")
        << QByteArray(";;;;;;;;;;") << Fields{1, 2, 3} << QList<QByteArray>{"1=", "2=", "3="};
}

void tst_LineSplit::piecesHandedOut()
{
    QFETCH(QByteArray, line);
    QFETCH(Fields, fields);
    QFETCH(QList<QByteArray>, calls);

    const std::vector<std::int16_t> rows(fields.begin(), fields.end());
    // Checked against the written expectation as well as through Memchr below, so an error common
    // to both scans would still show. The six numbers in the map exceed the pieces of most lines,
    // which brings out surplus calls.
    QCOMPARE(piecesOf<loader::kSplitScan>(line, ';', rows), calls);
    // The scan every platform has hands out the same pieces.
    QCOMPARE(piecesOf<loader::SplitScan::Memchr>(line, ';', rows), calls);
}

// Lines of random bytes (every byte value, separators of each kind, pieces
// of every length up to past a window, lines up to the record's 255
// characters) split into the people record along maps of up to six rows:
// the records are those that one memchr a piece makes.
void tst_LineSplit::aMillionLinesSplitAsByMemchr()
{
    // The seed is fixed and the generator's numbers are used directly, not through a library
    // distribution whose results may differ between implementations, so a failing line comes up
    // again in the next run.
    std::mt19937 random(20);
    const char separators[] = {';', ':', '_'};
    // Besides plain maps there are one out of order with the numbers 0 and 5 that name no field,
    // an empty one, and one that names fields twice, where the later piece overwrites the earlier.
    const std::vector<std::vector<std::int16_t>> maps = {
        {2, 3, 4}, {1, 2, 3, 4}, {3}, {4, 0, 2, 5, 3, 1}, {}, {2, 2, 3, 3, 4, 4},
    };
    std::string line;
    long differing = 0;
    PEO::RECORD before = previousLine(), now = previousLine();
    for (int n = 0; n < 1000000; ++n) {
        const char separator = separators[random() % 3];
        line.clear();
        // About one line in four may reach 255 bytes; the others stay below 48, where the handling
        // of short lines and last blocks does most of the work.
        const std::size_t length = random() % 4 == 0 ? random() % 256 : random() % 48;
        while (line.size() < length) {
            // Pieces of lengths that fall on every place of a block.
            const std::size_t piece = random() % 20 == 0 ? random() % 90 : random() % 18;
            for (std::size_t i = 0; i < piece && line.size() < length; ++i)
                line += char(random() % 8 == 0 ? random() % 256 : 'a' + random() % 26);
            // Asked again because the piece may have filled the line. Each round that leaves room
            // adds at least this one byte, so the outer loop ends even when pieces are empty.
            if (line.size() < length)
                line += random() % 3 == 0 ? separators[random() % 3] : separator;
        }
        const std::vector<std::int16_t> &rows = maps[std::size_t(n) % maps.size()];
        // A view into the string, valid only until the next round clears it.
        const std::string_view clipped = loader::clipLine(line);
        loader::splitAndAssignBy<loader::SplitScan::Memchr>(before, clipped, separator, rows);
        loader::splitAndAssign(now, clipped, separator, rows);
        // Both records carry on from line to line, so this also compares fields the current line
        // did not touch. One written by mistake shows as well as one missed.
        if (std::memcmp(&before, &now, sizeof before) != 0) {
            ++differing;
            // Otherwise a single difference would be counted again on the following lines until
            // the field was assigned anew.
            now = before; // each line on from the same record
        }
    }
    // Compared once after the loop, as a count of lines; the suffix gives both sides the type
    // long, which QCOMPARE requires to match.
    QCOMPARE(differing, 0L);
}

// Splitting works on memory alone, so the tests run without an application object or event loop.
QTEST_APPLESS_MAIN(tst_LineSplit)
#include "tst_linesplit.moc"
