// The fast load as the table sees it: one transaction, every line of the
// file or none (after a stop, a failure, a file changed under it, a program
// killed part-way), identifiers going on from the highest, the keys of an
// empty table built as they are defined, other readers seeing the table as
// it was until the commit, and other writers waiting for it or refused by
// it, never taking numbers in between. What lands is read back from PEO.db
// by a connection of its own.

#include "support/LoaderFixture.h"

#include "core/Dictionary.h"
#include "core/TableManagers.h"
#include "loader/FastLoadRun.h"
#include "platform/drivers/KeyedFile.h"
#include "platform/framework/messages/MessageIds.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <functional>
#include <stop_token>
#include <thread>

using namespace loader;
using Observer = std::function<void(long long lines, std::stop_source &stop)>;
Q_DECLARE_METATYPE(Observer)
Q_DECLARE_METATYPE(loader::LoadEnd)

namespace {

LoadOutcome load(const QString &file, const LoadObserver &observer = {}, std::stop_token stop = {})
{
    LoadRequest request;
    request.path = file;
    request.fields = {2, 3, 4};
    request.flaggedPath = flaggedLinesPath(file);
    LoadProgress progress;
    return runFastLoad(request, progress, std::move(stop), observer);
}

QStringList indexDefinitions()
{
    return rawQuery(QStringLiteral("PEO.db"),
                    teststore::onServer()
                        ? QStringLiteral("SELECT indexdef FROM pg_indexes WHERE schemaname = current_schema() "
                                         "AND tablename = 'peo' AND indexname <> 'peo_pkey' ORDER BY indexname")
                        : QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'PEO' "
                                         "ORDER BY name"));
}

// Released from another thread while the test's own thread waits in a table
// manager, or by a stop when a failed check leaves the test early.
class Gate {
public:
    void wait(const std::stop_token &stop)
    {
        m_waiting = true;
        while (!m_open && !stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool waiting() const { return m_waiting; }
    void open() { m_open = true; }

private:
    std::atomic<bool> m_waiting{false};
    std::atomic<bool> m_open{false};
};

} // namespace

class TestFastLoad : public LoaderSuite {
    Q_OBJECT

private slots:
    void everyLineIsStoredInOrder();
    void shortTextsAreStoredAsRead_data();
    void shortTextsAreStoredAsRead();
    void numbersGoOnFromTheHighest();
    void identifiersThatAreNoNumberCountForNone();
    void keysOfAnEmptyTableAreBuiltAsDefined();
    void loadThatDoesNotEndStoresNothing_data();
    void loadThatDoesNotEndStoresNothing();
    void othersReadTheTableAsItWasUntilTheCommit();
    void writerOfAnotherWindowWaitsAndNumbersAfterTheLoad();
    void tableHeldByAnotherProgramRefusesTheLoad();
    void killedLoadLeavesTheTableAsItWas_data();
    void killedLoadLeavesTheTableAsItWas();
};

void TestFastLoad::everyLineIsStoredInOrder()
{
    writeFile(QStringLiteral("gente.txt"), peopleLines(3000));
    const LoadOutcome out = load(QStringLiteral("gente.txt"));
    QCOMPARE(out.end, LoadEnd::Done);
    QCOMPARE(out.lines, 3000);
    QCOMPARE(out.records, 3000);
    QCOMPARE(out.firstId, 1);
    QCOMPARE(out.lastId, 3000);
    const QStringList rows = storedPeople();
    QCOMPARE(rows.size(), 3000);
    QCOMPARE(rows.first(), QStringLiteral("1|Nombre1|Apellido1|F"));
    QCOMPARE(rows.last(), QStringLiteral("3000|Nombre3000|Apellido3000|M"));
    // The rows went in in the order of their identifiers.
    QCOMPARE(rawQuery(QStringLiteral("PEO.db"), QStringLiteral("SELECT count(*) FROM PEO WHERE rowid <> ID")),
             QStringList{QStringLiteral("0")});
    // Nothing flagged: the list says so, beside the tables.
    QFile flagged(QStringLiteral("gente.observadas.txt"));
    QVERIFY(flagged.open(QIODevice::ReadOnly));
    QCOMPARE(flagged.readAll().count('\n'), 1);
}

// Texts handed from the reading thread to the writing one, as few bytes as
// a batch can hold: alone in the file, and after a full batch.
void TestFastLoad::shortTextsAreStoredAsRead_data()
{
    QTest::addColumn<int>("lines");
    QTest::newRow("one line") << 1;
    QTest::newRow("a full batch and one more") << 1025;
}

void TestFastLoad::shortTextsAreStoredAsRead()
{
    QFETCH(int, lines);
    QByteArray text;
    QStringList expected;
    for (int n = 1; n <= lines; ++n) {
        const QString first = n % 2 ? QStringLiteral("Í") : QStringLiteral("Al");
        const QString last = QStringLiteral("Ño%1").arg(n % 10);
        text += (first + QLatin1Char(';') + last + QStringLiteral(";F\n")).toUtf8();
        expected << QStringLiteral("%1|%2|%3|F").arg(n).arg(first, last);
    }
    writeFile(QStringLiteral("cortos.txt"), text);
    const LoadOutcome out = load(QStringLiteral("cortos.txt"));
    QCOMPARE(out.end, LoadEnd::Done);
    QCOMPARE(storedPeople(), expected);
}

// As the managers number: the last record in identifier order plus one,
// whatever the file's lines hold, and the record buffer keeps the last one.
void TestFastLoad::numbersGoOnFromTheHighest()
{
    addPeopleWithIds(*m_t, {9, 3});
    writeFile(QStringLiteral("gente.txt"), "77;Ana;Perez;F\nx;Eva;Rios;M\n");
    LoadRequest request;
    request.path = QStringLiteral("gente.txt");
    request.fields = {1, 2, 3, 4};
    request.flaggedPath = flaggedLinesPath(request.path);
    LoadProgress progress;
    const LoadOutcome out = runFastLoad(request, progress, {});
    QCOMPARE(out.end, LoadEnd::Done);
    QCOMPARE(out.firstId, 10);
    QCOMPARE(out.lastId, 11);
    QCOMPARE(out.buffer.ID, 11);
    QCOMPARE(storedPeople(),
             (QStringList{"3|Nombre 3|Apellido|F", "9|Nombre 9|Apellido|F", "10|Ana|Perez|F", "11|Eva|Rios|M"}));
    QCOMPARE(out.tally.flaggedLines, 1); // "x" is not a number
}

// Another program's row whose identifier is text sorts after every number:
// the load once counted from it (0) and stopped at the first repeated
// identifier, storing nothing.
void TestFastLoad::identifiersThatAreNoNumberCountForNone()
{
    SQLITE_ONLY("a column takes whatever another program writes, a server's only what its type holds");
    addPeopleWithIds(*m_t, {1, 2});
    rawQuery(
        QStringLiteral("PEO.db"),
        QStringLiteral("INSERT INTO PEO(ID, FIRSTNAME, LASTNAME, GENDER) VALUES('doce', 'Otro', 'Programa', 'F')"));
    writeFile(QStringLiteral("gente.txt"), "Ana;Perez;F\nEva;Rios;M\n");
    const LoadOutcome out = load(QStringLiteral("gente.txt"));
    QCOMPARE(out.end, LoadEnd::Done);
    QCOMPARE(out.firstId, 3);
    QCOMPARE(out.lastId, 4);
    QCOMPARE(rawQuery(QStringLiteral("PEO.db"), QStringLiteral("SELECT ID, FIRSTNAME FROM PEO ORDER BY rowid")),
             (QStringList{"1|Nombre 1", "2|Nombre 2", "doce|Otro", "3|Ana", "4|Eva"}));
}

// An empty table's keys are set aside and built after the rows: the next
// open finds them exactly as they are defined, and they read in order.
void TestFastLoad::keysOfAnEmptyTableAreBuiltAsDefined()
{
    {
        drv::KeyedFile file(m_t->Session, Dct::people(), &m_t->PEO);
        QVERIFY(file.create().ok());
    }
    const QStringList before = indexDefinitions();
    QCOMPARE(before.size(), 2);
    writeFile(QStringLiteral("gente.txt"),
              QStringLiteral("Ana;Zapata;F\nLuis;Álvarez;M\nEva;Nuñez;F\nSol;Nunez;F\n").toUtf8());
    QCOMPARE(load(QStringLiteral("gente.txt")).end, LoadEnd::Done);
    QCOMPARE(indexDefinitions(), before);
    drv::KeyedFile file(m_t->Session, Dct::people(), &m_t->PEO);
    QVERIFY(file.open().ok()); // no key found damaged
    file.set(PEO::KeyLastName);
    QStringList names;
    while (file.next())
        names << m_t->PEO.LASTNAME.text();
    QCOMPARE(names, (QStringList{"Álvarez", "Nunez", "Nuñez", "Zapata"}));
    QCOMPARE(peopleIntegrity(), QStringLiteral("ok"));
}

void TestFastLoad::loadThatDoesNotEndStoresNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Observer>("during");
    QTest::addColumn<LoadEnd>("end");
    QTest::addColumn<QString>("damage"); // SQL run on PEO.db before the load
    QTest::addColumn<int>("failedLine");
    QTest::addColumn<bool>("holding"); // people 1 and 2 in the table before
    const QByteArray many = peopleLines(5000);
    QTest::newRow("stopped part-way") << many
                                      << Observer([](long long, std::stop_source &stop) { stop.request_stop(); })
                                      << LoadEnd::Stopped << QString() << 0 << true;
    QTest::newRow("the file cut short under the load")
        << many << Observer([](long long, std::stop_source &) { QFile::resize(QStringLiteral("gente.txt"), 100); })
        << LoadEnd::FileChanged << QString() << 0 << true;
    // Into the empty table, refused inside a group of records written
    // together and among the last few, written at the commit; into the table
    // that holds people, where each record has a statement of its own.
    for (const auto &[refused, holding] : {std::pair{4990, false}, {4999, false}, {4990, true}}) {
        const QString name = QStringLiteral("Nombre%1").arg(refused);
        QTest::addRow("a line the table refuses: %d, %s", refused, holding ? "table holding people" : "empty table")
            << many << Observer() << LoadEnd::TableFailed
            << (teststore::onServer()
                    ? QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                     "IF NEW.firstname = '%1' THEN RAISE EXCEPTION 'refused'; END IF; "
                                     "RETURN NEW; END $$; CREATE TRIGGER refuse BEFORE INSERT ON peo "
                                     "FOR EACH ROW EXECUTE FUNCTION refuse()")
                          .arg(name)
                    : QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON PEO WHEN NEW.FIRSTNAME = '%1' "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                          .arg(name))
            << refused << holding;
    }
    QTest::newRow("identifiers run out") << many << Observer() << LoadEnd::NumbersExhausted
                                         << QStringLiteral("UPDATE PEO SET ID = 2147480000 WHERE ID = 2") << 0 << true;
}

// Whatever ends the load before its commit, the table is exactly as it was
// and no list of flagged lines is left.
void TestFastLoad::loadThatDoesNotEndStoresNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Observer, during);
    QFETCH(LoadEnd, end);
    QFETCH(QString, damage);
    QFETCH(int, failedLine);
    QFETCH(bool, holding);
    addPeopleWithIds(*m_t, holding ? std::vector<int>{1, 2} : std::vector<int>{}); // none: the table made empty
    if (!damage.isEmpty()) {
        Db db(QStringLiteral("PEO.db"));
        QVERIFY(db.exec(damage.toUtf8()));
    }
    const QStringList before = storedPeople();
    writeFile(QStringLiteral("gente.txt"), bytes);
    std::stop_source stop;
    bool seen = false;
    const LoadOutcome out = load(
        QStringLiteral("gente.txt"),
        [&](long long lines) {
            if (during && !seen && lines >= 1024) {
                seen = true;
                during(lines, stop);
            }
        },
        stop.get_token());
    QCOMPARE(out.end, end);
    QCOMPARE(out.records, 0);
    QCOMPARE(storedPeople(), before);
    QVERIFY(!QFile::exists(QStringLiteral("gente.observadas.txt")));
    QCOMPARE(peopleIntegrity(), QStringLiteral("ok"));
    if (end == LoadEnd::TableFailed) {
        QCOMPARE(out.failedLine, failedLine);
        QVERIFY(out.failure.driverText.contains(QLatin1String("refused")));
    }
}

void TestFastLoad::othersReadTheTableAsItWasUntilTheCommit()
{
    addPeopleWithIds(*m_t, {1, 2});
    writeFile(QStringLiteral("gente.txt"), peopleLines(3000));
    Gate gate;
    QStringList seenDuring;
    std::jthread loading([&](std::stop_token stop) {
        load(QStringLiteral("gente.txt"), [&](long long lines) {
            if (lines >= 2048 && !gate.waiting())
                gate.wait(stop);
        });
    });
    QVERIFY(QTest::qWaitFor([&] { return gate.waiting(); }, 10000));
    seenDuring = rawQuery(QStringLiteral("PEO.db"), QStringLiteral("SELECT count(*), max(ID) FROM PEO"));
    gate.open();
    loading.join();
    QCOMPARE(seenDuring, QStringList{QStringLiteral("2|2")});
    QCOMPARE(rawQuery(QStringLiteral("PEO.db"), QStringLiteral("SELECT count(*), max(ID) FROM PEO")),
             QStringList{QStringLiteral("3002|3002")});
}

// A record form's insert while the load holds the table waits for it, and
// takes the number after the load's last; it never lands in between. (The
// form's table is open already, as the window that inserts has it open.)
void TestFastLoad::writerOfAnotherWindowWaitsAndNumbersAfterTheLoad()
{
    writeFile(QStringLiteral("gente.txt"), peopleLines(3000));
    m_t->Relate.people->open();
    QCOMPARE(m_t->Access.people->UseFile(), fw::Benign);
    Gate gate;
    std::jthread loading([&](std::stop_token stop) {
        load(QStringLiteral("gente.txt"), [&](long long lines) {
            if (lines >= 1024 && !gate.waiting())
                gate.wait(stop);
        });
    });
    QVERIFY(QTest::qWaitFor([&] { return gate.waiting(); }, 10000));
    std::jthread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        gate.open();
    });
    BoxScript boxes;
    m_t->PEO = PEO::RECORD();
    m_t->PEO.FIRSTNAME = "Otra";
    m_t->PEO.LASTNAME = "Ventana";
    const fw::Level inserted = m_t->Access.people->insert();
    m_t->Relate.people->close();
    opener.join();
    loading.join();
    QCOMPARE(inserted, fw::Benign);
    QVERIFY(boxes.shown().isEmpty());
    const QStringList rows = storedPeople();
    QCOMPARE(rows.size(), 3001);
    QCOMPARE(rows[2999], QStringLiteral("3000|Nombre3000|Apellido3000|M"));
    QCOMPARE(rows[3000], QStringLiteral("3001|Otra|Ventana|"));
}

// Another program writing the table: the load waits for it as a manager's
// open does, then is refused as the managers refuse it ("Acceso Denegado"),
// and nothing changes.
void TestFastLoad::tableHeldByAnotherProgramRefusesTheLoad()
{
    addPeopleWithIds(*m_t, {1});
    Holder holder({QStringLiteral("sqlite"), QStringLiteral("PEO.db"), QStringLiteral("immediate")});
    QVERIFY(holder.held());
    writeFile(QStringLiteral("gente.txt"), peopleLines(10));
    const LoadOutcome out = load(QStringLiteral("gente.txt"));
    QCOMPARE(out.end, LoadEnd::TableFailed);
    QCOMPARE(out.message, fw::Msg::WriteDenied);
    QCOMPARE(out.failure.code, drv::AccessDenied);
    QVERIFY(holder.release());
    QCOMPARE(storedPeople(), QStringList{QStringLiteral("1|Nombre 1|Apellido|F")});
}

void TestFastLoad::killedLoadLeavesTheTableAsItWas_data()
{
    QTest::addColumn<bool>("empty");
    QTest::newRow("into an empty table, its keys set aside") << true;
    QTest::newRow("into a table holding people") << false;
}

// Killed with rows written (and, into an empty table, pages already in the
// log), the program leaves a file that SQLite recovers to what it was:
// sound, its keys as before, and without a row of the load.
void TestFastLoad::killedLoadLeavesTheTableAsItWas()
{
    QFETCH(bool, empty);
    if (empty) {
        drv::KeyedFile file(m_t->Session, Dct::people(), &m_t->PEO);
        QVERIFY(file.create().ok());
    } else {
        addPeopleWithIds(*m_t, {1, 2});
    }
    const QStringList before = storedPeople();
    const QStringList keys = indexDefinitions();
    writeFile(QStringLiteral("gente.txt"), peopleLines(150000));
    QProcess child;
    child.start(QStringLiteral(HELPER_DIR "/helper_fastload"),
                {QStringLiteral("load"), QStringLiteral("gente.txt"), QStringLiteral("120000")});
    QDeadlineTimer deadline(60000);
    QByteArray said;
    while (!said.contains("loading") && !said.contains("done") && !deadline.hasExpired()
           && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(50);
        said += child.readAllStandardOutput();
    }
    QVERIFY2(said.contains("loading"), said.constData());
    // Into an empty table the rows outgrow the page cache: the load's pages are in the log.
    if (empty && !teststore::onServer())
        QVERIFY(QFileInfo(QStringLiteral("PEO.db-wal")).size() > 1000000);
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(5000));
    QCOMPARE(peopleIntegrity(), QStringLiteral("ok"));
    QCOMPARE(storedPeople(), before);
    QCOMPARE(indexDefinitions(), keys);
    drv::KeyedFile file(m_t->Session, Dct::people(), &m_t->PEO);
    QVERIFY(file.open().ok());
}

QTEST_MAIN(TestFastLoad)
#include "tst_fastload.moc"
