// The load run as its user meets it: "Procesar" in the loader window reads
// the file its entry names line by line, each line split along the field map
// into a record form, manual or automatic, then the end message; files that
// cannot be loaded, bad input of every kind, two loaders at once, a run that
// its window's or the frame's closing stops, and a program killed in the
// middle of a run. What lands is read back from PEO.db by a connection of its own.

#include "loader/support/LoaderFixture.h"

#include "core/Globals.h"
#include "core/TableManagers.h"
#include "frame/Main.h"
#include "platform/drivers/AsciiFile.h"
#include "platform/framework/windows/FrameRegistry.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <csignal>
#include <sys/stat.h>

namespace {

QByteArray lines(const QList<QByteArray> &rows, const QByteArray &end = "\n")
{
    QByteArray out;
    for (const QByteArray &r : rows)
        out += r + end;
    return out;
}

// What peopleLines() stores, with the identifiers from first on.
QStringList stored(int count, int first = 1, const QString &prefix = QStringLiteral("Nombre"))
{
    QStringList rows;
    for (int i = 1; i <= count; ++i)
        rows << QStringLiteral("%1|%2%3|Apellido%3|%4").arg(first + i - 1).arg(prefix).arg(i).arg(i % 2 ? "F" : "M");
    return rows;
}

bool isEndMessage(const ShownBox &b)
{
    return b.caption == QLatin1String("Fin..") && b.text == QLatin1String("Proceso terminado")
        && b.icon == rt::Icon::Asterisk && b.buttons == rt::BUTTON_OK;
}

int endMessages(const BoxScript &boxes)
{
    int n = 0;
    for (const ShownBox &b : boxes.shown())
        n += isEndMessage(b) ? 1 : 0;
    return n;
}

// The values the open form of the thread shows: "first|last|gender".
QString shownInForm(const Thread &t)
{
    fw::WindowManager *form = openForm(t);
    if (!form)
        return QStringLiteral("<no form>");
    return QStringList{controlOf<QLineEdit>(form, "?PEO:FIRSTNAME")->text(),
                       controlOf<QLineEdit>(form, "?PEO:LASTNAME")->text(),
                       controlOf<QLineEdit>(form, "?PEO:GENDER")->text()}
        .join(QLatin1Char('|'));
}

// Whether a loader could open the file now: nobody holds it.
bool isFree(const QString &name)
{
    drv::AsciiFile probe(255);
    probe.setName(name);
    const bool free = probe.open(drv::ReadWrite | drv::DenyWrite).ok();
    probe.close();
    return free;
}

QCoro::Task<> runMain(Thread &t, bool &done)
{
    co_await Main(t);
    done = true;
}

} // namespace

class TestLoadRun : public LoaderSuite {
    Q_OBJECT
public:
    TestLoadRun() : LoaderSuite(Map::Names) { }

private slots:
    void automaticRunInsertsEveryLine();
    void manualRunOpensOneFormPerLine();
    void blankLineReopensThePreviousValues();
    void processWithNoNameOnlyEnds();
    void fileThatMayNotBeLoadedIsRefused_data();
    void fileThatMayNotBeLoadedIsRefused();
    void fileHeldByAnotherProgramIsShownButNotLoaded();
    void accentedLettersAreStoredAsWritten_data();
    void accentedLettersAreStoredAsWritten();
    void badInputHasADefinedOutcome_data();
    void badInputHasADefinedOutcome();
    void fileCutShortDuringARunEndsIt();
    void runLoadsTheNameItsOwnEntryShows();
    void twoLoadersRunAtOnce();
    void closingEndsTheRunBeforeItsNextLine_data();
    void closingEndsTheRunBeforeItsNextLine();
    void killedProgramLeavesEveryConfirmedRecordOnce();

private:
    // A loader of the test's thread, started on `file` in `mode`.
    void process(RunningLoader &loader, const QString &file, const char *mode);
};

void TestLoadRun::process(RunningLoader &loader, const QString &file, const char *mode)
{
    loader.setFileName(file);
    loader.choose("?GLO:OPERACION", QString::fromLatin1(mode));
    loader.press("?BPROCESAR");
}

void TestLoadRun::automaticRunInsertsEveryLine()
{
    BoxScript boxes;
    writeFile(QStringLiteral("gente.txt"), peopleLines(10));
    RunningLoader loader(*m_t);
    process(loader, QStringLiteral("gente.txt"), "A");
    QTRY_COMPARE_WITH_TIMEOUT(boxes.shown().size(), 1, 10000);
    QVERIFY(isEndMessage(boxes.shown()[0]));
    QCOMPARE(storedPeople(), stored(10));
    QVERIFY(!openForm(*m_t));
    // The run has let the file go, and the loader takes its user's input again.
    QVERIFY(isFree(QStringLiteral("gente.txt")));
    QVERIFY(loader.window()->window()->isEnabled());
}

// Each line's form opens when the one before it has closed; a cancelled form
// skips its line and the run goes on.
void TestLoadRun::manualRunOpensOneFormPerLine()
{
    BoxScript boxes;
    writeFile(QStringLiteral("gente.txt"), peopleLines(5));
    RunningLoader loader(*m_t);
    process(loader, QStringLiteral("gente.txt"), "M");
    for (int line = 1; line <= 5; ++line) {
        QTRY_VERIFY(openForm(*m_t));
        QCOMPARE(shownInForm(*m_t), QStringLiteral("Nombre%1|Apellido%1|%2").arg(line).arg(line % 2 ? "F" : "M"));
        QCOMPARE(int(fw::WindowManager::openWindows().size()), 2); // the loader and one form
        QVERIFY(!loader.window()->window()->isEnabled());
        fw::WindowManager *form = openForm(*m_t);
        QVERIFY(pressInForm(*m_t, line == 3 ? "?CANCEL" : "?OK"));
        QTRY_VERIFY(openForm(*m_t) != form);
    }
    QTRY_COMPARE(endMessages(boxes), 1);
    QCOMPARE(boxes.shown().size(), 1);
    const QStringList all = stored(5);
    QCOMPARE(storedPeople(),
             (QStringList{all[0], all[1], QStringLiteral("3|Nombre4|Apellido4|M"),
                          QStringLiteral("4|Nombre5|Apellido5|F")}));
}

// A blank line assigns nothing: its form shows what the line before left, the identifier of that record included.
void TestLoadRun::blankLineReopensThePreviousValues()
{
    BoxScript boxes;
    writeFile(QStringLiteral("gente.txt"), lines({"Ana;Perez;F", "   ", "Eva;Rios;M"}));
    RunningLoader loader(*m_t);
    process(loader, QStringLiteral("gente.txt"), "M");
    QTRY_VERIFY(openForm(*m_t));
    fw::WindowManager *first = openForm(*m_t);
    QVERIFY(pressInForm(*m_t, "?OK"));
    QTRY_VERIFY(openForm(*m_t) && openForm(*m_t) != first);
    QCOMPARE(shownInForm(*m_t), QStringLiteral("Ana|Perez|F"));
    QCOMPARE(controlOf<QLabel>(openForm(*m_t), "?PEO:ID")->text(), QStringLiteral("1"));
    fw::WindowManager *second = openForm(*m_t);
    QVERIFY(pressInForm(*m_t, "?OK"));
    QTRY_VERIFY(openForm(*m_t) && openForm(*m_t) != second);
    QCOMPARE(shownInForm(*m_t), QStringLiteral("Eva|Rios|M"));
    QVERIFY(pressInForm(*m_t, "?OK"));
    QTRY_COMPARE(endMessages(boxes), 1);
    QCOMPARE(storedPeople(), (QStringList{"1|Ana|Perez|F", "2|Ana|Perez|F", "3|Eva|Rios|M"}));
}

void TestLoadRun::processWithNoNameOnlyEnds()
{
    BoxScript boxes;
    StopScript stops;
    RunningLoader loader(*m_t);
    QCOMPARE(loader.control<QLineEdit>("?GLO:ARCTMP")->text(), QString());
    loader.press("?BPROCESAR");
    QTRY_COMPARE(boxes.shown().size(), 1);
    QVERIFY(isEndMessage(boxes.shown()[0]));
    QVERIFY(stops.shown().isEmpty());
    QVERIFY(!openForm(*m_t));
    QCOMPARE(storedPeople(), QStringList());
}

void TestLoadRun::fileThatMayNotBeLoadedIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no such file") << QStringLiteral("nada.txt");
    QTest::newRow("a directory") << QStringLiteral("carpeta");
    QTest::newRow("a FIFO, which would never end") << QStringLiteral("tubo");
    QTest::newRow("an endless device") << QStringLiteral("/dev/zero");
    QTest::newRow("a file that may not be written") << QStringLiteral("solo-lectura.txt");
    QTest::newRow("a file another loader is loading") << QStringLiteral("en-uso.txt");
}

// Refused at the open, never read: the stop dialog, then the end message, and no form.
void TestLoadRun::fileThatMayNotBeLoadedIsRefused()
{
    QFETCH(QString, name);
    QVERIFY(QDir().mkdir(QStringLiteral("carpeta")));
    QCOMPARE(::mkfifo("tubo", 0600), 0);
    writeFile(QStringLiteral("solo-lectura.txt"), peopleLines(2));
    QVERIFY(QFile::setPermissions(QStringLiteral("solo-lectura.txt"), QFile::ReadOwner | QFile::ReadGroup));
    writeFile(QStringLiteral("en-uso.txt"), peopleLines(2));
    BoxScript boxes;
    StopScript stops;
    // A loader of another thread waits in the first form of its run on en-uso.txt.
    auto other = newThread();
    RunningLoader busy(*other);
    process(busy, QStringLiteral("en-uso.txt"), "M");
    QTRY_VERIFY(openForm(*other));

    RunningLoader loader(*m_t);
    process(loader, name, "A");
    QTRY_COMPARE(boxes.shown().size(), 1);
    QCOMPARE(stops.shown(), QStringList{QStringLiteral("archivo NO abierto")});
    QVERIFY(isEndMessage(boxes.shown()[0]));
    QVERIFY(!openForm(*m_t));
    QCOMPARE(storedPeople(), QStringList());
}

// Another program holds the file and lets nobody write it: the viewer still
// shows it, the run refuses it. Once the other program lets go, it loads.
void TestLoadRun::fileHeldByAnotherProgramIsShownButNotLoaded()
{
    writeFile(QStringLiteral("gente.txt"), peopleLines(3));
    Holder holder({QStringLiteral("ascii"), QStringLiteral("gente.txt")});
    QVERIFY(holder.held());
    BoxScript boxes;
    StopScript stops;
    FileChooserScript chooser;
    chooser.choose(QStringLiteral("gente.txt"));
    RunningLoader loader(*m_t);
    loader.press("?BUSCARARCHIVO");
    QTRY_COMPARE(loader.control<QLineEdit>("?GLO:ARCTMP")->text(), QStringLiteral("gente.txt"));
    auto *viewer = loader.control<QTreeView>("?ASCII");
    QTRY_COMPARE(viewer->model() ? viewer->model()->rowCount() : 0, 3);
    QCOMPARE(viewer->model()->index(0, 0).data().toString(), QStringLiteral("Nombre1;Apellido1;F"));

    loader.choose("?GLO:OPERACION", QStringLiteral("A"));
    loader.press("?BPROCESAR");
    QTRY_COMPARE(boxes.shown().size(), 1);
    QCOMPARE(stops.shown(), QStringList{QStringLiteral("archivo NO abierto")});
    QVERIFY(isEndMessage(boxes.shown()[0]));
    QCOMPARE(storedPeople(), QStringList());

    QVERIFY(holder.release());
    loader.press("?BPROCESAR");
    QTRY_COMPARE_WITH_TIMEOUT(boxes.shown().size(), 2, 10000);
    QCOMPARE(storedPeople(), stored(3));
    QCOMPARE(stops.shown().size(), 1);
}

void TestLoadRun::accentedLettersAreStoredAsWritten_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("UTF-8") << QByteArray("Jos\xC3\xA9;P\xC3\xA9rez Mu\xC3\xB1oz;M\n");
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("\xEF\xBB\xBFJos\xC3\xA9;P\xC3\xA9rez Mu\xC3\xB1oz;M\n");
    QTest::newRow("Windows-1252") << QByteArray("Jos\xE9;P\xE9rez Mu\xF1oz;M\n");
}

// The form shows, and the table stores, the letters the file holds.
void TestLoadRun::accentedLettersAreStoredAsWritten()
{
    QFETCH(QByteArray, bytes);
    BoxScript boxes;
    writeFile(QStringLiteral("gente.txt"), bytes);
    RunningLoader loader(*m_t);
    process(loader, QStringLiteral("gente.txt"), "M");
    QTRY_VERIFY(openForm(*m_t));
    QCOMPARE(shownInForm(*m_t), QStringLiteral("José|Pérez Muñoz|M"));
    QVERIFY(pressInForm(*m_t, "?OK"));
    QTRY_COMPARE(endMessages(boxes), 1);
    QCOMPARE(storedPeople(), QStringList{QStringLiteral("1|José|Pérez Muñoz|M")});
}

void TestLoadRun::badInputHasADefinedOutcome_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("records");
    // Binary lines hold control characters: there only the identifiers and the lines' count are compared.
    QTest::addColumn<bool>("valuesCompared");
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += char(b);
    const QString x30(30, QLatin1Char('x'));
    QTest::newRow("empty file") << QByteArray() << QStringList() << true;
    QTest::newRow("blank lines: a form each, on the blank record")
        << QByteArray("\n \n\n") << QStringList{"1|||", "2|||", "3|||"} << true;
    QTest::newRow("CR LF") << QByteArray("Ana;Perez;F\r\nEva;Rios;M\r\n")
                           << QStringList{"1|Ana|Perez|F", "2|Eva|Rios|M"} << true;
    QTest::newRow("lone CR") << QByteArray("Ana;Perez;F\rEva;Rios;M\r") << QStringList{"1|Ana|Perez|F", "2|Eva|Rios|M"}
                             << true;
    QTest::newRow("last line without a break")
        << QByteArray("Ana;Perez;F\nEva;Rios;M") << QStringList{"1|Ana|Perez|F", "2|Eva|Rios|M"} << true;
    QTest::newRow("a line of 300 characters comes as a record of 255 and one of 45")
        << QByteArray(300, 'x') + "\n"
        << QStringList{"1|" + x30 + "||", "2|" + QString(30, QLatin1Char('x')) + "||"} << true;
    QTest::newRow("invalid UTF-8 is read as Windows-1252")
        << QByteArray("Jos\xE9;P\xE9rez;M\n\xC3\x28;X;F\n")
        << QStringList{QStringLiteral("1|José|Pérez|M"), QStringLiteral("2|Ã(|X|F")} << true;
    QTest::newRow("NUL bytes inside a value")
        << QByteArray("Ana\0Maria;Perez;F\n", 18) << QStringList{QStringLiteral("1|Ana|Perez|F")} << true;
    // Every byte value: lines end at LF (10) and CR (13), so three lines.
    QTest::newRow("binary data") << everyByte << QStringList{"1|||", "2|||", "3|||"} << false;
}

// Whatever the file holds, the run ends with its message and every line has its record.
void TestLoadRun::badInputHasADefinedOutcome()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, records);
    QFETCH(bool, valuesCompared);
    BoxScript boxes;
    writeFile(QStringLiteral("datos.txt"), bytes);
    RunningLoader loader(*m_t);
    process(loader, QStringLiteral("datos.txt"), "A");
    QTRY_COMPARE_WITH_TIMEOUT(endMessages(boxes), 1, 10000);
    QCOMPARE(boxes.shown().size(), 1);
    const QStringList rows = storedPeople();
    QCOMPARE(rows.size(), records.size());
    if (valuesCompared)
        QCOMPARE(rows, records);
    if (!records.isEmpty())
        QCOMPARE(peopleIntegrity(), QStringLiteral("ok"));
}

// The file is cut short while its run waits in a form: the run ends as at the
// end of the file, with what it read before, and the end message.
void TestLoadRun::fileCutShortDuringARunEndsIt()
{
    BoxScript boxes;
    // Lines as long as a record, so that the driver has read only some of them when the file is cut.
    QList<QByteArray> rows;
    for (int i = 1; i <= 2000; ++i)
        rows << QByteArray::number(i) + ";" + QByteArray(240, 'a') + ";F";
    writeFile(QStringLiteral("largo.txt"), lines(rows));
    RunningLoader loader(*m_t);
    process(loader, QStringLiteral("largo.txt"), "M");
    QTRY_VERIFY(openForm(*m_t));
    QVERIFY(QFile::resize(QStringLiteral("largo.txt"), 0));
    int forms = 0;
    while (endMessages(boxes) == 0 && forms < 2000) {
        QVERIFY(QTest::qWaitFor([&] { return openForm(*m_t) || endMessages(boxes) > 0; }));
        if (openForm(*m_t)) {
            fw::WindowManager *form = openForm(*m_t);
            QVERIFY(pressInForm(*m_t, forms == 0 ? "?OK" : "?CANCEL"));
            QVERIFY(QTest::qWaitFor([&] { return openForm(*m_t) != form; }));
            ++forms;
        }
    }
    QCOMPARE(endMessages(boxes), 1);
    QVERIFY2(forms < 2000, qPrintable(QString::number(forms)));
    QCOMPARE(storedPeople().size(), 1);
    QVERIFY(storedPeople()[0].startsWith(QLatin1String("1|1|aaa")));
}

// Another loader chose a file later: this window loads the name its own entry shows.
void TestLoadRun::runLoadsTheNameItsOwnEntryShows()
{
    BoxScript boxes;
    writeFile(QStringLiteral("uno.txt"), peopleLines(2, "Uno"));
    writeFile(QStringLiteral("dos.txt"), peopleLines(3, "Dos"));
    RunningLoader first(*m_t);
    first.setFileName(QStringLiteral("uno.txt"));
    auto other = newThread();
    {
        FileChooserScript chooser;
        chooser.choose(QStringLiteral("dos.txt"));
        RunningLoader second(*other);
        second.press("?BUSCARARCHIVO");
        QTRY_COMPARE(GLO::ARCTMP.text(), QStringLiteral("dos.txt"));
    }
    QCOMPARE(first.control<QLineEdit>("?GLO:ARCTMP")->text(), QStringLiteral("uno.txt"));
    first.choose("?GLO:OPERACION", QStringLiteral("A"));
    first.press("?BPROCESAR");
    QTRY_COMPARE_WITH_TIMEOUT(endMessages(boxes), 1, 10000);
    QCOMPARE(storedPeople(), stored(2, 1, QStringLiteral("Uno")));
    QCOMPARE(first.control<QLineEdit>("?GLO:ARCTMP")->text(), QStringLiteral("uno.txt"));
    // A loader opened now starts with the name chosen last.
    RunningLoader third(*other);
    QCOMPARE(third.control<QLineEdit>("?GLO:ARCTMP")->text(), QStringLiteral("uno.txt"));
}

// Two loaders on two threads, each in a run: the automatic one goes on to its
// end while the other waits in a manual form, and each keeps its own mode,
// record buffer and history; every record lands with an identifier of its own.
void TestLoadRun::twoLoadersRunAtOnce()
{
    BoxScript boxes;
    writeFile(QStringLiteral("auto.txt"), peopleLines(20, "Auto"));
    writeFile(QStringLiteral("manual.txt"), peopleLines(3, "Manual"));
    auto other = newThread();
    RunningLoader manual(*other);
    process(manual, QStringLiteral("manual.txt"), "M");
    QTRY_VERIFY(openForm(*other));
    RunningLoader automatic(*m_t);
    process(automatic, QStringLiteral("auto.txt"), "A");
    QTRY_COMPARE_WITH_TIMEOUT(endMessages(boxes), 1, 15000);
    QCOMPARE(storedPeople().size(), 20);
    QCOMPARE(m_t->GLO.OPERACION.bytes(), QByteArray("A"));
    QCOMPARE(other->GLO.OPERACION.bytes(), QByteArray("M"));

    // The manual form still shows its own line, and waits.
    QCOMPARE(shownInForm(*other), QStringLiteral("Manual1|Apellido1|F"));
    fw::WindowManager *form = openForm(*other);
    QVERIFY(pressInForm(*other, "?OK"));
    QTRY_VERIFY(openForm(*other) && openForm(*other) != form);
    // Its history is its own thread's: the last record it confirmed.
    QLineEdit *first = controlOf<QLineEdit>(openForm(*other), "?PEO:FIRSTNAME");
    first->setFocus();
    first->selectAll();
    QTest::keyClick(first, Qt::Key_Delete);
    QTest::keyClick(first, Qt::Key_H, Qt::ControlModifier);
    QTRY_COMPARE(first->text(), QStringLiteral("Manual1"));
    QTest::keyClicks(first, "b");
    form = openForm(*other);
    QVERIFY(pressInForm(*other, "?OK"));
    QTRY_VERIFY(openForm(*other) && openForm(*other) != form);
    QVERIFY(pressInForm(*other, "?OK"));
    QTRY_COMPARE(endMessages(boxes), 2);

    const QStringList rows = storedPeople();
    QCOMPARE(rows.size(), 23);
    QSet<QString> ids;
    for (const QString &r : rows)
        ids.insert(r.section(QLatin1Char('|'), 0, 0));
    QCOMPARE(ids.size(), 23);
    QCOMPARE(rows.filter(QStringLiteral("|Auto")).size(), 20);
    QVERIFY(rows.last().endsWith(QLatin1String("|Manual3|Apellido3|F")));
    QVERIFY(rows.filter(QStringLiteral("|Manual1b|Apellido2|M")).size() == 1);
}

void TestLoadRun::closingEndsTheRunBeforeItsNextLine_data()
{
    QTest::addColumn<bool>("byFrame");
    QTest::newRow("the loader's close box") << false;
    QTest::newRow("the frame closing") << true;
}

// Closing stops a run before its next line: the file is let go, no end
// message is shown, and the record confirmed before stays.
void TestLoadRun::closingEndsTheRunBeforeItsNextLine()
{
    QFETCH(bool, byFrame);
    BoxScript boxes;
    writeFile(QStringLiteral("gente.txt"), peopleLines(5));
    std::unique_ptr<Thread> frameThread;
    bool mainDone = false;
    if (byFrame) {
        frameThread = newThread();
        runMain(*frameThread, mainDone);
        QVERIFY(fw::FrameRegistry::frame());
    }
    {
        RunningLoader loader(*m_t);
        process(loader, QStringLiteral("gente.txt"), "M");
        QTRY_VERIFY(openForm(*m_t));
        fw::WindowManager *form = openForm(*m_t);
        QVERIFY(pressInForm(*m_t, "?OK"));
        QTRY_VERIFY(openForm(*m_t) && openForm(*m_t) != form);
        form = openForm(*m_t);
        if (byFrame) {
            fw::FrameRegistry::frame()->close();
        } else {
            loader.window()->topLevel()->close();
            QTest::qWait(50);
            QVERIFY(openForm(*m_t) == form); // the form in use is the user's to finish
            QVERIFY(pressInForm(*m_t, "?CANCEL"));
        }
        QTRY_VERIFY(loader.ended());
        QVERIFY(!openForm(*m_t));
    }
    if (byFrame)
        QTRY_VERIFY(mainDone);
    QCOMPARE(endMessages(boxes), 0);
    QCOMPARE(storedPeople(), stored(1));
    QVERIFY(isFree(QStringLiteral("gente.txt")));
}

// A program killed in the middle of an automatic run: the table file is
// sound, and holds every record whose form had closed, once, whole.
void TestLoadRun::killedProgramLeavesEveryConfirmedRecordOnce()
{
    writeFile(QStringLiteral("gente.txt"), peopleLines(300));
    m_t.reset(); // the child process is the only one to use the tables
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(helperPath(), {QStringLiteral("load"), QStringLiteral("gente.txt")});
    QVERIFY(child.waitForStarted());
    const auto count = [] {
        const QStringList n = rawQuery(QStringLiteral("PEO.db"), QStringLiteral("SELECT COUNT(*) FROM PEO"));
        return n.size() == 1 ? n[0].toInt() : 0;
    };
    QVERIFY(QTest::qWaitFor([&] { return teststore::tableExists("PEO") && count() >= 25; }, 30000));
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(5000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    QCOMPARE(peopleIntegrity(), QStringLiteral("ok"));
    const QStringList rows = storedPeople();
    QVERIFY2(rows.size() >= 25 && rows.size() < 300, qPrintable(QString::number(rows.size())));
    // The records are the file's first lines, in order, each once and whole.
    QCOMPARE(rows, stored(int(rows.size())));
}

QTEST_MAIN(TestLoadRun)
#include "tst_loadrun.moc"
