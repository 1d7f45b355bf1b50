// The fast-load window as its user meets it: opened from the frame's Browse
// menu, the check of the chosen file listed before anything is written, the
// load with its bar, its stop and its closing tally, the list of flagged
// lines beside the tables, and files or tables that cannot be used told in
// the program's own words. What lands is read back from PEO.db by a
// connection of its own.

#include "support/LoaderFixture.h"
#include "support/RunningFastLoad.h"

#include "frame/Main.h"
#include "loader/FastLoadWindow.h"
#include "people/Browsepeople.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/FrameRegistry.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>

#include <functional>
#include <optional>

using PathMaker = std::function<QString()>;
Q_DECLARE_METATYPE(PathMaker)

namespace {

QCoro::Task<> runMain(Thread &t, bool &done)
{
    co_await Main(t);
    done = true;
}

QCoro::Task<> runBrowse(Thread &t, bool &done)
{
    co_await Browsepeople(t);
    done = true;
}

} // namespace

class TestFastLoadWindow : public LoaderSuite {
    Q_OBJECT
public:
    TestFastLoadWindow() : LoaderSuite(Map::Names) { }

private slots:
    void opensFromTheBrowseMenuOnAThreadOfItsOwn();
    void checkTellsTheFlaggedLinesBeforeAnythingIsWritten();
    void longSummaryIsShownWhole();
    void loadStoresEveryLineAndTellsTheTally();
    void openBrowseShowsTheLoadOnceCommitted();
    void stopLeavesTheTableAsItWas();
    void closingDuringALoadLeavesTheTableAsItWas();
    void fileThatCannotBeReadIsRefused_data();
    void fileThatCannotBeReadIsRefused();
    void tableHeldByAnotherProgramIsToldAndLeftAlone();
};

void TestFastLoadWindow::opensFromTheBrowseMenuOnAThreadOfItsOwn()
{
    std::unique_ptr<Thread> frameThread = newThread();
    bool mainDone = false;
    runMain(*frameThread, mainDone);
    auto *frame = qobject_cast<QMainWindow *>(fw::FrameRegistry::frame());
    QVERIFY(frame);
    QAction *fast = frame->menuBar()->findChild<QAction *>(QStringLiteral("?BROWSERAPIDA"));
    QVERIFY(fast);
    const int threads = rt::LogicalThread::liveCount();
    fast->trigger();
    QTRY_VERIFY(OpenWindow(QStringLiteral("FastLoadWindow")));
    fw::WindowManager *w = OpenWindow(QStringLiteral("FastLoadWindow"));
    QCOMPARE(rt::LogicalThread::liveCount(), threads + 1);
    QVERIFY(w->subWindow());
    QCOMPARE(w->subWindow()->windowTitle(), QStringLiteral("Carga Rápida Desde Archivo"));
    QVERIFY(w->subWindow()->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(w->subWindow()->maximumSize().width() > w->subWindow()->minimumSize().width());
    QCOMPARE(fw::Controls::unnamed(w->window()), QList<QWidget *>());
    // The frame's closing closes the window, and its thread ends with it.
    frame->close();
    QTRY_VERIFY(mainDone);
    QTRY_COMPARE(rt::LogicalThread::liveCount(), threads);
}

void TestFastLoadWindow::checkTellsTheFlaggedLinesBeforeAnythingIsWritten()
{
    writeFile(QStringLiteral("gente.txt"),
              "Ana;Perez;F\n"
              "\n"
              "Eva;Rios\n"
              "Luis;Gil;M;extra\n"
              "Eva;Rios\n"
              "Sol;Paz;F\n");
    RunningFastLoad w(*m_t);
    QVERIFY(w.check(QStringLiteral("gente.txt")));
    QCOMPARE(w.text("?RESUMEN"),
             QStringLiteral("6 líneas, leídas como UTF-8. La tabla no tiene personas todavía: los nombres y apellidos "
                            "se comparan solo entre las líneas. 4 líneas con observaciones:"));
    QCOMPARE(w.kinds(),
             (QStringList{
                 "Menos valores que filas del mapa: los campos sin valor conservan los de la línea "
                 "anterior|2|3, 5",
                 "Más valores que filas del mapa: los valores de más se ignoran|1|4",
                 "Línea vacía: repite el registro anterior|1|2",
                 "Persona repetida en el archivo: el mismo nombre y apellido que una línea anterior|1|5",
             }));
    auto *map = w.control<QTreeWidget>("?MAPA");
    QCOMPARE(map->topLevelItemCount(), 3);
    QCOMPARE(map->topLevelItem(1)->text(2), QStringLiteral("PEO:LASTNAME"));
    QVERIFY(w.control<QPushButton>("?BCARGAR")->isEnabled());
    QCOMPARE(storedPeople(), QStringList());
    QVERIFY(!QFile::exists(QStringLiteral("gente.observadas.txt")));
}

// The check's summary at its usual longest (a million lines, the file's Id.
// set aside, people in the table, flagged lines) has room for every line of
// it above the list of observations.
void TestFastLoadWindow::longSummaryIsShownWhole()
{
    addPeopleWithIds(*m_t, {1, 2});
    addFieldMap(*m_t, {{"PEO", 4, 1, "PEO:ID"}});
    writeFile(QStringLiteral("gente.txt"), peopleLines(1000) + "\n" + peopleLines(1000));
    RunningFastLoad w(*m_t);
    QVERIFY(w.check(QStringLiteral("gente.txt")));
    auto *summary = w.control<QLabel>("?RESUMEN");
    QVERIFY(summary->text().contains(QStringLiteral("El Id. del archivo no se guarda")));
    QVERIFY(summary->text().contains(QStringLiteral("las 2 personas de la tabla")));
    // As many digits as a million lines.
    summary->setText(summary->text().replace(QStringLiteral("2.001 líneas"), QStringLiteral("1.000.001 líneas")).replace(QStringLiteral("las 2 personas"), QStringLiteral("las 1.000.000 personas")));
    QVERIFY2(summary->heightForWidth(summary->width()) <= summary->height(),
             qPrintable(QStringLiteral("%1 px of text in %2 px: %3")
                            .arg(summary->heightForWidth(summary->width()))
                            .arg(summary->height())
                            .arg(summary->text())));
    QVERIFY(summary->geometry().bottom() < w.control<QWidget>("?OBSERVACIONES")->geometry().top());
}

void TestFastLoadWindow::loadStoresEveryLineAndTellsTheTally()
{
    addPeopleWithIds(*m_t, {4});
    writeFile(QStringLiteral("gente.txt"), "Ana;Perez;F\n\nEva;Rios\nSol;Paz;F\n");
    RunningFastLoad w(*m_t);
    QVERIFY(w.check(QStringLiteral("gente.txt")));
    w.load();
    QVERIFY(w.loaded());
    const QString flagged = QDir::current().absoluteFilePath(QStringLiteral("gente.observadas.txt"));
    QVERIFY2(w.text("?RESULTADO")
                 .startsWith(
                     QStringLiteral("Carga terminada. Líneas leídas: 4. Registros guardados: 4 (Id. 5 a 8). Tiempo: ")),
             qPrintable(w.text("?RESULTADO")));
    QVERIFY(w.text("?RESULTADO")
                .endsWith(QStringLiteral("Líneas observadas: 2, con su número y motivo en %1.")
                              .arg(QDir::toNativeSeparators(flagged))));
    QCOMPARE(storedPeople(),
             (QStringList{"4|Nombre 4|Apellido|F", "5|Ana|Perez|F", "6|Ana|Perez|F", "7|Eva|Rios|F", "8|Sol|Paz|F"}));
    QFile file(flagged);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')),
             (QStringList{QStringLiteral("Líneas observadas al cargar %1")
                              .arg(QDir::toNativeSeparators(QDir::current().absoluteFilePath("gente.txt"))),
                          "línea 2: Línea vacía: repite el registro anterior: ",
                          "línea 3: Menos valores que filas del mapa: los campos sin valor conservan los de la "
                          "línea anterior: Eva;Rios",
                          ""}));
    QCOMPARE(w.control<QProgressBar>("?PROGRESO")->value(), w.control<QProgressBar>("?PROGRESO")->maximum());
    // The file is in the table: another load asks for another look first.
    QVERIFY(!w.control<QPushButton>("?BCARGAR")->isEnabled());
}

// The people browse of another thread lists the table as it was during the
// load, then follows it by itself once the load has committed.
void TestFastLoadWindow::openBrowseShowsTheLoadOnceCommitted()
{
    addPeopleWithIds(*m_t, {1, 2});
    writeFile(QStringLiteral("gente.txt"), peopleLines(500));
    std::unique_ptr<Thread> other = newThread();
    bool browseDone = false;
    runBrowse(*other, browseDone);
    fw::WindowManager *browse = OpenWindow(QStringLiteral("QuickWindow"));
    QVERIFY(browse);
    auto *list = controlOf<QAbstractItemView>(browse, "?BROWSE:1");
    QVERIFY(list);
    QTRY_COMPARE(list->model()->rowCount(), 2);
    {
        RunningFastLoad w(*m_t);
        QVERIFY(w.check(QStringLiteral("gente.txt")));
        w.load();
        QVERIFY(w.loaded());
        QVERIFY(w.text("?RESULTADO").startsWith(QStringLiteral("Carga terminada.")));
    }
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 502, 10000);
    browse->topLevel()->close();
    QTRY_VERIFY(browseDone);
}

void TestFastLoadWindow::stopLeavesTheTableAsItWas()
{
    addPeopleWithIds(*m_t, {1, 2});
    const QStringList before = storedPeople();
    // Long enough that the load is still running when the user stops it.
    writeFile(QStringLiteral("gente.txt"), peopleLines(1000000));
    RunningFastLoad w(*m_t);
    QVERIFY(w.check(QStringLiteral("gente.txt")));
    w.load();
    QTRY_VERIFY(w.control<QPushButton>("?BDETENER")->isEnabled());
    w.press("?BDETENER");
    QVERIFY(w.loaded());
    QCOMPARE(w.text("?RESULTADO"),
             QStringLiteral("Carga detenida. No se guardó ningún registro: la tabla quedó como estaba."));
    QCOMPARE(storedPeople(), before);
    QVERIFY(!QFile::exists(QStringLiteral("gente.observadas.txt")));
    // Nothing was stored: the same check still offers the load.
    QVERIFY(w.control<QPushButton>("?BCARGAR")->isEnabled());
    QVERIFY(!w.control<QPushButton>("?BDETENER")->isEnabled());
}

void TestFastLoadWindow::closingDuringALoadLeavesTheTableAsItWas()
{
    writeFile(QStringLiteral("gente.txt"), peopleLines(300000));
    {
        RunningFastLoad w(*m_t);
        QVERIFY(w.check(QStringLiteral("gente.txt")));
        w.load();
        // Closed while the load runs, not before it has begun.
        QTRY_VERIFY(w.control<QPushButton>("?BDETENER")->isEnabled());
        w.window()->topLevel()->close();
        QTRY_VERIFY(w.ended());
    }
    QCOMPARE(storedPeople(), QStringList());
    QCOMPARE(peopleIntegrity(), QStringLiteral("ok"));
}

void TestFastLoadWindow::fileThatCannotBeReadIsRefused_data()
{
    QTest::addColumn<PathMaker>("make");
    QTest::newRow("no such file") << PathMaker([] { return QStringLiteral("nada.txt"); });
    QTest::newRow("a directory") << PathMaker([] {
        QDir().mkdir(QStringLiteral("carpeta"));
        return QStringLiteral("carpeta");
    });
    QTest::newRow("a FIFO") << PathMaker([] {
        ::mkfifo("tubo", 0600);
        return QStringLiteral("tubo");
    });
    QTest::newRow("an endless device") << PathMaker([] { return QStringLiteral("/dev/zero"); });
}

void TestFastLoadWindow::fileThatCannotBeReadIsRefused()
{
    QFETCH(PathMaker, make);
    StopScript stops;
    RunningFastLoad w(*m_t);
    QVERIFY(w.check(make()));
    QCOMPARE(stops.shown(), QStringList{QStringLiteral("archivo NO abierto")});
    QVERIFY(w.text("?RESUMEN").startsWith(QStringLiteral("archivo NO abierto")));
    QVERIFY(!w.control<QPushButton>("?BCARGAR")->isEnabled());
}

// Another loader holds the text file, another program writes the table:
// each refusal is told in the program's own words, and nothing is written.
void TestFastLoadWindow::tableHeldByAnotherProgramIsToldAndLeftAlone()
{
    addPeopleWithIds(*m_t, {1});
    writeFile(QStringLiteral("gente.txt"), peopleLines(10));
    RunningFastLoad w(*m_t);
    {
        StopScript stops;
        Holder text({QStringLiteral("ascii"), QStringLiteral("gente.txt")});
        QVERIFY(text.held());
        QVERIFY(w.check(QStringLiteral("gente.txt")));
        QCOMPARE(stops.shown(), QStringList{QStringLiteral("archivo NO abierto")});
    }
    QVERIFY(w.recheck());
    QVERIFY(w.control<QPushButton>("?BCARGAR")->isEnabled());
    BoxScript boxes;
    Holder table({QStringLiteral("sqlite"), QStringLiteral("PEO.db"), QStringLiteral("immediate")});
    QVERIFY(table.held());
    w.load();
    QTRY_VERIFY_WITH_TIMEOUT(!w.text("?RESULTADO").isEmpty(), 20000);
    QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Acceso Denegado")});
    QVERIFY(w.text("?RESULTADO").endsWith(QStringLiteral("No se guardó ningún registro: la tabla quedó como estaba.")));
    QVERIFY(table.release());
    QCOMPARE(storedPeople(), QStringList{QStringLiteral("1|Nombre 1|Apellido|F")});
    // Once the other program has let go, the same window loads.
    w.load();
    QVERIFY(w.loaded());
    QVERIFY(w.text("?RESULTADO").startsWith(QStringLiteral("Carga terminada.")));
    QCOMPARE(storedPeople().size(), 11);
}

QTEST_MAIN(TestFastLoadWindow)
#include "tst_fastloadwindow.moc"
