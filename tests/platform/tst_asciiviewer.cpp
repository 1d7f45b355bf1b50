// The text viewer of a window: the lines of a file as the loader's run reads
// them, its own file dialog for a blank name, a file it cannot show, its
// popup with the moves and the go-to dialog, and a large file that shows at
// once and is read on while the user looks.

#include "platform/drivers/AsciiFile.h"
#include "platform/framework/messages/MessageIds.h"
#include "platform/framework/windows/AsciiViewerClass.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/runtime/FileDialog.h"
#include "platform/runtime/FixedString.h"
#include "platform/runtime/MessageBox.h"

#include "common/BoxScript.h"
#include "common/FileChooserScript.h"
#include "common/TestThread.h"
#include "platform/support/DriverFixture.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeView>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// The one message the viewer can raise in these tests. fileThatCannotBeShownIsReported looks for
// the caption and for the text with %File replaced by the file's name, so a change of wording here
// has to be made there too.
const fw::ErrorEntry kMessages[] = {
    {fw::Msg::FileNotLoaded, fw::Notify, QStringLiteral("Error Carga Archivo"),
     QStringLiteral("Archivo %File no pudo cargarse.  Error: %ErrorText.")},
};

// A window whose list shows a text file, handing the list's events to its viewer.
class ViewerWindow : public fw::WindowManager {
public:
    explicit ViewerWindow(TestThread &t) : WindowManager(t, t.errors()) { }

    // Sizes both the file's record and the buffer given to the viewer, so the two stay equal. It
    // also sets where a long line is split: the 300-character case expects rows of 255 and 45.
    static constexpr int kLineSize = 255;
    // The file, the line buffer and the name stand before the viewer that is given them; members
    // are destroyed in reverse order, so the viewer goes first.
    drv::AsciiFile file{kLineSize};
    char line[kLineSize];
    rt::String<260> name;
    fw::AsciiViewerClass viewer;
    QTreeView *list = nullptr;
    // Holds what the viewer's Init answered. It stays false when the file dialog is cancelled or
    // the file cannot be shown, and then the list's events bypass the viewer.
    bool active = false;

    // The order matters: the window has to exist before the list is placed in it, and the list
    // before the viewer is started on it. Init returns Benign even when the viewer did not start,
    // so the window still opens and a test can look at the empty list.
    fw::Level Init() override
    {
        WindowManager::Init();
        createWindow({QStringLiteral("ViewWindow"), QStringLiteral("Viewer"), QSize(240, 200)});
        fw::Controls c(*this);
        list = static_cast<QTreeView *>(c.place(new QTreeView, QStringLiteral("?ASCII"), {4, 4, 228, 192}));
        open();
        // With a blank name the file dialog is asked for inside this call, and the chosen name
        // comes back in the window's name field.
        active = viewer.Init(file, line, name, list, *this);
        return fw::Benign;
    }
    // The viewer sees the list's events first. When it answers Notify the event ends here; any
    // other answer, or an event of another field, goes on to the base class.
    QCoro::Task<fw::Level> TakeFieldEvent() override
    {
        if (active && field() == list && viewer.TakeEvent(CurrentEvent()) == fw::Notify)
            co_return fw::Notify;
        co_return co_await WindowManager::TakeFieldEvent();
    }
    // The viewer is ended before the base class takes the window down, and this happens whether or
    // not it ever became active.
    fw::Level Kill() override
    {
        viewer.Kill();
        return WindowManager::Kill();
    }
};

// Holds references to the window and the flag across its suspension, so both must outlive it. A
// QCoro task starts at once and runs on after its Task object is dropped, which is why the caller
// can ignore the result and watch the flag instead.
QCoro::Task<> run(fw::WindowManager &w, bool &done)
{
    co_await w.Run();
    done = true;
}

// Keeps one viewer window open for the length of a test. The name is set before the run starts
// because Init reads it, and Init has already run when the constructor returns, so tests can check
// the active flag and the dialogs asked for without waiting.
struct Session {
    explicit Session(TestThread &t, const QString &fileName) : window(t)
    {
        window.name = fileName;
        run(window, done);
    }
    ~Session()
    {
        // A window still running is asked to close, and then the coroutine is waited for. Leaving
        // without the wait would destroy the window and the flag while the coroutine still refers
        // to them.
        if (!done)
            window.topLevel()->close();
        waitFor();
    }
    // QTRY_VERIFY keeps the event loop turning while it polls, which lets the close be handled. On
    // a timeout it records a failure and returns.
    void waitFor() { QTRY_VERIFY(done); }
    // Reads the first column of every row the model has at this moment. A list without a model
    // gives no rows, so a test on a file that failed can compare with an empty list.
    QStringList shown() const
    {
        QStringList rows;
        QAbstractItemModel *m = window.list->model();
        for (int r = 0; m && r < m->rowCount(); ++r)
            rows << m->index(r, 0).data().toString();
        return rows;
    }
    ViewerWindow window;
    // The run is started in the constructor's body, after this initializer, so a window that ends
    // at once cannot have its true overwritten.
    bool done = false;
};

// A failed check returns from this helper only: the test is marked as failed, but its remaining
// lines still run. The file is closed on return, so the bytes are written out before a window
// opens it.
void write(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Line i reads "linea i", so the text of a row proves its line number. Every line ends in a break:
// a count of 3 gives "linea 1", "linea 2" and "linea 3" and no blank fourth row.
QByteArray numberedLines(int count)
{
    QByteArray bytes;
    for (int i = 1; i <= count; ++i)
        bytes += "linea " + QByteArray::number(i) + "\n";
    return bytes;
}

// The text must match exactly, with the ampersand of its shortcut: "Bottom" has none, "&Top" does.
// The result is null when no action matches.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

} // namespace

class TestAsciiViewer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Each session closes its window, and the application must not quit when the last one
        // goes, as later tests still need the event loop.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        m_thread = std::make_unique<TestThread>();
        suiteMessages().Init(m_thread->status, kMessages);
    }
    // Qt Test calls this before every data row, not just once for each test function, so files
    // written for one row are not left for the next.
    void init() { m_dir = std::make_unique<ScratchDir>(); }
    void cleanup() { m_dir.reset(); }

    void linesAsTheLoadRunReadsThem_data();
    void linesAsTheLoadRunReadsThem();
    void blankNameAsksForAFile_data();
    void blankNameAsksForAFile();
    void fileThatCannotBeShownIsReported_data();
    void fileThatCannotBeShownIsReported();
    void popupOffersMovesAndGoto();
    void gotoDialogGoesToTheLine();
    void largeFileShowsAtOnceAndReadsOn();
    void viewerLeavesTheFileToTheLoader();

private:
    std::unique_ptr<TestThread> m_thread;
    std::unique_ptr<ScratchDir> m_dir;
};

void TestAsciiViewer::linesAsTheLoadRunReadsThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("CR LF") << QByteArray("Ana;Perez\r\nLuis;Gomez\r\n") << QStringList{"Ana;Perez", "Luis;Gomez"};
    QTest::newRow("LF, last line without a break") << QByteArray("uno\ndos") << QStringList{"uno", "dos"};
    QTest::newRow("lone CR") << QByteArray("uno\rdos\r") << QStringList{"uno", "dos"};
    // The second line holds two blanks and is expected as an empty row: trailing blanks are
    // dropped, but the row itself is kept.
    QTest::newRow("blank lines") << QByteArray("\n  \nfin\n") << QStringList{"", "", "fin"};
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("\xEF\xBB\xBFP\xC3\xA9rez;Mu\xC3\xB1oz\n") << QStringList{QStringLiteral("Pérez;Muñoz")};
    // 0xE9 followed by "r" is not valid UTF-8, so these bytes can only give the expected letters
    // when read as Windows-1252.
    QTest::newRow("Windows-1252") << QByteArray("P\xE9rez;Mu\xF1oz\n") << QStringList{QStringLiteral("Pérez;Muñoz")};
    QTest::newRow("a line longer than a record goes on in the next row") << QByteArray(300, 'x')
            + "\n" << QStringList{QString(255, QLatin1Char('x')), QString(45, QLatin1Char('x'))};
}

void TestAsciiViewer::linesAsTheLoadRunReadsThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    write(QStringLiteral("datos.txt"), bytes);
    Session s(*m_thread, QStringLiteral("datos.txt"));
    QVERIFY(s.window.active);
    QTRY_VERIFY(s.window.viewer.finished());
    QCOMPARE(s.shown(), rows);
    // Lines count from 1; 0 means that there is no line to stand on.
    QCOMPARE(s.window.viewer.currentLine(), rows.isEmpty() ? 0 : 1);
    // Read-only: no editor opens on a line, and nothing typed reaches the list or the file.
    QTreeView *list = s.window.list;
    const QPoint firstLine = list->visualRect(list->model()->index(0, 0)).center();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, firstLine);
    QTest::keyClick(list, Qt::Key_F2);
    QTest::keyClicks(list, QStringLiteral("zz"));
    QTest::keyClick(list, Qt::Key_Return);
    // An item view edits text in a line edit that is its child, so finding none shows that neither
    // the double click nor F2 began an edit.
    QVERIFY(!list->findChild<QLineEdit *>());
    QCOMPARE(s.shown(), rows);
    QFile file(QStringLiteral("datos.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

void TestAsciiViewer::blankNameAsksForAFile_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("a file chosen") << QStringLiteral("elegido.txt");
    QTest::newRow("cancelled") << QString();
}

void TestAsciiViewer::blankNameAsksForAFile()
{
    QFETCH(QString, answer);
    // Written for the cancelled case too, so that the list stays empty there because of the cancel
    // and not for want of a file.
    write(QStringLiteral("elegido.txt"), "primera\nsegunda\n");
    BoxScript boxes;
    FileChooserScript chooser;
    // The answer has to be in place before the session is built, since the dialog comes up during
    // its construction.
    chooser.choose(answer);
    Session s(*m_thread, QString());
    QCOMPARE(chooser.asked().size(), 1);
    QCOMPARE(chooser.asked()[0].caption, QStringLiteral("Select an Ascii File"));
    QCOMPARE(chooser.asked()[0].filter, QStringLiteral("Text files|*.Txt|All files|*.*"));
    // The filter is a run of description and pattern pairs: "Text files|*.Txt" becomes "Text files
    // (*.Txt)".
    QCOMPARE(rt::fileDialogFilters(chooser.asked()[0].filter),
             (QStringList{QStringLiteral("Text files (*.Txt)"), QStringLiteral("All files (*.*)")}));
    QCOMPARE(s.window.active, !answer.isEmpty());
    QCOMPARE(s.window.name.text(), answer);
    const QStringList rows = answer.isEmpty() ? QStringList() : QStringList{"primera", "segunda"};
    QTRY_COMPARE(s.shown(), rows);
    QVERIFY(boxes.shown().isEmpty());
}

void TestAsciiViewer::fileThatCannotBeShownIsReported_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no such file") << QStringLiteral("nada.txt");
    QTest::newRow("a directory") << QStringLiteral("carpeta");
}

void TestAsciiViewer::fileThatCannotBeShownIsReported()
{
    QFETCH(QString, name);
    QVERIFY(QDir().mkdir(QStringLiteral("carpeta")));
    BoxScript boxes;
    Session s(*m_thread, name);
    QVERIFY(!s.window.active);
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown()[0].caption, QStringLiteral("Error Carga Archivo"));
    // Only the start is compared, because the rest carries the error text, which depends on the
    // kind of failure.
    QVERIFY2(boxes.shown()[0].text.startsWith(QStringLiteral("Archivo %1 no pudo cargarse.").arg(name)),
             qPrintable(boxes.shown()[0].text));
    QCOMPARE(s.shown(), QStringList());
}

void TestAsciiViewer::popupOffersMovesAndGoto()
{
    write(QStringLiteral("datos.txt"), numberedLines(100));
    Session s(*m_thread, QStringLiteral("datos.txt"));
    QTRY_VERIFY(s.window.viewer.finished());
    QTest::mouseClick(s.window.list->viewport(), Qt::RightButton, {}, QPoint(10, 5));
    // The popup pointer is tested before its visibility because it can still be null while the
    // click is being handled.
    QTRY_VERIFY(s.window.viewer.popup() && s.window.viewer.popup()->isVisible());
    QMenu *menu = s.window.viewer.popup();
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(texts, (QStringList{"&Find", "&Print", "-", "&Move", "-", "&Goto"}));
    QVERIFY(!entry(menu, "&Find")->isEnabled());
    QVERIFY(!entry(menu, "&Print")->isEnabled());
    QVERIFY(entry(menu, "&Goto")->isEnabled());
    QMenu *move = entry(menu, "&Move")->menu();
    QVERIFY(move);
    QStringList moves;
    for (QAction *a : move->actions())
        moves << a->text();
    QCOMPARE(moves, (QStringList{"&Top", "Page &Up", "Page &Down", "Bottom"}));

    entry(move, "Bottom")->trigger();
    QCOMPARE(s.window.viewer.currentLine(), 100);
    QCOMPARE(s.window.list->currentIndex().data().toString(), QStringLiteral("linea 100"));
    entry(move, "&Top")->trigger();
    QCOMPARE(s.window.viewer.currentLine(), 1);
    entry(move, "Page &Down")->trigger();
    // The page size depends on the font and the list's height, so it is measured from the first
    // move instead of being fixed. With a page of 10 the lines would go 1, 11, 21 and back to 11.
    const int page = s.window.viewer.currentLine() - 1;
    QVERIFY(page > 1);
    entry(move, "Page &Down")->trigger();
    QCOMPARE(s.window.viewer.currentLine(), 1 + 2 * page);
    entry(move, "Page &Up")->trigger();
    QCOMPARE(s.window.viewer.currentLine(), 1 + page);
    menu->close();
}

void TestAsciiViewer::gotoDialogGoesToTheLine()
{
    write(QStringLiteral("datos.txt"), numberedLines(100));
    Session s(*m_thread, QStringLiteral("datos.txt"));
    // The pointer turns null when the dialog is deleted, so the waits below are for its deletion
    // and not merely for its being hidden.
    QPointer<QDialog> dialog = s.window.viewer.askGoto();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Goto"));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("?LINENO:PROMPT"))->text(), QStringLiteral("&Line No:"));
    auto *go = dialog->findChild<QPushButton *>(QStringLiteral("?GO"));
    auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("?CANCEL"));
    QCOMPARE(go->text(), QStringLiteral("&Go"));
    QCOMPARE(go->toolTip(), QStringLiteral("Go to selected Line"));
    QCOMPARE(cancel->text(), QStringLiteral("&Cancel"));
    QCOMPARE(cancel->toolTip(), QStringLiteral("Cancel GoTo operation"));
    auto *number = dialog->findChild<QSpinBox *>(QStringLiteral("?LINENO"));
    number->setValue(42);
    QTest::mouseClick(go, Qt::LeftButton);
    QTRY_VERIFY(!dialog);
    QCOMPARE(s.window.viewer.currentLine(), 42);
    QCOMPARE(s.window.list->currentIndex().data().toString(), QStringLiteral("linea 42"));

    dialog = s.window.viewer.askGoto();
    dialog->findChild<QSpinBox *>(QStringLiteral("?LINENO"))->setValue(7);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("?CANCEL")), Qt::LeftButton);
    QTRY_VERIFY(!dialog);
    QCOMPARE(s.window.viewer.currentLine(), 42);

    // Past the last line: the last line.
    dialog = s.window.viewer.askGoto();
    dialog->findChild<QSpinBox *>(QStringLiteral("?LINENO"))->setValue(5000);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("?GO")), Qt::LeftButton);
    QTRY_VERIFY(!dialog);
    QCOMPARE(s.window.viewer.currentLine(), 100);
}

// The first page shows before the file is read to its end; the window takes
// its events meanwhile, and a move far down reads on as far as it needs.
void TestAsciiViewer::largeFileShowsAtOnceAndReadsOn()
{
    // Must be large enough that reading is still under way when the session's constructor returns;
    // with a small file the two checks before the first move would fail.
    const int total = 300000;
    write(QStringLiteral("grande.txt"), numberedLines(total));
    Session s(*m_thread, QStringLiteral("grande.txt"));
    QVERIFY(s.window.active);
    QVERIFY(!s.window.viewer.finished());
    QVERIFY(s.window.viewer.Lines() < total);
    QCOMPARE(s.window.list->model()->index(0, 0).data().toString(), QStringLiteral("linea 1"));
    s.window.viewer.setLine(250000);
    QCOMPARE(s.window.list->currentIndex().data().toString(), QStringLiteral("linea 250000"));
    QTRY_VERIFY(s.window.viewer.finished());
    QCOMPARE(s.window.viewer.Lines(), total);
    s.window.viewer.bottom();
    QCOMPARE(s.window.list->currentIndex().data().toString(), QStringLiteral("linea 300000"));
}

// The viewer reads the file denying nothing: the loader may still open it denying writes.
void TestAsciiViewer::viewerLeavesTheFileToTheLoader()
{
    write(QStringLiteral("datos.txt"), numberedLines(3));
    Session s(*m_thread, QStringLiteral("datos.txt"));
    QVERIFY(s.window.active);
    drv::AsciiFile loader(255);
    loader.setName(QStringLiteral("datos.txt"));
    // The session is still alive here, so the viewer's hold on the file is what this open is tried
    // against.
    VERIFY_OK(loader.open(drv::ReadWrite | drv::DenyWrite));
    loader.close();
}

QTEST_MAIN(TestAsciiViewer)
#include "tst_asciiviewer.moc"
