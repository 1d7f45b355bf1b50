// Cutting a line into the people record along the map's field numbers,
// without a table: what each field holds afterwards, padding included.
#include "loader/LineSplit.h"

#include <QTest>

#include <limits>
#include <vector>

namespace {

using Fields = QList<int>;

// The record as the line before left it: every field visibly set.
PEO::RECORD previousLine()
{
    PEO::RECORD r;
    r.ID = 7;
    r.FIRSTNAME = "Viejo";
    r.LASTNAME = "Anterior";
    r.GENDER = "X";
    return r;
}

QByteArray padded(const QByteArray &text, int width)
{
    return text.leftJustified(width, ' ', true);
}

} // namespace

class tst_LineSplit : public QObject {
    Q_OBJECT
private slots:
    void splitAndAssign_data();
    void splitAndAssign();
    void piecesHandedOut_data();
    void piecesHandedOut();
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
    QTest::newRow("a separator alone: two empty pieces")
        << QByteArray(";") << ';' << names << 7 << QByteArray("") << QByteArray("") << QByteArray("X");
    QTest::newRow("blanks inside the pieces stay") << QByteArray("Ana ; Perez") << ';' << names << 7
                                                   << QByteArray("Ana ") << QByteArray(" Perez") << QByteArray("X");
    QTest::newRow("leading blanks of the line stay") << QByteArray("  Ana;Perez") << ';' << names << 7
                                                     << QByteArray("  Ana") << QByteArray("Perez") << QByteArray("X");
    QTest::newRow("no rows: nothing assigned") << QByteArray("Ana;Perez;F") << ';' << Fields{} << 7
                                               << QByteArray("Viejo") << QByteArray("Anterior") << QByteArray("X");
    QTest::newRow("empty line: nothing assigned")
        << QByteArray("") << ';' << names << 7 << QByteArray("Viejo") << QByteArray("Anterior") << QByteArray("X");
    QTest::newRow("line of blanks is empty once clipped")
        << QByteArray("     ") << ';' << names << 7 << QByteArray("Viejo") << QByteArray("Anterior") << QByteArray("X");
    QTest::newRow("colon on a semicolon line: the whole line to the first row")
        << QByteArray("Ana;Perez;F") << ':' << names << 7 << QByteArray("Ana;Perez;F") << QByteArray("Anterior")
        << QByteArray("X");
    QTest::newRow("underscore separator") << QByteArray("Ana_Perez_F") << '_' << names << 7 << QByteArray("Ana")
                                          << QByteArray("Perez") << QByteArray("F");
    QTest::newRow("field 0 drops its piece, later rows still get later pieces")
        << QByteArray("Ana;X;Perez") << ';' << Fields{2, 0, 3} << 7 << QByteArray("Ana") << QByteArray("Perez")
        << QByteArray("X");
    QTest::newRow("field 5 and field -1 name nothing") << QByteArray("Ana;a;b;Perez") << ';' << Fields{2, 5, -1, 3} << 7
                                                       << QByteArray("Ana") << QByteArray("Perez") << QByteArray("X");
    QTest::newRow("map order is not field order") << QByteArray("F;Perez;Ana") << ';' << Fields{4, 3, 2} << 7
                                                  << QByteArray("Ana") << QByteArray("Perez") << QByteArray("F");
    QTest::newRow("text cut to the field's width")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh;Perez;Femenino") << ';' << names << 7
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcd") << QByteArray("Perez") << QByteArray("F");
    QTest::newRow("255 characters without a separator go to the first row")
        << long255 << ';' << names << 7 << long255.left(30) << QByteArray("Anterior") << QByteArray("X");
    QTest::newRow("Windows-1252 bytes kept as they are") << QByteArray("Mar\xED"
                                                                       "a Jos\xE9;Pe\xF1"
                                                                       "a;\xC9")
                                                         << ';' << names << 7
                                                         << QByteArray("Mar\xED"
                                                                       "a Jos\xE9")
                                                         << QByteArray("Pe\xF1"
                                                                       "a")
                                                         << QByteArray("\xC9");
    QTest::newRow("thirty accented letters fill the field exactly")
        << QByteArray(30, '\xE1') + "\xE9;x" << ';' << names << 7 << QByteArray(30, '\xE1') << QByteArray("x")
        << QByteArray("X");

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
    QTest::newRow("identifier: beyond its range, the largest it holds")
        << QByteArray("99999999999999999999;Ana") << ';' << idFirst << std::numeric_limits<std::int32_t>::max()
        << QByteArray("Ana") << QByteArray("Anterior") << QByteArray("X");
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

    QTest::newRow("rows beyond the last piece are not called")
        << QByteArray("a;;b;") << Fields{1, 2, 3, 4, 5, 6} << QList<QByteArray>{"1=a", "2=", "3=b", "4="};
    QTest::newRow("pieces beyond the last row are not handed out")
        << QByteArray("a;b;c") << Fields{9, 0} << QList<QByteArray>{"9=a", "0=b"};
    QTest::newRow("empty line: no call") << QByteArray() << Fields{1, 2} << QList<QByteArray>{};
    QTest::newRow("no separator: the whole line once")
        << QByteArray("a b c") << Fields{3, 4} << QList<QByteArray>{"3=a b c"};
}

void tst_LineSplit::piecesHandedOut()
{
    QFETCH(QByteArray, line);
    QFETCH(Fields, fields);
    QFETCH(QList<QByteArray>, calls);

    const std::vector<std::int16_t> rows(fields.begin(), fields.end());
    QList<QByteArray> seen;
    loader::splitLine({line.constData(), std::size_t(line.size())}, ';', rows, [&](int field, std::string_view piece) {
        seen << QByteArray::number(field) + '=' + QByteArray(piece.data(), qsizetype(piece.size()));
    });
    QCOMPARE(seen, calls);
}

QTEST_APPLESS_MAIN(tst_LineSplit)
#include "tst_linesplit.moc"
