// The list manager over real table files: reading page by page as the user
// moves, the whole view at once, ranges read again at every reset, the
// filter locator, and the update controls with the keys and popup that
// stand for them.

#include "people/support/PeopleFixture.h"

#include "core/TableManagers.h"
#include "people/SeleccionarPeople.h"
#include "platform/framework/lists/FilterLocatorClass.h"
#include "platform/framework/lists/StepLocatorClass.h"
#include "platform/framework/lists/StepLongClass.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <map>

// What the user does to the list window in a test row.
using ListAction = std::function<void(ListWindow &)>;

// Lets both types travel through QTest::addColumn() and QFETCH, which carry their values in a
// QVariant. The macro specializes a template, so it stands outside the anonymous namespace.
Q_DECLARE_METATYPE(ListWindow::Controls)
Q_DECLARE_METATYPE(ListAction)

namespace {

// Columns are matched to fields by position: the setups below add ID, first name, last name and
// gender in this same order.
const char *const kPeopleFormat = "44L(2)|M~Id~@S10@71L(2)|M~First Name~@S30@87L(2)|M~Last Name~@S30@"
                                  "28L(11)|M~Gender~L(2)@S1@";
// The first column has width 0. The list hides it, but its text stays in the model, where a test
// can still read it.
const char *const kFieldMapFormat =
    "0L(2)|_M*~TABLA~C@s20@28R(2)|_M*~Orden~L@n-7@30R(2)|_M*~Id.~C@n-7@80L(2)|_M*~Campo~C@s20@";

// Column positions in the format above. They must follow the AddField() order of the range test.
enum FieldMapColumn { TablaColumn, OrdenColumn, IdCampoColumn, CampoColumn };

// The people in identifier order, page by page, four columns.
ListWindow::Setup peopleById(bool fileLoaded = false)
{
    // The flag is captured by value because the setup runs later, inside ListWindow::Init(), when
    // this function has long returned.
    return [fileLoaded](ListWindow &w) {
        w.BRW.FileLoaded = fileLoaded;
        // The step class works out the thumb's place from the identifier, so thumb values in the
        // tests follow from the IDs and not from row numbers.
        w.BRW.AddSortOrder(std::make_unique<fw::StepLongClass>(), PEO::KeyId);
        auto locator = std::make_unique<fw::StepLocatorClass>();
        // Bound to the identifier, so a typed digit looks for that number: 7 goes to person 7.
        locator->Init(w.BRW.fieldNumber(&w.t.PEO.ID));
        w.BRW.AddLocator(std::move(locator));
        w.BRW.AddField(&w.t.PEO.ID);
        w.BRW.AddField(&w.t.PEO.FIRSTNAME);
        w.BRW.AddField(&w.t.PEO.LASTNAME);
        w.BRW.AddField(&w.t.PEO.GENDER);
    };
}

// All the people in last-name order, kept to those whose last name holds the typed text (at most 39 characters).
ListWindow::Setup peopleByLastNameFiltered()
{
    return [](ListWindow &w) {
        // The whole view is held at once here, unlike the default of peopleById().
        w.BRW.FileLoaded = true;
        w.BRW.AddSortOrder(PEO::KeyLastName);
        auto locator = std::make_unique<fw::FilterLocatorClass>();
        locator->Init(w.BRW.fieldNumber(&w.t.PEO.LASTNAME), true, 39);
        w.BRW.AddLocator(std::move(locator));
        w.BRW.AddField(&w.t.PEO.ID);
        w.BRW.AddField(&w.t.PEO.FIRSTNAME);
        w.BRW.AddField(&w.t.PEO.LASTNAME);
        w.BRW.AddField(&w.t.PEO.GENDER);
    };
}

// The defaults give a list without buttons, in identifier order, read page by page. The window
// does nothing until RunningList takes it over and runs it.
std::unique_ptr<ListWindow> peopleList(Thread &t, ListWindow::Controls controls = {},
                                       ListWindow::Setup setup = peopleById())
{
    return std::make_unique<ListWindow>(t, *t.Relate.people, QString::fromLatin1(kPeopleFormat), controls,
                                        std::move(setup));
}

// An empty list or a single row passes, so this says nothing about how many rows there are.
bool consecutive(const QList<int> &ids)
{
    for (qsizetype i = 1; i < ids.size(); ++i) {
        if (ids[i] != ids[i - 1] + 1)
            return false;
    }
    return true;
}

// Both ends are included: range(301 - page, 300) holds exactly page numbers. A last below first
// gives an empty list.
QList<int> range(int first, int last)
{
    QList<int> out;
    for (int i = first; i <= last; ++i)
        out << i;
    return out;
}

// Right-clicks the first row and returns the menu now open, or null if none came up. It depends on
// the list showing its menu without blocking, since the click has to return before the menu can be
// looked up.
QMenu *openPopup(ListWindow &w)
{
    const QPoint at = w.list->visualRect(w.BRW.model().index(0, 0)).center();
    QTest::mouseClick(w.list->viewport(), Qt::RightButton, {}, at);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

QStringList visibleEntries(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions()) {
        // Hidden actions are left out, so the comparison is with what the user sees. A separator
        // is written as "-".
        if (a->isVisible())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    return out;
}

// Test rows are built before there is a window, so the action carries the key and is given the
// window when the test runs it.
ListAction keyOnTheList(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return [=](ListWindow &w) { QTest::keyClick(w.list, key, modifiers); };
}

ListAction press(const char *button)
{
    // The name is kept as a pointer and read later, so it has to be a string literal or something
    // that lives as long.
    return [=](ListWindow &w) { controlOf<QPushButton>(&w, button)->click(); };
}

ListAction doubleClickRow(int row)
{
    return [=](ListWindow &w) {
        // Rows count from 0, so row 2 of a list that starts at person 1 is person 3. The rectangle
        // is taken at run time, when the window has its layout.
        const QRect cell = w.list->visualRect(w.BRW.model().index(row, PeopleList::FirstName));
        QTest::mouseDClick(w.list->viewport(), Qt::LeftButton, {}, cell.center());
    };
}

void wheel(QWidget *viewport, int notches)
{
    const QPointF at(10, 10);
    // Qt counts 120 units to a wheel notch. Positive notches turn away from the user and scroll
    // up; negative ones scroll down.
    QWheelEvent e(at, viewport->mapToGlobal(at), {}, QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // Sent and not posted, so the list has handled the event when this returns.
    QApplication::sendEvent(viewport, &e);
}

} // namespace

class TestBrowseList : public PeopleSuite {
    Q_OBJECT

private slots:
    void modelStaysConsistentWhileTheUserMoves();
    void pagesDownAndUpThroughTheWholeTable();
    void arrowKeysMoveOneRecordAtATime();
    void endAndHome();
    void wheelScrollsThePage();
    void scrollBarArrowsAndTrackMoveThePage();
    void growingTheListReadsMoreRows();
    void rowsKeepTheirRecordPositions();
    void fileLoadedListHoldsEveryRecord();
    void rowsWhoseIdentifierIsNoNumberAreListed();
    void rangeIsReadAgainAtEveryReset();
    void orderChosenThroughTheViewReadsTheListAgain_data();
    void orderChosenThroughTheViewReadsTheListAgain();
    void filterLocatorKeepsTheNamesThatContainTheText();
    void filterLocatorTakesNoMoreThanItsLimit();
    void updateControlsRunTheUpdateProcedure_data();
    void updateControlsRunTheUpdateProcedure();
    void completedUpdatesShowTheirRecord();
    void resizingWhileAFormIsOpenLeavesItsRecordAlone();
    void popupEntriesStandForTheControls_data();
    void popupEntriesStandForTheControls();
    void popupEntryRunsAsItsControl();
    void emptyTableShowsAnEmptyList();
};

void TestBrowseList::modelStaysConsistentWhileTheUserMoves()
{
    addNumberedPeople(*m_t, 120);
    RunningList w(peopleList(*m_t));
    // Watches the model's signals while the keys below move the page, and fails the test when an
    // announced insertion, removal or reset does not match the rows. It is declared after the
    // window so that it goes before the model it watches.
    QAbstractItemModelTester tester(&w->BRW.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int key : {Qt::Key_PageDown, Qt::Key_Down, Qt::Key_End, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Home})
        QTest::keyClick(w->list, Qt::Key(key));
    wheel(w->list->viewport(), -2);
    QTest::keyClick(w->list, Qt::Key_5);
    QVERIFY(w->BRW.recordsInQueue() > 0);
}

void TestBrowseList::pagesDownAndUpThroughTheWholeTable()
{
    addNumberedPeople(*m_t, 300);
    RunningList w(peopleList(*m_t));
    const int page = w->BRW.items();
    // The table must be longer than one page, or no key would have to read further records.
    QVERIFY(page > 3 && page < 300);
    QCOMPARE(shownIds(w->BRW), range(1, page));

    // Forward: every page is a run of consecutive records and each record turns up once, in order.
    QList<int> seen = shownIds(w->BRW);
    // The guard caps the presses at 300, so a list that stops moving fails the comparison below
    // instead of looping for ever.
    for (int guard = 0; guard < 300 && highlightedId(w->BRW) != 300; ++guard) {
        QTest::keyClick(w->list, Qt::Key_PageDown);
        const QList<int> ids = shownIds(w->BRW);
        QCOMPARE(ids.size(), page);
        QVERIFY2(consecutive(ids), qPrintable(QStringLiteral("page %1").arg(ids.first())));
        for (int id : ids) {
            // The last page is filled up with rows already seen. With 14 rows, 21 full pages end
            // at 294 and the last page shows 287 to 300, so 287 to 294 come a second time and are
            // skipped. A record left out would still show as a gap in the comparison with 1 to
            // 300.
            if (id > seen.last())
                seen << id;
        }
    }
    QCOMPARE(seen, range(1, 300));
    QCOMPARE(shownIds(w->BRW), range(301 - page, 300));

    // And back again.
    QList<int> back = shownIds(w->BRW);
    for (int guard = 0; guard < 300 && highlightedId(w->BRW) != 1; ++guard) {
        QTest::keyClick(w->list, Qt::Key_PageUp);
        const QList<int> ids = shownIds(w->BRW);
        QCOMPARE(ids.size(), page);
        QVERIFY(consecutive(ids));
        // Walked from the bottom up, because prepending needs the numbers in falling order: 14,
        // 13, 12 and so on end up as 1 to 14.
        for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
            if (*it < back.first())
                back.prepend(*it);
        }
    }
    QCOMPARE(back, range(1, 300));
    QCOMPARE(shownIds(w->BRW), range(1, page));
}

void TestBrowseList::arrowKeysMoveOneRecordAtATime()
{
    addNumberedPeople(*m_t, 60);
    RunningList w(peopleList(*m_t));
    const int page = w->BRW.items();
    // The highlight starts on person 1, so 59 presses reach person 60. The page must stay full and
    // unbroken while it scrolls under the highlight.
    for (int id = 2; id <= 60; ++id) {
        QTest::keyClick(w->list, Qt::Key_Down);
        QCOMPARE(highlightedId(w->BRW), id);
        QVERIFY(consecutive(shownIds(w->BRW)));
        QCOMPARE(shownIds(w->BRW).size(), page);
    }
    // One press beyond the last record: neither the highlight nor the page may move.
    QTest::keyClick(w->list, Qt::Key_Down);
    QCOMPARE(highlightedId(w->BRW), 60);
    QCOMPARE(shownIds(w->BRW), range(61 - page, 60));
    for (int id = 59; id >= 1; --id) {
        QTest::keyClick(w->list, Qt::Key_Up);
        QCOMPARE(highlightedId(w->BRW), id);
    }
    QCOMPARE(shownIds(w->BRW), range(1, page));
}

void TestBrowseList::endAndHome()
{
    addNumberedPeople(*m_t, 200);
    RunningList w(peopleList(*m_t));
    const int page = w->BRW.items();
    QTest::keyClick(w->list, Qt::Key_End);
    QCOMPARE(shownIds(w->BRW), range(201 - page, 200));
    QCOMPARE(highlightedId(w->BRW), 200);
    // By the identifier's share of the range, 200 of 1..200 is (200 - 1) * 100 / 199 = 100. Person
    // 1 works out at 0, and the bar is expected at 1.
    QCOMPARE(w->list->thumbBar()->value(), 100);
    QTest::keyClick(w->list, Qt::Key_Home);
    QCOMPARE(shownIds(w->BRW), range(1, page));
    QCOMPARE(highlightedId(w->BRW), 1);
    QCOMPARE(w->list->thumbBar()->value(), 1);
}

void TestBrowseList::wheelScrollsThePage()
{
    addNumberedPeople(*m_t, 100);
    RunningList w(peopleList(*m_t));
    // The number of rows per notch is a desktop setting, so the expected rows are worked out from
    // it.
    const int lines = QApplication::wheelScrollLines();
    QTest::keyClick(w->list, Qt::Key_Down);
    QTest::keyClick(w->list, Qt::Key_Down);
    QTest::keyClick(w->list, Qt::Key_Down);
    QCOMPARE(highlightedId(w->BRW), 4);
    wheel(w->list->viewport(), -1);
    // With 3 rows a notch the page starts at 4 and the highlight stays on person 4. With 5 it
    // starts at 6, person 4 has left the page, and the highlight is expected on 6.
    QCOMPARE(shownIds(w->BRW).first(), 1 + lines);
    QVERIFY(consecutive(shownIds(w->BRW)));
    // The highlighted record stays highlighted while it is on the page.
    QCOMPARE(highlightedId(w->BRW), std::max(4, 1 + lines));
    wheel(w->list->viewport(), 1);
    QCOMPARE(shownIds(w->BRW).first(), 1);
}

void TestBrowseList::scrollBarArrowsAndTrackMoveThePage()
{
    addNumberedPeople(*m_t, 100);
    RunningList w(peopleList(*m_t));
    const int page = w->BRW.items();
    QScrollBar *bar = w->list->thumbBar();
    // The thumb stands where the highlighted identifier puts it, not where the
    // click left it: 2 of 1..100 is at (2 - 1) * 100 / 99, so 1 (the click, 2).
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(shownIds(w->BRW), range(2, page + 1));
    QCOMPARE(highlightedId(w->BRW), 2); // the highlighted record had left the page
    QCOMPARE(bar->value(), 1);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(shownIds(w->BRW), range(page + 2, 2 * page + 1));
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(shownIds(w->BRW), range(page + 1, 2 * page));
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(shownIds(w->BRW), range(1, page));
    // Back on the first page the highlight is on its second row again: the
    // thumb at 1, not ten below where the highlighted record of the page before put it.
    QCOMPARE(highlightedId(w->BRW), 2);
    QCOMPARE(bar->value(), 1);
}

void TestBrowseList::growingTheListReadsMoreRows()
{
    addNumberedPeople(*m_t, 100);
    RunningList w(peopleList(*m_t));
    const int page = w->BRW.items();
    // Moves off the first record, so that keeping the highlight cannot succeed just because the
    // list starts again at the top.
    QTest::keyClick(w->list, Qt::Key_PageDown);
    QTest::keyClick(w->list, Qt::Key_Down);
    const int highlighted = highlightedId(w->BRW);
    w->list->resize(w->list->width(), w->list->height() + 10 * w->list->rowHeight());
    // Waited for, because the rows that fill the new space need not be there yet when resize()
    // returns.
    QTRY_VERIFY(w->BRW.recordsInQueue() > page);
    QCOMPARE(w->BRW.recordsInQueue(), w->list->visibleRows());
    QVERIFY(consecutive(shownIds(w->BRW)));
    QCOMPARE(highlightedId(w->BRW), highlighted);
    // Leaves the list four rows shorter than it was at the start. The rows dropped must not
    // include the highlighted one.
    w->list->resize(w->list->width(), w->list->height() - 14 * w->list->rowHeight());
    QTRY_COMPARE(w->BRW.recordsInQueue(), w->list->visibleRows());
    QCOMPARE(highlightedId(w->BRW), highlighted);
}

void TestBrowseList::rowsKeepTheirRecordPositions()
{
    addNumberedPeople(*m_t, 80);
    std::map<int, qint64> rowids;
    // Asks the database directly, past the table managers, so the expected positions do not come
    // from the code under test. A row arrives as "ID|rowid".
    for (const QString &row : rawQuery(QStringLiteral("PEO.db"), QStringLiteral("SELECT ID, rowid FROM PEO"))) {
        const QStringList parts = row.split(QLatin1Char('|'));
        rowids[parts[0].toInt()] = parts[1].toLongLong();
    }
    QCOMPARE(int(rowids.size()), 80);
    RunningList w(peopleList(*m_t));
    // A failed QCOMPARE returns from this lambda alone: the test is marked as failed, but the
    // moves after it still run.
    auto check = [&] {
        for (int i = 0; i < w->BRW.recordsInQueue(); ++i) {
            const int id = shownIds(w->BRW)[i];
            QCOMPARE(w->BRW.model().index(i, PeopleList::Id).data(fw::BrowseModel::PositionRole).toLongLong(),
                     rowids[id]);
            QCOMPARE(w->BRW.model().index(i, PeopleList::Id).data().toString(), QString::number(id));
            // The number is padded to four digits, so person 7 is "Last 0007" and the names sort
            // as the identifiers do.
            QCOMPARE(w->BRW.model().index(i, PeopleList::LastName).data().toString(),
                     QStringLiteral("Last %1").arg(id, 4, 10, QLatin1Char('0')));
        }
    };
    check();
    QTest::keyClick(w->list, Qt::Key_PageDown);
    check();
    QTest::keyClick(w->list, Qt::Key_End);
    check();
    // The buffer holds the highlighted record.
    QCOMPARE(m_t->PEO.ID, 80);
}

void TestBrowseList::fileLoadedListHoldsEveryRecord()
{
    addNumberedPeople(*m_t, 150);
    // The same setup as the default one except for the flag, so a difference from the paged tests
    // comes from loading the whole view.
    RunningList w(peopleList(*m_t, {}, peopleById(true)));
    QCOMPARE(shownIds(w->BRW), range(1, 150));
    QVERIFY(!w->list->thumbMode());
    QTest::keyClick(w->list, Qt::Key_End);
    QCOMPARE(highlightedId(w->BRW), 150);
    // The step locator searches the rows held.
    QTest::keyClick(w->list, Qt::Key_7);
    QCOMPARE(highlightedId(w->BRW), 7);
}

// Rows another program wrote with an identifier that is no number (NULL,
// text, a blob) were left out, as if it were 0: they show under minus
// their position, first.
void TestBrowseList::rowsWhoseIdentifierIsNoNumberAreListed()
{
    SQLITE_ONLY("a column takes whatever another program writes, a server's only what its type holds");
    // People 1 to 3 take positions 1 to 3, so the three rows written below take 4, 5 and 6.
    addNumberedPeople(*m_t, 3);
    for (const char *id : {"NULL", "'doce'", "x'07'"})
        rawQuery(QStringLiteral("PEO.db"),
                 QStringLiteral("INSERT INTO PEO(ID, FIRSTNAME, LASTNAME, GENDER) VALUES(%1, 'Otro', 'Programa', 'F')")
                     .arg(QLatin1String(id)));
    RunningList w(peopleList(*m_t, {}, peopleById(true)));
    // In ascending order the negated positions -6, -5, -4 come before 1. The last row written
    // therefore stands first, and its last name is read just below.
    QCOMPARE(shownIds(w->BRW), (QList<int>{-6, -5, -4, 1, 2, 3}));
    QCOMPARE(shownColumn(w->BRW, PeopleList::LastName).first(), QStringLiteral("Programa"));
}

void TestBrowseList::rangeIsReadAgainAtEveryReset()
{
    // The rows are out of order and mixed with another table's, so the right list can come neither
    // from insertion order nor from an unrestricted read.
    addFieldMap(*m_t,
                {{"PEO", 3, 4, "PEO:GENDER"},
                 {"OTRA", 1, 1, "X:UNO"},
                 {"PEO", 1, 2, "PEO:FIRSTNAME"},
                 {"PEO", 2, 3, "PEO:LASTNAME"},
                 {"OTRA", 2, 2, "X:DOS"}});
    // The range reads this variable through a reference whenever it is evaluated. It is declared
    // before the window so that it outlives the range.
    QByteArray tabla = "PEO";
    auto setup = [&tabla](ListWindow &w) {
        w.BRW.AddSortOrder(IDCAMPOS::IDCAMPOSTABLA);
        // The limit is given as a function and not a value, which is what lets a later reset pick
        // up another table name.
        w.BRW.AddRange(w.BRW.fieldNumber(&w.t.IDCAMPOS.TABLA), [&tabla] { return tabla; });
        auto locator = std::make_unique<fw::StepLocatorClass>();
        locator->Init(w.BRW.fieldNumber(&w.t.IDCAMPOS.ORDEN));
        w.BRW.AddLocator(std::move(locator));
        w.BRW.AddField(&w.t.IDCAMPOS.TABLA);
        w.BRW.AddField(&w.t.IDCAMPOS.ORDEN);
        w.BRW.AddField(&w.t.IDCAMPOS.IDCAMPO);
        w.BRW.AddField(&w.t.IDCAMPOS.CAMPO);
    };
    RunningList w(std::make_unique<ListWindow>(*m_t, *m_t->Relate.IDCAMPOS, QString::fromLatin1(kFieldMapFormat),
                                               ListWindow::Controls{}, setup));
    QCOMPARE(shownColumn(w->BRW, TablaColumn), QStringList({"PEO", "PEO", "PEO"}));
    QCOMPARE(shownColumn(w->BRW, OrdenColumn), QStringList({"1", "2", "3"}));
    QCOMPARE(shownColumn(w->BRW, CampoColumn), QStringList({"PEO:FIRSTNAME", "PEO:LASTNAME", "PEO:GENDER"}));
    // The zero-width column is hidden on screen, although the comparison above could read its
    // texts from the model.
    QVERIFY(w->list->isColumnHidden(TablaColumn));
    // End and one more Down must stop at the last row of the range, not run on into records
    // outside it.
    QTest::keyClick(w->list, Qt::Key_End);
    QTest::keyClick(w->list, Qt::Key_Down);
    QCOMPARE(shownColumn(w->BRW, OrdenColumn), QStringList({"1", "2", "3"}));
    QTest::keyClick(w->list, Qt::Key_2);
    // The locator works on ORDEN within the range: 2 is the second row, index 1.
    QCOMPARE(w->BRW.currentChoice(), 1);

    tabla = "OTRA";
    // Assigning the variable changes nothing by itself. The reset evaluates the range again and
    // reads the rows of "OTRA".
    w->Reset(false);
    QCOMPARE(shownColumn(w->BRW, CampoColumn), QStringList({"X:UNO", "X:DOS"}));
    tabla = "NADA";
    w->Reset(false);
    // No record has this table name, so the range is empty and the list with it.
    QCOMPARE(w->BRW.recordsInQueue(), 0);
}

void TestBrowseList::orderChosenThroughTheViewReadsTheListAgain_data()
{
    QTest::addColumn<bool>("fileLoaded");
    QTest::newRow("page by page") << false;
    QTest::newRow("file-loaded") << true;
}

// Code that knows the list only as the view it stands on chooses an order:
// the list shows it at once, the highlighted person kept.
void TestBrowseList::orderChosenThroughTheViewReadsTheListAgain()
{
    QFETCH(bool, fileLoaded);
    // The two orders differ completely: 1, 2, 3 by identifier, but 2, 3, 1 by last name (Alvarez,
    // Molina, Zapata).
    addPeople(*m_t, {{1, "Ana", "Zapata", "F"}, {2, "Luis", "Alvarez", "M"}, {3, "Eva", "Molina", "F"}});
    auto setup = [fileLoaded](ListWindow &w) {
        w.BRW.FileLoaded = fileLoaded;
        // Orders are numbered from 1 as they are added: 1 is the last name and 2 the identifier,
        // the numbers passed to setSort() below.
        w.BRW.AddSortOrder(PEO::KeyLastName);
        w.BRW.AddSortOrder(PEO::KeyId); // the list opens in the order added last
        w.BRW.AddField(&w.t.PEO.ID);
        w.BRW.AddField(&w.t.PEO.FIRSTNAME);
        w.BRW.AddField(&w.t.PEO.LASTNAME);
        w.BRW.AddField(&w.t.PEO.GENDER);
    };
    RunningList w(peopleList(*m_t, {}, setup));
    QCOMPARE(shownIds(w->BRW), QList<int>({1, 2, 3}));
    QTest::keyClick(w->list, Qt::Key_Down);
    QCOMPARE(highlightedId(w->BRW), 2);

    // Held as its base class on purpose: the new order must reach the list even when the caller
    // knows nothing of BrowseClass.
    fw::ViewManager &view = w->BRW;
    QVERIFY(view.setSort(1));
    QCOMPARE(shownIds(w->BRW), QList<int>({2, 3, 1}));
    // Person 2 was on the second row and is now on the first, so the highlight follows the record
    // and not the row.
    QCOMPARE(highlightedId(w->BRW), 2);
    // False means that nothing changed: order 1 was already in force.
    QVERIFY(!view.setSort(1));
    QVERIFY(view.setSort(2));
    QCOMPARE(shownIds(w->BRW), QList<int>({1, 2, 3}));
    QCOMPARE(highlightedId(w->BRW), 2);
}

void TestBrowseList::filterLocatorKeepsTheNamesThatContainTheText()
{
    // Upper and lower case are mixed to show that neither the order nor the search depends on
    // case: "ezquerra" belongs between Baeza and GOMEZ.
    addPeople(*m_t,
              {{1, "Ana", "Lopez", "F"},
               {2, "Luis", "GOMEZ", "M"},
               {3, "Eva", "ezquerra", "F"},
               {4, "Juan", "Smith", "M"},
               {5, "Rosa", "MartInEZ", "F"},
               {6, "Pedro", "Zeta", "M"},
               {7, "Inés", "Baeza", "F"},
               {8, "Tom", "Jones", "M"}});
    RunningList w(peopleList(*m_t, {}, peopleByLastNameFiltered()));
    const QStringList everybody = {"Baeza", "ezquerra", "GOMEZ", "Jones", "Lopez", "MartInEZ", "Smith", "Zeta"};
    QCOMPARE(shownColumn(w->BRW, PeopleList::LastName), everybody);
    // Smith is the one name without an e, so seven of the eight remain.
    QTest::keyClick(w->list, Qt::Key_E);
    QCOMPARE(shownColumn(w->BRW, PeopleList::LastName),
             QStringList({"Baeza", "ezquerra", "GOMEZ", "Jones", "Lopez", "MartInEZ", "Zeta"}));
    // The text is now "ez". Jones and Zeta drop out: Zeta has the two letters, but in the other
    // order.
    QTest::keyClicks(w->list, QStringLiteral("z"));
    QCOMPARE(shownColumn(w->BRW, PeopleList::LastName),
             QStringList({"Baeza", "ezquerra", "GOMEZ", "Lopez", "MartInEZ"}));
    QTest::keyClick(w->list, Qt::Key_Backspace);
    QCOMPARE(shownColumn(w->BRW, PeopleList::LastName).size(), 7);
    QTest::keyClick(w->list, Qt::Key_Backspace);
    QCOMPARE(shownColumn(w->BRW, PeopleList::LastName), everybody);
    // The text is already empty, so another Backspace must change nothing.
    QTest::keyClick(w->list, Qt::Key_Backspace);
    QCOMPARE(shownColumn(w->BRW, PeopleList::LastName), everybody);
    // A search text is data: quotes and expression syntax are only characters to find.
    QTest::keyClicks(w->list, QStringLiteral("') OR 1=1 --"));
    QCOMPARE(w->BRW.recordsInQueue(), 0);
}

void TestBrowseList::filterLocatorTakesNoMoreThanItsLimit()
{
    addPeople(*m_t, {{1, "Ana", "Lopez", "F"}, {2, "Max", "Xavier", "M"}, {3, "Luis", "Gomez", "M"}});
    RunningList w(peopleList(*m_t, {}, peopleByLastNameFiltered()));
    QTest::keyClicks(w->list, QString(39, QLatin1Char('x')));
    QCOMPARE(w->BRW.recordsInQueue(), 0);
    QTest::keyClick(w->list, Qt::Key_Y); // the 40th
    // Tells whether the y was taken. If it was refused, 38 deletions leave one x of the 39 and
    // Xavier is found. Had it been taken, two would be left of 40, and no name holds "xx".
    for (int i = 0; i < 38; ++i)
        QTest::keyClick(w->list, Qt::Key_Backspace);
    QCOMPARE(shownColumn(w->BRW, PeopleList::LastName), QStringList({"Xavier"}));
    QTest::keyClick(w->list, Qt::Key_Backspace);
    QCOMPARE(w->BRW.recordsInQueue(), 3);
}

void TestBrowseList::updateControlsRunTheUpdateProcedure_data()
{
    QTest::addColumn<ListAction>("action");
    QTest::addColumn<int>("request");
    // Requests are stored as int because that is a type test data can carry without being
    // declared; the test turns them back.
    QTest::newRow("Insert key") << keyOnTheList(Qt::Key_Insert) << int(fw::InsertRecord);
    QTest::newRow("insert button") << press("?INSERT") << int(fw::InsertRecord);
    QTest::newRow("Ctrl+Enter") << keyOnTheList(Qt::Key_Return, Qt::ControlModifier) << int(fw::ChangeRecord);
    // Row 2 is person 3, the record the test has already highlighted, so the checks are the same
    // as for the keys.
    QTest::newRow("double-click") << doubleClickRow(2) << int(fw::ChangeRecord);
    QTest::newRow("Delete key") << keyOnTheList(Qt::Key_Delete) << int(fw::DeleteRecord);
    QTest::newRow("Shift+Enter") << keyOnTheList(Qt::Key_Enter, Qt::ShiftModifier) << int(fw::ViewRecord);
    QTest::newRow("print button") << press("?PRINT") << int(fw::ProcessRecord);
}

void TestBrowseList::updateControlsRunTheUpdateProcedure()
{
    QFETCH(ListAction, action);
    QFETCH(int, request);
    addNumberedPeople(*m_t, 30);
    // The keys stand for buttons, so the window needs a button for each request in the data.
    RunningList w(peopleList(*m_t, {.insert = true, .change = true, .del = true, .view = true, .print = true}));
    QTest::keyClick(w->list, Qt::Key_Down);
    QTest::keyClick(w->list, Qt::Key_Down);
    QCOMPARE(highlightedId(w->BRW), 3);
    // Rubbish left in the buffer on purpose: an insert must clear it, and the other requests must
    // read the highlighted record over it.
    m_t->PEO.LASTNAME = "left in the buffer";
    action(*w);
    // The procedure may start from the event loop after the action has returned, so the call is
    // waited for.
    QTRY_COMPARE(int(w->calls.size()), 1);
    const ListWindow::Call &call = w->calls.front();
    QCOMPARE(call.request, fw::Request(request));
    QCOMPARE(call.number, request == fw::ProcessRecord ? 2 : 1);
    PEO::RECORD seen;
    // The saved buffer is the raw record image, so it is copied into the record structure to read
    // its fields. It shows what the procedure found, whatever the list has read since.
    std::memcpy(&seen, call.buffer.constData(), sizeof seen);
    if (request == fw::InsertRecord) {
        QCOMPARE(seen.ID, 0);
        QVERIFY(seen.LASTNAME.isBlank());
    } else {
        QCOMPARE(seen.ID, 3);
        QCOMPARE(seen.LASTNAME.trimmed(), QByteArray("Last 0003"));
    }
    // Cancelled: the list is read again where it was.
    QCOMPARE(highlightedId(w->BRW), 3);
}

void TestBrowseList::completedUpdatesShowTheirRecord()
{
    addNumberedPeople(*m_t, 40);
    RunningList w(peopleList(*m_t, {.insert = true, .change = true, .del = true}));
    Thread &t = *m_t;
    // Stands in for an update form. It works on the thread's own record buffer, and a table
    // operation that fails is answered as a cancel.
    w->procedure = [&t](const ListWindow::Call &call) {
        if (call.request == fw::InsertRecord) {
            t.PEO.FIRSTNAME = "Nueva";
            t.PEO.LASTNAME = "Persona";
            return t.Access.people->insert() == fw::Benign ? fw::RequestCompleted : fw::RequestCancelled;
        }
        if (call.request == fw::DeleteRecord)
            return t.Relate.people->deleteRecord(false) == fw::Benign ? fw::RequestCompleted : fw::RequestCancelled;
        return fw::RequestCancelled;
    };
    QTest::keyClick(w->list, Qt::Key_Insert);
    // The procedure sets no identifier. With 40 people in the table the new one is expected as 41,
    // and the list must move from the top to show it.
    QTRY_COMPARE(highlightedId(w->BRW), 41);
    QCOMPARE(w->BRW.model().index(w->BRW.currentChoice(), PeopleList::FirstName).data().toString(),
             QStringLiteral("Nueva"));
    QVERIFY(consecutive(shownIds(w->BRW)));

    // Home and Down put the highlight on person 2, the one deleted next.
    QTest::keyClick(w->list, Qt::Key_Home);
    QTest::keyClick(w->list, Qt::Key_Down);
    QTest::keyClick(w->list, Qt::Key_Delete);
    QTRY_COMPARE(int(w->calls.size()), 2);
    // The highlight passes to the record that followed the deleted one. The query below then shows
    // that person 2 has left the table and not just the list.
    QTRY_COMPARE(highlightedId(w->BRW), 3);
    QCOMPARE(shownIds(w->BRW).mid(0, 3), QList<int>({1, 3, 4}));
    QCOMPARE(rawQuery(QStringLiteral("PEO.db"), QStringLiteral("SELECT count(*) FROM PEO WHERE ID = 2")),
             QStringList{"0"});
}

// The form owns the record buffer until it returns: a list that grows
// meanwhile reads its new rows only afterwards.
void TestBrowseList::resizingWhileAFormIsOpenLeavesItsRecordAlone()
{
    // Collects the message boxes raised during the test; the check near the end expects none.
    BoxScript boxes;
    addNumberedPeople(*m_t, 40);
    RunningList w(peopleList(*m_t, {.change = true}));
    Thread &t = *m_t;
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(w->list, Qt::Key_Down);
    QCOMPARE(highlightedId(w->BRW), 4);
    fw::BrowseView *list = w->list;
    w->procedure = [&t, list](const ListWindow::Call &) {
        // Twelve more rows make the list want records while the procedure is still running. The
        // wait lets the event loop deliver the resize, so a list that read at once would do it
        // here.
        list->resize(list->width(), list->height() + 12 * list->rowHeight());
        QTest::qWait(50);
        // If the list had read rows meanwhile, the buffer would hold another person and this
        // update would write to the wrong record. The query below expects person 4 and nobody
        // else.
        t.PEO.FIRSTNAME = "Cambiada";
        return t.Relate.people->update() == fw::Benign ? fw::RequestCompleted : fw::RequestCancelled;
    };
    QTest::keyClick(w->list, Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE(int(w->calls.size()), 1);
    QCOMPARE(rawQuery(QStringLiteral("PEO.db"), QStringLiteral("SELECT ID FROM PEO WHERE FIRSTNAME = 'Cambiada'")),
             QStringList{"4"});
    QCOMPARE(boxes.captions(), QStringList());
    // Once the procedure has returned, the postponed rows must come in and fill the taller list.
    QTRY_COMPARE(w->BRW.recordsInQueue(), w->list->visibleRows());
    QCOMPARE(highlightedId(w->BRW), 4);
}

void TestBrowseList::popupEntriesStandForTheControls_data()
{
    QTest::addColumn<ListWindow::Controls>("controls");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("none") << ListWindow::Controls{} << QStringList();
    QTest::newRow("insert only") << ListWindow::Controls{.insert = true} << QStringList({"&Agregar"});
    QTest::newRow("people browse") << ListWindow::Controls{.insert = true, .change = true, .del = true, .print = true}
                                   << QStringList({"&Agregar", "&Cambiar", "&Borrar", "&Imprime"});
    QTest::newRow("field map") << ListWindow::Controls{.insert = true, .change = true, .del = true}
                               << QStringList({"&Agregar", "&Cambiar", "&Borrar"});
    QTest::newRow("query alone") << ListWindow::Controls{.query = true} << QStringList({"&Consulta"});
    // The list was not opened for choosing a record, so its Select button gets no entry. Nothing
    // else is left, and no menu opens.
    QTest::newRow("select, not selecting") << ListWindow::Controls{.select = true} << QStringList();
    // Braces without names fill the eight flags in the order they are declared. Even so Select is
    // missing from the entries, and separators set Query and Toolbox apart.
    QTest::newRow("everything") << ListWindow::Controls{true, true, true, true, true, true, true, true}
                                << QStringList({"&Agregar", "&Cambiar", "&Borrar", "&Ver", "&Imprime", "-", "&Consulta",
                                                "-", "&Herramientas"});
}

void TestBrowseList::popupEntriesStandForTheControls()
{
    QFETCH(ListWindow::Controls, controls);
    QFETCH(QStringList, entries);
    addNumberedPeople(*m_t, 5);
    RunningList w(peopleList(*m_t, controls));
    QMenu *menu = openPopup(*w);
    if (entries.isEmpty()) {
        // With no entry to offer, no menu may open, not even an empty one.
        QVERIFY(!menu);
        return;
    }
    QVERIFY(menu);
    QCOMPARE(visibleEntries(menu), entries);
    // An open popup takes the keyboard, so it must go before keys are sent to the list.
    menu->close();

    // The keys that the list takes for them.
    struct KeyFor {
        QPushButton *control;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    for (const KeyFor &k :
         {KeyFor{w->insert, Qt::Key_Insert, Qt::NoModifier}, KeyFor{w->change, Qt::Key_Return, Qt::ControlModifier},
          KeyFor{w->del, Qt::Key_Delete, Qt::NoModifier}, KeyFor{w->view, Qt::Key_Return, Qt::ShiftModifier}}) {
        if (!k.control)
            continue;
        // Counts clicks on the button itself: the key has to work by pressing its control exactly
        // once, not by a way of its own. Buttons the row did not ask for are null and skipped
        // above.
        QSignalSpy clicked(k.control, &QPushButton::clicked);
        QTest::keyClick(w->list, k.key, k.mods);
        QCOMPARE(clicked.count(), 1);
    }
}

void TestBrowseList::popupEntryRunsAsItsControl()
{
    addNumberedPeople(*m_t, 5);
    RunningList w(peopleList(*m_t, {.insert = true, .change = true}));
    w->change->setEnabled(false); // as a window may do
    QMenu *menu = openPopup(*w);
    QVERIFY(menu);
    const QList<QAction *> actions = menu->actions();
    // Controls the window lacks have no action in this menu, so index 0 is Insert and index 1 is
    // Change.
    QCOMPARE(actions.size(), 2);
    QVERIFY(actions[0]->isEnabled());
    // The entry takes over the disabled state that the window gave its button.
    QVERIFY(!actions[1]->isEnabled());
    // Triggering the entry must end in the same request as clicking the Insert button.
    actions[0]->trigger();
    QTRY_COMPARE(int(w->calls.size()), 1);
    QCOMPARE(w->calls.front().request, fw::InsertRecord);
}

void TestBrowseList::emptyTableShowsAnEmptyList()
{
    RunningList w(peopleList(*m_t, {.insert = true, .change = true, .del = true, .print = true}));
    QCOMPARE(w->BRW.recordsInQueue(), 0);
    // Inserting needs no record, so it stays available. Change, Delete and Print act on the
    // highlighted record, and there is none.
    QVERIFY(w->insert->isEnabled());
    QVERIFY(!w->change->isEnabled());
    QVERIFY(!w->del->isEnabled());
    QVERIFY(!w->print->isEnabled());
    QVERIFY(!w->list->thumbBar()->isEnabled());
    // Moves, a search digit, Delete and Backspace are tried in turn. None may fail or find a row
    // where there is nothing to stand on.
    for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_End, Qt::Key_Home, Qt::Key_3,
                    Qt::Key_Delete, Qt::Key_Backspace})
        QTest::keyClick(w->list, Qt::Key(key));
    wheel(w->list->viewport(), -1);
    // Called directly, because the disabled thumb bar offers no way to drag it there.
    w->BRW.takeThumb(60);
    QCOMPARE(w->BRW.recordsInQueue(), 0);
    // Gives the event loop time to run a request that was put off, so a late call would still be
    // counted below.
    QTest::qWait(20);
    QCOMPARE(int(w->calls.size()), 0); // nothing to change or delete
}

// The test class is declared in this source file, so the code moc generates for it is included
// after it.
QTEST_MAIN(TestBrowseList)
#include "tst_browselist.moc"
