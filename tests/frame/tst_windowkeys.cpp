// The keys of the program's windows as the user presses them.
//
// Access keys: in every window, each Alt and letter that a control of the
// window carries reaches that control (a button is pressed, a prompt gives
// the focus to its control, a tab is chosen) before the frame's menus; a
// letter that no control of the window carries opens the frame's menu of
// that letter, F10 opens the frame's menus always, and two controls with one
// letter take the focus in turn without being pressed. What a press reached
// is what the key did: no button acts, each only tells that it was pressed.
//
// Esc in a window that another one called does what its Cancel or Close
// does, and closes a dialog that has neither as its close box would; the
// windows the frame starts stay.

#include "common/Fixture.h"

#include "core/Globals.h"
#include "core/Procedure.h"
#include "core/Thread.h"
#include "frame/Main.h"
#include "people/SeleccionarPeople.h"
#include "platform/framework/reports/PrintPreviewClass.h"
#include "platform/framework/windows/FrameRegistry.h"
#include "platform/framework/windows/WindowManager.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTreeView>
#include <QtTest>

#include <memory>
#include <optional>
#include <utility>

namespace {

// The caller drops the returned task, and the coroutine goes on by itself; done is the sign that
// Main has returned. Thread and flag are taken by reference and have to live until then, which is
// why cleanupTestCase waits for the flag before it releases the thread.
QCoro::Task<> runMain(Thread &t, bool &done)
{
    co_await Main(t);
    done = true;
}

// The windows a row presses its keys in.
enum class Window {
    // The one value for which open starts nothing: the keys go to the frame itself.
    Frame,            // the frame with no window open
    Loader,           // with a field map: its buttons are enabled
    LoaderWithoutMap, // its map buttons disabled
    RecordForm,
    FieldMapForm,
    // Reached by way of the field-map form, so that form is open behind it.
    FieldPicker,
    Browse,
    PickerViewing,  // from "Ver Registro Cargados": no "&Select"
    PickerChoosing, // picking a record: "&Select" and "&Sort Order:"
    FastLoad,
    // Reached from the people browse through its print button. The three dialogs that follow are
    // opened from the preview's own actions.
    Preview,
    PagesDialog,
    JumpDialog,
    DisplayDialog,
    // A plain dialog of the file viewer, which the tests follow through m_goto and not through
    // newest.
    Goto,
};

// A name for what took the focus: the control's design name, or that of
// the control it is a part of (a sheet's tab bar, a number box's entry).
QString designName(const QWidget *w)
{
    // Design names begin with "?", which tells them from the names Qt gives its inner widgets. The
    // walk starts at the widget itself and goes up, so the tab bar inside the sheet is reported as
    // "?CURRENTTAB". A null widget gives "(unnamed)".
    for (; w; w = w->parentWidget()) {
        if (w->objectName().startsWith(QLatin1Char('?')))
            return w->objectName();
    }
    return QStringLiteral("(unnamed)");
}

} // namespace

// Needed for Window to be a column type of the test tables and to be read back with QFETCH.
Q_DECLARE_METATYPE(Window)

class TestWindowKeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // QtTest calls init before and cleanup after each row, so a row starts from the frame alone
    // and leaves no window to the next.
    void init();
    void cleanup();
    void aKeyReachesWhatTheActiveWindowGivesIt_data();
    void aKeyReachesWhatTheActiveWindowGivesIt();
    void escDoesWhatCancelOrCloseDoes_data();
    void escDoesWhatCancelOrCloseDoes();

private:
    QMainWindow *frame() const { return fw::FrameRegistry::frame(); }
    // The window opened last, or null when nothing but the frame is open. The helpers compare it
    // before and after an action to see that a window came or went.
    fw::WindowManager *newest() const;
    // Opens the window of the row and waits until it has the focus.
    void open(Window window);
    void openFromFrame(const char *entry);
    void openOnThread(Procedure procedure, int request);
    void openFromPreview(const char *entry);
    void openFrom(const char *button);
    // Every button of the window tells of its press instead of acting.
    void witnessButtons(QWidget *window);
    QString reached(QWidget *focusBefore) const;
    void closeMenus();

    // Shared by the whole run and released in cleanupTestCase. The message box script is the
    // exception: cleanup replaces it after each row.
    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<BoxScript> m_boxes;
    std::unique_ptr<Thread> m_first;
    bool m_mainDone = false;
    // A window the test started on a thread of its own.
    std::unique_ptr<Thread> m_thread;
    // Held together with m_thread until cleanup, because the procedure goes on running after
    // openOnThread has returned. Both are empty in the rows that open their window from the frame.
    std::optional<QCoro::Task<>> m_run;
    // A guarded pointer, as the window can be deleted by the very key that is tested.
    QPointer<QWidget> m_window; // where the keys are pressed
    // Kept apart because the dialog is not among the windows newest looks at, so cleanup has to
    // close it on its own.
    QPointer<QDialog> m_goto;
    // The design name of the button that was pressed last, written by the handlers of
    // witnessButtons and read by reached. Empty means that none was.
    QString m_pressed;
};

void TestWindowKeys::initTestCase()
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_dir = std::make_unique<ScratchDir>();
    // In place before any window opens, so that no real message box can hold up the run.
    m_boxes = std::make_unique<BoxScript>();
    m_first = newFirstThread();
    {
        // The rows are added on a thread of their own that ends with this block, before the frame
        // starts.
        std::unique_ptr<Thread> t = newThread();
        addPeople(*t, {{1, "Ana", "Pérez", "F"}, {2, "Luis", "Pérez", "M"}});
        // The one map in the data, for "PEO". It gives the loader rows to edit and delete, and
        // leaves any other table name, such as "NINGUNA", without a map.
        addFieldMap(*t, {{"PEO", 1, 2, "FIRSTNAME"}});
    }
    // The line counts matter. open waits for the viewer to show 3 rows of "lineas.txt", and
    // "una.txt" has a single line, so that the record form comes up for one record. Each file is
    // closed, and so written out, at the end of its turn of the loop.
    for (const auto &[name, lines] : {std::pair{"lineas.txt", "uno\ndos\ntres\n"}, std::pair{"una.txt", "Ana\n"}}) {
        QFile file(QString::fromLatin1(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lines);
    }
    // The task starts at once and runs to its first suspension, so the frame can be checked
    // without a wait.
    runMain(*m_first, m_mainDone);
    QVERIFY(frame());
}

void TestWindowKeys::cleanupTestCase()
{
    if (frame())
        frame()->close();
    // Main still uses the first thread until the flag is set. The script and the directory go
    // after that, in the reverse of the order they were made.
    QTRY_VERIFY(m_mainDone);
    m_first.reset();
    m_boxes.reset();
    m_dir.reset();
}

void TestWindowKeys::init()
{
    // Several rows set this global before they open the loader; without the reset the next loader
    // would start with the file of an earlier row.
    GLO::ARCTMP.clear();
    m_pressed.clear();
    // Access keys are matched in the active window, and the windows of the row before may have
    // taken that place from the frame.
    frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame()));
}

void TestWindowKeys::cleanup()
{
    // An open popup would receive the input meant for the windows below, so the menus go first.
    closeMenus();
    // Answers left from the test go with it; the script stands in for the user from the start.
    m_boxes.reset();
    m_boxes = std::make_unique<BoxScript>();
    // The dialog is modal and lies over the loader, so it has to go before the loop closes the
    // windows beneath it.
    if (m_goto)
        m_goto->reject();
    // The newest first: a dialog goes before the window that opened it.
    while (fw::WindowManager *w = newest()) {
        // The wait for a different newest window keeps the loop from closing the same one twice.
        // The loop ends when newest gives null, which leaves the frame open.
        w->topLevel()->close();
        QTRY_VERIFY(newest() != w);
    }
    // Closing its window lets the procedure finish. The wait stands before the resets because the
    // procedure refers to m_thread.
    if (m_run)
        QTRY_VERIFY(m_run->isReady());
    m_run.reset();
    m_thread.reset();
}

// The frame is in the list too, and is last in it when no other window is open. The test for an
// empty list comes first, since back() needs an element.
fw::WindowManager *TestWindowKeys::newest() const
{
    const auto open = fw::WindowManager::openWindows();
    return open.empty() || open.back()->topLevel() == frame() ? nullptr : open.back();
}

// Expects no window besides the frame: with one already open, the wait would be met by that older
// window and not by the new one.
void TestWindowKeys::openFromFrame(const char *entry)
{
    frame()->findChild<QAction *>(QString::fromLatin1(entry))->trigger();
    QTRY_VERIFY(newest() && newest()->isOpen());
}

// The request is stored before the call, because the procedure runs up to its first wait within
// the call itself.
void TestWindowKeys::openOnThread(Procedure procedure, int request)
{
    m_thread = newThread();
    m_thread->GlobalRequest = static_cast<unsigned char>(request);
    m_run.emplace(procedure(*m_thread));
    QTRY_VERIFY(newest() && newest()->isOpen());
}

// Opens the preview through open, which also waits for its focus and points m_window at it. The
// calling case then sets m_window again, to the dialog.
void TestWindowKeys::openFromPreview(const char *entry)
{
    open(Window::Preview);
    fw::WindowManager *preview = newest();
    preview->window()->findChild<QAction *>(QString::fromLatin1(entry))->trigger();
    QTRY_VERIFY(newest() != preview && newest()->isOpen());
}

// The newest window calls another one, as its button does.
void TestWindowKeys::openFrom(const char *button)
{
    fw::WindowManager *caller = newest();
    auto *b = caller->window()->findChild<QAbstractButton *>(QString::fromLatin1(button));
    QVERIFY(b);
    // Waited for because click() on a disabled button does nothing, and the wait for a new window
    // would then run out.
    QTRY_VERIFY(b->isEnabled());
    b->click();
    QTRY_VERIFY(newest() != caller && newest()->isOpen());
}

// The cases build on one another: the field picker opens the field-map form, and the dialogs open
// the preview. Most end at the common lines below the switch; the frame and the goto dialog return
// early.
void TestWindowKeys::open(Window window)
{
    switch (window) {
    case Window::Frame:
        // No wait for the focus here: the frame alone may have no widget that holds it, and the
        // test then sends its keys to the frame.
        m_window = frame();
        return;
    case Window::Loader:
    case Window::LoaderWithoutMap:
        openFromFrame("?BROWSEOTROS");
        // Both loader rows open the same window. "NINGUNA" is a table without a field map, and
        // Return makes the loader take it; the edit button going grey shows that the empty map has
        // arrived.
        if (window == Window::LoaderWithoutMap) {
            auto *table = newest()->window()->findChild<QLineEdit *>(QStringLiteral("?LOC:TABLA"));
            type(table, QStringLiteral("NINGUNA"));
            QTest::keyClick(table, Qt::Key_Return);
            auto *change = newest()->window()->findChild<QAbstractButton *>(QStringLiteral("?CHANGE"));
            QTRY_VERIFY(!change->isEnabled());
        }
        break;
    case Window::RecordForm:
        // Set before the loader opens, as it names the file to be processed. Its single line gives
        // one record, and so one form.
        GLO::ARCTMP = QStringLiteral("una.txt");
        openFromFrame("?BROWSEOTROS");
        openFrom("?BPROCESAR");
        break;
    case Window::FieldMapForm:
        openFromFrame("?BROWSEOTROS");
        openFrom("?INSERT");
        break;
    case Window::FieldPicker:
        // The nested call also waits for the focus in the form, so the button is pressed in a
        // window that is fully up.
        open(Window::FieldMapForm);
        openFrom("?BCAMPO");
        break;
    case Window::Browse:
        openFromFrame("?BROWSEPEOPLE");
        break;
    case Window::PickerViewing:
        openFromFrame("?BROWSEOTROS");
        openFrom("?BPEOPLE");
        break;
    case Window::PickerChoosing:
        // Started directly with SelectRecord, as a caller that wants a record would; from the
        // loader's button the picker comes up for viewing, without its select button.
        openOnThread(&SeleccionarPeople, fw::SelectRecord);
        break;
    case Window::FastLoad:
        openFromFrame("?BROWSERAPIDA");
        break;
    case Window::Preview: {
        openFromFrame("?BROWSEPEOPLE");
        fw::WindowManager *browse = newest();
        auto *print = browse->window()->findChild<QAbstractButton *>(QStringLiteral("?PRINT"));
        QTRY_VERIFY(print->isEnabled());
        print->click();
        // The wait asks for the class as well, so another window that came up in between would not
        // be taken for the preview.
        QTRY_VERIFY(dynamic_cast<fw::PrintPreviewClass *>(newest()) && newest()->isOpen());
        break;
    }
    case Window::PagesDialog:
        openFromPreview("?PAGESTOPRINT");
        break;
    case Window::JumpDialog:
        openFromPreview("?JUMP");
        break;
    case Window::DisplayDialog:
        openFromPreview("?CHANGEDISPLAY");
        break;
    case Window::Goto: {
        GLO::ARCTMP = QStringLiteral("lineas.txt");
        openFromFrame("?BROWSEOTROS");
        auto *viewer = newest()->window()->findChild<QTreeView *>(QStringLiteral("?ASCII"));
        // The popup is asked for after the viewer has read the 3 lines of the file, so that the
        // click lands on a list with content.
        QTRY_COMPARE(viewer->model()->rowCount(), 3);
        QTest::mouseClick(viewer->viewport(), Qt::RightButton, {}, QPoint(10, 5));
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // The entry is found by its text with the access key mark, "&Goto". Triggering an action
        // from code does not close its menu, so the menu is closed by hand afterwards.
        for (QAction *a : menu->actions()) {
            if (a->text() == QLatin1String("&Goto"))
                a->trigger();
        }
        menu->close();
        // The assignment is part of the condition: it is repeated until a modal dialog is there,
        // and leaves the dialog in m_goto. The extra parentheses mark it as intended.
        QTRY_VERIFY((m_goto = qobject_cast<QDialog *>(QApplication::activeModalWidget())));
        m_window = m_goto;
        // Returns here because the common ending would set m_window to the newest window, which is
        // the loader and not this dialog.
        QTRY_VERIFY(QApplication::focusWidget() && m_goto->isAncestorOf(QApplication::focusWidget()));
        return;
    }
    }
    m_window = newest()->window();
    // Keys are sent to the widget with the focus, and the result is judged by where the focus
    // went, so it has to lie inside the window before a test goes on.
    QTRY_VERIFY(QApplication::focusWidget() && m_window->isAncestorOf(QApplication::focusWidget()));
}

// To be called after open, which needs the buttons to act. All connections of the clicked signal
// are cut, the program's own included, so the window no longer works as usual afterwards. Buttons
// created later are not covered.
void TestWindowKeys::witnessButtons(QWidget *window)
{
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
        connect(b, &QAbstractButton::clicked, this, [this, b] { m_pressed = b->objectName(); });
    }
}

// What the key reached: a menu that opened, a button pressed, or where the focus went.
QString TestWindowKeys::reached(QWidget *focusBefore) const
{
    // The order decides what is reported when several things happened at once. A menu or a press
    // can move the focus as well, so the focus is looked at last.
    if (QWidget *popup = QApplication::activePopupWidget())
        return QStringLiteral("menu ") + popup->objectName();
    if (!m_pressed.isEmpty())
        return QStringLiteral("pressed ") + m_pressed;
    // A key that leaves the focus where it was counts as "nothing". A row that expects the focus
    // on a control must therefore start from a different one.
    if (QApplication::focusWidget() != focusBefore)
        return QStringLiteral("focus ") + designName(QApplication::focusWidget());
    return QStringLiteral("nothing");
}

void TestWindowKeys::closeMenus()
{
    // Escape closes one level, so submenus take several. The limit of 3 keeps a popup that does
    // not close from holding the loop forever.
    for (int i = 0; i < 3 && QApplication::activePopupWidget(); ++i)
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    // The menu bar the user walked gives the focus back.
    if (qobject_cast<QMenuBar *>(QApplication::focusWidget()))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
}

// The result is written as reached gives it: "menu", "pressed" or "focus" with a design name, or
// "nothing". A letter may stand for different things from window to window, so the rows of one
// window say nothing about the next.
void TestWindowKeys::aKeyReachesWhatTheActiveWindowGivesIt_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<QString>("from"); // the control with the focus when the key is pressed; empty: where it is
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("reached");
    // Modifier and key are packed into one integer, so that F10 without a modifier fits the same
    // column. The test takes them apart again with QKeyCombination.
    const auto alt = [](Window w, const char *row, const char *from, int key, const char *reached, int presses = 1) {
        QTest::newRow(row) << w << QString::fromLatin1(from) << int(Qt::ALT | key) << presses
                           << QString::fromUtf8(reached);
    };
    // F10 opens the first menu of the frame whatever the window holds, hence the same result in
    // each of these rows.
    const auto f10 = [](Window w, const char *row) {
        QTest::newRow(row) << w << QString() << int(Qt::Key_F10) << 1 << QStringLiteral("menu ?FILEMENU");
    };

    alt(Window::Frame, "frame: Alt+F, File", "", Qt::Key_F, "menu ?FILEMENU");
    alt(Window::Frame, "frame: Alt+E, Edit", "", Qt::Key_E, "menu ?EDITMENU");
    alt(Window::Frame, "frame: Alt+B, Browse", "", Qt::Key_B, "menu ?BROWSEMENU");
    alt(Window::Frame, "frame: Alt+W, Window", "", Qt::Key_W, "menu ?WINDOWMENU");
    alt(Window::Frame, "frame: Alt+H, Help", "", Qt::Key_H, "menu ?HELPMENU");
    // The case in which neither a control nor a menu carries the letter.
    alt(Window::Frame, "frame: Alt+Q, nobody's", "", Qt::Key_Q, "nothing");
    f10(Window::Frame, "frame: F10");

    alt(Window::Loader, "loader: Alt+N, Nuevo", "", Qt::Key_N, "pressed ?INSERT");
    // Also the letter of the frame's Edit menu: the control of the window comes first. Borrar does
    // the same to the Browse menu in the next row.
    alt(Window::Loader, "loader: Alt+E, Editar, not the Edit menu", "", Qt::Key_E, "pressed ?CHANGE");
    alt(Window::Loader, "loader: Alt+B, Borrar, not the Browse menu", "", Qt::Key_B, "pressed ?DELETE");
    alt(Window::Loader, "loader: Alt+C, Close", "", Qt::Key_C, "pressed ?CLOSE");
    alt(Window::Loader, "loader: Alt+F, the File menu", "", Qt::Key_F, "menu ?FILEMENU");
    alt(Window::Loader, "loader: Alt+W, the Window menu", "", Qt::Key_W, "menu ?WINDOWMENU");
    alt(Window::Loader, "loader: Alt+H, the Help menu", "", Qt::Key_H, "menu ?HELPMENU");
    f10(Window::Loader, "loader: F10");
    // A disabled button still owns its letter. The key is not passed on to the Edit menu, so
    // nothing happens at all.
    alt(Window::LoaderWithoutMap, "loader, no map rows: Alt+E, Editar disabled, no menu", "", Qt::Key_E, "nothing");
    alt(Window::LoaderWithoutMap, "loader, no map rows: Alt+B, Borrar disabled, no menu", "", Qt::Key_B, "nothing");
    alt(Window::LoaderWithoutMap, "loader, no map rows: Alt+N, Nuevo", "", Qt::Key_N, "pressed ?INSERT");

    // The rows that expect a focus start from ?PEO:GENDER, or from the first name when the gender
    // is the target, so that the focus has somewhere to move from.
    alt(Window::RecordForm, "record form: Alt+1, the tab", "?PEO:GENDER", Qt::Key_1, "focus ?CURRENTTAB");
    // "Id:" has no entry of its own to give the focus to, so its key lands on the same entry as
    // Alt+F in the next row.
    alt(Window::RecordForm, "record form: Alt+I, Id: to the first entry", "?PEO:GENDER", Qt::Key_I,
        "focus ?PEO:FIRSTNAME");
    alt(Window::RecordForm, "record form: Alt+F, First Name, not the File menu", "?PEO:GENDER", Qt::Key_F,
        "focus ?PEO:FIRSTNAME");
    alt(Window::RecordForm, "record form: Alt+L, Last Name", "?PEO:GENDER", Qt::Key_L, "focus ?PEO:LASTNAME");
    alt(Window::RecordForm, "record form: Alt+G, Gender", "?PEO:FIRSTNAME", Qt::Key_G, "focus ?PEO:GENDER");
    alt(Window::RecordForm, "record form: Alt+O, OK", "", Qt::Key_O, "pressed ?OK");
    alt(Window::RecordForm, "record form: Alt+C, Cancel", "", Qt::Key_C, "pressed ?CANCEL");
    alt(Window::RecordForm, "record form: Alt+H, Help, not the Help menu", "", Qt::Key_H, "pressed ?HELP");
    alt(Window::RecordForm, "record form: Alt+E, the Edit menu", "", Qt::Key_E, "menu ?EDITMENU");
    alt(Window::RecordForm, "record form: Alt+B, the Browse menu", "", Qt::Key_B, "menu ?BROWSEMENU");
    alt(Window::RecordForm, "record form: Alt+W, the Window menu", "", Qt::Key_W, "menu ?WINDOWMENU");
    f10(Window::RecordForm, "record form: F10");

    alt(Window::FieldMapForm, "field-map form: Alt+O, OK", "", Qt::Key_O, "pressed ?OK");
    alt(Window::FieldMapForm, "field-map form: Alt+C, Cancel", "", Qt::Key_C, "pressed ?CANCEL");
    alt(Window::FieldMapForm, "field-map form: Alt+E, the Edit menu", "", Qt::Key_E, "menu ?EDITMENU");
    f10(Window::FieldMapForm, "field-map form: F10");

    alt(Window::FieldPicker, "field picker: Alt+C, Cancel", "", Qt::Key_C, "pressed ?CANCELBUTTON");
    alt(Window::FieldPicker, "field picker: Alt+E, the Edit menu", "", Qt::Key_E, "menu ?EDITMENU");
    f10(Window::FieldPicker, "field picker: F10");

    alt(Window::Browse, "browse: Alt+I, Insert", "", Qt::Key_I, "pressed ?INSERT:2");
    alt(Window::Browse, "browse: Alt+C, Change", "", Qt::Key_C, "pressed ?CHANGE:2");
    alt(Window::Browse, "browse: Alt+D, Delete", "", Qt::Key_D, "pressed ?DELETE:2");
    alt(Window::Browse, "browse: Alt+P, Print", "", Qt::Key_P, "pressed ?PRINT");
    alt(Window::Browse, "browse: Alt+F, the File menu", "", Qt::Key_F, "menu ?FILEMENU");
    alt(Window::Browse, "browse: Alt+E, the Edit menu", "", Qt::Key_E, "menu ?EDITMENU");
    alt(Window::Browse, "browse: Alt+B, the Browse menu", "", Qt::Key_B, "menu ?BROWSEMENU");
    alt(Window::Browse, "browse: Alt+W, the Window menu", "", Qt::Key_W, "menu ?WINDOWMENU");
    alt(Window::Browse, "browse: Alt+H, the Help menu", "", Qt::Key_H, "menu ?HELPMENU");
    f10(Window::Browse, "browse: F10");

    // Without "&Select" in the window the letter belongs to one control, which gets it at the
    // first press.
    alt(Window::PickerViewing, "people picker: Alt+S, Sort Order", "", Qt::Key_S, "focus ?SORTORDERLIST");
    alt(Window::PickerViewing, "people picker: Alt+C, Close", "", Qt::Key_C, "pressed ?CLOSE");
    alt(Window::PickerViewing, "people picker: Alt+H, Help, not the Help menu", "", Qt::Key_H, "pressed ?HELP");
    alt(Window::PickerViewing, "people picker: Alt+F, the File menu", "", Qt::Key_F, "menu ?FILEMENU");
    alt(Window::PickerViewing, "people picker: Alt+E, the Edit menu", "", Qt::Key_E, "menu ?EDITMENU");
    f10(Window::PickerViewing, "people picker: F10");
    // Two controls share the S here. Starting from the list, the first press goes to ?SELECT:2,
    // the second to ?SORTORDERLIST and the third back to ?SELECT:2. The word "focus" in the result
    // also proves that the button was not pressed.
    alt(Window::PickerChoosing, "people picker choosing: Alt+S once, Select takes the focus unpressed", "?BROWSE:1",
        Qt::Key_S, "focus ?SELECT:2");
    alt(Window::PickerChoosing, "people picker choosing: Alt+S twice, then Sort Order", "?BROWSE:1", Qt::Key_S,
        "focus ?SORTORDERLIST", 2);
    alt(Window::PickerChoosing, "people picker choosing: Alt+S three times, Select again", "?BROWSE:1", Qt::Key_S,
        "focus ?SELECT:2", 3);

    alt(Window::FastLoad, "fast load: Alt+A, Archivo", "?LOC:SEPARADOR", Qt::Key_A, "focus ?LOC:ARCHIVO");
    alt(Window::FastLoad, "fast load: Alt+R, Revisar", "", Qt::Key_R, "pressed ?BREVISAR");
    alt(Window::FastLoad, "fast load: Alt+S, Separador", "", Qt::Key_S, "focus ?LOC:SEPARADOR");
    alt(Window::FastLoad, "fast load: Alt+M, the map", "", Qt::Key_M, "focus ?MAPA");
    // Detener is disabled while nothing loads, and keeps its letter to itself as the loader's
    // disabled buttons do.
    alt(Window::FastLoad, "fast load: Alt+D, Detener while nothing loads", "", Qt::Key_D, "nothing");
    alt(Window::FastLoad, "fast load: Alt+E, Cerrar, not the Edit menu", "", Qt::Key_E, "pressed ?CLOSE");
    alt(Window::FastLoad, "fast load: Alt+B, the Browse menu", "", Qt::Key_B, "menu ?BROWSEMENU");
    alt(Window::FastLoad, "fast load: Alt+F, the File menu", "", Qt::Key_F, "menu ?FILEMENU");
    f10(Window::FastLoad, "fast load: F10");

    // The preview has menus of its own, so its letters are looked up there and not in the frame.
    alt(Window::Preview, "preview: Alt+F, its own File menu", "", Qt::Key_F, "menu ?FILEMENU");
    alt(Window::Preview, "preview: Alt+V, View", "", Qt::Key_V, "menu ?VIEWMENU");
    alt(Window::Preview, "preview: Alt+Z, Zoom", "", Qt::Key_Z, "menu ?ZOOMMENU");
    alt(Window::Preview, "preview: Alt+P, Page", "?ZOOMLIST", Qt::Key_P, "focus ?CURRENTPAGE");
    alt(Window::Preview, "preview: Alt+A, Across", "", Qt::Key_A, "focus ?PAGESACROSS");
    alt(Window::Preview, "preview: Alt+D, Down", "", Qt::Key_D, "focus ?PAGESDOWN");
    alt(Window::Preview, "preview: Alt+O, Zoom list", "", Qt::Key_O, "focus ?ZOOMLIST");
    alt(Window::PagesDialog, "pages to print: Alt+P, the pages", "?OK", Qt::Key_P, "focus ?PAGES");
    alt(Window::PagesDialog, "pages to print: Alt+R, Reset", "", Qt::Key_R, "pressed ?RESET");
    alt(Window::PagesDialog, "pages to print: Alt+O, Ok", "", Qt::Key_O, "pressed ?OK");
    alt(Window::PagesDialog, "pages to print: Alt+C, Cancel", "", Qt::Key_C, "pressed ?CANCEL");
    alt(Window::JumpDialog, "jump to a page: Alt+P, the page", "?OK", Qt::Key_P, "focus ?PAGE");
    // The dialog is not one of the framework's open windows, but the same rules are expected of
    // it.
    alt(Window::Goto, "viewer's goto: Alt+L, the line", "?GO", Qt::Key_L, "focus ?LINENO");
    alt(Window::Goto, "viewer's goto: Alt+G, Go", "", Qt::Key_G, "pressed ?GO");
    alt(Window::Goto, "viewer's goto: Alt+C, Cancel", "", Qt::Key_C, "pressed ?CANCEL");
}

void TestWindowKeys::aKeyReachesWhatTheActiveWindowGivesIt()
{
    QFETCH(Window, window);
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(int, presses);
    QFETCH(QString, reached);
    open(window);
    QVERIFY(m_window);
    if (!from.isEmpty()) {
        QWidget *start = m_window->findChild<QWidget *>(from);
        QVERIFY(start);
        // The focus is moved before it is recorded as the starting point, so that the move itself
        // does not count as an effect of the key.
        start->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), start);
    }
    // Comes after open, which had to press real buttons, and before the first key, so that a press
    // is recorded and does not close or change the window.
    witnessButtons(m_window);
    QWidget *before = QApplication::focusWidget();
    const QKeyCombination combination = QKeyCombination::fromCombined(key);
    for (int i = 0; i < presses; ++i) {
        // Looked up anew for each press, since the press before may have moved the focus. If
        // nothing has the focus, the key goes to the window itself.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.data();
        QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
    }
    // A button is pressed a moment after its key, as a click shows it down first.
    if (reached == QLatin1String("nothing") || reached.startsWith(QLatin1String("focus")))
        QTest::qWait(300);
    else
        (void)QTest::qWaitFor([&] { return this->reached(before) == reached; }, 2000);
    // Compared once more although the wait has already looked: the result of the wait is ignored,
    // and this comparison shows the expected and the actual text when they differ. Where nothing
    // or a focus is expected, the fixed pause before it gives a late press the time to appear.
    QCOMPARE(this->reached(before), reached);
}

// asked holds the texts of the message boxes that the key brings up, in order. An empty list means
// that none may appear.
void TestWindowKeys::escDoesWhatCancelOrCloseDoes_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<QString>("changed"); // an entry the user typed into first, or none
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QStringList>("asked");
    const QStringList none;
    // The file has one line, so with the form for it closed there is nothing left to process and
    // the loader reports the end.
    QTest::newRow("record form, nothing changed: closes, and the run ends")
        << Window::RecordForm << QString() << true << QStringList{"Proceso terminado"};
    // Esc asks because an entry was changed. The box is answered with No, so the window must still
    // be there afterwards.
    QTest::newRow("record form, a name changed: asks, and No keeps it")
        << Window::RecordForm << "?PEO:LASTNAME" << false << QStringList{"¿Desea Ud.cancelar?"};
    QTest::newRow("field-map form: closes") << Window::FieldMapForm << QString() << true << none;
    QTest::newRow("field picker: closes") << Window::FieldPicker << QString() << true << none;
    QTest::newRow("people picker: closes") << Window::PickerViewing << QString() << true << none;
    QTest::newRow("pages to print: closes") << Window::PagesDialog << "?PAGES" << true << none;
    QTest::newRow("jump to a page: closes") << Window::JumpDialog << "?PAGE" << true << none;
    // Has no button for Esc to stand in for, so the key has to act as the close box does.
    QTest::newRow("change the display, without a Cancel: closes") << Window::DisplayDialog << QString() << true << none;
    QTest::newRow("viewer's goto: closes") << Window::Goto << QString() << true << none;
    // From here on the windows that are not called by another one, and the preview: Esc must leave
    // them open and ask nothing.
    QTest::newRow("the loader stays") << Window::Loader << QString() << false << none;
    QTest::newRow("the browse stays") << Window::Browse << QString() << false << none;
    QTest::newRow("the fast load stays") << Window::FastLoad << QString() << false << none;
    QTest::newRow("the preview stays") << Window::Preview << QString() << false << none;
}

void TestWindowKeys::escDoesWhatCancelOrCloseDoes()
{
    QFETCH(Window, window);
    QFETCH(QString, changed);
    QFETCH(bool, closes);
    QFETCH(QStringList, asked);
    open(window);
    QVERIFY(m_window);
    if (!changed.isEmpty()) {
        auto *entry = m_window->findChild<QLineEdit *>(changed);
        QVERIFY(entry);
        // A digit is accepted by the name entry as well as by the page entries, so one text does
        // for all the rows that type.
        type(entry, QStringLiteral("7"));
    }
    // Cleared after the window is open, so that the texts compared below come from the key alone.
    // The answer is queued before the key, because the box is answered while the key is still
    // being handled.
    m_boxes->clear();
    m_boxes->answer(rt::BUTTON_NO);
    fw::WindowManager *before = newest();
    const QPointer<QWidget> escaped = m_window;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    if (closes) {
        // The window may be deleted or merely hidden when it closes; the guarded pointer allows
        // for both.
        QTRY_VERIFY(!escaped || !escaped->isVisible());
        // The goto dialog is left out, since newest returns the loader beneath it before and
        // after.
        if (window != Window::Goto)
            QTRY_VERIFY(newest() != before);
    } else {
        // There is no event to wait for when nothing should happen, so a short pause gives a wrong
        // close the time to show.
        QTest::qWait(200);
        QVERIFY(escaped && escaped->isVisible());
        QCOMPARE(newest(), before);
    }
    // Compared in both cases, so a box that nobody expected fails a row even if the window did
    // what it should.
    QCOMPARE(m_boxes->texts(), asked);
    // Reached by the row that was asked and stayed. A second Esc answered with Yes closes the
    // form, and shows that the first refusal did not wear out the key.
    if (!asked.isEmpty() && !closes) {
        // The user lets the changes go after all.
        m_boxes->answer(rt::BUTTON_YES);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!escaped || !escaped->isVisible());
    }
}

QTEST_MAIN(TestWindowKeys)
#include "tst_windowkeys.moc"
