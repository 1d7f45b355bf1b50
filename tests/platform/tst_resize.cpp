// The resizer's surface strategy on one control of each kind: what follows
// which edges of its parent when the user makes the window larger.

#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/framework/windows/WindowResizeClass.h"

#include "common/TestThread.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

#include <cstdlib>
#include <memory>

namespace {

// How a control follows its parent when the window grows.
enum class Follows { AllEdges, Scale, NearerEdges };

// Holds the controls under test together with the resizer that moves them. The fields bound to the
// controls and the resizer are members, so they last as long as the window. Both entries share the
// one text.
class ResizableWindow : public fw::WindowManager {
public:
    explicit ResizableWindow(TestThread &t) : WindowManager(t, fw::Errors()) { }
    fw::WindowResizeClass resizer;
    rt::String<10> text;
    rt::String<1> choice;
    std::uint8_t checked = 0;

    // The resizer is set up last, after the controls have been placed and the window opened. Sizes
    // and places are in dialog units, which the tests turn into pixels through units().
    fw::Level Init() override
    {
        WindowManager::Init();
        createWindow({QStringLiteral("QuickWindow"), QStringLiteral("Resizable"), QSize(240, 150)});
        fw::Controls c(*this);
        auto *sheet = c.sheet(QStringLiteral("?SHEET"), {4, 4, 150, 90});
        QWidget *tab = c.tab(sheet, QStringLiteral("?TAB:1"), QStringLiteral("General"));
        // Controls in the tab are still given in window coordinates, not relative to the tab page.
        c.entry(QStringLiteral("?TABENTRY"), {12, 24, 60, 10}, text, QStringLiteral("@S10"), tab);
        // The sheet ends at 154 by 94, so the button has 6 units free at the right and bottom
        // against 116 and 70 at the left and top: its nearer edges are right and bottom.
        c.button(QStringLiteral("?TABBUTTON"), QStringLiteral("Go"), {120, 74, 28, 14}, {}, tab);
        // Over the sheet's area, but the window's own control.
        c.place(new QListWidget, QStringLiteral("?LIST"), {80, 24, 66, 44});
        c.prompt(QStringLiteral("?PROMPT"), QStringLiteral("Name:"), {160, 8, 0, 0});
        c.entry(QStringLiteral("?ENTRY"), {160, 18, 70, 10}, text, QStringLiteral("@S10"));
        c.dropList(QStringLiteral("?COMBO"), {160, 32, 70, 12}, QStringLiteral("A|B"), choice);
        auto *group = c.group(QStringLiteral("?GROUP"), QStringLiteral("Group"), {160, 50, 74, 44});
        // Lies inside the group's rectangle, with 6 units free at the left and 28 at the right, 10
        // above and 24 below, so its nearer edges are the group's left and top.
        c.place(new QRadioButton(QStringLiteral("One")), QStringLiteral("?RADIO"), {166, 60, 40, 10});
        (void)group;
        c.check(QStringLiteral("?CHECK"), QStringLiteral("Check"), {6, 100, 50, 10}, checked);
        c.button(QStringLiteral("?OK"), QStringLiteral("OK"), {190, 130, 44, 14});
        open();
        resizer.Init(*this, fw::WindowResizeClass::AppStrategy::Surface);
        return fw::Benign;
    }
};

// A QCoro task starts at once and runs to its first suspension, so the caller gets control back
// while the window is still up. done is a reference and must outlive the coroutine, which sets it
// when Run() ends.
QCoro::Task<> run(fw::WindowManager &w, bool &done)
{
    co_await w.Run();
    done = true;
}

// pos() is relative to the direct parent, so it is mapped from there. A control in a tab page and
// one placed on the window become comparable.
QRect inWindow(const QWidget *control, const QWidget *window)
{
    return QRect(control->parentWidget()->mapTo(window, control->pos()), control->size());
}

// The gaps between a control and its parent, positive while the control lies inside.
struct Edges {
    int left, top, right, bottom;
};

// QRect::right() is left + width - 1, but both sides use it, so the gap is exact: a control at 10,
// 20 wide, in a parent 100 wide gives 99 - 29 = 70.
Edges distances(const QRect &r, const QRect &parent)
{
    return {r.left() - parent.left(), r.top() - parent.top(), parent.right() - r.right(), parent.bottom() - r.bottom()};
}

// Scaled places are rounded to whole pixels, so a difference of one is accepted.
bool near(double a, double b)
{
    return std::abs(a - b) <= 1.0;
}

} // namespace

Q_DECLARE_METATYPE(Follows)

class TestResize : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void surfaceStrategy_data();
    void surfaceStrategy();
    void designSizeIsTheMinimum();
    void tabControlsOpenWhereDesigned();
    void cleanupTestCase();

private:
    // Declared before the window, which is built on it, so it is destroyed after the window.
    std::unique_ptr<TestThread> m_thread;
    std::unique_ptr<ResizableWindow> m_window;
    bool m_done = false;
    // Places before and after the growth, by object name. Both maps are filled once in
    // initTestCase() and only read by the tests, which therefore do not depend on their order.
    std::map<QString, QRect> m_design;
    std::map<QString, QRect> m_after;
    QRect m_windowBefore;
    QRect m_windowAfter;
};

void TestResize::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // cleanupTestCase() closes the window and then waits; without this, closing the last window
    // would ask the application to quit.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_thread = std::make_unique<TestThread>();
    m_window = std::make_unique<ResizableWindow>(*m_thread);
    run(*m_window, m_done);
    QWidget *w = m_window->window();
    QVERIFY(w->isVisible());
    m_windowBefore = w->rect();
    for (QWidget *c : w->findChildren<QWidget *>()) {
        // Init() gives its controls names that start with ?, which leaves out the inner widgets Qt
        // creates, such as a list's viewport.
        if (c->objectName().startsWith(QLatin1Char('?')))
            m_design[c->objectName()] = inWindow(c, w);
    }
    w->resize(w->size() + QSize(160, 90));
    // A resize can take effect later through the event loop, so the places are measured only once
    // the new size is there.
    QTRY_COMPARE(w->size(), m_windowBefore.size() + QSize(160, 90));
    m_windowAfter = w->rect();
    for (QWidget *c : w->findChildren<QWidget *>()) {
        if (c->objectName().startsWith(QLatin1Char('?')))
            m_after[c->objectName()] = inWindow(c, w);
    }
}

// The coroutine still uses the window until Run() ends, so the window is destroyed only after
// m_done is set.
void TestResize::cleanupTestCase()
{
    m_window->topLevel()->close();
    QTRY_VERIFY(m_done);
    m_window.reset();
}

// An empty parent stands for the window itself.
void TestResize::surfaceStrategy_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<Follows>("rule");
    QTest::newRow("sheet: all four edges of the window") << "?SHEET"
                                                         << "" << Follows::AllEdges;
    // The list was not placed in the tab; it is expected to follow the sheet because its rectangle
    // lies over it.
    QTest::newRow("list over the sheet: all four edges of the sheet") << "?LIST"
                                                                      << "?SHEET" << Follows::AllEdges;
    QTest::newRow("group: all four edges") << "?GROUP"
                                           << "" << Follows::AllEdges;
    QTest::newRow("entry in a tab: scales with the sheet") << "?TABENTRY"
                                                           << "?SHEET" << Follows::Scale;
    QTest::newRow("entry: scales with the window") << "?ENTRY"
                                                   << "" << Follows::Scale;
    QTest::newRow("prompt: scales with the window") << "?PROMPT"
                                                    << "" << Follows::Scale;
    QTest::newRow("drop-down: scales with the window") << "?COMBO"
                                                       << "" << Follows::Scale;
    QTest::newRow("button in a tab: nearer edges of the sheet") << "?TABBUTTON"
                                                                << "?SHEET" << Follows::NearerEdges;
    QTest::newRow("button: nearer edges of the window") << "?OK"
                                                        << "" << Follows::NearerEdges;
    QTest::newRow("check box: nearer edges of the window") << "?CHECK"
                                                           << "" << Follows::NearerEdges;
    QTest::newRow("radio in a group's area: nearer edges of the group") << "?RADIO"
                                                                        << "?GROUP" << Follows::NearerEdges;
}

void TestResize::surfaceStrategy()
{
    QFETCH(QString, control);
    QFETCH(QString, parent);
    QFETCH(Follows, rule);
    // at() throws for an unknown name, where operator[] would quietly add an empty rectangle.
    const QRect before = m_design.at(control);
    const QRect after = m_after.at(control);
    const QRect parentBefore = parent.isEmpty() ? m_windowBefore : m_design.at(parent);
    const QRect parentAfter = parent.isEmpty() ? m_windowAfter : m_after.at(parent);
    // If a named parent had stayed as it was, unchanged gaps would prove nothing about what the
    // control follows.
    QVERIFY2(parentAfter != parentBefore || parent.isEmpty(), "the parent itself moved or grew");
    const Edges d0 = distances(before, parentBefore);
    const Edges d1 = distances(after, parentAfter);

    switch (rule) {
    case Follows::AllEdges:
        QCOMPARE(d1.left, d0.left);
        QCOMPARE(d1.top, d0.top);
        QCOMPARE(d1.right, d0.right);
        QCOMPARE(d1.bottom, d0.bottom);
        QVERIFY(after.width() > before.width() && after.height() > before.height());
        break;
    // Only the horizontal direction scales. With a parent grown from 400 to 560 the ratio is 1.4:
    // an entry 100 wide at 50 becomes 140 wide at 70, while its height and top stay.
    case Follows::Scale: {
        const double ratio = double(parentAfter.width()) / parentBefore.width();
        QCOMPARE(after.height(), before.height());
        QCOMPARE(d1.top, d0.top);
        QVERIFY2(near(after.width(), before.width() * ratio), qPrintable(QString::number(after.width())));
        QVERIFY2(near(d1.left, d0.left * ratio), qPrintable(QString::number(d1.left)));
        break;
    }
    case Follows::NearerEdges:
        QCOMPARE(after.size(), before.size());
        // The nearer edge is chosen from the gaps before the growth, and a tie goes to the left or
        // the top. The OK button starts with 190 units free at the left and 6 at the right, so its
        // right gap must stay.
        QCOMPARE(d0.left <= d0.right ? d1.left : d1.right, d0.left <= d0.right ? d0.left : d0.right);
        QCOMPARE(d0.top <= d0.bottom ? d1.top : d1.bottom, d0.top <= d0.bottom ? d0.top : d0.bottom);
        break;
    }
    // Checks the resizer's own choice of parent as well: null where the control follows the
    // window.
    QCOMPARE(m_window->resizer.parentOf(m_window->window()->findChild<QWidget *>(control)),
             parent.isEmpty() ? nullptr : m_window->window()->findChild<QWidget *>(parent));
}

// The window opens at its design size, cannot be made smaller, and has no upper limit.
void TestResize::designSizeIsTheMinimum()
{
    // The window has already grown by now, so the minimum must still be the opening size and not
    // the present one.
    QWidget *w = m_window->window();
    QCOMPARE(w->minimumSize(), m_windowBefore.size());
    QCOMPARE(w->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QCOMPARE(m_windowBefore.size(), m_window->units().size(240, 150));
}

// A control that a tab holds opens at the place designed for it in the window.
void TestResize::tabControlsOpenWhereDesigned()
{
    const fw::DialogUnits du = m_window->units();
    // m_design was measured before the growth. These are places in the window, so the tab page's
    // own offset must not shift its controls.
    QCOMPARE(m_design.at(QStringLiteral("?TABENTRY")), du.rect(12, 24, 60, 10));
    QCOMPARE(m_design.at(QStringLiteral("?TABBUTTON")), du.rect(120, 74, 28, 14));
    QCOMPARE(m_design.at(QStringLiteral("?LIST")), du.rect(80, 24, 66, 44));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestResize)
#include "tst_resize.moc"
