// The people picker as its user meets it: the window and its controls, the
// sort-order drop-down, the select button only for the select request, the
// step locator on digits, the scroll thumb, an empty table, a table file
// that cannot be opened, closing.

#include "people/support/PeopleFixture.h"

#include "core/Globals.h"
#include "core/TableManagers.h"
#include "people/SeleccionarPeople.h"
#include "platform/framework/windows/DialogUnits.h"
#include "platform/framework/windows/FrameRegistry.h"
#include "platform/framework/windows/StandardActions.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <optional>

namespace {

// The picker running on a thread of the test, asked with the request given.
QCoro::Task<> pick(Thread &t, int request)
{
    // The picker takes its request from the thread, not from a parameter, so the value has to be
    // in place before the call. The task it returns is handed straight on to whoever runs it.
    t.GlobalRequest = static_cast<unsigned char>(request);
    return SeleccionarPeople(t);
}

class Picker : public RunningPeopleWindow {
public:
    // pick() is evaluated before the base class is built, so the request is already on the thread
    // when the window starts to run. The default 0 stands for no request at all.
    explicit Picker(Thread &t, int request = 0) : RunningPeopleWindow(pick(t, request)) { }

    // Both pointers must be there: tests that check this first can then use the window and its
    // list without further null checks.
    bool opened() const { return window() && list(); }
    void key(Qt::Key k) { QTest::keyClick(list(), k); }
    // Steps down from the top until the highlighted identifier is no longer below the one wanted,
    // so it needs a list in ascending identifier order. With 10, 20 and 1000, goTo(20) presses
    // Down once. An identifier that is not in the list ends on the next higher one. The guard ends
    // the loop after 1000 steps when the highlight stops moving short of the target.
    void goTo(int id)
    {
        key(Qt::Key_Home);
        for (int guard = 0; guard < 1000 && highlightedId(list()) < id; ++guard)
            key(Qt::Key_Down);
    }
};

// Both ends are included: range(101, 201) holds 101 numbers. When first is above last the list is
// empty.
QList<int> range(int first, int last)
{
    QList<int> out;
    for (int i = first; i <= last; ++i)
        out << i;
    return out;
}

// The picker in a program of its own (helper_picker) in the current
// directory: how it ended and what it printed.
struct ProgramRun {
    // The starting values describe a run that failed, so a result nobody filled in cannot pass for
    // a good one.
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString output;
};

// A process of its own is needed where the picker ends its program, which would otherwise take the
// test down with it. The helper gets the test's current directory, so both work on the same table
// files.
ProgramRun runPickerProgram()
{
    QProcess helper;
    helper.setWorkingDirectory(QDir::currentPath());
    helper.start(QStringLiteral(HELPER_DIR "/helper_picker"), {});
    ProgramRun run;
    // False after 30 seconds or when the helper could not be started. The status and exit code
    // mean something only once this is true, which is why the tests check finished first. A helper
    // still running is killed when the QProcess goes out of scope.
    run.finished = helper.waitForFinished(30000);
    run.status = helper.exitStatus();
    run.exitCode = helper.exitCode();
    run.output = QString::fromUtf8(helper.readAllStandardOutput());
    return run;
}

} // namespace

// Qt Test runs the private slots one by one; a slot ending in _data fills the rows for its
// namesake, which then runs once per row. The tests share the thread m_t and put their own people
// into it, and the empty-table tests count on starting with nobody there.
class TestPicker : public PeopleSuite {
    Q_OBJECT

private slots:
    void windowAndControlsAsDesigned();
    void listColumnsAsDesigned();
    void sortOrderDropDownHoldsOneEmptyEntry();
    void selectButtonOnlyForTheSelectRequest_data();
    void selectButtonOnlyForTheSelectRequest();
    void selectingGivesBackTheHighlightedPerson();
    void digitMovesTheHighlight_data();
    void digitMovesTheHighlight();
    void thumbStandsAtTheIdentifiersPercentage_data();
    void thumbStandsAtTheIdentifiersPercentage();
    void draggingTheThumbPositionsTheList();
    void peopleAddedLastComeLast();
    void emptyTableShowsAnEmptyList();
    void programOverAnEmptyTableOpensAndCloses();
    void tableThatCannotBeOpenedIsReportedByItsManager();
    void closeReturnsToTheCaller();
    void helpSaysNoHelpIsInstalled();
};

void TestPicker::windowAndControlsAsDesigned()
{
    addNumberedPeople(*m_t, 20);
    Picker p(*m_t);
    QVERIFY(p.opened());
    QCOMPARE(p.window()->topLevel()->windowTitle(), QStringLiteral("Browse the people File"));
    // Expected places are given in dialog units and turned into pixels through the window's own
    // units, so the comparison does not depend on the font of the machine running the test.
    const fw::DialogUnits du = p.window()->units();
    QCOMPARE(p.client()->size(), du.size(240, 198));
    QCOMPARE(p.list()->geometry(), du.rect(8, 40, 224, 114));
    QCOMPARE(p.control("?CLOSE")->geometry(), du.rect(134, 180, 49, 14));
    QCOMPARE(p.control("?HELP")->geometry(), du.rect(187, 180, 49, 14));
    QCOMPARE(p.control("?SORTORDERLIST")->geometry(), du.rect(48, 24, 75, 10));
    QCOMPARE(p.control<QPushButton>("?CLOSE")->text(), QStringLiteral("&Close"));
    QCOMPARE(p.control<QPushButton>("?HELP")->text(), QStringLiteral("&Help"));
    QCOMPARE(p.control<QPushButton>("?SELECT:2")->text(), QStringLiteral("&Select"));
    QCOMPARE(p.control<QLabel>("?SORTORDERLIST:PROMPT")->text(), QStringLiteral("&Sort Order:"));
    QCOMPARE(p.control<QLabel>("?SORTORDERLIST:PROMPT")->buddy(), p.control("?SORTORDERLIST"));
    QCOMPARE(fw::FrameRegistry::statusText(p.list()), QStringLiteral("Browsing the people file"));
    QCOMPARE(p.control("?CLOSE")->toolTip(), QStringLiteral("Close Window"));
    QCOMPARE(p.control("?HELP")->toolTip(), QStringLiteral("See Help Window"));
    QCOMPARE(p.control("?SORTORDERLIST")->toolTip(), QStringLiteral("Select the Sort Order"));
    QCOMPARE(p.control("?SELECT:2")->toolTip(), QStringLiteral("Select the Record"));
    // The list has the focus from the start, so arrow keys and digits reach it without a click.
    QCOMPARE(p.window()->topLevel()->focusWidget(), p.list());
    // The list is the picker's: a thumb of its own, and no update entries in its popup.
    QVERIFY(p.list()->thumbMode());
    QTest::mouseClick(p.list()->viewport(), Qt::RightButton, {}, QPoint(20, 5));
    QVERIFY(!QApplication::activePopupWidget());
    // Growing the window grows the list with it.
    p.window()->topLevel()->resize(p.window()->topLevel()->size() + QSize(100, 80));
    // The layout follows the new size through the event loop, hence the retry. The list has to
    // take the whole 100 by 80 pixels; a share given to another control would fail here.
    QTRY_COMPARE(p.list()->size(), du.size(224, 114) + QSize(100, 80));
}

void TestPicker::listColumnsAsDesigned()
{
    // The first name is split after \xED because a hexadecimal escape takes in every hex digit
    // that follows. The letter a is one, so in a single literal the escape would read as EDA
    // instead of the byte ED.
    addPeople(*m_t,
              {{7,
                "Ana Mar\xED"
                "a",
                "de la Fuente", "F"}}); // Windows-1252, as records hold it
    Picker p(*m_t);
    QAbstractItemModel *model = p.list()->model();
    QCOMPARE(model->columnCount(), int(PeopleList::ColumnCount));
    const QStringList headings = {"Id", "First Name", "Last Name", "Gender"};
    const int widths[] = {44, 80, 80, 28};
    const fw::DialogUnits du(p.list()->font());
    for (int c = 0; c < PeopleList::ColumnCount; ++c) {
        QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), headings[c]);
        // An alignment may carry a vertical part as well; the mask leaves only the horizontal one
        // to compare.
        QCOMPARE(model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>()
                     & Qt::AlignHorizontal_Mask,
                 Qt::AlignLeft);
        QCOMPARE(model->index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                 Qt::AlignLeft);
        QCOMPARE(model->index(0, c).data(fw::BrowseModel::IndentRole).toInt(), 2);
        QVERIFY(model->index(0, c).data(fw::BrowseModel::RightBorderRole).toBool());
        QCOMPARE(p.list()->horizontalHeader()->sectionSize(c), du.x(widths[c]));
        QCOMPARE(p.list()->horizontalHeader()->sectionResizeMode(c), QHeaderView::Interactive);
    }
    QCOMPARE(model->index(0, PeopleList::Id).data().toString(), QStringLiteral("7"));
    // The byte ED of the record has to reach the user as í, so this also checks that the model
    // decodes the record's text.
    QCOMPARE(model->index(0, PeopleList::FirstName).data().toString(), QStringLiteral("Ana María"));
    QCOMPARE(model->index(0, PeopleList::LastName).data().toString(), QStringLiteral("de la Fuente"));
    QCOMPARE(model->index(0, PeopleList::Gender).data().toString(), QStringLiteral("F"));
}

void TestPicker::sortOrderDropDownHoldsOneEmptyEntry()
{
    addNumberedPeople(*m_t, 100);
    Picker p(*m_t);
    auto *sheet = p.control<QTabWidget>("?CURRENTTAB");
    auto *orders = p.control<QComboBox>("?SORTORDERLIST");
    QVERIFY(sheet && !sheet->isVisible());
    QCOMPARE(sheet->count(), 1);
    QCOMPARE(sheet->widget(0)->objectName(), QStringLiteral("?TAB:2"));
    QCOMPARE(orders->count(), 1);
    QCOMPARE(orders->itemText(0), QString());
    QCOMPARE(orders->currentIndex(), 0);

    // Move away from the first row first: a list that jumped back to its top would otherwise look
    // just like one that stayed where it was.
    p.key(Qt::Key_PageDown);
    p.key(Qt::Key_Down);
    const QList<int> shown = shownIds(p.list());
    const int highlighted = highlightedId(p.list());
    QVERIFY(highlighted > 1);
    // The only entry is already the current one, so the index cannot change. The signal is sent by
    // hand, as when a user picks the same entry again.
    emit orders->activated(0);
    // Nothing is expected to change, so there is no condition to wait for; the pause gives a
    // delayed reload time to show itself.
    QTest::qWait(50);
    QCOMPARE(sheet->currentIndex(), 0);
    QCOMPARE(shownIds(p.list()), shown);
    QCOMPARE(highlightedId(p.list()), highlighted);
}

void TestPicker::selectButtonOnlyForTheSelectRequest_data()
{
    QTest::addColumn<int>("request");
    QTest::addColumn<bool>("shown");
    QTest::newRow("no request (the loader)") << 0 << false;
    QTest::newRow("view") << int(fw::ViewRecord) << false;
    QTest::newRow("select") << int(fw::SelectRecord) << true;
}

void TestPicker::selectButtonOnlyForTheSelectRequest()
{
    QFETCH(int, request);
    QFETCH(bool, shown);
    addNumberedPeople(*m_t, 10);
    Picker p(*m_t, request);
    // By the time the window is open the request has been taken off the thread, so it cannot be
    // mistaken for a request to the next procedure.
    QCOMPARE(m_t->GlobalRequest, 0);
    auto *select = p.control<QPushButton>("?SELECT:2");
    QCOMPARE(select->isVisible(), shown);
    QCOMPARE(select->isEnabled(), shown);
    QTest::mouseClick(p.list()->viewport(), Qt::RightButton, {}, QPoint(20, 5));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    // Without an active popup the cast gives null, so this one line covers both cases: a menu for
    // the select request, none for the others.
    QCOMPARE(menu != nullptr, shown);
    if (menu) {
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("&Elegir"));
        // An open popup would hold on to the mouse and keyboard, so it is closed before the picker
        // goes.
        menu->close();
    }
}

void TestPicker::selectingGivesBackTheHighlightedPerson()
{
    addNumberedPeople(*m_t, 30);
    Picker p(*m_t, fw::SelectRecord);
    p.goTo(17);
    // Spoil the record buffer while the list is up. The select button must fetch the highlighted
    // person again, or this text would come back to the caller instead of Last 0017.
    m_t->PEO.LASTNAME = "changed meanwhile";
    p.control<QPushButton>("?SELECT:2")->click();
    QTRY_VERIFY(p.ended());
    QCOMPARE(m_t->GlobalResponse, fw::RequestCompleted);
    QCOMPARE(m_t->PEO.ID, 17);
    QCOMPARE(m_t->PEO.LASTNAME.trimmed(), QByteArray("Last 0017"));
}

void TestPicker::digitMovesTheHighlight_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("digit");
    QTest::addColumn<int>("to");
    // The rows fit one rule: the highlight stays if its identifier begins with the digit,
    // otherwise it goes to the first identifier not below the digit. So 1 leaves 12 alone, 2 moves
    // 12 to 2, and 0 moves 40 to 1, the lowest there is.
    QTest::newRow("5 from the last") << 300 << 5 << 5;
    QTest::newRow("5 from 5") << 5 << 5 << 5;
    QTest::newRow("1 from 12 (begins with 1)") << 12 << 1 << 12;
    QTest::newRow("1 from 200") << 200 << 1 << 1;
    QTest::newRow("2 from 12") << 12 << 2 << 2;
    QTest::newRow("9 from 1") << 1 << 9 << 9;
    QTest::newRow("0 from 40") << 40 << 0 << 1;
}

void TestPicker::digitMovesTheHighlight()
{
    QFETCH(int, from);
    QFETCH(int, digit);
    QFETCH(int, to);
    addNumberedPeople(*m_t, 300);
    Picker p(*m_t);
    // End reaches the last person with one key, where goTo would press Down 299 times.
    if (from == 300)
        p.key(Qt::Key_End);
    else
        p.goTo(from);
    QCOMPARE(highlightedId(p.list()), from);
    QTest::keyClick(p.list(), char('0' + digit));
    QCOMPARE(highlightedId(p.list()), to);
    // Letters do not move a list in identifier order.
    QTest::keyClick(p.list(), 'a');
    QCOMPARE(highlightedId(p.list()), to);
}

void TestPicker::thumbStandsAtTheIdentifiersPercentage_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<int>("highlight");
    QTest::addColumn<int>("thumb");
    // The thumb is the identifier's share of the span from lowest to highest, rounded down: 150 in
    // 1 to 300 gives 149 * 100 / 299 = 49. The lowest would come to 0 but stands at 1. The share
    // goes by identifier, not by row: 20 is the second of three, yet 10 * 100 / 990 gives 1. A
    // single identifier has no span to divide by, and the thumb stands at 50.
    QTest::newRow("lowest") << range(1, 300) << 1 << 1;
    QTest::newRow("highest") << range(1, 300) << 300 << 100;
    QTest::newRow("middle") << range(1, 300) << 150 << 49;
    QTest::newRow("three quarters") << range(101, 201) << 176 << 75;
    QTest::newRow("gaps, near the lowest") << QList<int>({10, 20, 1000}) << 20 << 1;
    QTest::newRow("gaps, highest") << QList<int>({10, 20, 1000}) << 1000 << 100;
    QTest::newRow("all equal") << QList<int>({42}) << 42 << 50;
}

void TestPicker::thumbStandsAtTheIdentifiersPercentage()
{
    QFETCH(QList<int>, ids);
    QFETCH(int, highlight);
    QFETCH(int, thumb);
    addPeopleWithIds(*m_t, std::vector<int>(ids.begin(), ids.end()));
    Picker p(*m_t);
    p.goTo(highlight);
    QCOMPARE(highlightedId(p.list()), highlight);
    QCOMPARE(p.list()->thumbBar()->value(), thumb);
}

void TestPicker::draggingTheThumbPositionsTheList()
{
    addNumberedPeople(*m_t, 301);
    Picker p(*m_t);
    QScrollBar *bar = p.list()->thumbBar();
    // Pressing, moving and releasing the slider this way sends the same signals as a drag with the
    // mouse.
    bar->setSliderDown(true);
    bar->setSliderPosition(50);
    bar->setSliderDown(false);
    // The percentage turned back into an identifier: 1 + 300 * 50 / 100 = 151, which also becomes
    // the top row.
    QCOMPARE(highlightedId(p.list()), 151);
    QCOMPARE(shownIds(p.list()).first(), 151);
    QCOMPARE(bar->value(), 50);
    bar->setSliderDown(true);
    bar->setSliderPosition(100);
    bar->setSliderDown(false);
    QCOMPARE(highlightedId(p.list()), 301);
    QCOMPARE(shownIds(p.list()).last(), 301);
    // At the far end the page stays full, with 301 on the bottom row and not alone at the top.
    QCOMPARE(shownIds(p.list()).size(), p.list()->visibleRows());
}

void TestPicker::peopleAddedLastComeLast()
{
    addNumberedPeople(*m_t, 50);
    m_t->Relate.people->open();
    for (const char *first : {"Uno", "Dos", "Tres"}) {
        // No number is chosen here: with 0 the insertion has to find one itself, and it must be
        // above the 50 already there for these people to end up last.
        m_t->PEO.ID = 0;
        m_t->PEO.FIRSTNAME = first;
        m_t->PEO.LASTNAME = "Cargado";
        QCOMPARE(m_t->Access.people->insert(), fw::Benign);
    }
    m_t->Relate.people->close();
    Picker p(*m_t);
    p.key(Qt::Key_End);
    QStringList last;
    const int rows = p.list()->model()->rowCount();
    // Starts three rows from the end, so the model must hold at least three rows after End.
    for (int r = rows - 3; r < rows; ++r)
        last << p.list()->model()->index(r, PeopleList::FirstName).data().toString();
    QCOMPARE(last, QStringList({"Uno", "Dos", "Tres"}));
}

void TestPicker::emptyTableShowsAnEmptyList()
{
    Picker p(*m_t);
    QVERIFY(p.opened());
    QCOMPARE(p.list()->model()->rowCount(), 0);
    QVERIFY(!p.list()->thumbBar()->isEnabled());
    // Each of these keys works on a highlight that does not exist here, the digit included. None
    // may bring up a row or keep the window from closing.
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home, Qt::Key_Up, Qt::Key_4})
        p.key(k);
    QCOMPARE(p.list()->model()->rowCount(), 0);
    QVERIFY(p.close());
}

void TestPicker::programOverAnEmptyTableOpensAndCloses()
{
    const ProgramRun run = runPickerProgram();
    QVERIFY(run.finished);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    // The whole output is compared, so an error caption or a halt line next to the expected one
    // fails the test too.
    QCOMPARE(run.output, QStringLiteral("opened=yes\n"));
}

void TestPicker::tableThatCannotBeOpenedIsReportedByItsManager()
{
    // Not a table file: the people manager reports it, and its message ends the program.
    QFile bad(QStringLiteral("PEO.db"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(4096, 'x'));
    // Closing writes out the buffered bytes, so the helper finds the complete file.
    bad.close();
    const ProgramRun run = runPickerProgram();
    QVERIFY(run.finished);
    QCOMPARE(run.status, QProcess::NormalExit);
    // A normal exit with code 1 means that the program ended itself, as opposed to crashing.
    QCOMPARE(run.exitCode, 1);
    // No opened= line may appear: the program stops at the message, before the window is reported.
    QCOMPARE(run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList({"caption=Error de Acceso", "halt=1"}));
    QCOMPARE(bad.size(), 4096); // left as it was
}

void TestPicker::closeReturnsToTheCaller()
{
    addNumberedPeople(*m_t, 5);
    {
        Picker p(*m_t);
        QVERIFY(m_t->Relate.people->isOpen());
        QVERIFY(GlobalErrors.procedureName(m_t->GlobalErrorStatus) == QStringLiteral("SeleccionarPeople"));
        p.control<QPushButton>("?CLOSE")->click();
        // The inner block ends the Picker before the checks below, which look at what is left on
        // the thread: the response, the closed table, the procedure name taken off the error
        // status and no window still registered.
        QTRY_VERIFY(p.ended());
    }
    QCOMPARE(m_t->GlobalResponse, fw::RequestCancelled);
    QVERIFY(!m_t->Relate.people->isOpen());
    QVERIFY(GlobalErrors.procedureName(m_t->GlobalErrorStatus) != QStringLiteral("SeleccionarPeople"));
    QVERIFY(fw::WindowManager::openWindows().empty());
}

void TestPicker::helpSaysNoHelpIsInstalled()
{
    Picker p(*m_t);
    // Set up before the click, since the box comes up in answer to it. The expected text goes
    // through rt::boxText so that it has the form a box shows.
    BoxScript boxes;
    p.control<QPushButton>("?HELP")->click();
    QTRY_COMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown().first().text, rt::boxText(fw::StandardActions::noHelpText()));
}

QTEST_MAIN(TestPicker)
#include "tst_picker.moc"
