// The application frame as the user meets it: its menus and their status
// texts, the toolbar, the windows its entries start on threads of their own,
// the standard window, clipboard, printer and help actions, and the end of
// the program with windows still open.

#include "core/Globals.h"
#include "core/Thread.h"
#include "frame/Main.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/FrameRegistry.h"
#include "platform/framework/windows/StandardActions.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/runtime/MessageBox.h"

#include "common/Fixture.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Main runs on from the event loop after its first suspension, so the caller gets control back
// while the program is still open. The flag is the sign that Main has returned:
// closingIsRefusedByAChild needs it still false, and closingEndsTheProgram waits for it.
QCoro::Task<> runMain(Thread &t, bool &done)
{
    co_await Main(t);
    done = true;
}

// A window of another thread with an entry that carries a status text;
// it may refuse to close, as a form with changes whose user says No.
class EntryWindow : public fw::WindowManager {
public:
    explicit EntryWindow(Thread &t) : WindowManager(t, t.Errors()) { ProcedureName = QStringLiteral("EntryWindow"); }
    QLineEdit *entry = nullptr;
    rt::String<30> text;
    // Read at the moment of closing, so a test can refuse one close and then allow the next on the
    // same window.
    bool refuse = false;

    // The window has to exist before the entry is placed in it, and open() comes last, when the
    // entry, its tip and the first field are set. The second argument of setTip is the status text
    // and the third the tooltip, as controlStatusText checks.
    fw::Level Init() override
    {
        WindowManager::Init();
        createWindow({QStringLiteral("QuickWindow"), QStringLiteral("Entry"), QSize(120, 40)});
        fw::Controls c(*this);
        entry = c.entry(QStringLiteral("?TEXT"), {4, 4, 100, 10}, text, QStringLiteral("@S30"));
        fw::Controls::setTip(entry, QStringLiteral("Texto de prueba"), QStringLiteral("tip"));
        FirstField = entry;
        open();
        return fw::Benign;
    }
    // Returning Notify without calling the base class keeps the window open and Run waiting;
    // otherwise the base class handles the close as for other windows.
    QCoro::Task<fw::Level> takeCloseEvent() override
    {
        if (refuse)
            co_return fw::Notify;
        co_return co_await WindowManager::takeCloseEvent();
    }
};

// The window and the flag are locals of the calling test, so that test must close the window and
// wait for done before it returns. Leaving earlier would let the coroutine resume on destroyed
// objects.
QCoro::Task<> runEntryWindow(EntryWindow &w, bool &done)
{
    co_await w.Run();
    done = true;
}

// A separator has no text of its own, so it is written as "-" to keep its place in the comparison.
QStringList entries(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

// The titles keep the order of the list given, so a test can check the order of the windows along
// with their names.
QStringList captions(const std::vector<fw::WindowManager *> &windows)
{
    QStringList c;
    for (const fw::WindowManager *w : windows)
        c << w->topLevel()->windowTitle();
    return c;
}

} // namespace

// The frame is started once, in initTestCase, and shared by the tests, which run in the order of
// their declaration. There is no cleanup between them, so a test that opens windows must see them
// closed before it ends, or the counts of the next one are wrong. closingEndsTheProgram must stay
// last: it ends Main and releases the members, and nothing after it would find a frame.
class TestFrame : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void frameWindow();
    void menuBar();
    void menus_data();
    void menus();
    void menuStatusTexts_data();
    void menuStatusTexts();
    void menuStatusTextsByKeyboard_data();
    void menuStatusTextsByKeyboard();
    void controlStatusText();
    void statusZones();
    void toolbar();
    void browseStartsWindowsOnNewThreads();
    void loaderEntries_data();
    void loaderEntries();
    void windowList();
    void tileCascadeArrange();
    void clipboard();
    void printSetup();
    void help_data();
    void help();
    void closingIsRefusedByAChild();
    void closingEndsTheProgram();

private:
    // Null once the program has ended, so the helpers below that go through it can be used only
    // while Main is running.
    QMainWindow *frame() const { return fw::FrameRegistry::frame(); }
    QMdiArea *area() const { return fw::FrameRegistry::area(); }
    QLabel *zone(int n) const { return frame()->findChild<QLabel *>(QStringLiteral("statusZone%1").arg(n)); }
    QMenu *menu(const char *name) const { return frame()->findChild<QMenu *>(QString::fromLatin1(name)); }
    QAction *action(const char *name) const { return frame()->findChild<QAction *>(QString::fromLatin1(name)); }
    void openMenu(QMenu *menu);
    void choose(const char *menuName, const char *entryName);
    void choose(QMenu *menu, QAction *entry);
    std::vector<fw::WindowManager *> children() const;
    void closeChildren();

    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<Thread> m_first;
    bool m_mainDone = false;
    std::unique_ptr<BoxScript> m_boxes;
};

void TestFrame::initTestCase()
{
    // Closing the frame must not make Qt quit the application by itself: the last test still has
    // to see Main return and check what is left.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_dir = std::make_unique<ScratchDir>();
    m_boxes = std::make_unique<BoxScript>();
    m_first = newFirstThread();
    QCOMPARE(m_first->number(), 1);
    // The frame is looked for straight after this call, with no waiting, so Main must have built
    // and shown it before its first suspension.
    runMain(*m_first, m_mainDone);
    QVERIFY(frame());
    QVERIFY(frame()->isVisible());
}

// Clicks the menu's title in the bar, as a user would, rather than calling popup(), so whatever is
// done when the menu opens is done here too. The menu is visible when this returns, which the
// positions of its entries depend on.
void TestFrame::openMenu(QMenu *m)
{
    QMenuBar *bar = frame()->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(m->menuAction()).center());
    QTRY_VERIFY(m->isVisible());
}

// Waits for the menu to close, not for what the entry does. A window it starts may appear later,
// so callers wait for the number of children they expect.
void TestFrame::choose(QMenu *m, QAction *entry)
{
    openMenu(m);
    QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(entry).center());
    QTRY_VERIFY(!m->isVisible());
}

// Both names must exist in the frame: the pointers found are used without a check.
void TestFrame::choose(const char *menuName, const char *entryName)
{
    choose(menu(menuName), action(entryName));
}

// The frame is itself among the open windows and is left out by comparing top-level widgets. The
// order of openWindows() is kept, and windowList relies on it to find the first window started at
// index 0.
std::vector<fw::WindowManager *> TestFrame::children() const
{
    std::vector<fw::WindowManager *> list;
    for (fw::WindowManager *w : fw::WindowManager::openWindows()) {
        if (w->topLevel() != frame())
            list.push_back(w);
    }
    return list;
}

void TestFrame::closeChildren()
{
    // children() returns a list of its own, so windows leaving openWindows() while they close do
    // not disturb this loop.
    for (fw::WindowManager *w : children())
        w->topLevel()->close();
    QTRY_VERIFY(children().empty());
    // A window's manager and its subwindow in the area may go at different moments. Both must be
    // gone before the next test counts or arranges windows.
    QTRY_VERIFY(area()->subWindowList().isEmpty());
}

void TestFrame::frameWindow()
{
    QCOMPARE(frame()->windowTitle(), QStringLiteral("Application"));
    QCOMPARE(frame()->objectName(), QStringLiteral("APPFRAME"));
    // The size is given in dialog units, which depend on the font, so the expected pixels are
    // worked out from the frame's own font instead of being written as numbers.
    QCOMPARE(frame()->size(), fw::DialogUnits(frame()->font()).size(421, 268));
    QVERIFY(!frame()->windowIcon().pixmap(16, 16).isNull());
    QCOMPARE(frame()->windowIcon().availableSizes(), QList<QSize>{QSize(16, 16)});
    // The thread's error status carries the name of the procedure it is in; closingEndsTheProgram
    // finds it empty once Main has returned.
    QCOMPARE(GlobalErrors.procedureName(m_first->GlobalErrorStatus), QStringLiteral("Main"));
    // Starting the frame announces its tables but creates no file.
    QCOMPARE(QDir().entryList({QStringLiteral("*.db")}, QDir::Files), QStringList());
}

void TestFrame::menuBar()
{
    QStringList titles;
    for (const QAction *a : frame()->menuBar()->actions())
        titles << a->text();
    QCOMPARE(titles, (QStringList{"&File", "&Edit", "&Browse", "&Window", "&Help"}));
}

// The texts and the object names are parallel lists: a separator is "-" in the first and an empty
// string in the second, so in the File menu "E&xit" and "?EXIT" both stand at index 2.
void TestFrame::menus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("File") << "?FILEMENU" << QStringList{"&Print Setup ...", "-", "E&xit"}
                          << QStringList{"?PRINTSETUP", "", "?EXIT"};
    QTest::newRow("Edit") << "?EDITMENU" << QStringList{"Cu&t", "&Copy", "&Paste"}
                          << QStringList{"?CUT", "?COPY", "?PASTE"};
    QTest::newRow("Browse") << "?BROWSEMENU"
                            << QStringList{"Browse the people file", "-", "Cargar Desde Archivo",
                                           "Carga &Rápida Desde Archivo...", "&Exportar a Archivo...",
                                           "Cargas Realizadas"}
                            << QStringList{"?BROWSEPEOPLE", "", "?BROWSEOTROS", "?BROWSERAPIDA", "?BROWSEEXPORTAR",
                                           "?BROWSECARGAS"};
    // With no child open there is neither a separator nor a list after the three entries;
    // windowList covers the menu with children.
    QTest::newRow("Window, no child open") << "?WINDOWMENU" << QStringList{"T&ile", "&Cascade", "&Arrange Icons"}
                                           << QStringList{"?TILE", "?CASCADE", "?ARRANGE"};
    QTest::newRow("Help") << "?HELPMENU" << QStringList{"&Contents", "&Search for Help On...", "&How to Use Help"}
                          << QStringList{"?HELPINDEX", "?HELPSEARCH", "?HELPONHELP"};
}

void TestFrame::menus()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, names);
    // The fetched variable hides the member function menu(), so the search is written out here.
    QMenu *m = frame()->findChild<QMenu *>(menu);
    QVERIFY(m);
    openMenu(m);
    QCOMPARE(entries(m), expected);
    QStringList actual;
    for (const QAction *a : m->actions())
        actual << (a->isSeparator() ? QString() : a->objectName());
    QCOMPARE(actual, names);
    QTest::keyClick(m, Qt::Key_Escape);
    QTRY_VERIFY(!m->isVisible());
}

// An empty menuStatus means that the menu has no text of its own and the zone must be blank while
// no entry is chosen. These rows also serve the keyboard test, so a new one is tried both ways.
void TestFrame::menuStatusTexts_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("menuStatus");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("status");
    QTest::newRow("Print Setup") << "?FILEMENU"
                                 << ""
                                 << "?PRINTSETUP"
                                 << "Setup printer";
    QTest::newRow("Exit") << "?FILEMENU"
                          << ""
                          << "?EXIT"
                          << "Exit this application";
    QTest::newRow("Cut") << "?EDITMENU"
                         << ""
                         << "?CUT"
                         << "Remove item to Windows Clipboard";
    QTest::newRow("Copy") << "?EDITMENU"
                          << ""
                          << "?COPY"
                          << "Copy item to Windows Clipboard";
    QTest::newRow("Paste") << "?EDITMENU"
                           << ""
                           << "?PASTE"
                           << "Paste contents of Windows Clipboard";
    QTest::newRow("Browse the people file") << "?BROWSEMENU"
                                            << ""
                                            << "?BROWSEPEOPLE"
                                            << "Browse people";
    // This entry has no status text: pointing at it must leave the zone blank.
    QTest::newRow("Cargar Desde Archivo") << "?BROWSEMENU"
                                          << ""
                                          << "?BROWSEOTROS"
                                          << "";
    QTest::newRow("Carga Rápida Desde Archivo") << "?BROWSEMENU"
                                                << ""
                                                << "?BROWSERAPIDA"
                                                << "Cargar un archivo entero de una vez, revisado antes de escribir";
    QTest::newRow("Cargas Realizadas") << "?BROWSEMENU"
                                       << ""
                                       << "?BROWSECARGAS"
                                       << "Las cargas hechas, con sus cifras; deshacer una de ellas";
    QTest::newRow("Tile") << "?WINDOWMENU"
                          << "Create and Arrange windows"
                          << "?TILE"
                          << "Make all open windows visible";
    QTest::newRow("Cascade") << "?WINDOWMENU"
                             << "Create and Arrange windows"
                             << "?CASCADE"
                             << "Stack all open windows";
    QTest::newRow("Arrange Icons") << "?WINDOWMENU"
                                   << "Create and Arrange windows"
                                   << "?ARRANGE"
                                   << "Align all window icons";
    QTest::newRow("Contents") << "?HELPMENU"
                              << "Windows Help"
                              << "?HELPINDEX"
                              << "View the contents of the help file";
    QTest::newRow("Search") << "?HELPMENU"
                            << "Windows Help"
                            << "?HELPSEARCH"
                            << "Search for help on a subject";
    QTest::newRow("How to Use Help") << "?HELPMENU"
                                     << "Windows Help"
                                     << "?HELPONHELP"
                                     << "How to use Windows Help";
}

// While a menu is open the first zone shows its status text, and that of
// the entry under the pointer; leaving the menus gives the zone back.
void TestFrame::menuStatusTexts()
{
    QFETCH(QString, menu);
    QFETCH(QString, menuStatus);
    QFETCH(QString, entry);
    QFETCH(QString, status);
    QMenu *m = frame()->findChild<QMenu *>(menu);
    // A text left from before makes the empty cases count: for the File menu the zone must really
    // be cleared, not just happen to be blank.
    zone(1)->setText(QStringLiteral("something else"));
    openMenu(m);
    QTRY_COMPARE(zone(1)->text(), menuStatus);
    QAction *a = frame()->findChild<QAction *>(entry);
    QTest::mouseMove(m, m->actionGeometry(a).center());
    // The menu has to take the entry as active first; if that fails, the test stops here and not
    // at the status text.
    QTRY_COMPARE(m->activeAction(), a);
    QTRY_COMPARE(zone(1)->text(), status);
    // The first Escape closes the menu but may leave its title chosen in the bar, so a second one
    // goes to the bar. After that the zone is blank; the text set at the start does not come back.
    QTest::keyClick(m, Qt::Key_Escape);
    QTRY_VERIFY(!m->isVisible());
    QTest::keyClick(frame()->menuBar(), Qt::Key_Escape);
    QTRY_COMPARE(zone(1)->text(), QString());
}

// The same when the user walks the menu with the arrow keys.
void TestFrame::menuStatusTextsByKeyboard_data()
{
    menuStatusTexts_data();
}

void TestFrame::menuStatusTextsByKeyboard()
{
    QFETCH(QString, menu);
    QFETCH(QString, entry);
    QFETCH(QString, status);
    QMenu *m = frame()->findChild<QMenu *>(menu);
    QAction *a = frame()->findChild<QAction *>(entry);
    openMenu(m);
    // Stops at the wanted entry or after ten presses, so an entry that cannot be reached fails the
    // next check instead of looping for ever. The longest menu has five entries besides its
    // separator, so ten presses go round it twice.
    for (int i = 0; i < 10 && m->activeAction() != a; ++i)
        QTest::keyClick(m, Qt::Key_Down);
    QCOMPARE(m->activeAction(), a);
    QTRY_COMPARE(zone(1)->text(), status);
    QTest::keyClick(m, Qt::Key_Escape);
    QTRY_VERIFY(!m->isVisible());
    QTest::keyClick(frame()->menuBar(), Qt::Key_Escape);
}

// A control's status text shows while it has the focus.
void TestFrame::controlStatusText()
{
    // A widget has the focus only in an active window, so without this the wait for the entry's
    // focus could not succeed.
    frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame()));
    // Declared before the window that refers to it, so that it is destroyed after that window.
    auto t = std::make_unique<Thread>(0);
    EntryWindow w(*t);
    bool done = false;
    runEntryWindow(w, done);
    QTRY_VERIFY(w.entry->hasFocus());
    QTRY_COMPARE(zone(1)->text(), QStringLiteral("Texto de prueba"));
    QCOMPARE(w.entry->toolTip(), QStringLiteral("tip"));
    // The window lives on this function's stack: its coroutine must finish before the function
    // returns. The zone must also give up the text once the entry is gone.
    w.topLevel()->close();
    QTRY_VERIFY(done);
    QTRY_COMPARE(zone(1)->text(), QString());
}

void TestFrame::statusZones()
{
    const fw::DialogUnits du(frame()->font());
    QVERIFY(zone(1) && zone(2) && zone(3) && zone(4));
    // Zones 2 to 4 have fixed widths in dialog units, turned into pixels by the frame's font.
    QCOMPARE(zone(2)->width(), du.x(80));
    QCOMPARE(zone(3)->width(), du.x(120));
    QCOMPARE(zone(4)->width(), du.x(45));
    // The first takes the rest, and grows with the frame.
    const int before = zone(1)->width();
    QVERIFY(before > zone(3)->width());
    // All of the 100 pixels must go to the first zone.
    frame()->resize(frame()->size() + QSize(100, 0));
    QTRY_COMPARE(zone(1)->width(), before + 100);
    // The frame is shared, so it gets its starting size back, and the first zone must shrink to
    // what it was.
    frame()->resize(fw::DialogUnits(frame()->font()).size(421, 268));
    QTRY_COMPARE(zone(1)->width(), before);
    QVERIFY(zone(2)->text().isEmpty() && zone(3)->text().isEmpty() && zone(4)->text().isEmpty());
}

void TestFrame::toolbar()
{
    auto *button = frame()->findChild<QPushButton *>(QStringLiteral("?BCARGAR"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Cargar Datos Desde Archivo"));
    const fw::DialogUnits du(frame()->font());
    // Position and size are in dialog units within the button's parent, whose height of 25 units
    // leaves room for the button: it starts at 2 and is 22 high, ending at 24.
    QCOMPARE(button->geometry(), du.rect(6, 2, 91, 22));
    QCOMPARE(button->parentWidget()->height(), du.y(25));
    QVERIFY(button->font().bold());
    QCOMPARE(button->font().pointSize(), 8);
    QVERIFY(!button->icon().isNull());
    // The button has neither tooltip nor status text, unlike the entries of most menus.
    QVERIFY(button->toolTip().isEmpty());
    QVERIFY(fw::FrameRegistry::statusText(button).isEmpty());
}

void TestFrame::browseStartsWindowsOnNewThreads()
{
    choose("?BROWSEMENU", "?BROWSEPEOPLE");
    QTRY_COMPARE(int(children().size()), 1);
    // Choosing the same entry again must start a second window, not bring the first to the front.
    choose("?BROWSEMENU", "?BROWSEPEOPLE");
    QTRY_COMPARE(int(children().size()), 2);
    const auto windows = children();
    QCOMPARE(captions(windows), (QStringList{"Browse the people File", "Browse the people File"}));
    // Two windows of one procedure must not share a thread, as each thread has its own records and
    // error status.
    QVERIFY(windows[0]->thread().number() != windows[1]->thread().number());
    for (fw::WindowManager *w : windows) {
        QVERIFY(w->thread().number() != m_first->number());
        QVERIFY(w->subWindow() && w->subWindow()->mdiArea() == area());
        // thread() gives the base type, while GlobalErrorStatus belongs to Thread, so the cast is
        // needed. Each window's thread names the browse procedure, although the first thread is
        // still in Main.
        QCOMPARE(GlobalErrors.procedureName(static_cast<Thread &>(w->thread()).GlobalErrorStatus),
                 QStringLiteral("Browsepeople"));
    }
    closeChildren();
}

// Both ways in are held to the same result: a new loader window on a thread of its own for each
// press.
void TestFrame::loaderEntries_data()
{
    QTest::addColumn<bool>("byToolbar");
    QTest::newRow("Browse menu: Cargar Desde Archivo") << false;
    QTest::newRow("toolbar: Cargar Datos Desde Archivo") << true;
}

void TestFrame::loaderEntries()
{
    QFETCH(bool, byToolbar);
    // The press number is also the number of windows expected, so the loop waits for the first
    // window before it asks for the second.
    for (int press = 1; press <= 2; ++press) {
        if (byToolbar)
            QTest::mouseClick(frame()->findChild<QPushButton *>(QStringLiteral("?BCARGAR")), Qt::LeftButton);
        else
            choose("?BROWSEMENU", "?BROWSEOTROS");
        QTRY_COMPARE(int(children().size()), press);
    }
    const auto windows = children();
    QCOMPARE(captions(windows), (QStringList{"Cargar Datos Desde Archivo", "Cargar Datos Desde Archivo"}));
    QVERIFY(windows[0]->thread().number() != windows[1]->thread().number());
    closeChildren();
}

// The Window menu ends with the open windows; choosing one brings it to the front.
void TestFrame::windowList()
{
    choose("?BROWSEMENU", "?BROWSEPEOPLE");
    choose("?BROWSEMENU", "?BROWSEOTROS");
    QTRY_COMPARE(int(children().size()), 2);
    // The entries are read while the menu is open, since the list follows the windows open at that
    // moment.
    QMenu *m = menu("?WINDOWMENU");
    openMenu(m);
    QCOMPARE(entries(m),
             (QStringList{"T&ile", "&Cascade", "&Arrange Icons", "-", "&1 Browse the people File",
                          "&2 Cargar Datos Desde Archivo"}));
    // Index 3 is the separator, so index 4 is the first window and 5 the second. The window
    // started last is the active one and bears the check mark.
    QVERIFY(!m->actions().at(4)->isChecked());
    QVERIFY(m->actions().at(5)->isChecked());
    QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(m->actions().at(4)).center());
    QTRY_COMPARE(area()->activeSubWindow(), children().at(0)->subWindow());
    // The menu is opened again to see the check mark move with the active window.
    openMenu(m);
    QVERIFY(m->actions().at(4)->isChecked());
    QVERIFY(!m->actions().at(5)->isChecked());
    QTest::keyClick(m, Qt::Key_Escape);
    closeChildren();
    // With the windows gone, their entries and the separator before them must go too.
    openMenu(m);
    QCOMPARE(entries(m), (QStringList{"T&ile", "&Cascade", "&Arrange Icons"}));
    QTest::keyClick(m, Qt::Key_Escape);
}

void TestFrame::tileCascadeArrange()
{
    for (int i = 0; i < 3; ++i)
        choose("?BROWSEMENU", "?BROWSEPEOPLE");
    QTRY_COMPARE(int(children().size()), 3);
    // Creation order stays the same whichever window is active, so an index means the same window
    // in all the steps below.
    const auto subs = area()->subWindowList(QMdiArea::CreationOrder);

    choose("?WINDOWMENU", "?TILE");
    // With three windows the pairs compared are 0-1, 0-2 and 1-2: none may overlap, and each
    // window must lie wholly in the visible area.
    for (int i = 0; i < subs.size(); ++i) {
        QVERIFY(area()->viewport()->rect().contains(subs[i]->geometry()));
        for (int j = i + 1; j < subs.size(); ++j)
            QVERIFY(!subs[i]->geometry().intersects(subs[j]->geometry()));
    }

    choose("?WINDOWMENU", "?CASCADE");
    // Each window lies to the right of and below the one before, yet still overlaps it; without
    // the second check, windows spread along a diagonal would pass.
    for (int i = 1; i < subs.size(); ++i) {
        const QRect a = subs[i - 1]->geometry();
        const QRect b = subs[i]->geometry();
        QVERIFY(b.x() > a.x() && b.y() > a.y());
        QVERIFY(a.intersects(b));
    }

    subs[0]->showMinimized();
    subs[2]->showMinimized();
    // The icons are moved away from the bottom edge and out of order, so that arranging has
    // something to put right.
    subs[0]->move(150, 60);
    subs[2]->move(20, 100);
    choose("?WINDOWMENU", "?ARRANGE");
    const int bottom = area()->viewport()->height();
    // QRect::bottom() is the last row inside the rectangle, y + height - 1, hence the 1 added: an
    // icon 30 high at y 270 has bottom 299 and touches the edge of a viewport 300 high.
    QCOMPARE(subs[0]->geometry().bottom() + 1, bottom);
    QCOMPARE(subs[2]->geometry().bottom() + 1, bottom);
    // The icons stand side by side from the left, and the window between them, still open, takes
    // no place in the row.
    QCOMPARE(subs[0]->x(), 0);
    QCOMPARE(subs[2]->x(), subs[0]->width());
    closeChildren();
}

// Cut, copy and paste act on the control that has the focus.
void TestFrame::clipboard()
{
    frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame()));
    auto t = std::make_unique<Thread>(0);
    EntryWindow w(*t);
    bool done = false;
    runEntryWindow(w, done);
    QTRY_VERIFY(w.entry->hasFocus());
    QTest::keyClicks(w.entry, QStringLiteral("datos"));
    w.entry->selectAll();
    // Emptied first, so that the text found next can only come from the Copy entry.
    QGuiApplication::clipboard()->clear();
    // Opening a menu with the mouse must not cost the entry its role as target: copy, cut and
    // paste still have to reach it through the menu.
    choose("?EDITMENU", "?COPY");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("datos"));
    QCOMPARE(w.entry->text(), QStringLiteral("datos"));
    choose("?EDITMENU", "?CUT");
    // Cut empties the entry because its whole text is still selected after the copy, which changed
    // nothing in it.
    QCOMPARE(w.entry->text(), QString());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("datos"));
    // The second paste goes in after the first instead of replacing it, which gives "datos" twice.
    choose("?EDITMENU", "?PASTE");
    choose("?EDITMENU", "?PASTE");
    QCOMPARE(w.entry->text(), QStringLiteral("datosdatos"));
    w.topLevel()->close();
    QTRY_VERIFY(done);
}

void TestFrame::printSetup()
{
    int asked = 0;
    QPrinter *given = nullptr;
    // The handler answers in place of a dialog, which would wait for a user. It holds references
    // to the two locals above.
    fw::StandardActions::setPrintSetupHandler([&](QPrinter &p) {
        ++asked;
        given = &p;
        return true;
    });
    choose("?FILEMENU", "?PRINTSETUP");
    // Taken out before the checks: a failing QCOMPARE returns from the function at once and would
    // leave a handler that refers to locals already gone.
    fw::StandardActions::setPrintSetupHandler({});
    QCOMPARE(asked, 1);
    // The addresses are compared: the setup must be given the program's one shared printer, not a
    // copy whose settings would be lost.
    QCOMPARE(given, &fw::StandardActions::printer());
}

void TestFrame::help_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("Contents") << "?HELPINDEX";
    QTest::newRow("Search for Help On") << "?HELPSEARCH";
    QTest::newRow("How to Use Help") << "?HELPONHELP";
}

// No help file comes with the program: each help entry says so in a notice.
void TestFrame::help()
{
    QFETCH(QString, entry);
    // Boxes recorded earlier are dropped, so the count below is that of this help entry alone.
    m_boxes->clear();
    choose(menu("?HELPMENU"), frame()->findChild<QAction *>(entry));
    QCOMPARE(m_boxes->shown().size(), 1);
    const ShownBox &help = m_boxes->shown()[0];
    // The expected text goes through boxText as well, so that it is compared in the form in which
    // a box shows it.
    QCOMPARE(help.text, rt::boxText(fw::StandardActions::noHelpText()));
    QVERIFY(help.text.contains(QStringLiteral("No hay ayuda instalada")));
    QCOMPARE(help.caption, QStringLiteral("Ayuda"));
    QCOMPARE(help.icon, rt::Icon::Asterisk);
    QCOMPARE(help.buttons, int(rt::BUTTON_OK));
}

// A window that stays open keeps the frame open; the others have closed.
void TestFrame::closingIsRefusedByAChild()
{
    choose("?BROWSEMENU", "?BROWSEPEOPLE");
    QTRY_COMPARE(int(children().size()), 1);
    auto t = std::make_unique<Thread>(0);
    EntryWindow w(*t);
    w.refuse = true;
    bool done = false;
    runEntryWindow(w, done);
    QTRY_COMPARE(int(children().size()), 2);

    // The browse closes and the entry window refuses, so the children go from two to one.
    frame()->close();
    QTRY_COMPARE(int(children().size()), 1);
    // That something does not happen cannot be waited for, so the event loop gets a moment in
    // which a late closing of the frame would show itself.
    QTest::qWait(30);
    QVERIFY(!m_mainDone);
    QVERIFY(frame() && frame()->isVisible());
    QVERIFY(!done);

    // Now the window may close, and its coroutine must end before the local objects do. The frame
    // stays open for the next test.
    w.refuse = false;
    w.topLevel()->close();
    QTRY_VERIFY(done);
}

// Exit with windows of other threads open: they close, then the frame, and Main returns.
void TestFrame::closingEndsTheProgram()
{
    choose("?BROWSEMENU", "?BROWSEPEOPLE");
    choose("?BROWSEMENU", "?BROWSEOTROS");
    QTest::mouseClick(frame()->findChild<QPushButton *>(QStringLiteral("?BCARGAR")), Qt::LeftButton);
    QTRY_COMPARE(int(children().size()), 3);
    // Counted while the three windows are open, so their threads are in it, along with the first
    // one.
    const int threadsBefore = rt::LogicalThread::liveCount();

    choose("?FILEMENU", "?EXIT");
    // Main returns only after the windows have closed, so the checks below need no waiting of
    // their own.
    QTRY_VERIFY(m_mainDone);
    QVERIFY(fw::WindowManager::openWindows().empty());
    // m_first is still held here, so the count falls by the three windows' threads and no more.
    QCOMPARE(rt::LogicalThread::liveCount(), threadsBefore - 3);
    QVERIFY(!fw::FrameRegistry::frame());
    QCOMPARE(GlobalErrors.procedureName(m_first->GlobalErrorStatus), QString());
    QCOMPARE(int(m_first->GlobalResponse), int(fw::RequestCancelled));
    // The frame reads none of the tables it announces, so it leaves none of
    // their files behind; only the windows it started made the files they
    // list on first use (the people browse PEO.db, the loader IDCAMPOS.db).
    QCOMPARE(QDir().entryList({QStringLiteral("*.db")}, QDir::Files),
             (QStringList{QStringLiteral("IDCAMPOS.db"), QStringLiteral("PEO.db")}));
    // The thread goes first and the folder last, so the folder with the tables is still there
    // while the thread is being destroyed.
    m_first.reset();
    m_boxes.reset();
    m_dir.reset();
}

QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
