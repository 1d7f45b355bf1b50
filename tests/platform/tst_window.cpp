/*
 * Drives real windows through their event loops, which are coroutines, and checks who gets input,
 * events and focus while one window waits for another. Each test starts a window with run(), goes
 * on while that window waits for events, and reaches it through its widgets; a press of the call
 * button awaits onCall, which as a rule opens a second window on the same or another thread. The
 * tests share one frame, registered in FrameRegistry, and one message object that tracks the
 * current procedure name of each thread. Windows, flags and threads are locals of the test, so a
 * test ends its windows and waits for their flags before it returns.
 */
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/FrameRegistry.h"
#include "platform/framework/windows/ToolbarClass.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/runtime/MessageBox.h"

#include "common/TestThread.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolBar>
#include <QtTest>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// A window with one button that, when pressed, runs `onCall` and awaits it.
class Window : public fw::WindowManager {
public:
    Window(TestThread &t, const QString &name, const QString &caption)
        : WindowManager(t, t.errors()), m_caption(caption)
    {
        ProcedureName = name;
    }

    // Awaited by TakeAccepted when the call button is pressed; what it returns goes to called.
    // Left empty, the button does nothing more than the base class does.
    std::function<QCoro::Task<fw::Response>()> onCall;
    std::function<bool()> mayClose = [] { return true; };
    fw::Response called = fw::NoResponse;
    // True from the press of the button until onCall has ended, so a test can tell a waiting
    // caller from one that has gone on.
    bool inCall = false;
    // Counts timer events that reached this window's handler, not ticks of the clock; the two
    // differ while the window waits.
    int timers = 0;
    QPushButton *call = nullptr;
    QPushButton *ok = nullptr;
    QLineEdit *entry = nullptr;
    // The entry is bound to this variable, which takes over the typed value when the entry is
    // accepted.
    rt::String<20> text;
    bool plain = false;     // a window of its own, not a child of the frame
    bool offScreen = false; // never shown, as a progress window kept out of sight

    // The order matters: createWindow makes the widget that topLevel() returns, the controls are
    // then placed on it, and open() comes last, when the OK button and the first field are known.
    fw::Level Init() override
    {
        WindowManager::Init();
        fw::WindowSpec design{QStringLiteral("QuickWindow"), m_caption, QSize(120, 60)};
        design.mdiChild = !plain;
        createWindow(design);
        // Must be set before the window is shown. Qt then treats the widget as visible without
        // ever drawing it on the screen.
        topLevel()->setAttribute(Qt::WA_DontShowOnScreen, offScreen);
        fw::Controls c(*this);
        entry = c.entry(QStringLiteral("?TEXT"), {4, 4, 80, 10}, text, QStringLiteral("@S20"));
        call = c.button(QStringLiteral("?CALL"), QStringLiteral("&Call"), {4, 20, 40, 14});
        ok = c.button(QStringLiteral("?OK"), QStringLiteral("&OK"), {50, 20, 40, 14});
        AddItem(ok, fw::RequestCompleted);
        FirstField = entry;
        open();
        return fw::Benign;
    }

    // The base class goes first and its level is what the loop gets, whatever the call did in
    // between.
    QCoro::Task<fw::Level> TakeAccepted() override
    {
        const fw::Level l = co_await WindowManager::TakeAccepted();
        if (field() == call && onCall) {
            // The rollback resets the flag also when onCall throws; called then keeps its former
            // value.
            const QScopedValueRollback calling(inCall, true);
            called = co_await onCall();
        }
        co_return l;
    }

    QCoro::Task<fw::Level> TakeWindowEvent() override
    {
        if (event() == fw::Event::Timer)
            ++timers;
        // A refused close returns here without reaching the base class, which is what keeps the
        // window open. An allowed one goes on to the base class and ends the run.
        if ((event() == fw::Event::CloseWindow) && !mayClose())
            co_return fw::Notify;
        co_return co_await WindowManager::TakeWindowEvent();
    }

private:
    QString m_caption;
};

// The tests call this without awaiting it. A QCoro task starts at once and runs to its first wait,
// then goes on from the event loop, so the window, out and done must outlive it. The flag is set
// last: once it is true, out is final.
QCoro::Task<> run(fw::WindowManager &w, fw::Response &out, bool &done)
{
    out = co_await w.Run();
    done = true;
}

// A procedure: its window on the given thread, returning GlobalResponse as a caller reads it.
QCoro::Task<fw::Response> procedure(TestThread &t, Window *&open, const QString &name)
{
    // The window lives in the coroutine's frame, and open points to it only while it runs. The
    // name is a reference, often to a temporary of the calling lambda, so it may be read here,
    // before the first wait, but not after it.
    Window w(t, name, name);
    open = &w;
    co_await w.Run();
    open = nullptr;
    co_return fw::Response(t.GlobalResponse);
}

// A procedure whose window is a plain one, on screen or never shown.
QCoro::Task<fw::Response> plainProcedure(TestThread &t, Window *&open, bool offScreen)
{
    Window w(t, QStringLiteral("Plain"), QStringLiteral("Plain"));
    // Both flags are read by Init, so they have to be set before Run.
    w.plain = true;
    w.offScreen = offScreen;
    open = &w;
    co_await w.Run();
    open = nullptr;
    co_return fw::Response(t.GlobalResponse);
}

// A window whose entry is the target of the frame's toolbar.
class ToolbarWindow : public Window {
public:
    using Window::Window;
    // Keeps the actions it was given, in order, and accepts each one. It is declared before the
    // toolbar and so outlives it.
    struct Target : fw::ToolbarTarget {
        QList<fw::ToolbarAction> taken;
        bool takeToolbar(fw::ToolbarAction action) override
        {
            taken << action;
            return true;
        }
    } target;
    fw::ToolbarClass toolbar;

    // The base Init comes first because it makes the entry that the target is tied to.
    fw::Level Init() override
    {
        Window::Init();
        toolbar.Init(*this);
        toolbar.addTarget(target, entry);
        return fw::Benign;
    }
};

// A part that the procedure keeps on the heap, as it keeps a part it makes only when needed.
struct HeapPart : fw::WindowComponent {
    // The log belongs to the test and is held by reference, so it must outlive the part.
    explicit HeapPart(QStringList &log) : m_log(log) { }
    void Kill() override { m_log << QStringLiteral("part"); }
    QStringList &m_log;
};

// A window whose own parts go before the window manager's end; what its
// parts and its Kill did is logged, and where it was shown is kept.
class PartedWindow : public Window {
public:
    PartedWindow(TestThread &t, QStringList &log, QPointer<QWidget> &shown)
        : Window(t, QStringLiteral("Parted"), QStringLiteral("Parted")), m_log(log), m_shown(shown)
    {
    }
    bool initFails = false;

    fw::Level Init() override
    {
        // The part is registered before the window is made, so it is already among the items when
        // a later step of Init fails.
        m_part = std::make_unique<HeapPart>(m_log);
        AddItem(*m_part);
        Window::Init();
        // A QPointer turns null when its widget is deleted, so the test can see the widget go even
        // after this object is gone.
        m_shown = topLevel();
        m_log << QStringLiteral("shown");
        // Thrown only after the window is open: the failure has to take down a window that is
        // already on the screen.
        if (initFails)
            throw std::runtime_error("Init failed");
        return fw::Benign;
    }

    // The base class ends the parts first, which is why "part" stands before "window" in the log.
    // If it answers anything but Benign, this call logs nothing.
    fw::Level Kill() override
    {
        if (WindowManager::Kill() != fw::Benign)
            return fw::Notify;
        m_log << QStringLiteral("window");
        return fw::Benign;
    }

private:
    QStringList &m_log;
    QPointer<QWidget> &m_shown;
    // Destroyed before the WindowManager base is, as members of a derived class are. Should the
    // procedure be destroyed in mid-wait, the base's destructor must therefore not touch this part
    // any more.
    std::unique_ptr<HeapPart> m_part;
};

// A coroutine that its owner may destroy while it waits, as a scheduler that
// ends a thread would.
class Owned {
public:
    // The coroutine starts at once and runs to its first wait. At its end it stays suspended, so
    // its frame is still there for the owner to destroy; without that final stop the destructor
    // would destroy it a second time.
    struct promise_type {
        Owned get_return_object() { return Owned(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() { }
        void unhandled_exception() { std::terminate(); }
    };
    explicit Owned(std::coroutine_handle<promise_type> h) : m_h(h) { }
    // Empties the source, so only one owner ever destroys the frame.
    Owned(Owned &&other) noexcept : m_h(std::exchange(other.m_h, {})) { }
    Owned &operator=(Owned &&) = delete;
    // Destroying a waiting coroutine destroys its locals, here the window, without running the
    // rest of its body.
    ~Owned()
    {
        if (m_h)
            m_h.destroy();
    }

private:
    std::coroutine_handle<promise_type> m_h;
};

// The procedure of a parted window; a failure is caught where its caller would see it.
Owned partedProcedure(TestThread &t, QStringList &log, QPointer<QWidget> &shown, bool initFails, PartedWindow *&open)
{
    PartedWindow w(t, log, shown);
    w.initFails = initFails;
    w.onCall = []() -> QCoro::Task<fw::Response> {
        throw std::runtime_error("handler failed");
        // Never reached, but it makes the lambda a coroutine: the exception is then kept in the
        // task and thrown where the window awaits it, not at the call itself.
        co_return fw::RequestCompleted;
    };
    open = &w;
    try {
        co_await w.Run();
    } catch (const std::runtime_error &) {
        // Logged after whatever the window did on its way out, so the log shows that the window
        // ended before its caller heard of the failure.
        log << QStringLiteral("caught");
    }
    open = nullptr;
}

// How the window's run is left: what the test does once the procedure has started.
struct Ending {
    bool initFails = false;
    // Left empty when Init fails: the run is over by then and there is no open window to act on.
    // The owner is passed so that an ending can destroy the procedure.
    std::function<void(PartedWindow &, std::optional<Owned> &)> act;
};

} // namespace

Q_DECLARE_METATYPE(Ending)

class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void calledWindowIsAwaited_data();
    void calledWindowIsAwaited();
    void threadsEndInAnyOrder_data();
    void threadsEndInAnyOrder();
    void theCallerTakesOverFromAPlainWindow_data();
    void theCallerTakesOverFromAPlainWindow();
    void closeIsDecidedByTheLoop();
    void timerWaitsOnceDuringMessage();
    void entryAcceptedOnlyWhenChanged();
    void toolbarActsOnTheActiveWindow();
    void windowEndsOnEveryPath_data();
    void windowEndsOnEveryPath();

private:
    // Owns the frame, and through it m_area, which is its central widget; m_area is only a pointer
    // to it.
    std::unique_ptr<QMainWindow> m_frame;
    QMdiArea *m_area = nullptr;
    std::unique_ptr<TestThread> m_statusThread;
};

void TestWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The tests close windows all the time; Qt must not take the last one closed as a wish to
    // quit.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_statusThread = std::make_unique<TestThread>();
    // Static, so the table outlasts this function for a message object that is used through the
    // whole suite.
    static const fw::ErrorEntry table[] = {
        {10, fw::User, QStringLiteral("Cambios no seran Realizados!"), QStringLiteral("¿Desea Ud.cancelar?")}};
    suiteMessages().Init(m_statusThread->status, table);
    m_frame = std::make_unique<QMainWindow>();
    m_area = new QMdiArea;
    m_frame->setCentralWidget(m_area);
    m_frame->resize(800, 600);
    m_frame->show();
    fw::FrameRegistry::setFrame(m_frame.get(), m_area);
}

void TestWindow::cleanupTestCase()
{
    // The registry lets go of the frame before the frame is deleted.
    fw::FrameRegistry::clearFrame();
    m_frame.reset();
}

void TestWindow::calledWindowIsAwaited_data()
{
    QTest::addColumn<bool>("byOk");
    QTest::addColumn<int>("response");
    QTest::newRow("OK ends it completed") << true << int(fw::RequestCompleted);
    QTest::newRow("close box ends it cancelled") << false << int(fw::RequestCancelled);
}

void TestWindow::calledWindowIsAwaited()
{
    QFETCH(bool, byOk);
    QFETCH(int, response);
    TestThread t;
    Window caller(t, QStringLiteral("Caller"), QStringLiteral("Caller"));
    Window *callee = nullptr;
    caller.onCall = [&]() -> QCoro::Task<fw::Response> {
        // The request is handed over through the thread: the called window takes it as its
        // OriginalRequest and leaves GlobalRequest at 0, as checked below.
        t.GlobalRequest = fw::ChangeRecord;
        return procedure(t, callee, QStringLiteral("Callee"));
    };
    fw::Response out = fw::NoResponse;
    bool done = false;
    run(caller, out, done);
    QVERIFY(caller.isOpen());
    caller.setTimer(1);
    // Proves that the timer reaches the caller at all; without this the unchanged count further
    // down would prove nothing.
    QTRY_VERIFY(caller.timers > 0);

    QTest::mouseClick(caller.call, Qt::LeftButton);
    QTRY_VERIFY(callee != nullptr);
    QVERIFY(caller.inCall);
    QCOMPARE(callee->OriginalRequest, fw::ChangeRecord);
    QCOMPARE(int(t.GlobalRequest), 0);
    QVERIFY(!caller.topLevel()->isEnabled());
    QVERIFY(callee->topLevel()->isEnabled());
    QCOMPARE(suiteMessages().procedureName(t.status), QStringLiteral("Callee"));
    // The caller's events wait: its timer keeps ticking, but no handler of it runs.
    const int timersBefore = caller.timers;
    QTest::qWait(60);
    QCOMPARE(caller.timers, timersBefore);

    // OK carries RequestCompleted, while the close box leaves the window as cancelled; the caller
    // gets that answer through GlobalResponse.
    if (byOk)
        QTest::mouseClick(callee->ok, Qt::LeftButton);
    else
        callee->topLevel()->close();
    QTRY_VERIFY(!caller.inCall);
    QCOMPARE(int(caller.called), response);
    QVERIFY(callee == nullptr);
    QVERIFY(caller.topLevel()->isEnabled());
    QCOMPARE(suiteMessages().procedureName(t.status), QStringLiteral("Caller"));
    QTRY_VERIFY(caller.timers > timersBefore);

    QTest::mouseClick(caller.ok, Qt::LeftButton);
    QTRY_VERIFY(done);
    QCOMPARE(out, fw::RequestCompleted);
    QCOMPARE(int(t.GlobalResponse), int(fw::RequestCompleted));
    QCOMPARE(suiteMessages().procedureName(t.status), QString());
}

void TestWindow::threadsEndInAnyOrder_data()
{
    QTest::addColumn<bool>("firstClosesFirst");
    QTest::newRow("first thread's form closes first") << true;
    QTest::newRow("second thread's form closes first") << false;
}

// Two threads each wait for a window they called; neither wait holds up the other.
void TestWindow::threadsEndInAnyOrder()
{
    QFETCH(bool, firstClosesFirst);
    TestThread t1;
    TestThread t2;
    Window a(t1, QStringLiteral("A"), QStringLiteral("A"));
    Window b(t2, QStringLiteral("B"), QStringLiteral("B"));
    Window *calledByA = nullptr;
    Window *calledByB = nullptr;
    a.onCall = [&] { return procedure(t1, calledByA, QStringLiteral("A2")); };
    b.onCall = [&] { return procedure(t2, calledByB, QStringLiteral("B2")); };
    fw::Response outA = fw::NoResponse, outB = fw::NoResponse;
    bool doneA = false, doneB = false;
    run(a, outA, doneA);
    run(b, outB, doneB);
    QTest::mouseClick(a.call, Qt::LeftButton);
    QTRY_VERIFY(calledByA);
    QTest::mouseClick(b.call, Qt::LeftButton);
    QTRY_VERIFY(calledByB);
    QVERIFY(!a.topLevel()->isEnabled());
    QVERIFY(!b.topLevel()->isEnabled());

    // Which called window ends first is the row's choice. In one of the two orders it is the wait
    // begun first that ends first, so waits that were stacked on each other would fail one row.
    Window *firstWindow = firstClosesFirst ? calledByA : calledByB;
    Window &firstCaller = firstClosesFirst ? a : b;
    Window &otherCaller = firstClosesFirst ? b : a;
    QTest::mouseClick(firstWindow->ok, Qt::LeftButton);
    QTRY_VERIFY(!firstCaller.inCall);
    QVERIFY(firstCaller.topLevel()->isEnabled());
    // The end of one call must neither wake the other thread's caller nor enable its window.
    QVERIFY(otherCaller.inCall);
    QVERIFY(!otherCaller.topLevel()->isEnabled());
    Window *second = firstClosesFirst ? calledByB : calledByA;
    QTest::mouseClick(second->ok, Qt::LeftButton);
    QTRY_VERIFY(!otherCaller.inCall);
    QCOMPARE(a.called, fw::RequestCompleted);
    QCOMPARE(b.called, fw::RequestCompleted);

    a.topLevel()->close();
    b.topLevel()->close();
    QTRY_VERIFY(doneA && doneB);
}

void TestWindow::theCallerTakesOverFromAPlainWindow_data()
{
    QTest::addColumn<bool>("offScreen");
    QTest::newRow("a window the user closes, as a preview") << false;
    QTest::newRow("a window never shown that ends by itself, as a hidden progress") << true;
}

// While the plain window has the caller wait, another thread's window is
// there; when it ends, the user is back in the window that called it.
void TestWindow::theCallerTakesOverFromAPlainWindow()
{
    QFETCH(bool, offScreen);
    TestThread t1, t2;
    Window other(t2, QStringLiteral("Other"), QStringLiteral("Other"));
    Window caller(t1, QStringLiteral("Caller"), QStringLiteral("Caller"));
    Window *callee = nullptr;
    caller.onCall = [&] { return plainProcedure(t1, callee, offScreen); };
    fw::Response outOther = fw::NoResponse, outCaller = fw::NoResponse;
    bool doneOther = false, doneCaller = false;
    // The caller is started second, so it is the active child window before the call.
    run(other, outOther, doneOther);
    run(caller, outCaller, doneCaller);
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
    QTRY_COMPARE(m_area->activeSubWindow(), caller.subWindow());

    QTest::mouseClick(caller.call, Qt::LeftButton);
    QTRY_VERIFY(callee && callee->isOpen());
    if (offScreen) {
        // A window that is not on the screen cannot be clicked by a user, so the event a press of
        // OK would cause is posted to it directly.
        callee->post(fw::Event::Accepted, callee->ok);
    } else {
        QVERIFY(QTest::qWaitForWindowActive(callee->topLevel()));
        QTest::mouseClick(callee->ok, Qt::LeftButton);
    }
    QTRY_VERIFY(!caller.inCall);
    QCOMPARE(caller.called, fw::RequestCompleted);
    // The other thread's window is the one that could wrongly come to the front here. Being the
    // active child is not enough: the keyboard focus must be inside the caller too.
    QTRY_COMPARE(m_area->activeSubWindow(), caller.subWindow());
    QTRY_VERIFY(caller.subWindow()->isAncestorOf(QApplication::focusWidget()));

    caller.topLevel()->close();
    other.topLevel()->close();
    QTRY_VERIFY(doneCaller && doneOther);
}

// Qt's close is only a request: the window's loop decides, and a refusal keeps it open.
void TestWindow::closeIsDecidedByTheLoop()
{
    TestThread t;
    Window w(t, QStringLiteral("W"), QStringLiteral("W"));
    bool allow = false;
    int asked = 0;
    w.mayClose = [&] {
        ++asked;
        return allow;
    };
    fw::Response out = fw::NoResponse;
    bool done = false;
    run(w, out, done);
    QPointer<QMdiSubWindow> sub = w.subWindow();
    QVERIFY(sub);
    sub->close();
    QTRY_COMPARE(asked, 1);
    // Gives a wrongly accepted close the time to take effect before the window is checked.
    QTest::qWait(20);
    QVERIFY(sub);
    QVERIFY(sub->isVisible());
    QVERIFY(!done);

    allow = true;
    sub->close();
    QTRY_VERIFY(done);
    QCOMPARE(out, fw::RequestCancelled);
    QCOMPARE(int(t.GlobalResponse), int(fw::RequestCancelled));
    // The child window is deleted later, from the event loop, so its end is waited for.
    QTRY_VERIFY(!sub);
}

// A message box runs a nested loop: the timer ticks meanwhile, but its
// events wait for the handler to return, and they wait as one.
void TestWindow::timerWaitsOnceDuringMessage()
{
    TestThread t;
    Window w(t, QStringLiteral("W"), QStringLiteral("W"));
    int timersInBox = -1;
    int timersBeforeBox = -1;
    w.onCall = [&]() -> QCoro::Task<fw::Response> {
        // Taken inside the handler, right before the box, so that events delivered earlier do not
        // count.
        timersBeforeBox = w.timers;
        rt::setMessageBoxHandler([&](const rt::MessageBoxRequest &) {
            QTest::qWait(80);
            timersInBox = w.timers;
            // Stops the timer before the box closes. What arrives afterwards can then only be the
            // event held back during the box: one more than before, however many ticks there were.
            w.setTimer(0);
            return int(rt::BUTTON_OK);
        });
        rt::Message({QStringLiteral("text"), QStringLiteral("caption")});
        // The handler refers to locals of this test and must not stay installed after it.
        rt::setMessageBoxHandler({});
        co_return fw::RequestCompleted;
    };
    fw::Response out = fw::NoResponse;
    bool done = false;
    run(w, out, done);
    w.setTimer(1);
    QTRY_VERIFY(w.timers > 0);
    QTest::mouseClick(w.call, Qt::LeftButton);
    QTRY_COMPARE(w.called, fw::RequestCompleted);
    QCOMPARE(timersInBox, timersBeforeBox);
    QTRY_COMPARE(w.timers, timersBeforeBox + 1);
    // Time for a second held event to show itself, if there were one.
    QTest::qWait(30);
    QCOMPARE(w.timers, timersBeforeBox + 1);
    w.topLevel()->close();
    QTRY_VERIFY(done);
}

// Leaving an entry is an accepted event only when its value changed; the variable then holds it.
void TestWindow::entryAcceptedOnlyWhenChanged()
{
    TestThread t;
    struct Counting : Window {
        using Window::Window;
        QStringList accepted;
        QCoro::Task<fw::Level> TakeAccepted() override
        {
            // Read before the base class handles the event, which shows that the variable already
            // holds the new value when the event arrives.
            if (field() == entry)
                accepted << text.text();
            co_return co_await Window::TakeAccepted();
        }
    } w(t, QStringLiteral("W"), QStringLiteral("W"));
    fw::Response out = fw::NoResponse;
    bool done = false;
    run(w, out, done);
    w.topLevel()->activateWindow();
    QTRY_VERIFY(w.entry->hasFocus());
    // Leaving the field untouched must not count as accepted.
    QTest::keyClick(w.entry, Qt::Key_Tab);
    QTest::qWait(20);
    QVERIFY(w.accepted.isEmpty());
    w.entry->setFocus();
    QTest::keyClicks(w.entry, QStringLiteral("Pe"));
    // The ñ is sent as a key event with its own text, as keyClicks is meant for plain ASCII.
    QTest::sendKeyEvent(QTest::Click, w.entry, Qt::Key_Ntilde, QStringLiteral("ñ"), Qt::NoModifier);
    QTest::keyClicks(w.entry, QStringLiteral("a"));
    QTest::keyClick(w.entry, Qt::Key_Tab);
    QTRY_COMPARE(w.accepted, QStringList{QStringLiteral("Peña")});
    // In the variable the ñ is the single Latin-1 byte F1. The literal is split so that the a is
    // not read as part of the hex escape.
    QCOMPARE(w.text.trimmed(),
             QByteArray("Pe\xF1"
                        "a"));
    w.topLevel()->close();
    QTRY_VERIFY(done);
}

// A toolbar button of the frame that carries an action goes to the window the user works in.
void TestWindow::toolbarActsOnTheActiveWindow()
{
    QMainWindow frame;
    auto *area = new QMdiArea;
    frame.setCentralWidget(area);
    auto *insert = new QPushButton(QStringLiteral("Insert"));
    insert->setObjectName(QStringLiteral("?TBARINSERT"));
    // A click on the button must not take the focus away from the window it is meant for.
    insert->setFocusPolicy(Qt::NoFocus);
    frame.addToolBar(QStringLiteral("Toolbar"))->addWidget(insert);
    fw::ToolbarClass::setAction(insert, fw::ToolbarAction::Insert);
    frame.resize(600, 400);
    frame.show();
    // Registered before the two windows are started, so that they open in this frame and not in
    // the suite's.
    fw::FrameRegistry::setFrame(&frame, area);

    TestThread t0, t1, t2;
    // The frame has a window manager and a thread of its own; watch() brings the button's presses
    // into its loop, which passes the action on to the active window.
    fw::WindowManager frameWindow(t0, t0.errors());
    frameWindow.setWindow(&frame);
    frameWindow.watch(insert);
    frameWindow.open();
    fw::Response out = fw::NoResponse, outA = fw::NoResponse, outB = fw::NoResponse;
    bool done = false, doneA = false, doneB = false;
    run(frameWindow, out, done);
    ToolbarWindow a(t1, QStringLiteral("A"), QStringLiteral("A"));
    ToolbarWindow b(t2, QStringLiteral("B"), QStringLiteral("B"));
    run(a, outA, doneA);
    run(b, outB, doneB);
    QTRY_COMPARE(area->activeSubWindow(), b.subWindow());

    QTest::mouseClick(insert, Qt::LeftButton);
    QTRY_COMPARE(b.target.taken, QList<fw::ToolbarAction>{fw::ToolbarAction::Insert});
    QVERIFY(a.target.taken.isEmpty());
    area->setActiveSubWindow(a.subWindow());
    QTest::mouseClick(insert, Qt::LeftButton);
    QTRY_COMPARE(a.target.taken, QList<fw::ToolbarAction>{fw::ToolbarAction::Insert});
    // Still one: the second press went to the first window alone.
    QCOMPARE(b.target.taken.size(), 1);

    frame.close();
    QTRY_VERIFY(done && doneA && doneB);
    // The local frame ends with this test, so the suite's frame is registered again for the tests
    // that follow.
    fw::FrameRegistry::setFrame(m_frame.get(), m_area);
}

void TestWindow::windowEndsOnEveryPath_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<QStringList>("log");
    const QStringList shown{QStringLiteral("shown")};
    // The order is the point: parts, then the window, then the caller's catch. When the procedure
    // is destroyed instead, nothing after "shown" may be logged, as neither Kill nor the catch
    // runs.
    const QStringList killed =
        shown + QStringList{QStringLiteral("part"), QStringLiteral("window"), QStringLiteral("caught")};
    QTest::newRow("a handler fails: the window ends before its caller hears of it")
        << Ending{false, [](PartedWindow &w, std::optional<Owned> &) { QTest::mouseClick(w.call, Qt::LeftButton); }}
        << killed;
    QTest::newRow("Init fails: the window ends without a loop") << Ending{true, {}} << killed;
    QTest::newRow("the procedure is destroyed while its window waits")
        << Ending{false, [](PartedWindow &, std::optional<Owned> &owner) { owner.reset(); }} << shown;
    QTest::newRow("the procedure is destroyed with an event on its way") << Ending{
        false, [](PartedWindow &w, std::optional<Owned> &owner) {
            // The click puts an event on its way, and the window is destroyed before the loop can
            // deliver it.
            QTest::mouseClick(w.ok, Qt::LeftButton);
            owner.reset();
        }} << shown;
}

// However a window's run is left, it leaves the screen, its caller's window
// takes input again, and nothing of it is used after its procedure is gone.
void TestWindow::windowEndsOnEveryPath()
{
    QFETCH(Ending, ending);
    QFETCH(QStringList, log);
    TestThread t;
    Window caller(t, QStringLiteral("Caller"), QStringLiteral("Caller"));
    fw::Response out = fw::NoResponse;
    bool done = false;
    run(caller, out, done);

    QStringList logged;
    QPointer<QWidget> top;
    PartedWindow *open = nullptr;
    std::optional<Owned> owner;
    // Runs the procedure up to its first wait. When Init fails it has run to its end by the time
    // this returns, and open is null again.
    owner.emplace(partedProcedure(t, logged, top, ending.initFails, open));
    if (ending.act) {
        QVERIFY(open);
        QVERIFY(top && top->isVisible());
        QVERIFY(!caller.topLevel()->isEnabled());
        QCOMPARE(suiteMessages().procedureName(t.status), QStringLiteral("Parted"));
        ending.act(*open, owner);
    }
    QTRY_VERIFY(!top);
    // Whatever was still on its way to the window arrives now.
    QTest::qWait(20);
    QCOMPARE(logged, log);
    QVERIFY(caller.topLevel()->isEnabled());
    // The list of open windows must be back to the caller alone, on whichever path the other one
    // left.
    QVERIFY(fw::WindowManager::openWindows() == std::vector<fw::WindowManager *>{&caller});
    QCOMPARE(suiteMessages().procedureName(t.status), QStringLiteral("Caller"));

    // Frees the frame of a procedure that ran to its end; where the ending destroyed it already,
    // this does nothing.
    owner.reset();
    caller.topLevel()->close();
    QTRY_VERIFY(done);
    QCOMPARE(out, fw::RequestCancelled);
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
