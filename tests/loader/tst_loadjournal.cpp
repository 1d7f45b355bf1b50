// The journal of loads as it lands in PEO.db: the row that each run of the
// loader window and each fast load leaves, with its figures and its runs of
// identifiers, however the load ended; two runs at once, each holding only
// its own records; and a program killed in the middle of a load, whose
// journal still counts exactly the records it stored.

#include "loader/support/LoaderFixture.h"
#include "loader/support/RunningFastLoad.h"

#include "core/Globals.h"
#include "core/TableManagers.h"
#include "loader/FastLoadRun.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <csignal>
#include <functional>

namespace {

// The figures of every journal row, oldest first:
// "mode|separator|records|lines|first|last|ranges|end|undone".
QStringList journal()
{
    // Each result row comes back as its columns joined by "|", and an empty column leaves nothing
    // between its separators. That is why a load with no ranges reads "0|0||4|" and why expected
    // rows end in "|".
    return rawQuery(QStringLiteral("PEO.db"),
                    QStringLiteral("SELECT MODO, SEPARADOR, REGISTROS, LINEAS, PRIMERO, ULTIMO, RANGOS, FIN, "
                                   "DESHECHA FROM CARGAS ORDER BY ID"));
}

// The runs of identifiers of a load: "first|how many", in order.
QStringList runsOf(int load)
{
    // The order is by identifier, not by the order of writing, so expected lists can be compared
    // directly.
    return rawQuery(QStringLiteral("PEO.db"),
                    QStringLiteral("SELECT PRIMERO, CUANTOS FROM CARGASREG WHERE CARGA = %1 ORDER BY PRIMERO")
                        .arg(load));
}

int count(const QString &sql)
{
    // Anything but exactly one row gives -1, so a query that finds no journal row is not mistaken
    // for a count of zero.
    const QStringList n = rawQuery(QStringLiteral("PEO.db"), sql);
    return n.size() == 1 ? n[0].toInt() : -1;
}

// The identifiers of a load's runs, each once.
QList<int> identifiersOf(int load)
{
    // Each "first|how many" is expanded, so "129|128" gives 129 to 256. Nothing is removed here:
    // overlapping runs would repeat identifiers, and the callers' size checks rely on that to
    // notice them.
    QList<int> ids;
    for (const QString &run : runsOf(load)) {
        const int first = run.section(QLatin1Char('|'), 0, 0).toInt();
        const int n = run.section(QLatin1Char('|'), 1, 1).toInt();
        for (int i = 0; i < n; ++i)
            ids << first + i;
    }
    return ids;
}

bool isEndMessage(const ShownBox &b)
{
    return b.caption == QLatin1String("Fin..") && b.text == QLatin1String("Proceso terminado");
}

using Load = std::function<void(Thread &)>;

// Runs the loader window over gente.txt, which the caller must have written, and waits for the
// closing message. With atForm, it is called at each of up to five forms, matching the five-line
// files of its callers. A failed check inside returns only from this helper, so the caller must
// look at the test's state afterwards.
void runLoader(Thread &t, const char *mode, const std::function<void(Thread &, int line)> &atForm = {})
{
    BoxScript boxes;
    RunningLoader loader(t);
    loader.setFileName(QStringLiteral("gente.txt"));
    loader.choose("?GLO:OPERACION", QString::fromLatin1(mode));
    loader.press("?BPROCESAR");
    for (int line = 1; atForm && line <= 5; ++line) {
        QTRY_VERIFY(openForm(t));
        // The form is remembered so that the wait below can tell when it has given way to the next
        // one, or to none after the last line. Otherwise the same form could be answered twice.
        fw::WindowManager *form = openForm(t);
        atForm(t, line);
        if (loader.ended())
            return;
        QTRY_VERIFY(openForm(t) != form);
    }
    // The emptiness test comes first because last() needs a list with at least one element.
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.shown().isEmpty() && isEndMessage(boxes.shown().last()), 20000);
}

// The stopped case writes a million lines so that the load is still going when the button is
// pressed; the plain case needs only five. Both must end with loaded() true.
void fastLoad(Thread &t, bool stop)
{
    writeFile(QStringLiteral("gente.txt"), peopleLines(stop ? 1000000 : 5));
    RunningFastLoad w(t);
    QVERIFY(w.check(QStringLiteral("gente.txt")));
    w.load();
    if (stop) {
        QTRY_VERIFY(w.control<QPushButton>("?BDETENER")->isEnabled());
        w.press("?BDETENER");
    }
    QVERIFY(w.loaded());
}

} // namespace

// The macro specialises a Qt template, so it stands outside the unnamed namespace. Without it, the
// functions could not travel as a column of test data.
Q_DECLARE_METATYPE(Load)

class TestLoadJournal : public LoaderSuite {
    Q_OBJECT
public:
    TestLoadJournal() : LoaderSuite(Map::Names) { }

private slots:
    void everyLoadLeavesItsRow_data();
    void everyLoadLeavesItsRow();
    void rowDescribesTheFileAndTheMap();
    void twoRunsAtOnceHoldOnlyTheirOwnRecords();
    void killedProgramLeavesAJournalThatMatchesTheTable_data();
    void killedProgramLeavesAJournalThatMatchesTheTable();
};

// Each case pairs a function that performs a load with the journal row and runs expected from it.
// In the end column these cases give 1 for a finished load, 2 for a stopped one, 3 for a closed
// window and 4 for a file that could not be opened.
void TestLoadJournal::everyLoadLeavesItsRow_data()
{
    QTest::addColumn<Load>("load");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("runs");
    QTest::newRow("automatic run") << Load([](Thread &t) {
        writeFile(QStringLiteral("gente.txt"), peopleLines(5));
        runLoader(t, "A");
    }) << "A|;|5|5|1|5|1-5|1|"
                                   << QStringList{"1|5"};
    // All five lines are read but four records are stored. The cancelled form leaves no gap in the
    // numbering: the fourth line takes identifier 3 and the fifth takes 4.
    QTest::newRow("manual run, the third form cancelled") << Load([](Thread &t) {
        writeFile(QStringLiteral("gente.txt"), peopleLines(5));
        runLoader(t, "M", [](Thread &th, int line) { QVERIFY(pressInForm(th, line == 3 ? "?CANCEL" : "?OK")); });
    }) << "M|;|4|5|1|4|1-4|1|"
                                                          << QStringList{"1|4"};
    // The number of a deleted record given again to the run's next one: the
    // run holds it once, with the digest of what it holds now.
    QTest::newRow("manual run, its first record deleted before the second") << Load([](Thread &t) {
        writeFile(QStringLiteral("gente.txt"), peopleLines(5));
        runLoader(t, "M", [](Thread &th, int line) {
            // At the second form the first line is already stored as 1. Deleting it frees that
            // number, so lines two to five become 1 to 4: five lines read, five forms accepted,
            // four records counted.
            if (line == 2) {
                // A second thread has its own record buffer and managers, so fetching and deleting
                // here leaves the buffer behind the open form alone.
                std::unique_ptr<Thread> other = newThread();
                other->Relate.people->open();
                other->PEO.ID = 1;
                QCOMPARE(other->Access.people->Fetch(PEO::KeyId), fw::Benign);
                QCOMPARE(other->Relate.people->deleteRecord(false), fw::Benign);
                other->Relate.people->close();
            }
            QVERIFY(pressInForm(th, "?OK"));
        });
    }) << "M|;|4|5|1|4|1-4|1|"
                                                                        << QStringList{"1|4"};
    // Numbering goes on from the highest identifier, 7, and does not fill the gap from 3 to 6, so
    // three lines become 8 to 10.
    QTest::newRow("run after people already there, numbered on") << Load([](Thread &t) {
        addPeopleWithIds(t, {1, 2, 7});
        writeFile(QStringLiteral("gente.txt"), peopleLines(3));
        runLoader(t, "A");
    }) << "A|;|3|3|8|10|8-10|1|"
                                                                 << QStringList{"8|3"};
    QTest::newRow("run closed part-way") << Load([](Thread &t) {
        writeFile(QStringLiteral("gente.txt"), peopleLines(5));
        // The window is driven directly because runLoader waits for the closing message, while
        // this case waits for the window itself to end.
        RunningLoader loader(t);
        loader.setFileName(QStringLiteral("gente.txt"));
        loader.choose("?GLO:OPERACION", QStringLiteral("M"));
        loader.press("?BPROCESAR");
        QTRY_VERIFY(openForm(t));
        fw::WindowManager *form = openForm(t);
        QVERIFY(pressInForm(t, "?OK"));
        // Between two forms there may be none open. Waiting for a different, existing form ensures
        // that the second line has been read before the close, hence two lines and one record. A
        // range of a single identifier is written "1", not "1-1".
        QTRY_VERIFY(openForm(t) && openForm(t) != form);
        loader.window()->topLevel()->close();
        QVERIFY(pressInForm(t, "?CANCEL"));
        QTRY_VERIFY(loader.ended());
    }) << "M|;|1|2|1|1|1|3|"
                                         << QStringList{"1|1"};
    QTest::newRow("run of a file another program holds") << Load([](Thread &t) {
        writeFile(QStringLiteral("gente.txt"), peopleLines(5));
        // The message about the unopened file is collected here and checked after the run. The run
        // still reaches its usual closing message, and its row has zero figures, empty ranges and
        // no runs.
        StopScript stops;
        Holder holder({QStringLiteral("ascii"), QStringLiteral("gente.txt")});
        QVERIFY(holder.held());
        runLoader(t, "A");
        QCOMPARE(stops.shown(), QStringList{QStringLiteral("archivo NO abierto")});
    }) << "A|;|0|0|0|0||4|"
                                                         << QStringList();
    QTest::newRow("fast load") << Load([](Thread &t) { fastLoad(t, false); }) << "R|;|5|5|1|5|1-5|1|"
                               << QStringList{"1|5"};
    // A stopped fast load stores nothing, however many lines it had read, so records and
    // identifiers are zero and there are no runs.
    QTest::newRow("stopped fast load") << Load([](Thread &t) { fastLoad(t, true); }) << "R|;|0|*|0|0||2|"
                                       << QStringList();
    // The runs split as 128 + 128 + 44 = 300, starting at 1, 129 and 257, although the identifiers
    // are consecutive. The ranges column still joins them as "1-300".
    QTest::newRow("fast load of 300 lines, in rows of 128") << Load([](Thread &t) {
        writeFile(QStringLiteral("gente.txt"), peopleLines(300));
        loader::LoadRequest request;
        request.path = QStringLiteral("gente.txt");
        request.fields = {2, 3, 4};
        request.buffer = t.PEO;
        loader::LoadProgress progress;
        QCOMPARE(loader::runFastLoad(request, progress, {}).end, loader::LoadEnd::Done);
    }) << "R|;|300|300|1|300|1-300|1|"
                                                          << QStringList{"1|128", "129|128", "257|44"};
}

void TestLoadJournal::everyLoadLeavesItsRow()
{
    QFETCH(Load, load);
    QFETCH(QString, row);
    QFETCH(QStringList, runs);
    load(*m_t);
    // A failed check inside the load function leaves only that function, so without this test the
    // journal of a broken load would be compared as well.
    if (QTest::currentTestFailed())
        return;
    const QStringList rows = journal();
    QCOMPARE(rows.size(), 1);
    // "*": the lines read before a stop depend on when it came.
    QStringList got = rows[0].split(QLatin1Char('|'));
    // Splitting keeps empty fields, so the blank last column counts and both lists should have
    // nine entries.
    QStringList want = row.split(QLatin1Char('|'));
    QCOMPARE(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        if (want[i] == QLatin1String("*"))
            got[i] = want[i];
    }
    QCOMPARE(got.join(QLatin1Char('|')), row);
    QCOMPARE(runsOf(1), runs);
    // The journal counts exactly the records of the table that are the load's.
    const int stored = count(QStringLiteral("SELECT REGISTROS FROM CARGAS WHERE ID = 1"));
    // Equal sizes tie the runs to the record figure; the loop below then ties each identifier to
    // one row of the table.
    QCOMPARE(identifiersOf(1).size(), stored);
    for (int id : identifiersOf(1))
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM PEO WHERE ID = %1").arg(id)), 1);
}

void TestLoadJournal::rowDescribesTheFileAndTheMap()
{
    const QByteArray bytes = peopleLines(3);
    writeFile(QStringLiteral("gente.txt"), bytes);
    runLoader(*m_t, "A");
    // The time of the load cannot be known beforehand, so only its length is compared: 19
    // characters, as in "yyyy-MM-dd HH:mm:ss".
    const QStringList rows =
        rawQuery(QStringLiteral("PEO.db"),
                 QStringLiteral("SELECT ARCHIVO, TAMANO, MODIFICADO, MAPA, length(FECHA), DESHECHOS FROM CARGAS"));
    QCOMPARE(rows.size(), 1);
    // The journal keeps the absolute path although the loader was given a relative name, so the
    // expected value is resolved from the current directory.
    const QFileInfo file(QStringLiteral("gente.txt"));
    QCOMPARE(rows[0],
             QStringList({file.absoluteFilePath(), QString::number(bytes.size()),
                          file.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                          QStringLiteral("1=PEO:FIRSTNAME, 2=PEO:LASTNAME, 3=PEO:GENDER"), QStringLiteral("19"),
                          QStringLiteral("0")})
                 .join(QLatin1Char('|')));
}

// Two loaders at once, their forms confirming themselves in turns: each row
// holds only the records of its own run, and between them every record.
void TestLoadJournal::twoRunsAtOnceHoldOnlyTheirOwnRecords()
{
    BoxScript boxes;
    writeFile(QStringLiteral("uno.txt"), peopleLines(15, "Uno"));
    writeFile(QStringLiteral("dos.txt"), peopleLines(15, "Dos"));
    std::unique_ptr<Thread> other = newThread();
    RunningLoader first(*m_t);
    RunningLoader second(*other);
    // Both runs are started before either is waited for; the event loop inside the wait below lets
    // them advance together.
    for (auto [loader, file] : {std::pair{&first, "uno.txt"}, std::pair{&second, "dos.txt"}}) {
        loader->setFileName(QString::fromLatin1(file));
        loader->choose("?GLO:OPERACION", QStringLiteral("A"));
        loader->press("?BPROCESAR");
    }
    // One script gathers the boxes of both windows, so two boxes mean that both runs have
    // reported.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.shown().size(), 2, 30000);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM PEO")), 30);
    QSet<int> seen;
    for (int load : {1, 2}) {
        // Either run may have taken journal row 1, so the expected name prefix comes from the file
        // recorded in the row, not from the order of starting.
        const QString prefix =
            rawQuery(QStringLiteral("PEO.db"), QStringLiteral("SELECT ARCHIVO FROM CARGAS WHERE ID = %1").arg(load))
                    .value(0)
                    .endsWith(QLatin1String("uno.txt"))
                ? QStringLiteral("Uno")
                : QStringLiteral("Dos");
        const QList<int> ids = identifiersOf(load);
        QCOMPARE(ids.size(), 15);
        for (int id : ids) {
            // The set spans both loads, so a shared identifier fails here. Two disjoint sets of 15
            // account for all 30 people in the table.
            QVERIFY(!seen.contains(id));
            seen.insert(id);
            // The second argument replaces %2 and the final % stays as the SQL wildcard, giving
            // for instance 'Uno%'.
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM PEO WHERE ID = %1 AND FIRSTNAME LIKE '%2%'")
                               .arg(id)
                               .arg(prefix)),
                     1);
        }
    }
    // The runs interleaved: neither holds one range of consecutive identifiers.
    QVERIFY(runsOf(1).size() > 1 || runsOf(2).size() > 1);
}

void TestLoadJournal::killedProgramLeavesAJournalThatMatchesTheTable_data()
{
    QTest::addColumn<QString>("helper");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("lines");
    QTest::newRow("a run of the loader window") << QStringLiteral("helper_loader") << QStringList{"load", "gente.txt"}
                                                << 300;
    QTest::newRow("a fast load") << QStringLiteral("helper_fastload")
                                 << QStringList{"load", "gente.txt", "120000"} << 150000;
}

// Killed in the middle of a load, the program leaves the load's row
// unfinished, counting exactly the records of the table it stored, each in
// its runs once: the records a run had stored, none for a fast load.
void TestLoadJournal::killedProgramLeavesAJournalThatMatchesTheTable()
{
    QFETCH(QString, helper);
    QFETCH(QStringList, arguments);
    QFETCH(int, lines);
    // With 1 and 2 already taken, the load's own records must start at 3, and they can be told
    // apart from those it found.
    addPeopleWithIds(*m_t, {1, 2});
    writeFile(QStringLiteral("gente.txt"), peopleLines(lines));
    m_t.reset(); // the child process is the only one to use the tables
    QProcess child;
    // The child keeps the inherited environment and adds the offscreen platform, so its windows
    // need no display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(HELPER_DIR "/") + helper, arguments);
    QVERIFY(child.waitForStarted());
    const bool fast = helper == QLatin1String("helper_fastload");
    QByteArray said;
    // Output is accumulated because each read returns only what is new, and the awaited word could
    // arrive in pieces. A fast load is caught by that word, since its records do not show in the
    // table midway; a window run is caught once 25 records join the first two.
    QVERIFY(QTest::qWaitFor(
        [&] {
            said += child.readAllStandardOutput();
            return fast ? said.contains("loading")
                        : count(QStringLiteral("SELECT count(*) FROM PEO")) >= 2 + 25;
        },
        60000));
    ::kill(pid_t(child.processId()), SIGKILL);
    // The kill is only a request to the system; the tables are read after the process has really
    // gone.
    QVERIFY(child.waitForFinished(5000));

    QCOMPARE(peopleIntegrity(), QStringLiteral("ok"));
    const int stored = count(QStringLiteral("SELECT count(*) FROM PEO")) - 2;
    QCOMPARE(journal().size(), 1);
    // Sections count from zero, so 7 is the end column.
    QCOMPARE(journal()[0].section(QLatin1Char('|'), 7, 7), QStringLiteral("0")); // unfinished
    QCOMPARE(count(QStringLiteral("SELECT REGISTROS FROM CARGAS WHERE ID = 1")), stored);
    QList<int> ids = identifiersOf(1);
    QCOMPARE(ids.size(), stored);
    // Once sorted, the list must read 3, 4, 5 and so on. A repeated identifier, such as 3, 3, 4,
    // fails at the second place, and a missing one fails where the gap begins.
    std::sort(ids.begin(), ids.end());
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(ids[i], 3 + i); // the records after the two that were there, each once
    // A fast load is all or nothing, so the kill leaves no records. For a window run, the upper
    // limit shows that the kill came before the last line was stored.
    if (fast)
        QCOMPARE(stored, 0);
    else
        QVERIFY2(stored >= 25 && stored < lines, qPrintable(QString::number(stored)));
}

QTEST_MAIN(TestLoadJournal)
#include "tst_loadjournal.moc"
