// Where the frame's windows open: a window larger than the frame's client
// area makes the frame grow to hold it, within the screen's free area, and
// a second window of a kind opens cascaded from the first.

#include "common/Fixture.h"

#include "core/Thread.h"
#include "frame/Main.h"
#include "platform/framework/windows/DialogUnits.h"
#include "platform/framework/windows/FrameRegistry.h"
#include "platform/framework/windows/WindowManager.h"

#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Both references are written or used after the first suspension, so the thread and the flag must
// outlive the coroutine. The flag turns true only once Main has run to its end.
QCoro::Task<> runMain(Thread &t, bool &done)
{
    co_await Main(t);
    done = true;
}

} // namespace

// One frame serves the whole suite: initTestCase starts Main and leaves it suspended, each test
// opens windows through the menu actions, and cleanup closes them and restores the frame's size
// before the next test or data row.
class TestWindowPlace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void aWindowThatDoesNotFitMakesTheFrameGrow();
    void nearTheScreensEdgeTheFrameMovesBackToHoldIt();
    void aWindowThatFitsLeavesTheFrameAsItIs();
    void aSecondWindowOfItsKindOpensCascaded_data();
    void aSecondWindowOfItsKindOpensCascaded();

private:
    QMainWindow *frame() const { return fw::FrameRegistry::frame(); }
    QMdiArea *area() const { return fw::FrameRegistry::area(); }
    // Computed from the frame's own font, so it needs a live frame and follows the font instead of
    // being a fixed pixel size.
    QSize designed() const { return fw::DialogUnits(frame()->font()).size(421, 268); }
    // Opens one more window from the frame's Browse menu; its sub-window.
    QMdiSubWindow *open(const char *entry);

    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<BoxScript> m_boxes;
    std::unique_ptr<Thread> m_first;
    bool m_mainDone = false;
};

void TestWindowPlace::initTestCase()
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Confirms that the platform took the screen configuration written in main(), since the growth
    // tests need that much room.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1600, 1000));
    m_dir = std::make_unique<ScratchDir>();
    m_boxes = std::make_unique<BoxScript>();
    m_first = newFirstThread();
    // The task is dropped but the coroutine runs on; m_mainDone is the only sign of its end. The
    // next check does not wait, so the frame must be registered by Main's first suspension.
    runMain(*m_first, m_mainDone);
    QVERIFY(frame());
}

void TestWindowPlace::cleanupTestCase()
{
    frame()->close();
    // Main still uses the thread, so its end is awaited before m_first is released; the rest goes
    // in reverse order of creation.
    QTRY_VERIFY(m_mainDone);
    m_first.reset();
    m_boxes.reset();
    m_dir.reset();
}

void TestWindowPlace::cleanup()
{
    for (fw::WindowManager *w : fw::WindowManager::openWindows()) {
        if (w->subWindow())
            w->topLevel()->close();
    }
    // Closing may finish only in the event loop. A leftover window would upset the next test's
    // counts and cascade.
    QTRY_VERIFY(area()->subWindowList().isEmpty());
    frame()->resize(designed());
}

QMdiSubWindow *TestWindowPlace::open(const char *entry)
{
    const int before = int(area()->subWindowList().size());
    frame()->findChild<QAction *>(QString::fromLatin1(entry))->trigger();
    // On failure the macro executes a plain return, which a function returning a pointer cannot
    // contain; the lambda takes it. After a timeout the failure is recorded and execution goes on
    // below.
    [&] { QTRY_COMPARE(int(area()->subWindowList().size()), before + 1); }();
    const auto subs = area()->subWindowList(QMdiArea::CreationOrder);
    return subs.isEmpty() ? nullptr : subs.back();
}

// The loader is larger than the frame's designed client area: "Procesar"
// must not open out of sight.
void TestWindowPlace::aWindowThatDoesNotFitMakesTheFrameGrow()
{
    QCOMPARE(frame()->size(), designed());
    QMdiSubWindow *sub = open("?BROWSEOTROS");
    QVERIFY(sub);
    QTRY_VERIFY(area()->viewport()->rect().contains(sub->geometry()));
    auto *process = sub->findChild<QPushButton *>(QStringLiteral("?BPROCESAR"));
    QVERIFY(process);
    // The button's corner is mapped into viewport coordinates, so that both rectangles share one
    // origin.
    const QRect seen(process->mapTo(area()->viewport(), QPoint(0, 0)), process->size());
    QVERIFY(area()->viewport()->rect().contains(seen));
    QVERIFY(frame()->width() > designed().width() && frame()->height() > designed().height());
    QVERIFY(frame()->screen()->availableGeometry().contains(frame()->frameGeometry()));
}

void TestWindowPlace::nearTheScreensEdgeTheFrameMovesBackToHoldIt()
{
    const QRect free = frame()->screen()->availableGeometry();
    // Leaves a narrow gap at the right and bottom. With a free area from 0 to 1599 and a frame 700
    // wide, x is 1599 - 700 - 10 = 889, so growth beyond 11 pixels must shift the frame left.
    frame()->move(free.right() - frame()->frameGeometry().width() - 10, free.bottom() - frame()->frameGeometry().height() - 10);
    QMdiSubWindow *sub = open("?BROWSEOTROS");
    QVERIFY(sub);
    QTRY_VERIFY(area()->viewport()->rect().contains(sub->geometry()));
    QVERIFY(free.contains(frame()->frameGeometry()));
    // cleanup restores only the size, so the position is put back here.
    frame()->move(free.topLeft());
}

void TestWindowPlace::aWindowThatFitsLeavesTheFrameAsItIs()
{
    const QSize roomy = designed() + QSize(200, 200);
    frame()->resize(roomy);
    QMdiSubWindow *sub = open("?BROWSEPEOPLE");
    QVERIFY(sub);
    QVERIFY(area()->viewport()->rect().contains(sub->geometry()));
    QCOMPARE(frame()->size(), roomy);
}

void TestWindowPlace::aSecondWindowOfItsKindOpensCascaded_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::newRow("the loader") << QByteArray("?BROWSEOTROS");
    QTest::newRow("the people browse") << QByteArray("?BROWSEPEOPLE");
}

void TestWindowPlace::aSecondWindowOfItsKindOpensCascaded()
{
    QFETCH(QByteArray, entry);
    QList<QMdiSubWindow *> subs;
    // Three windows give two neighbouring pairs, so the step must also hold from the second window
    // to the third.
    for (int i = 0; i < 3; ++i) {
        subs << open(entry.constData());
        QVERIFY(subs.back());
    }
    for (int i = 1; i < subs.size(); ++i) {
        const QPoint a = subs[i - 1]->pos();
        const QPoint b = subs[i]->pos();
        QVERIFY2(b.x() > a.x() && b.y() > a.y(),
                 qPrintable(QStringLiteral("%1,%2 after %3,%4").arg(b.x()).arg(b.y()).arg(a.x()).arg(a.y())));
        // The step must stay smaller than the window, so that neighbours still overlap.
        QVERIFY(subs[i - 1]->geometry().intersects(subs[i]->geometry()));
    }
}

// A desktop's screen, large enough to hold the largest window with the frame's menus around it.
int main(int argc, char **argv)
{
    // Declared before the application so that it is destroyed after it, and the file exists for
    // the application's whole life.
    QTemporaryDir config;
    const QString screens = config.filePath(QStringLiteral("screens.json"));
    QFile f(screens);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96}]})");
    f.close();
    // Must precede the QApplication constructor, which loads the platform plugin, and follow the
    // close, which flushes the file.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));
    QApplication app(argc, argv);
    TestWindowPlace suite;
    return QTest::qExec(&suite, argc, argv);
}
#include "tst_windowplace.moc"
