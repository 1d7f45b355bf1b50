// The people browse as the frame opens it, its rows edited in place: only
// the editor with the focus shows its text selected, and a character that
// the records cannot hold, refused on saving, is named in the frame's
// status bar with why it is refused.

#include "common/Fixture.h"

#include "core/Thread.h"
#include "frame/Main.h"
#include "platform/framework/windows/FrameRegistry.h"
#include "platform/framework/windows/WindowManager.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QtTest>

#include <memory>

namespace {

// Called without co_await, so control comes back to the test as soon as Main first suspends, and
// the rest of Main runs from the event loop. Both references must outlive the coroutine: done is
// written after Main returns.
QCoro::Task<> runMain(Thread &t, bool &done)
{
    co_await Main(t);
    done = true;
}

// Typed as a keyboard types it, one character a key, letters of any script too.
void typeInto(QWidget *w, const QString &text)
{
    // The key code is 0 and the character travels as the event's text, so "Ωmar" becomes four
    // press and release pairs whatever the keyboard layout.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

} // namespace

// One frame serves all the tests; init opens a fresh browse before each test and each data row,
// and cleanup closes it. The two records are shared too, so a row that saves a name changes what
// later rows would find.
class TestBrowseRows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void onlyTheFocusedEditorShowsItsTextSelected();
    void aCharacterTheRecordCannotHoldIsNamedInTheStatusBar_data();
    void aCharacterTheRecordCannotHoldIsNamedInTheStatusBar();

private:
    QMainWindow *frame() const { return fw::FrameRegistry::frame(); }
    QString statusZone() const { return frame()->findChild<QLabel *>(QStringLiteral("statusZone1"))->text(); }
    // The editors of the row being edited, by column from 1 ("?EIP:2" is the first name's).
    QLineEdit *editor(int column) const
    {
        // Null when that column has no editor, which is how the tests see that the editing has
        // ended.
        return m_list->viewport()->findChild<QLineEdit *>(QStringLiteral("?EIP:%1").arg(column));
    }
    QStringList selectedTexts() const;

    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<BoxScript> m_boxes;
    std::unique_ptr<Thread> m_first;
    bool m_mainDone = false;
    // Neither pointer owns anything: init sets both again, and they are stale once cleanup has
    // closed the window.
    fw::WindowManager *m_browse = nullptr;
    QAbstractItemView *m_list = nullptr;
};

void TestBrowseRows::initTestCase()
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_dir = std::make_unique<ScratchDir>();
    m_boxes = std::make_unique<BoxScript>();
    m_first = newFirstThread();
    {
        // This thread lives in a block of its own, so it is gone before Main starts on the first
        // one.
        std::unique_ptr<Thread> t = newThread();
        addPeople(*t, {{1, "Ana", "Lopez", "F"}, {2, "Luis", "Gomez", "M"}});
    }
    runMain(*m_first, m_mainDone);
    QVERIFY(frame());
}

void TestBrowseRows::cleanupTestCase()
{
    // Main must have returned before m_first goes, since the coroutine still holds a reference to
    // that thread.
    frame()->close();
    QTRY_VERIFY(m_mainDone);
    m_first.reset();
    m_boxes.reset();
    m_dir.reset();
}

void TestBrowseRows::init()
{
    // The frame counts as an open window, so the count goes from 1 to 2 here and cleanup waits for
    // it to be 1 again.
    const auto before = fw::WindowManager::openWindows().size();
    frame()->findChild<QAction *>(QStringLiteral("?BROWSEPEOPLE"))->trigger();
    QTRY_COMPARE(fw::WindowManager::openWindows().size(), before + 1);
    m_browse = fw::WindowManager::openWindows().back();
    m_list = m_browse->window()->findChild<QAbstractItemView *>(QStringLiteral("?BROWSE:1"));
    QVERIFY(m_list);
    QTRY_COMPARE(m_list->model()->rowCount(), 2);
    // The tests send their first key to the list at once, so the rows and the focus must both have
    // arrived.
    QTRY_VERIFY(m_list->hasFocus());
}

void TestBrowseRows::cleanup()
{
    // The refused rows end with the editor still focused, so Escape reaches it before the window
    // is asked to close.
    if (QWidget *f = QApplication::focusWidget())
        QTest::keyClick(f, Qt::Key_Escape);
    m_browse->topLevel()->close();
    QTRY_COMPARE(int(fw::WindowManager::openWindows().size()), 1);
}

QStringList TestBrowseRows::selectedTexts() const
{
    QStringList out;
    // A missing editor and one without a selection both give an empty string, so the result has
    // three places, for columns 2 to 4.
    for (int c = 2; c <= 4; ++c)
        out << (editor(c) && editor(c)->hasSelectedText() ? editor(c)->selectedText() : QString());
    return out;
}

void TestBrowseRows::onlyTheFocusedEditorShowsItsTextSelected()
{
    QTest::keyClick(m_list, Qt::Key_Return); // the default button: change
    QTRY_VERIFY(editor(2) && editor(2)->hasFocus());
    QCOMPARE(selectedTexts(), (QStringList{"Ana", "", ""}));
    QTest::keyClick(editor(2), Qt::Key_Tab);
    QTRY_VERIFY(editor(3)->hasFocus());
    QCOMPARE(selectedTexts(), (QStringList{"", "Lopez", ""}));
    QTest::keyClick(editor(3), Qt::Key_Tab);
    QTRY_VERIFY(editor(4)->hasFocus());
    QCOMPARE(selectedTexts(), (QStringList{"", "", "F"}));
    // Going backwards must select again the text that was deselected when the focus left it.
    QTest::keyClick(editor(4), Qt::Key_Backtab);
    QTRY_VERIFY(editor(3)->hasFocus());
    QCOMPARE(selectedTexts(), (QStringList{"", "Lopez", ""}));
}

void TestBrowseRows::aCharacterTheRecordCannotHoldIsNamedInTheStatusBar_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("said"); // empty: nothing is refused
    QTest::newRow("a Greek letter") << "Ωmar"
                                    << "No se puede guardar «Ω»: el registro no admite ese carácter.";
    QTest::newRow("a Latin letter beyond Windows-1252")
        << "Āna"
        << "No se puede guardar «Ā»: el registro no admite ese carácter.";
    QTest::newRow("a letter the records hold") << "Añá" << QString();
}

// The refusal itself stays: the editor keeps its column and nothing is written.
void TestBrowseRows::aCharacterTheRecordCannotHoldIsNamedInTheStatusBar()
{
    QFETCH(QString, typed);
    QFETCH(QString, said);
    QTest::keyClick(m_list, Qt::Key_Return);
    QTRY_VERIFY(editor(2) && editor(2)->hasFocus());
    // The focused editor has "Ana" selected, so the first character replaces it; otherwise the
    // saved name would be "AnaAñá" or the like.
    typeInto(editor(2), typed);
    QTest::keyClick(editor(2), Qt::Key_Return);
    if (said.isEmpty()) {
        QTRY_VERIFY(!editor(2));
        // The model counts columns from 0, so its column 1 is the editor's column 2.
        QCOMPARE(m_list->model()->index(0, 1).data().toString(), typed);
        QVERIFY(!statusZone().contains(QStringLiteral("No se puede guardar")));
        return;
    }
    // Nothing is waited for: the refusal must be complete when the handling of Return ends.
    QVERIFY(editor(2) && editor(2)->hasFocus());
    QCOMPARE(m_list->model()->index(0, 1).data().toString(), QStringLiteral("Ana"));
    QCOMPARE(statusZone(), said);
}

QTEST_MAIN(TestBrowseRows)
#include "tst_browserows.moc"
