// A list's column format as the windows give it, and the row-queue model
// that shows it.

#include "platform/framework/lists/BrowseModel.h"
#include "platform/framework/lists/ListFormat.h"

#include <QAbstractItemModelTester>
#include <QTest>

using fw::ListColumn;
using Align = fw::ListColumn::Align;

// Lets QVariant carry the alignment, which the test's data columns and QFETCH need. It stands at
// global scope because the macro specialises a Qt template there.
Q_DECLARE_METATYPE(Align)

namespace {

// In "44L(2)|M~Id~L(2)@S10@" the width is 44, the data is left-aligned with indent 2, the heading
// "Id" has its own alignment and indent, and the picture is @S10.
const char *const kPicker = "44L(2)|M~Id~L(2)@S10@80L(2)|M~First Name~L(2)@S30@80L(2)|M~Last Name~L(2)@S30@"
                            "28L(2)|M~Gender~L(2)@S1@";
// The first three headings give no alignment of their own and are expected to take that of their
// data. Gender gives one, so its data is indented by 11 and its heading by 2.
const char *const kBrowse = "44L(2)|M~Id~@S10@71L(2)|M~First Name~@S30@87L(2)|M~Last Name~@S30@"
                            "28L(11)|M~Gender~L(2)@S1@";
// The first column has width 0 and still counts as a column. The headings give an alignment
// without an indent, which reads as 0. Only this format has "_" and "*", and only its columns are
// expected to be underlined and to have colours.
const char *const kFieldMap =
    "0L(2)|_M*~TABLA~C@s20@28R(2)|_M*~Orden~L@n-7@30R(2)|_M*~Id.~C@n-7@80L(2)|_M*~Campo~C@s20@";

// Fills in ready-made texts, one for each column, and leaves the record empty; letter() does the
// opposite, so its rows get their text from the model's formatter.
fw::BrowseRow row(qint64 position, std::vector<QString> values)
{
    fw::BrowseRow r;
    r.position = position;
    r.values = std::move(values);
    return r;
}

// A row whose record is one letter, shown as it is.
fw::BrowseRow letter(qint64 position, char c)
{
    fw::BrowseRow r;
    r.position = position;
    // One byte, to agree with the record size of 1 set on the model in the filter test.
    r.record = QByteArray(1, c);
    return r;
}

// The record positions of the rows shown, top to bottom.
QList<qint64> shownPositions(const fw::BrowseModel &model)
{
    // Goes through the model's visible rows, so a row held back by the filter does not appear
    // here.
    QList<qint64> out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.index(i, 0).data(fw::BrowseModel::PositionRole).toLongLong();
    return out;
}

} // namespace

class TestBrowseFormat : public QObject {
    Q_OBJECT

private slots:
    void columns_data();
    void columns();
    void flagsOfTheFieldMapList();
    void malformedFormatIsNotValid();
    void modelOverTheQueue();
    void filteredModelKeepsTheRowsItHides();
};

void TestBrowseFormat::columns_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("width");
    QTest::addColumn<Align>("align");
    QTest::addColumn<int>("indent");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<Align>("headingAlign");
    QTest::addColumn<int>("headingIndent");
    QTest::addColumn<QString>("picture");
    QTest::newRow("picker id") << kPicker << 0 << 44 << Align::Left << 2 << "Id" << Align::Left << 2 << "@S10";
    QTest::newRow("picker first name") << kPicker << 1 << 80 << Align::Left << 2 << "First Name" << Align::Left << 2
                                       << "@S30";
    QTest::newRow("picker gender") << kPicker << 3 << 28 << Align::Left << 2 << "Gender" << Align::Left << 2 << "@S1";
    QTest::newRow("browse last name, heading as data")
        << kBrowse << 2 << 87 << Align::Left << 2 << "Last Name" << Align::Left << 2 << "@S30";
    QTest::newRow("browse gender, own heading indent")
        << kBrowse << 3 << 28 << Align::Left << 11 << "Gender" << Align::Left << 2 << "@S1";
    QTest::newRow("field map tabla, hidden")
        << kFieldMap << 0 << 0 << Align::Left << 2 << "TABLA" << Align::Center << 0 << "@s20";
    QTest::newRow("field map orden") << kFieldMap << 1 << 28 << Align::Right << 2 << "Orden" << Align::Left << 0
                                     << "@n-7";
    QTest::newRow("field map id") << kFieldMap << 2 << 30 << Align::Right << 2 << "Id." << Align::Center << 0 << "@n-7";
    QTest::newRow("field map campo") << kFieldMap << 3 << 80 << Align::Left << 2 << "Campo" << Align::Center << 0
                                     << "@s20";
}

void TestBrowseFormat::columns()
{
    QFETCH(QString, format);
    QFETCH(int, column);
    QFETCH(int, width);
    QFETCH(Align, align);
    QFETCH(int, indent);
    QFETCH(QString, heading);
    QFETCH(Align, headingAlign);
    QFETCH(int, headingIndent);
    QFETCH(QString, picture);
    const fw::ListFormat f(format);
    QVERIFY(f.isValid());
    // All three formats describe four columns, so one count serves every data row.
    QCOMPARE(f.count(), 4);
    const ListColumn &c = f.column(column);
    QCOMPARE(c.width, width);
    QCOMPARE(c.align, align);
    QCOMPARE(c.indent, indent);
    QCOMPARE(c.heading, heading);
    QCOMPARE(c.headingAlign, headingAlign);
    QCOMPARE(c.headingIndent, headingIndent);
    QCOMPARE(c.picture, picture);
    QVERIFY(c.rightBorder);
    QVERIFY(c.resizable);
}

void TestBrowseFormat::flagsOfTheFieldMapList()
{
    const fw::ListFormat fieldMap(QString::fromLatin1(kFieldMap));
    for (const ListColumn &c : fieldMap.columns()) {
        QVERIFY(c.underline);
        QVERIFY(c.colours);
    }
    const fw::ListFormat picker(QString::fromLatin1(kPicker));
    for (const ListColumn &c : picker.columns()) {
        QVERIFY(!c.underline);
        QVERIFY(!c.colours);
    }
}

// Each string breaks the format in one place: a heading that is never closed, a column without a
// width, and an indent without its closing bracket.
void TestBrowseFormat::malformedFormatIsNotValid()
{
    QVERIFY(!fw::ListFormat(QStringLiteral("44L(2)|M~Id")).isValid());
    QVERIFY(!fw::ListFormat(QStringLiteral("L(2)|M~Id~@S10@")).isValid());
    QVERIFY(!fw::ListFormat(QStringLiteral("44L(2|M~Id~@S10@")).isValid());
}

void TestBrowseFormat::modelOverTheQueue()
{
    fw::BrowseModel model;
    // Watches the model's signals through every change below and fails the test when they disagree
    // with the rows, so each operation is also checked for how it announces itself.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setColumns(fw::ListFormat(QString::fromLatin1(kFieldMap)).columns());
    QCOMPARE(model.columnCount(), 4);
    model.append({row(11, {"PEO", "1", "2", "PEO:FIRSTNAME"}), row(12, {"PEO", "2", "3", "PEO:LASTNAME"})});
    model.prepend({row(10, {"PEO", "0", "1", "PEO:ID"})});
    // Index 3 equals the row count at this point, so the row goes in at the end. The positions now
    // run 10, 11, 12, 13 from top to bottom.
    model.insertAt(3, row(13, {"PEO", "3", "4", "PEO:GENDER"}));
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("PEO:ID"));
    QCOMPARE(model.index(3, 1).data().toString(), QStringLiteral("3"));
    QCOMPARE(model.index(2, 0).data(fw::BrowseModel::PositionRole).toLongLong(), 12);
    QCOMPARE(model.indexOf(13), 3);
    QCOMPARE(model.indexOf(99), -1);
    // The alignment can carry a vertical part as well, so only the horizontal part is compared.
    // This column has right-aligned cells under a left-aligned heading.
    QCOMPARE(model.index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
             Qt::AlignRight);
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>()
                 & Qt::AlignHorizontal_Mask,
             Qt::AlignLeft);
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Id."));

    // Colours of a row, where the queue gives them.
    QVERIFY(!model.index(1, 0).data(Qt::BackgroundRole).isValid());
    fw::BrowseRow silver = model.row(1);
    // One entry for each of the four columns, with only the second colour set. The unset ones are
    // invalid QColors, and the model must answer an invalid value for them, as the foreground
    // check below shows.
    silver.colours.assign(4, fw::CellColours{{}, QColor(0xC0, 0xC0, 0xC0), {}, {}});
    model.replaceAt(1, silver);
    QCOMPARE(model.index(1, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(0xC0, 0xC0, 0xC0));
    QVERIFY(!model.index(1, 2).data(Qt::ForegroundRole).isValid());

    // Takes off position 10 at the front and 13 at the back, leaving 11 and 12.
    model.removeFront(1);
    model.removeBack(1);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("PEO:FIRSTNAME"));
    model.removeAt(0);
    // One row is left and five are asked for: the model removes what it has and ends empty.
    model.removeFront(5);
    QCOMPARE(model.rowCount(), 0);
    model.append({row(1, {"a", "b", "c", "d"})});
    model.clear();
    QVERIFY(model.isEmpty());
}

// A list holding every record shows those its filter passes; the others
// stay held in their places through inserts and moved rows, and come back
// when the filter is widened.
void TestBrowseFormat::filteredModelKeepsTheRowsItHides()
{
    fw::BrowseModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setColumns(fw::ListFormat(QString::fromLatin1(kBrowse)).columns());
    model.setRecordSize(1);
    // Ignores the column number, so every column of a row shows the same letter.
    model.setFormatter([](const char *record, int) { return QString(QLatin1Char(*record)); });
    const fw::BrowseModel::Predicate lower = [](const char *record) { return *record >= 'a' && *record <= 'z'; };
    // Rows added between beginLoad and endLoad are filtered when the load ends. The lower-case
    // filter then shows positions 1, 3 and 5 and keeps 2 and 4 held.
    model.beginLoad();
    for (const auto &[position, c] :
         std::vector<std::pair<qint64, char>>{{1, 'a'}, {2, 'B'}, {3, 'c'}, {4, 'D'}, {5, 'e'}})
        model.appendLoaded(letter(position, c));
    model.endLoad(lower);
    QCOMPARE(shownPositions(model), (QList<qint64>{1, 3, 5}));
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("c"));

    // Inserted below the first row shown: among the held rows it goes after that row's hidden neighbour.
    model.insertAt(1, letter(6, 'f'));
    QCOMPARE(shownPositions(model), (QList<qint64>{1, 6, 3, 5}));
    model.setFilter({});
    QCOMPARE(shownPositions(model), (QList<qint64>{1, 2, 6, 3, 4, 5}));
    model.setFilter(lower);
    QCOMPARE(shownPositions(model), (QList<qint64>{1, 6, 3, 5}));

    // A row moved to the end stays shown while the filter passes it; changed
    // so that it does not, it leaves the rows shown but stays held.
    const auto toEnd = [&model](const char *, drv::RecordPosition) { return model.heldCount(); };
    // Shown row 1 is position 6. Moved to the end of the held rows it follows 1, 3 and 5 in the
    // list, so its new index is 3.
    QCOMPARE(model.moveHeld(1, toEnd, lower), 3);
    QCOMPARE(shownPositions(model), (QList<qint64>{1, 3, 5, 6}));
    model.replaceAt(0, letter(1, 'A'));
    // The filter is tried again during the move, and the "A" now in the row fails it. The answer
    // -1 says that the row is no longer shown.
    QCOMPARE(model.moveHeld(
                 0, [](const char *, drv::RecordPosition) { return 0; }, lower),
             -1);
    QCOMPARE(shownPositions(model), (QList<qint64>{3, 5, 6}));
    // Narrowing looks only at the rows shown; widening brings every held row back, in order.
    model.narrowFilter([](const char *record) { return *record != 'e'; });
    QCOMPARE(shownPositions(model), (QList<qint64>{3, 6}));
    model.setFilter({});
    QCOMPARE(shownPositions(model), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    // The replaced record was kept while its row was hidden.
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("A"));
}

QTEST_MAIN(TestBrowseFormat)
#include "tst_browseformat.moc"
