// The people report as the browse runs it: the people of one last name in
// key order, every line and heading where the page puts it, pages of 26 lines
// with their header and footer, nobody found, the hidden progress behind the
// wait cursor, a cancelled run, printing to a PDF file.

#include "people/support/ReportFixture.h"

#include "core/Globals.h"
#include "core/TableManagers.h"
#include "platform/framework/reports/PrintPreviewDialogs.h"
#include "platform/runtime/PrintDialog.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

namespace {

// Gives a braced list the type the tests need: a bare {...} cannot be streamed into a QTest row
// with <<, and auto would not make a vector of it.
std::vector<Person> people(std::initializer_list<Person> list)
{
    return std::vector<Person>(list);
}

} // namespace

// QTest runs the private slots in the order declared, and a slot whose name has a twin ending in
// _data runs once per row of that twin.
class TestReport : public ReportSuite {
    Q_OBJECT

private slots:
    void printsThePeopleOfTheLastNameInKeyOrder_data();
    void printsThePeopleOfTheLastNameInKeyOrder();
    void detailLineAsDesigned();
    void twentySeventhPersonGoesOnASecondPage();
    void nobodyOfThatNameSaysSoAndShowsNoPreview();
    void progressStaysHiddenBehindTheWaitCursor();
    void printsToAPdfFile_data();
    void printsToAPdfFile();
    void cancelStopsTheRunWithoutAPreview();
};

void TestReport::printsThePeopleOfTheLastNameInKeyOrder_data()
{
    QTest::addColumn<std::vector<Person>>("table");
    QTest::addColumn<QByteArray>("lastName");
    QTest::addColumn<QStringList>("ids");

    // Garcia Lopez begins with the name asked for in the next row, so a search by prefix instead
    // of the whole name would print id 4 too.
    const auto others = people({{1, "Ana", "Zapata", "F"}, {2, "Luis", "Abad", "M"}, {4, "Eva", "Garcia Lopez", "F"}});
    auto three = others;
    // The ids are added as 9, 3, 6, neither rising nor falling, so the expected list comes from
    // the order of addition and not from a sort by id.
    for (Person p : people({{9, "Juan", "Garcia", "M"}, {3, "Rosa", "Garcia", "F"}, {6, "Pedro", "Garcia", "M"}}))
        three.push_back(p);
    // People of one last name follow each other in the order they were added.
    QTest::newRow("three of one last name among others") << three << QByteArray("Garcia") << QStringList{"9", "3", "6"};
    QTest::newRow("a last name nobody else has") << others << QByteArray("Abad") << QStringList{"2"};
    QTest::newRow("the same name in other letters' case")
        << people({{1, "Ana", "PEREZ", "F"}, {2, "Luis", "perez", "M"}, {3, "Eva", "Pereza", "F"}})
        << QByteArray("Perez") << QStringList{"1", "2"};
    // Taken as a pattern, O'Hara% would also bring ids 1 and 3, because a percent stands for
    // nothing or for more letters; only id 2 has the character itself. Id 4 has the other kind of
    // quote.
    QTest::newRow("quotes and percent are plain text") << people({{1, "Ana", "O'Hara", "F"},
                                                                  {2, "Luis", "O'Hara%", "M"},
                                                                  {3, "Eva", "O'Haraz", "F"},
                                                                  {4, "Rui", "O\"Hara", "M"}})
                                                       << QByteArray("O'Hara%") << QStringList{"2"};
    // An underscore read as a wildcard would let id 2 in. Id 3 carries two backslashes where the
    // name has one, so a backslash doubled for escaping and then compared as it stands would pick
    // the wrong person.
    QTest::newRow("underscore and backslash are plain text")
        << people({{1, "Ana", "A_B\\C", "F"}, {2, "Luis", "AXB\\C", "M"}, {3, "Eva", "A_B\\\\C", "F"}})
        << QByteArray("A_B\\C") << QStringList{"1"};
}

void TestReport::printsThePeopleOfTheLastNameInKeyOrder()
{
    QFETCH(std::vector<Person>, table);
    QFETCH(QByteArray, lastName);
    QFETCH(QStringList, ids);
    addPeople(*m_t, table);
    RunningReport report(*m_t, lastName);
    QVERIFY(report.preview());
    const std::vector<DrawnPage> pages = report.pages();
    QCOMPARE(pages.size(), std::size_t(1));
    QCOMPARE(pages[0].column(kIdLeft, kDetailTop, kDetailBottom), ids);
    for (const QString &name : pages[0].column(kLastLeft, kDetailTop, kDetailBottom))
        QCOMPARE(name.toUpper(), QString::fromLatin1(lastName).toUpper());
    QVERIFY(report.close());
    QCOMPARE(int(m_t->GlobalResponse), int(fw::RequestCompleted));
    QVERIFY(!m_t->Access.people->isFileOpen());
}

void TestReport::detailLineAsDesigned()
{
    // Windows-1252, as the records hold it.
    addPeople(*m_t,
              people({{1234567,
                       "Mar\xED"
                       "a Jos\xE9 Fern\xE1"
                       "ndez",
                       "Ib\xE1\xF1"
                       "ez",
                       "F"}}));
    // The literal is split because a hex escape takes in the hex digits that follow it: \xF1 with
    // ez directly after it would swallow the e.
    RunningReport report(*m_t,
                         "Ib\xE1\xF1"
                         "ez");
    QVERIFY(report.preview());
    const DrawnPage page = report.pages().at(0);
    // Header: the title bold and centred over the detail area, the grey box, the headings over it.
    const DrawnText *title = page.find(QStringLiteral("Print the people File by PEO:KeyLastName"));
    QVERIFY(title);
    QVERIFY(title->font.bold());
    // The centre of the title is its left edge plus half its width; 4000 is the middle of the grey
    // box checked below, which runs from 1000 to 7000.
    QVERIFY(std::abs(title->at.x() + title->width / 2 - 4000) < 5);
    QVERIFY(title->at.y() > 1020 && title->at.y() < 1240);
    bool greyBox = false;
    for (const DrawnBox &b : page.boxes)
        greyBox = greyBox || (b.fill == QColor(192, 192, 192) && b.rect.toRect() == QRect(1000, 1260, 6000, 280));
    QVERIFY(greyBox);
    QCOMPARE(page.column(kIdLeft, 1260, 1540), QStringList{"Id"});
    QCOMPARE(page.column(kFirstLeft, 1260, 1540), QStringList{"First Name"});
    QCOMPARE(page.column(kLastLeft, 1260, 1540), QStringList{"Last Name"});
    QCOMPARE(page.column(kGenderLeft, 1260, 1540), QStringList{"Gender"});
    // The line: every field in its column, with its rules and its underline.
    QCOMPARE(page.column(kIdLeft, kDetailTop, kDetailBottom), QStringList{"1234567"});
    QCOMPARE(page.column(kFirstLeft, kDetailTop, kDetailBottom), QStringList{"María José Fernández"});
    QCOMPARE(page.column(kLastLeft, kDetailTop, kDetailBottom), QStringList{"Ibáñez"});
    QCOMPARE(page.column(kGenderLeft, kDetailTop, kDetailBottom), QStringList{"F"});
    // Each column rule is looked for as two pieces, one through the heading (1260 to 1540) and one
    // through the line (1540 to 1820). QLineF compares start with start and end with end, so a
    // rule drawn upwards would not match.
    for (qreal x : {2500, 4000, 5500}) {
        QVERIFY(std::count(page.lines.begin(), page.lines.end(), QLineF(x, 1260, x, 1540)));
        QVERIFY(std::count(page.lines.begin(), page.lines.end(), QLineF(x, 1540, x, 1820)));
    }
    QVERIFY(std::count(page.lines.begin(), page.lines.end(), QLineF(1050, 1820, 6950, 1820)));
    const DrawnText *footer = page.find(QStringLiteral("Page    1"));
    QVERIFY(footer);
    QCOMPARE(footer->at.x(), kFooterLeft);
    QCOMPARE(footer->font.pointSize(), 8);
    QVERIFY(!footer->font.bold());
}

void TestReport::twentySeventhPersonGoesOnASecondPage()
{
    std::vector<Person> table;
    // constData() points into the byte array, so the names are kept in a static array that
    // outlives the table and is not changed while the pointers are in use.
    static QByteArray firsts[30];
    for (int i = 0; i < 27; ++i) {
        firsts[i] = "Nombre " + QByteArray::number(i + 1);
        table.push_back({i + 1, firsts[i].constData(), "Lopez", i % 2 ? "F" : "M"});
    }
    // Lopeza sorts directly after Lopez: a run that passed the end of the name would print id 100
    // below 27 on the second page.
    table.push_back({100, "Otro", "Lopeza", "M"});
    addPeople(*m_t, table);
    RunningReport report(*m_t, "Lopez");
    QVERIFY(report.preview());
    const std::vector<DrawnPage> pages = report.pages();
    QCOMPARE(pages.size(), std::size_t(2));
    QStringList firstPage;
    // Ids 1 to 26 fill the page: 26 lines of 280 from 1540 end at 8820.
    for (int i = 1; i <= 26; ++i)
        firstPage << QString::number(i);
    QCOMPARE(pages[0].column(kIdLeft, kDetailTop, kDetailBottom), firstPage);
    QCOMPARE(pages[1].column(kIdLeft, kDetailTop, kDetailBottom), QStringList{"27"});
    // The lines go down the area 280 apart; the second page starts at the top again.
    std::vector<qreal> baselines;
    // The heading Id stands at the same x, so the height is tested as well and only texts below
    // kDetailTop count.
    for (const DrawnText &t : pages[0].texts) {
        if (std::abs(t.at.x() - kIdLeft) < 5 && t.at.y() > kDetailTop)
            baselines.push_back(t.at.y());
    }
    std::sort(baselines.begin(), baselines.end());
    for (std::size_t i = 1; i < baselines.size(); ++i)
        QVERIFY(std::abs(baselines[i] - baselines[i - 1] - 280) < 1);
    QVERIFY(std::abs(pages[1].find(QStringLiteral("27"))->at.y() - baselines.front()) < 1);
    for (const DrawnPage &p : pages) {
        QVERIFY(p.find(QStringLiteral("Print the people File by PEO:KeyLastName")));
        QCOMPARE(p.column(kIdLeft, 1260, 1540), QStringList{"Id"});
    }
    QCOMPARE(pages[0].column(kFooterLeft, kDetailBottom, 9300), QStringList{"Page    1"});
    QCOMPARE(pages[1].column(kFooterLeft, kDetailBottom, 9300), QStringList{"Page    2"});
}

void TestReport::nobodyOfThatNameSaysSoAndShowsNoPreview()
{
    addPeople(*m_t, people({{1, "Ana", "Zapata", "F"}}));
    BoxScript boxes;
    RunningReport report(*m_t, "Nadie");
    QVERIFY(report.waitEnd());
    QCOMPARE(boxes.captions(), QStringList{"No hay Registros"});
    QCOMPARE(boxes.shown().at(0).text, QStringLiteral("No se encontraron registros disponibles para procesar."));
    QVERIFY(!openPreview());
    QCOMPARE(int(m_t->GlobalResponse), int(fw::RequestCancelled));
    QVERIFY(!QApplication::overrideCursor());
}

void TestReport::progressStaysHiddenBehindTheWaitCursor()
{
    std::vector<Person> table;
    for (int i = 0; i < 60; ++i)
        table.push_back({i + 1, "Nombre", "Ruiz", "F"});
    addPeople(*m_t, table);
    // Looked at between the run's batches, when the events waiting have their turn.
    int looks = 0;
    // wait starts true and can only fall, shown starts false and can only rise, so one bad look
    // decides the result. With no look at all both would pass, hence the check that looks is above
    // zero.
    bool wait = true;
    bool shown = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (openPreview())
            return;
        ++looks;
        wait = wait && QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        shown = shown || progressWindowOnScreen();
    });
    // An interval of 0 fires as soon as the event loop has dealt with what is waiting; the timer
    // starts before the report so that the first batches are seen.
    watch.start(0);
    RunningReport report(*m_t, "Ruiz");
    QVERIFY(report.preview());
    watch.stop();
    QVERIFY(looks > 0);
    QVERIFY(wait);
    QVERIFY(!shown);
    QVERIFY(!QApplication::overrideCursor());
}

void TestReport::printsToAPdfFile_data()
{
    // An empty pagesToPrint leaves the page choice of the preview untouched. The 60 people of the
    // test make pages of 26, 26 and 8, hence 3.
    QTest::addColumn<QString>("pagesToPrint");
    QTest::addColumn<int>("printed");
    QTest::newRow("every page") << QString() << 3;
    QTest::newRow("the pages chosen") << QStringLiteral("1, 3") << 2;
    QTest::newRow("one page") << QStringLiteral("2") << 1;
}

void TestReport::printsToAPdfFile()
{
    QFETCH(QString, pagesToPrint);
    QFETCH(int, printed);
    std::vector<Person> table;
    for (int i = 0; i < 60; ++i)
        table.push_back({i + 1, "Nombre", "Vega", "M"});
    addPeople(*m_t, table);
    const QString pdf = QDir(m_dir->path()).filePath(QStringLiteral("report.pdf"));
    int asked = 0;
    rt::setPrintDialogHandler([&](QPrinter &printer, int lastPage) {
        ++asked;
        // QCOMPARE leaves its function with a bare return, which a lambda that returns a
        // PrintChoice cannot do. The inner lambda takes that return; a mismatch is still recorded
        // and the printing goes on.
        [&] { QCOMPARE(lastPage, 3); }();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return rt::PrintChoice{true, 0, 0};
    });
    RunningReport report(*m_t, "Vega");
    QVERIFY(report.preview());
    if (!pagesToPrint.isEmpty()) {
        report.action("?PAGESTOPRINT")->trigger();
        // The pointer clears itself when the dialog is deleted, which is what the wait at the end
        // of this block relies on.
        QPointer<fw::PreviewPagesDialog> dialog = awaitDialog<fw::PreviewPagesDialog>();
        QVERIFY(dialog);
        auto *entry = controlOf<QLineEdit>(dialog, "?PAGES");
        QCOMPARE(entry->text(), QStringLiteral("1-3"));
        entry->setFocus();
        // The field opens with 1-3 in it; with the text selected, the keys typed replace it
        // instead of adding to it.
        entry->selectAll();
        QTest::keyClicks(entry, pagesToPrint);
        controlOf<QPushButton>(dialog, "?OK")->click();
        QTRY_VERIFY(!dialog);
    }
    report.control<QToolButton>("?TBARPRINT")->click();
    QVERIFY(report.waitEnd());
    QCOMPARE(asked, 1);
    QCOMPARE(pdfPages(pdf), printed);
    QCOMPARE(int(m_t->GlobalResponse), int(fw::RequestCompleted));
}

void TestReport::cancelStopsTheRunWithoutAPreview()
{
    // Without the process request the progress window shows and every person is printed.
    std::vector<Person> table;
    // Enough records that the run is still going when the timer finds the progress window; the
    // name changes from Abad to Soto at id 10001.
    for (int i = 0; i < 20000; ++i)
        table.push_back({i + 1, "Nombre", i < 10000 ? "Abad" : "Soto", "M"});
    addPeople(*m_t, table);
    bool shown = false;
    QString progress;
    QTimer cancel;
    connect(&cancel, &QTimer::timeout, this, [&] {
        if (!progressWindowOnScreen())
            return;
        shown = true;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->windowTitle() == QStringLiteral("Progress...")) {
                // The percentage is read before the click, while the window still shows how far
                // the run had come.
                if (auto *pct = w->findChild<QLabel *>(QStringLiteral("?Progress:PctText")))
                    progress = pct->text();
                if (auto *b = w->findChild<QPushButton *>(QStringLiteral("?Progress:Cancel")))
                    b->click();
            }
        }
        cancel.stop();
    });
    cancel.start(0);
    RunningReport report(*m_t, "Soto", fw::NoRequest);
    QVERIFY(report.waitEnd());
    QVERIFY(shown);
    // The last names from "Abad" to "Soto" are the run's hundred steps.
    static const QRegularExpression percent(QStringLiteral("^([0-9]+)% Completo$"));
    // A text such as 37% Completo gives 37. A number from 1 to 99 shows that the run had started
    // and was not finished when it was cancelled.
    const QRegularExpressionMatch m = percent.match(progress);
    QVERIFY2(m.hasMatch(), qPrintable(progress));
    QVERIFY(m.captured(1).toInt() >= 1 && m.captured(1).toInt() < 100);
    QVERIFY(!openPreview());
    QCOMPARE(int(m_t->GlobalResponse), int(fw::RequestCancelled));
    QVERIFY(!progressWindowOnScreen());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!m_t->Access.people->isFileOpen());
}

// The report opens real windows, so the macro that builds a QApplication is needed here.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
