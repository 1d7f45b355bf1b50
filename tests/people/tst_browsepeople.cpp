// The people browse as its user meets it: the window and its controls, the
// two tabs and their orders, the last-name filter typed into the list, and
// the people inserted, changed and deleted in the rows by keys and clicks,
// with what lands in PEO.db; two windows on two threads, a row changed
// elsewhere meanwhile, and the list following the table.

#include "people/support/ReportFixture.h"

#include "common/BoxScript.h"
#include "common/Db.h"
#include "common/ScratchDir.h"
#include "core/TableManagers.h"
#include "people/Browsepeople.h"
#include "platform/drivers/sqlite/W1252Collation.h"
#include "platform/framework/lists/BrowseEIPManager.h"
#include "platform/framework/messages/MessageIds.h"
#include "platform/framework/reports/PrintPreviewClass.h"
#include "platform/framework/reports/ReportPage.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/DialogUnits.h"
#include "platform/framework/windows/FrameRegistry.h"
#include "platform/runtime/Cp1252.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

// The values are the model's column numbers, so they serve both for reading cells and for aiming
// clicks. Only the last three take an editor; GenderColumn is the last, and Tab from there leads
// out of the row.
enum Column { IdColumn, FirstNameColumn, LastNameColumn, GenderColumn };

// Typed as a keyboard types it, one character a key, accented letters too.
void typeInto(QWidget *w, const QString &text)
{
    // The events carry key code 0 and only the text, so a letter such as ñ or Ω needs no key of
    // its own. sendEvent delivers before it returns, straight to w whatever has the focus, so a
    // test may check the outcome on the next line.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// The browse running on a thread of the test, its model checked all along.
class Browse : public RunningPeopleWindow {
public:
    // The base class is handed the browse to run. If no list comes of it, the body leaves
    // everything alone and list() stays null, which a test can check before going on.
    explicit Browse(Thread &t) : RunningPeopleWindow(Browsepeople(t))
    {
        // In QtTest mode the tester reports a broken model signal or index as a failure of the
        // running test, so resets, inserts and deletes are checked without a word in the tests
        // themselves.
        if (list()) {
            m_tester = std::make_unique<QAbstractItemModelTester>(
                list()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
            // key() and type() go by the keyboard focus, which a window has only while it is
            // active; hence the wait before the first key is sent.
            window()->topLevel()->activateWindow();
            (void)QTest::qWaitForWindowActive(window()->topLevel());
        }
    }
    // The body runs before the members are destroyed, so the model tester is still in place while
    // the window closes.
    ~Browse() { close(); }

    QPushButton *button(const char *name) const { return control<QPushButton>(name); }
    QAbstractItemModel *model() const { return list()->model(); }
    int rows() const { return model()->rowCount(); }
    QList<int> ids() const { return shownIds(list()); }
    // Reads from the model row by row, not from what is painted, so rows scrolled out of view are
    // included and the order is that of the list.
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < rows(); ++r)
            out << model()->index(r, c).data().toString();
        return out;
    }
    QString cell(int row, int c) const { return model()->index(row, c).data().toString(); }
    // Gives -1 when the list has no current row.
    int highlighted() const { return list()->currentIndex().row(); }

    // Where the keys go: the control that has the focus in the browse's window.
    QWidget *focused() const
    {
        // The focus is one for the whole application. With two browses open it may lie in the
        // other one, so a test activates the window it means before it uses key() or type(). The
        // window's own remembered focus serves when the application has none.
        QWidget *f = QApplication::focusWidget();
        return f ? f : window()->topLevel()->focusWidget();
    }
    // The cell of the editor the user types into; invalid when no row is edited.
    QModelIndex editingCell() const
    {
        // A view puts its cell editors into its viewport, so an entry with another parent is no
        // cell editor. Its geometry is then in viewport coordinates, which is what indexAt()
        // expects.
        auto *e = qobject_cast<QLineEdit *>(focused());
        if (!e || e->parentWidget() != list()->viewport())
            return {};
        return list()->indexAt(e->geometry().center());
    }
    // Its column and row; -1 when no row is edited.
    int editingColumn() const { return editingCell().column(); }
    int editingRow() const { return editingCell().row(); }
    // Unlike editingCell() this does not ask for the focus, so it also holds for a browse whose
    // window is not the active one. An editor that was hidden but not yet destroyed is still a
    // child of the viewport and must not count.
    bool editing() const
    {
        const auto editors = list()->viewport()->findChildren<QLineEdit *>();
        return std::any_of(editors.begin(), editors.end(), [](const QLineEdit *e) { return !e->isHidden(); });
    }
    // The focus is looked up anew for each call: after a Tab the next key or text goes to the
    // editor that Tab opened, not to the one it left.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(focused(), k, mods); }
    void type(const QString &text) { typeInto(focused(), text); }
    // The point is in viewport coordinates, which is why the clicks are sent to the viewport and
    // not to the list. Nothing is scrolled here, so the row has to be in view.
    QPoint at(int row, int c) const { return list()->visualRect(model()->index(row, c)).center(); }
    void click(int row, int c = FirstNameColumn)
    {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at(row, c));
    }
    // The plain click comes first, as with a real mouse, so the row is already chosen when the
    // double click asks for the editor in that column.
    void doubleClick(int row, int c)
    {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at(row, c));
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at(row, c));
    }
    // Clicks the tab and waits until the list has been read again.
    bool chooseTab(int index)
    {
        auto *sheet = control<QTabWidget>("?CURRENTTAB");
        // The spy must exist before the click: the list may be read again while the click is being
        // handled, and a spy made later would miss that reset. When no reset comes within the
        // default wait, the result is false, so callers wrap the call in QVERIFY.
        QSignalSpy read(model(), &QAbstractItemModel::modelReset);
        QTest::mouseClick(sheet->tabBar(), Qt::LeftButton, {}, sheet->tabBar()->tabRect(index).center());
        return QTest::qWaitFor([&] { return !read.isEmpty(); });
    }

private:
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// Holds names as QString so that tests can write accented letters plainly; addNamed() turns them
// into the bytes the records use.
struct Named {
    int id;
    QString first, last, gender;
};
// Writes the people into PEO.db, their names in the code page of the records.
void addNamed(Thread &t, const std::vector<Named> &people)
{
    // Owns the encoded bytes while rows is built from pointers into them, and lives until
    // addPeople() has returned. Room for three texts a person is reserved at the start, six for
    // two people, so the vector does not reallocate in the loop.
    std::vector<QByteArray> texts;
    std::vector<Person> rows;
    texts.reserve(people.size() * 3);
    for (const Named &p : people) {
        texts.push_back(cp1252::fromQString(p.first));
        texts.push_back(cp1252::fromQString(p.last));
        texts.push_back(cp1252::fromQString(p.gender));
        // The last three texts are this person's: size - 3 is the first name, size - 2 the last
        // name, back() the gender.
        rows.push_back(
            {p.id, texts[texts.size() - 3].constData(), texts[texts.size() - 2].constData(), texts.back().constData()});
    }
    addPeople(t, rows);
}

// The people table as it is on disk: "id|first|last|gender", by identifier.
QStringList peopleOnDisk()
{
    // Asks the database directly instead of the browse, so it shows what was really saved. An
    // empty field leaves nothing between its bars, as in "4|Marta||F", and the sort by ID makes
    // the result independent of the tab chosen.
    return rawQuery(QStringLiteral("PEO.db"),
                    QStringLiteral("SELECT ID, FIRSTNAME, LASTNAME, GENDER FROM PEO ORDER BY ID"));
}

// The identifiers printed on the report's pages, top to bottom: the texts
// of the identifier column, below the page header.
QStringList printedIds(fw::PrintPreviewClass &preview)
{
    QStringList ids;
    for (const fw::ReportPage &page : preview.report()->pages())
        ids << render(page).column(kIdLeft, kDetailTop, kDetailBottom);
    return ids;
}

// The last names run Lopez, Gomez, Ruiz by identifier but Gomez, Lopez, Ruiz by name, so the two
// tabs give different lists. Luis in the middle is the one M, which shows when his gender is
// changed to F.
const std::vector<Person> kThree = {
    {1, "Ana", "Lopez", "F"},
    {2, "Luis", "Gomez", "M"},
    {3, "Eva", "Ruiz", "F"},
};

} // namespace

// Qt Test runs the slots in the order declared here and calls a test once for each row of the
// _data slot of the same name. The tests count on finding no people but those they add: they
// compare whole lists, and one expects 0 rows straight away. m_t is the thread of the main browse;
// a second user comes from newThread().
class TestBrowsePeople : public PeopleSuite {
    Q_OBJECT

private slots:
    void windowAndControlsAsDesigned();
    void emptyTableInsertsInTheFirstRow();
    void tabFromTheLastColumnAsks_data();
    void tabFromTheLastColumnAsks();
    void downSavesAndGoesOnInTheSameColumn();
    void clickOnAnotherRowSaves();
    void editorRefusesWhatTheRecordCannotHold();
    void deleteGoesAtOnce();
    void filterKeepsTheNamesThatContainTheText_data();
    void filterKeepsTheNamesThatContainTheText();
    void searchTextTakesNoMoreThan39Characters();
    void tabsChooseTheOrder();
    void keysOfTheEarlierOrderAreRebuiltAtOpen();
    void rowChangedElsewhereIsNotOverwritten_data();
    void rowChangedElsewhereIsNotOverwritten();
    void twoWindowsKeepTheirOwnState();
    void listFollowsTheTable();
    void printListsThePeopleOfTheHighlightedLastName_data();
    void printListsThePeopleOfTheHighlightedLastName();
};

void TestBrowsePeople::windowAndControlsAsDesigned()
{
    addPeople(*m_t, kThree);
    Browse b(*m_t);
    QVERIFY(b.list());
    QCOMPARE(b.window()->topLevel()->windowTitle(), QStringLiteral("Browse the people File"));
    // The design is given in dialog units, whose pixel size depends on the font. Converting
    // through the window's own units lets the same numbers hold under any font.
    const fw::DialogUnits du = b.window()->units();
    QCOMPARE(b.client()->size(), du.size(263, 207));
    QCOMPARE(b.control("?CURRENTTAB")->geometry(), du.rect(1, 1, 259, 204));
    QCOMPARE(b.list()->geometry(), du.rect(8, 20, 247, 142));
    // The rectangle is left, top, width and height in dialog units, not pixels; it is converted
    // only when compared below.
    const struct {
        const char *name;
        const char *text;
        QRect at;
        bool image;
    } buttons[] = {
        {"?INSERT:2", "&Insert", {52, 166, 41, 14}, true},  {"?CHANGE:2", "&Change", {101, 166, 51, 14}, true},
        {"?DELETE:2", "&Delete", {160, 166, 45, 14}, true}, {"?PRINT", "&Print", {9, 185, 39, 13}, false},
        {"?CLOSE", "Close", {209, 185, 45, 14}, true},
    };
    for (const auto &expected : buttons) {
        QPushButton *button = b.button(expected.name);
        QVERIFY2(button, expected.name);
        QCOMPARE(button->text(), QString::fromLatin1(expected.text));
        QCOMPARE(button->geometry(),
                 du.rect(expected.at.x(), expected.at.y(), expected.at.width(), expected.at.height()));
        QCOMPARE(!button->icon().isNull(), expected.image);
        QVERIFY(button->toolTip().isEmpty());
        QVERIFY(fw::FrameRegistry::statusText(button).isEmpty());
    }
    QVERIFY(b.button("?CHANGE:2")->isDefault());
    auto *sheet = b.control<QTabWidget>("?CURRENTTAB");
    QCOMPARE(sheet->count(), 2);
    QCOMPARE(sheet->tabText(0), QStringLiteral("PEO:KeyId"));
    QCOMPARE(sheet->tabText(1), QStringLiteral("PEO:KeyLastName"));
    QCOMPARE(sheet->widget(0)->objectName(), QStringLiteral("?TAB:2"));
    QCOMPARE(sheet->widget(1)->objectName(), QStringLiteral("?TAB:3"));
    QCOMPARE(fw::FrameRegistry::statusText(b.list()), QStringLiteral("Browsing Records"));

    const QHeaderView *header = b.list()->horizontalHeader();
    QCOMPARE(b.model()->columnCount(), 4);
    const QStringList headings = {"Id", "First Name", "Last Name", "Gender"};
    const int widths[] = {44, 71, 87, 28};
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(b.model()->headerData(c, Qt::Horizontal).toString(), headings[c]);
        // Column widths follow the font of the list, so they are converted with units made from
        // that font and not with the window's.
        QCOMPARE(header->sectionSize(c), fw::DialogUnits(b.list()->font()).x(widths[c]));
    }
    QCOMPARE(b.ids(), QList<int>({1, 2, 3}));
    QCOMPARE(b.column(LastNameColumn), QStringList({"Lopez", "Gomez", "Ruiz"}));

    // The popup: the four update entries, then the export.
    QTest::mouseClick(b.list()->viewport(), Qt::RightButton, {}, b.at(0, 1));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QStringList entries;
    for (QAction *a : menu->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(entries, QStringList({"&Agregar", "&Cambiar", "&Borrar", "&Imprime", "-", "&Exportar a Archivo..."}));
    menu->close();

    // Growing the window: the sheet and the list grow with it, the buttons
    // keep their distances to the nearer edges; it shrinks no smaller than designed.
    QWidget *top = b.window()->topLevel();
    const QSize designed = top->size();
    top->resize(designed + QSize(100, 80));
    QTRY_COMPARE(b.list()->size(), du.size(247, 142) + QSize(100, 80));
    QCOMPARE(b.button("?CLOSE")->geometry(), du.rect(209, 185, 45, 14).translated(100, 80));
    QCOMPARE(b.button("?PRINT")->geometry(), du.rect(9, 185, 39, 13).translated(0, 80));
    // Asks for 50 pixels less each way and expects the designed size back, so that size is also
    // the minimum. The checks after a resize wait, since the window system may apply it later.
    top->resize(designed - QSize(50, 50));
    QTRY_COMPARE(top->size(), designed);
    QCOMPARE(b.list()->size(), du.size(247, 142));

    // A screen reader can name every control, the editors of a row too.
    QCOMPARE(fw::Controls::unnamed(b.client()), QList<QWidget *>());
    // Return presses the default button, Change, which opens the editors of the highlighted row;
    // the names are then checked a second time with those editors present.
    b.key(Qt::Key_Return);
    QTRY_VERIFY(b.editing());
    QCOMPARE(fw::Controls::unnamed(b.client()), QList<QWidget *>());
}

void TestBrowsePeople::emptyTableInsertsInTheFirstRow()
{
    // Keeps a record of the message boxes shown. It is declared before the browse and so destroyed
    // after it, which covers boxes that come up while the window opens or closes.
    BoxScript boxes;
    Browse b(*m_t);
    QCOMPARE(b.rows(), 0);
    for (const char *name : {"?CHANGE:2", "?DELETE:2", "?PRINT"})
        QVERIFY2(!b.button(name)->isEnabled(), name);
    QVERIFY(b.button("?INSERT:2")->isEnabled());

    b.key(Qt::Key_Insert);
    // The editor may open only once events are handled, so its appearance is waited for; later
    // steps within the row are checked at once.
    QTRY_VERIFY(b.editing());
    // The new row is in the list before anything is saved, which takes the count from 0 to 1.
    QCOMPARE(b.rows(), 1);
    QCOMPARE(b.editingRow(), 0);
    QCOMPARE(b.editingColumn(), int(FirstNameColumn));
    // The primed record has its number; the identifier is shown greyed and takes no editor.
    QCOMPARE(b.cell(0, IdColumn), QStringLiteral("1"));
    QCOMPARE(b.model()->index(0, IdColumn).data(Qt::ForegroundRole).value<QColor>(),
             QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    QVERIFY(!(b.model()->flags(b.model()->index(0, IdColumn)) & Qt::ItemIsEditable));

    b.type(QStringLiteral("Ana"));
    b.key(Qt::Key_Tab);
    b.type(QStringLiteral("Núñez"));
    b.key(Qt::Key_Tab);
    b.type(QStringLiteral("F"));
    // Return in the gender column saves without a question, while Tab from the same column would
    // ask first.
    b.key(Qt::Key_Return);
    QVERIFY(!b.editing());
    QCOMPARE(peopleOnDisk(), QStringList({"1|Ana|Núñez|F"}));
    QCOMPARE(b.column(LastNameColumn), QStringList({"Núñez"}));
    QVERIFY(boxes.shown().isEmpty());
    for (const char *name : {"?CHANGE:2", "?DELETE:2", "?PRINT"})
        QVERIFY2(b.button(name)->isEnabled(), name);
}

// The test tabs past the last name without typing. A new person is therefore saved with an empty
// one, "4|Marta||F", and a changed one keeps Gomez.
void TestBrowsePeople::tabFromTheLastColumnAsks_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("onDisk");
    QTest::addColumn<QList<int>>("ids");
    const QStringList three = {"1|Ana|Lopez|F", "2|Luis|Gomez|M", "3|Eva|Ruiz|F"};
    QTest::newRow("new row, yes saves it")
        << true << int(rt::BUTTON_YES) << (three + QStringList{"4|Marta||F"}) << QList<int>{1, 2, 3, 4};
    QTest::newRow("new row, no drops it and its record") << true << int(rt::BUTTON_NO) << three << QList<int>{1, 2, 3};
    // While it is edited the new row stands below the highlighted one, which gives 1, 2, 4, 3;
    // once saved it takes its place by identifier, 1, 2, 3, 4. The disk list is empty for the
    // cancel rows because the test returns before comparing it.
    QTest::newRow("new row, cancel goes on editing")
        << true << int(rt::BUTTON_CANCEL) << QStringList() << QList<int>{1, 2, 4, 3};
    QTest::newRow("changed row, yes saves it")
        << false << int(rt::BUTTON_YES) << QStringList{"1|Ana|Lopez|F", "2|Marta|Gomez|F", "3|Eva|Ruiz|F"}
        << QList<int>{1, 2, 3};
    QTest::newRow("changed row, no drops the changes") << false << int(rt::BUTTON_NO) << three << QList<int>{1, 2, 3};
    QTest::newRow("changed row, cancel goes on editing")
        << false << int(rt::BUTTON_CANCEL) << QStringList() << QList<int>{1, 2, 3};
}

// Tab goes from column to column; from the gender column it asks
// "Guardar Registro", whose answers save, drop, or go on editing.
void TestBrowsePeople::tabFromTheLastColumnAsks()
{
    QFETCH(bool, insert);
    QFETCH(int, answer);
    QFETCH(QStringList, onDisk);
    QFETCH(QList<int>, ids);
    addPeople(*m_t, kThree);
    BoxScript boxes;
    Browse b(*m_t);
    b.click(1);
    if (insert)
        QTest::mouseClick(b.button("?INSERT:2"), Qt::LeftButton);
    else
        b.key(Qt::Key_Return); // the default button: Change
    QTRY_VERIFY(b.editing());
    // With row 1 highlighted, an insert opens its row just below, at 2, and a change stays at 1.
    QCOMPARE(b.editingRow(), insert ? 2 : 1);
    // The text takes the place of what the cell held: Luis becomes Marta, not LuisMarta, as the
    // rows expected on disk require.
    b.type(QStringLiteral("Marta"));
    b.key(Qt::Key_Tab);
    QCOMPARE(b.editingColumn(), int(LastNameColumn));
    b.key(Qt::Key_Tab);
    QCOMPARE(b.editingColumn(), int(GenderColumn));
    b.type(QStringLiteral("F"));
    // Shift+Tab goes back, and Tab comes forward again.
    b.key(Qt::Key_Backtab);
    QCOMPARE(b.editingColumn(), int(LastNameColumn));
    b.key(Qt::Key_Tab);
    // Moving back and forth between the columns of a row asks nothing; only leaving past the last
    // column does.
    QVERIFY(boxes.shown().isEmpty());

    // The answer is laid ready before the key, because the box comes up while Tab is being handled
    // and needs its answer then.
    boxes.answer(answer);
    b.key(Qt::Key_Tab);
    QCOMPARE(boxes.captions(), QStringList({"Guardar Registro"}));
    QCOMPARE(boxes.shown().front().text, QStringLiteral("¿ Desea guardar los cambios?"));
    QCOMPARE(boxes.shown().front().buttons, rt::BUTTON_YES | rt::BUTTON_NO | rt::BUTTON_CANCEL);
    QCOMPARE(boxes.shown().front().defaultButton, int(rt::BUTTON_YES));
    // Compared before the branch, so for cancel this sees the row still in the list, with number 4
    // in place for an insert.
    QCOMPARE(b.ids(), ids);
    if (answer == rt::BUTTON_CANCEL) {
        QVERIFY(b.editing());
        QCOMPARE(b.editingColumn(), int(GenderColumn));
        // Still editing: Esc drops the row after all.
        b.key(Qt::Key_Escape);
        QVERIFY(!b.editing());
        QCOMPARE(peopleOnDisk(), QStringList({"1|Ana|Lopez|F", "2|Luis|Gomez|M", "3|Eva|Ruiz|F"}));
        QCOMPARE(b.ids(), QList<int>({1, 2, 3}));
        return;
    }
    QVERIFY(!b.editing());
    QCOMPARE(peopleOnDisk(), onDisk);
}

void TestBrowsePeople::downSavesAndGoesOnInTheSameColumn()
{
    addPeople(*m_t, kThree);
    BoxScript boxes;
    Browse b(*m_t);
    b.doubleClick(0, LastNameColumn);
    QTRY_VERIFY(b.editing());
    QCOMPARE(b.editingColumn(), int(LastNameColumn));
    b.type(QStringLiteral("López"));
    // Down saves row 0 without asking and opens the row below in the column being edited, so a
    // whole column can be typed from top to bottom.
    b.key(Qt::Key_Down);
    QCOMPARE(peopleOnDisk(), QStringList({"1|Ana|López|F", "2|Luis|Gomez|M", "3|Eva|Ruiz|F"}));
    QCOMPARE(b.editingRow(), 1);
    QCOMPARE(b.editingColumn(), int(LastNameColumn));
    // Esc there drops only that row's changes.
    b.type(QStringLiteral("Gómez"));
    b.key(Qt::Key_Escape);
    QVERIFY(!b.editing());
    QCOMPARE(peopleOnDisk(), QStringList({"1|Ana|López|F", "2|Luis|Gomez|M", "3|Eva|Ruiz|F"}));
    QCOMPARE(b.column(LastNameColumn), QStringList({"López", "Gomez", "Ruiz"}));
    // Up from the first row saves and goes on in that row.
    b.doubleClick(0, FirstNameColumn);
    QTRY_VERIFY(b.editing());
    b.type(QStringLiteral("Anabel"));
    // There is no row above, so the save is the same but the editor opens again in row 0.
    b.key(Qt::Key_Up);
    QCOMPARE(peopleOnDisk().front(), QStringLiteral("1|Anabel|López|F"));
    QCOMPARE(b.editingRow(), 0);
    QCOMPARE(b.editingColumn(), int(FirstNameColumn));
    QVERIFY(boxes.shown().isEmpty());
}

void TestBrowsePeople::clickOnAnotherRowSaves()
{
    addPeople(*m_t, kThree);
    BoxScript boxes;
    Browse b(*m_t);
    b.doubleClick(0, FirstNameColumn);
    QTRY_VERIFY(b.editing());
    b.type(QStringLiteral("Anita"));
    // A click on the row's own identifier keeps editing where it was.
    b.click(0, IdColumn);
    QVERIFY(b.editing());
    QCOMPARE(b.editingColumn(), int(FirstNameColumn));
    // A click on another row saves like Down but ends the editing: the highlight moves to row 2
    // and no editor opens there.
    b.click(2);
    QVERIFY(!b.editing());
    QCOMPARE(b.highlighted(), 2);
    QCOMPARE(peopleOnDisk().front(), QStringLiteral("1|Anita|Lopez|F"));
    QVERIFY(boxes.shown().isEmpty());
}

// The record holds Windows-1252 text: a letter outside it keeps the editor
// on its column and nothing is written.
void TestBrowsePeople::editorRefusesWhatTheRecordCannotHold()
{
    addPeople(*m_t, kThree);
    BoxScript boxes;
    Browse b(*m_t);
    b.doubleClick(2, LastNameColumn);
    QTRY_VERIFY(b.editing());
    // The í exists in Windows-1252, so this column lets Tab pass; the Ω typed next has no code
    // there.
    b.type(QStringLiteral("Ruiz María"));
    b.key(Qt::Key_Tab);
    b.type(QStringLiteral("Ω"));
    b.key(Qt::Key_Return);
    QVERIFY(b.editing());
    QCOMPARE(b.editingColumn(), int(GenderColumn));
    // A row is saved as a whole or not at all: the last name was acceptable, yet it too stays
    // unsaved while the gender is refused.
    QCOMPARE(peopleOnDisk().back(), QStringLiteral("3|Eva|Ruiz|F"));
    // The new text replaces the refused one, so the same editor can be put right and the row
    // saved, with the last name typed earlier still in it.
    b.type(QStringLiteral("M"));
    b.key(Qt::Key_Return);
    QVERIFY(!b.editing());
    QCOMPARE(peopleOnDisk().back(), QStringLiteral("3|Eva|Ruiz María|M"));
}

void TestBrowsePeople::deleteGoesAtOnce()
{
    addPeople(*m_t, kThree);
    BoxScript boxes;
    Browse b(*m_t);
    b.click(1);
    b.key(Qt::Key_Delete);
    QTRY_COMPARE(b.ids(), QList<int>({1, 3}));
    QVERIFY(boxes.shown().isEmpty());
    QCOMPARE(peopleOnDisk(), QStringList({"1|Ana|Lopez|F", "3|Eva|Ruiz|F"}));
    // The highlight stays on row 1, which is now Eva, so a second Delete removes her without
    // another click. After that the highlight is on Ana, whom the button deletes.
    QCOMPARE(b.highlighted(), 1);
    b.key(Qt::Key_Delete);
    QTRY_COMPARE(b.ids(), QList<int>({1}));
    QTest::mouseClick(b.button("?DELETE:2"), Qt::LeftButton);
    QTRY_COMPARE(b.rows(), 0);
    QVERIFY(peopleOnDisk().isEmpty());
    QVERIFY(!b.button("?DELETE:2")->isEnabled());
}

void TestBrowsePeople::filterKeepsTheNamesThatContainTheText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    // The names come in last-name order. Eza matches as well but is left out here; the test puts
    // it in front for both spellings of the text.
    const QStringList ez = {"Ezquerra", "Mezquita", "Pérez"};
    QTest::newRow("ez at start, middle and end") << "ez" << ez;
    QTest::newRow("EZ in other case") << "EZ" << ez;
    QTest::newRow("a quote") << "'" << QStringList{"D'Arcy", "O'Neil"};
    QTest::newRow("a percent sign, literally") << "%" << QStringList{"Cien%"};
    QTest::newRow("an underscore is no wildcard") << "_" << QStringList{"Saint_Just"};
    QTest::newRow("a backslash") << "\\" << QStringList{"Barra\\Baja"};
    QTest::newRow("an expression finds nobody") << "INSTRING(" << QStringList{};
    // Taken as part of a condition, 1=1 would hold for everybody and list all ten. Taken as plain
    // text, it occurs in no name, so the list is empty.
    QTest::newRow("a quote that closes a string finds nobody") << "') OR 1=1 --" << QStringList{};
}

void TestBrowsePeople::filterKeepsTheNamesThatContainTheText()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    addNamed(*m_t,
             {{1, "A", "Pérez", "M"},
              {2, "B", "Zapata", "F"},
              {3, "C", "Ezquerra", "F"},
              {4, "D", "O'Neil", "M"},
              {5, "E", "Mezquita", "F"},
              {6, "F", "Cien%", "M"},
              {7, "G", "Saint_Just", "F"},
              {8, "H", "Barra\\Baja", "M"},
              {9, "I", "D'Arcy", "F"},
              {10, "J", "Eza", "M"}});
    Browse b(*m_t);
    // The last-name filter belongs to this tab; its order is also the one in which the expected
    // names are written.
    QVERIFY(b.chooseTab(1));
    QCOMPARE(b.column(LastNameColumn).front(), QStringLiteral("Barra\\Baja"));
    const QStringList everybody = b.column(LastNameColumn);
    QCOMPARE(everybody.size(), 10);
    b.list()->setFocus();
    // The keys go to the list itself, since no entry takes the text. The list is filtered by the
    // time the last key returns, so it is compared without waiting.
    typeInto(b.list(), typed);
    QStringList expected = shown;
    if (typed.compare(QStringLiteral("ez"), Qt::CaseInsensitive) == 0)
        expected.prepend(QStringLiteral("Eza")); // in last-name order
    QCOMPARE(b.column(LastNameColumn), expected);
    // The text typed is not shown anywhere in the window: not in its title,
    // nor in an entry, a label or a status bar.
    QWidget *top = b.window()->topLevel();
    QVERIFY(!top->windowTitle().contains(typed));
    // Each entry, label and status bar is looked at, and other widgets leave the text empty, which
    // cannot contain the text typed. Hidden widgets are passed over, as the user does not see
    // them.
    for (QWidget *w : top->findChildren<QWidget *>()) {
        QString text;
        if (auto *e = qobject_cast<QLineEdit *>(w))
            text = e->text();
        else if (auto *l = qobject_cast<QLabel *>(w))
            text = l->text();
        else if (auto *bar = qobject_cast<QStatusBar *>(w))
            text = bar->currentMessage();
        QVERIFY2(!w->isVisible() || !text.contains(typed), qPrintable(w->objectName() + QLatin1Char('=') + text));
    }
    // One Backspace takes off one character, so as many as were typed bring everybody back. The
    // one after that finds the text empty and must change nothing.
    for (int i = 0; i < typed.size(); ++i)
        QTest::keyClick(b.list(), Qt::Key_Backspace);
    QCOMPARE(b.column(LastNameColumn), everybody);
    QTest::keyClick(b.list(), Qt::Key_Backspace);
    QCOMPARE(b.column(LastNameColumn), everybody);
}

void TestBrowsePeople::searchTextTakesNoMoreThan39Characters()
{
    addPeople(*m_t, {{1, "Ana", "Lopez", "F"}, {2, "Max", "Xavier", "M"}, {3, "Luis", "Gomez", "M"}});
    Browse b(*m_t);
    QVERIFY(b.chooseTab(1));
    QCOMPARE(b.column(LastNameColumn), QStringList({"Gomez", "Lopez", "Xavier"}));
    typeInto(b.list(), QString(39, QLatin1Char('x')));
    QCOMPARE(b.rows(), 0);
    QTest::keyClick(b.list(), Qt::Key_Y); // the 40th is not taken
    // Tells 39 from 40 by what is left. 39 less 38 leaves "x", which finds Xavier in either case;
    // had the y been taken, 40 less 38 would leave "xx", which finds nobody. One more Backspace
    // empties the text and all three return.
    for (int i = 0; i < 38; ++i)
        QTest::keyClick(b.list(), Qt::Key_Backspace);
    QCOMPARE(b.column(LastNameColumn), QStringList({"Xavier"}));
    QTest::keyClick(b.list(), Qt::Key_Backspace);
    QCOMPARE(b.rows(), 3);
}

// The identifier tab lists by identifier, the last-name tab by last name in
// the order of a Spanish reader; each switch reads the list again.
void TestBrowsePeople::tabsChooseTheOrder()
{
    // Identifiers and names are set against each other on purpose of the order: alvarez has 5 and
    // Álvarez 3, Nuñez 2 and Ñúñez 1, so a list by identifier cannot pass for one by name.
    addNamed(*m_t,
             {{4, "A", "Zapata", "F"},
              {1, "B", "Ñúñez", "M"},
              {3, "C", "Álvarez", "F"},
              {2, "D", "Nuñez", "M"},
              {5, "E", "alvarez", "F"},
              {6, "F", "Ochoa", "M"}});
    Browse b(*m_t);
    QCOMPARE(b.ids(), QList<int>({1, 2, 3, 4, 5, 6}));
    QVERIFY(b.chooseTab(1));
    // The plain letter comes before the accented one: alvarez stands first though its identifier
    // is higher. Ñ counts as a letter of its own between N and O, so Ñúñez follows Nuñez and
    // precedes Ochoa.
    QCOMPARE(b.column(LastNameColumn), QStringList({"alvarez", "Álvarez", "Nuñez", "Ñúñez", "Ochoa", "Zapata"}));
    // The order of the list is the order of the key in the table file.
    QCOMPARE(b.column(LastNameColumn),
             rawQuery(QStringLiteral("PEO.db"),
                      teststore::onServer()
                          ? QStringLiteral("SELECT lastname FROM peo ORDER BY \"lastname:nocase\", rowid")
                          : QStringLiteral("SELECT LASTNAME FROM PEO ORDER BY LASTNAME COLLATE %1, "
                                           "rowid")
                                .arg(QLatin1String(drv::kNoCaseCollation))));
    // A person added meanwhile is there when the tab changes back.
    addPeople(*newThread(), {{7, "G", "Berta", "F"}});
    QVERIFY(b.chooseTab(0));
    QCOMPARE(b.ids(), QList<int>({1, 2, 3, 4, 5, 6, 7}));
}

void TestBrowsePeople::keysOfTheEarlierOrderAreRebuiltAtOpen()
{
    SQLITE_ONLY("an index under the collation of an earlier build");
    addNamed(*m_t, {{1, "A", "Zapata", "F"}, {2, "B", "Álvarez", "M"}, {3, "C", "Ochoa", "F"}});
    // Puts the key back under the previous collation before the browse opens the table. The Db
    // object is a temporary and is gone by the end of the statement, so its connection is not
    // there when the window opens.
    QVERIFY(Db(QStringLiteral("PEO.db"))
                .exec(QByteArray("DROP INDEX PEO_KeyLastName; CREATE INDEX PEO_KeyLastName ON PEO(LASTNAME COLLATE ")
                      + drv::kPreviousNoCaseCollation + ")"));
    BoxScript boxes;
    Browse b(*m_t);
    // The rebuilding shows itself to the user in a single box while the window opens, before any
    // tab is chosen.
    QCOMPARE(boxes.captions(), QStringList({"Clave Inválida"}));
    QVERIFY(b.chooseTab(1));
    QCOMPARE(b.column(LastNameColumn), QStringList({"Álvarez", "Ochoa", "Zapata"}));
    // The right order in the list could also come from sorting, so the index definition is read as
    // well: it must now name the current collation.
    QVERIFY(rawQuery(QStringLiteral("PEO.db"),
                     QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = 'PEO_KeyLastName'"))
                .front()
                .contains(QLatin1String(drv::kNoCaseCollation)));
}

void TestBrowsePeople::rowChangedElsewhereIsNotOverwritten_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("onDisk");
    QTest::newRow("changed in another window")
        << false << "Registro no fue Actualizado" << QStringList{"1|Ana|Lopez|F", "2|Luisa|Gomez|F", "3|Eva|Ruiz|F"};
    QTest::newRow("deleted in another window")
        << true << "Error al traer el Regisro" << QStringList{"1|Ana|Lopez|F", "3|Eva|Ruiz|F"};
}

// Two browse windows on two threads: the second one saves the person the
// first one is editing, which then may not write over it.
void TestBrowsePeople::rowChangedElsewhereIsNotOverwritten()
{
    QFETCH(bool, deleted);
    QFETCH(QString, caption);
    QFETCH(QStringList, onDisk);
    addPeople(*m_t, kThree);
    BoxScript boxes;
    auto other = newThread();
    Browse first(*m_t);
    Browse second(*other);
    QCOMPARE(second.ids(), QList<int>({1, 2, 3}));

    first.window()->topLevel()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(first.window()->topLevel()));
    first.doubleClick(1, FirstNameColumn);
    QTRY_VERIFY(first.editing());
    // This text is only in the editor, not saved, when the other window writes the same person.
    first.type(QStringLiteral("Luis Alberto"));

    second.window()->topLevel()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(second.window()->topLevel()));
    second.click(1);
    if (deleted) {
        second.key(Qt::Key_Delete);
    } else {
        second.key(Qt::Key_Return);
        QTRY_VERIFY(second.editing());
        second.type(QStringLiteral("Luisa"));
        // Two Tabs pass over the last name unchanged to the gender, so the saved row is
        // "2|Luisa|Gomez|F".
        second.key(Qt::Key_Tab);
        second.key(Qt::Key_Tab);
        second.type(QStringLiteral("F"));
        second.key(Qt::Key_Return);
    }
    QTRY_COMPARE(peopleOnDisk(), onDisk);

    first.window()->topLevel()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(first.window()->topLevel()));
    QVERIFY(first.editing()); // a row being edited is not read again under the user
    QVERIFY(boxes.shown().isEmpty());
    // The save is refused with one box and the editing ends: Luis Alberto is given up, and the
    // other window's change or delete stands.
    first.key(Qt::Key_Return);
    QCOMPARE(boxes.captions(), QStringList({caption}));
    QVERIFY(!first.editing());
    QCOMPARE(peopleOnDisk(), onDisk);
    // The list shows the table as it is now.
    QCOMPARE(first.ids(), deleted ? QList<int>({1, 3}) : QList<int>({1, 2, 3}));
    if (!deleted)
        QCOMPARE(first.cell(1, FirstNameColumn), QStringLiteral("Luisa"));
}

void TestBrowsePeople::twoWindowsKeepTheirOwnState()
{
    addNumberedPeople(*m_t, 30);
    auto other = newThread();
    Browse first(*m_t);
    Browse second(*other);
    QVERIFY(first.chooseTab(1));
    QCOMPARE(first.rows(), 30);
    // Sent to the list directly and not through type(), because the second window was opened last
    // and may hold the focus.
    typeInto(first.list(), QStringLiteral("2"));
    QCOMPARE(first.rows(), 12); // Last 0002, 0012, 0020..0029
    second.click(5);
    QTest::keyClick(second.list(), Qt::Key_End);
    QCOMPARE(second.highlighted(), 29);

    QCOMPARE(first.control<QTabWidget>("?CURRENTTAB")->currentIndex(), 1);
    QCOMPARE(second.control<QTabWidget>("?CURRENTTAB")->currentIndex(), 0);
    QCOMPARE(first.rows(), 12);
    QCOMPARE(second.rows(), 30);
    // Each window's record buffer is its own thread's.
    QCOMPARE(int(other->PEO.ID), 30);
    QCOMPARE(first.ids().front(), int(m_t->PEO.ID));
}

// Another thread adds and changes people: the open list reads again within
// about a second, keeping the highlighted person and the filter, and never
// while a row is being edited.
void TestBrowsePeople::listFollowsTheTable()
{
    addPeople(*m_t, kThree);
    Browse b(*m_t);
    QVERIFY(b.chooseTab(1));
    QCOMPARE(b.column(LastNameColumn), QStringList({"Gomez", "Lopez", "Ruiz"}));
    // A z occurs in all names used here, in Alvarez and Baez too, so with this filter set the rows
    // change only when the table does.
    typeInto(b.list(), QStringLiteral("z"));
    QCOMPARE(b.column(LastNameColumn), QStringList({"Gomez", "Lopez", "Ruiz"}));
    b.click(1);

    auto other = newThread();
    // This thread has no window to open the table for it, so the test opens it and closes it again
    // at the end.
    other->Relate.people->open();
    // Priming comes first, because it sets up the new record with its number; the names are filled
    // in after it and then inserted.
    other->Access.people->primeRecord();
    other->PEO.FIRSTNAME = "Rosa";
    other->PEO.LASTNAME = "Alvarez";
    QCOMPARE(other->Access.people->insert(), fw::Benign);
    QTRY_COMPARE(b.column(LastNameColumn), QStringList({"Alvarez", "Gomez", "Lopez", "Ruiz"}));
    // Alvarez comes in at the top and moves Lopez from row 1 to row 2. The highlight goes along
    // with the person instead of staying on the row number.
    QCOMPARE(b.cell(b.highlighted(), LastNameColumn), QStringLiteral("Lopez"));

    // Not under a row being edited; after it.
    b.doubleClick(b.highlighted(), FirstNameColumn);
    QTRY_VERIFY(b.editing());
    // The key value must be in the buffer before Fetch, which looks it up and loads person 2, so
    // update() then changes only the last name.
    other->PEO.ID = 2;
    QCOMPARE(other->Access.people->Fetch(PEO::KeyId), fw::Benign);
    other->PEO.LASTNAME = "Baez";
    QCOMPARE(other->Access.people->update(), fw::Benign);
    // Longer than the second or so the list takes to notice a change, so the old names still
    // showing prove that the reading was held back and not merely late.
    QTest::qWait(1500);
    QVERIFY(b.editing());
    QCOMPARE(b.column(LastNameColumn), QStringList({"Alvarez", "Gomez", "Lopez", "Ruiz"}));
    b.key(Qt::Key_Escape);
    QTRY_COMPARE(b.column(LastNameColumn), QStringList({"Alvarez", "Baez", "Lopez", "Ruiz"}));
    QCOMPARE(b.cell(b.highlighted(), LastNameColumn), QStringLiteral("Lopez"));
    other->Relate.people->close();
}

void TestBrowsePeople::printListsThePeopleOfTheHighlightedLastName_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("printed");
    // Rows are in identifier order: 0 is Garcia, 1 Zapata, 2 GARCIA. Both spellings print persons
    // 1 and 3, so the last names are matched without regard to case.
    QTest::newRow("the first of two Garcias") << 0 << QStringList{"1", "3"};
    QTest::newRow("the second of two Garcias") << 2 << QStringList{"1", "3"};
    QTest::newRow("the only Zapata") << 1 << QStringList{"2"};
}

// Print: the report of everybody with the highlighted person's last name,
// through its preview; closing it comes back to the list, read again.
void TestBrowsePeople::printListsThePeopleOfTheHighlightedLastName()
{
    QFETCH(int, row);
    QFETCH(QStringList, printed);
    addPeople(*m_t, {{1, "Ana", "Garcia", "F"}, {2, "Luis", "Zapata", "M"}, {3, "Eva", "GARCIA", "F"}});
    BoxScript boxes;
    Browse b(*m_t);
    b.click(row);
    QTest::mouseClick(b.button("?PRINT"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([] { return openPreview() != nullptr; }));
    fw::PrintPreviewClass *preview = openPreview();
    QCOMPARE(printedIds(*preview), printed);
    // Added while the preview is open, so that person 4 in the list afterwards shows it was read
    // again. By identifier she comes last, which leaves the highlighted row number as it was.
    addPeople(*newThread(), {{4, "Rosa", "Vega", "F"}});
    QTest::mouseClick(controlOf<QToolButton>(preview, "?TBAREXIT"), Qt::LeftButton);
    QTRY_VERIFY(!openPreview());
    QTRY_COMPARE(b.ids(), QList<int>({1, 2, 3, 4}));
    QCOMPARE(b.highlighted(), row);
    QVERIFY(boxes.shown().isEmpty());
}

// Provides main() with the application object that the widgets need. The moc file below has to be
// included because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestBrowsePeople)
#include "tst_browsepeople.moc"
