// Several workstations on one server: two programs loading at once, the
// watcher of one seeing the other's load, a connection lost in the middle of
// a load, a server that cannot be used at start, and a folder's tables moved
// to the server by the program itself. Only the server's run has this suite.

#include "support/LoaderFixture.h"

#include "common/BoxScript.h"
#include "common/Db.h"
#include "common/TestStore.h"
#include "core/Dictionary.h"
#include "loader/FastLoadRun.h"
#include "platform/drivers/KeyedFile.h"
#include "platform/drivers/Store.h"
#include "platform/drivers/TableChanges.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSet>
#include <QTest>

using namespace loader;

namespace {

LoadOutcome load(const QString &file, const LoadObserver &observer = {})
{
    LoadRequest request;
    request.path = file;
    request.fields = {2, 3, 4};
    request.flaggedPath = flaggedLinesPath(file);
    LoadProgress progress;
    return runFastLoad(request, progress, {}, observer);
}

void addPeople(drv::KeyedFile &file, PEO::RECORD &record, const QList<std::pair<int, QByteArray>> &people)
{
    for (const auto &[id, last] : people) {
        record = PEO::RECORD();
        record.ID = id;
        record.FIRSTNAME = "Nombre";
        record.LASTNAME = last.constData();
        record.GENDER = "F";
        QVERIFY(file.add().ok());
    }
}

// The identifiers of the people in the order of the key, read as the browse reads them.
QList<int> idsInOrder(int key)
{
    drv::KeyedSession session;
    PEO::RECORD record;
    drv::KeyedFile file(session, Dct::people(), &record);
    if (!file.open().ok())
        return {-1};
    QList<int> ids;
    file.set(key);
    while (file.next().ok())
        ids << record.ID;
    return ids;
}

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runProgram(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TRASPASO_PROGRAM), args);
    Run run;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        run.err = "the program did not end";
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

QString conninfoValue(const QString &value)
{
    QString quoted = value;
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

class TestServer : public LoaderSuite {
    Q_OBJECT

private slots:
    void serverThatCannotBeUsedEndsTheProgramAtStart_data();
    void serverThatCannotBeUsedEndsTheProgramAtStart();
    void twoLoadersOnTwoConnectionsNumberEveryRecordOnce();
    void watcherSeesALoadOfAnotherProgram();
    void connectionLostInTheMiddleOfALoadLeavesTheTableAsItWas();
    void connectionsLostInTheMiddleOfAnAutomaticRunAreMadeAgain();
    void copyToServerMovesTheFolderAndKeepsItsOrders();
};

void TestServer::serverThatCannotBeUsedEndsTheProgramAtStart_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("told");
    const QString nowhere = QStringLiteral("host=/nonexistent/traspaso dbname=traspaso");
    const QString withPassword = teststore::server() + QStringLiteral(" password=s3cret");
    QTest::newRow("no server there") << QStringList{QStringLiteral("--server"), nowhere} << QByteArray()
                                     << QStringLiteral("no se puede llegar al servidor");
    QTest::newRow("no server there, from the INI file")
        << QStringList() << "[Database]\nServer=" + nowhere.toUtf8() + "\n" << QStringLiteral("no se puede llegar al servidor");
    QTest::newRow("a password in the string") << QStringList{QStringLiteral("--server"), withPassword} << QByteArray()
                                              << QStringLiteral(".pgpass");
    QTest::newRow("a password in a URI")
        << QStringList{QStringLiteral("--server"), QStringLiteral("postgresql://ana:s3cret@localhost/traspaso")}
        << QByteArray() << QStringLiteral(".pgpass");
    QTest::newRow("a password in the INI file")
        << QStringList() << "[Database]\nServer=" + withPassword.toUtf8() + "\n" << QStringLiteral(".pgpass");
    QTest::newRow("a password for the copy")
        << QStringList{QStringLiteral("--copy-to-server"), withPassword} << QByteArray() << QStringLiteral(".pgpass");
    QTest::newRow("a string libpq cannot read")
        << QStringList{QStringLiteral("--server"), QStringLiteral("host='unclosed")} << QByteArray()
        << QStringLiteral("no se puede leer");
}

// One line on stderr, exit code 1, before any window; the password never said back.
void TestServer::serverThatCannotBeUsedEndsTheProgramAtStart()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, ini);
    QFETCH(QString, told);
    if (!ini.isEmpty())
        writeFile(QStringLiteral("traspaso.INI"), ini);
    const Run run = runProgram(args + QStringList{QStringLiteral("--data-dir"), m_cwd->path()});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.endsWith('\n') && run.err.count('\n') == 1, run.err.constData());
    QVERIFY2(run.err.startsWith("traspaso: ") && run.err.contains(told.toUtf8()), run.err.constData());
    QVERIFY2(!run.err.contains("s3cret"), run.err.constData());
}

// Two programs load into the same table at once: the second waits for the
// first's commit and numbers on from it.
void TestServer::twoLoadersOnTwoConnectionsNumberEveryRecordOnce()
{
    writeFile(QStringLiteral("uno.txt"), peopleLines(2000, "Uno"));
    writeFile(QStringLiteral("dos.txt"), peopleLines(2000, "Dos"));
    QProcess first;
    QProcess second;
    for (auto [p, file] : {std::pair{&first, "uno.txt"}, std::pair{&second, "dos.txt"}})
        p->start(QStringLiteral(HELPER_DIR "/helper_fastload"),
                 {QStringLiteral("load"), QString::fromLatin1(file), QStringLiteral("1000000000")});
    QVERIFY(first.waitForFinished(60000));
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(first.readAllStandardOutput(), QByteArray("done\n"));
    QCOMPARE(second.readAllStandardOutput(), QByteArray("done\n"));

    const QStringList rows = storedPeople();
    QCOMPARE(rows.size(), 4000);
    QSet<QString> names;
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList parts = rows[i].split(QLatin1Char('|'));
        QCOMPARE(parts[0].toInt(), i + 1); // every identifier once, none skipped
        names.insert(parts[1]);
    }
    QCOMPARE(names.size(), 4000);
    QVERIFY(names.contains(QStringLiteral("Uno2000")) && names.contains(QStringLiteral("Dos2000")));
}

// What the list of one workstation follows: the watcher is told of another
// program's commit through the server, with no file to look at.
void TestServer::watcherSeesALoadOfAnotherProgram()
{
    {
        drv::KeyedFile file(m_t->Session, Dct::people(), &m_t->PEO);
        QVERIFY(file.create().ok());
    }
    drv::TableChanges changes(Dct::people());
    QVERIFY(changes.forget());
    QTest::qWait(200);
    QVERIFY(!changes.changed());
    writeFile(QStringLiteral("gente.txt"), peopleLines(10));
    QProcess other;
    other.start(QStringLiteral(HELPER_DIR "/helper_fastload"),
                {QStringLiteral("load"), QStringLiteral("gente.txt"), QStringLiteral("1000000000")});
    QVERIFY(other.waitForFinished(30000));
    QCOMPARE(other.readAllStandardOutput(), QByteArray("done\n"));
    // A look takes the change as seen: waited for without a second look.
    QVERIFY(QTest::qWaitFor([&] { return changes.changed(); }, 5000));
    QVERIFY(!changes.changed());
}

// The server ends the load's connection while the COPY runs (as a restart
// does): the load ends with its failure, nothing of it is stored, and the
// next load works on a new connection.
void TestServer::connectionLostInTheMiddleOfALoadLeavesTheTableAsItWas()
{
    {
        drv::KeyedFile file(m_t->Session, Dct::people(), &m_t->PEO);
        QVERIFY(file.create().ok());
        QVERIFY(file.open().ok());
        addPeople(file, m_t->PEO, {{1, "Uno"}, {2, "Dos"}});
    }
    const QStringList before = storedPeople();
    writeFile(QStringLiteral("gente.txt"), peopleLines(60000));
    bool ended = false;
    const LoadOutcome out = load(QStringLiteral("gente.txt"), [&](long long lines) {
        if (ended || lines < 1024)
            return;
        Db db(QStringLiteral("PEO.db"));
        const QByteArray schema = teststore::schema().toUtf8();
        ended = db.text("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
                        "AND query LIKE 'COPY \"" + schema + "\".%'")
            == "1";
    });
    QVERIFY(ended);
    QCOMPARE(out.end, LoadEnd::TableFailed);
    QCOMPARE(out.records, 0);
    QVERIFY2(!out.failure.ok() && !out.failure.driverText.isEmpty(), qPrintable(out.failure.text));
    QCOMPARE(storedPeople(), before);
    QVERIFY(!QFile::exists(flaggedLinesPath(QStringLiteral("gente.txt"))));

    writeFile(QStringLiteral("otra.txt"), peopleLines(3));
    const LoadOutcome again = load(QStringLiteral("otra.txt"));
    QCOMPARE(again.end, LoadEnd::Done);
    QCOMPARE(storedPeople().size(), 5);
}

// Every connection of the program to the case's schema is ended while an
// automatic run stores its lines one by one (as a restart of the server
// ends them): the run connects again and goes on, without a hang or a
// question, and the table holds every line once and whole.
void TestServer::connectionsLostInTheMiddleOfAnAutomaticRunAreMadeAgain()
{
    addNamesMap(*m_t);
    BoxScript boxes;
    writeFile(QStringLiteral("gente.txt"), peopleLines(150));
    RunningLoader loader(*m_t);
    loader.setFileName(QStringLiteral("gente.txt"));
    loader.choose("?GLO:OPERACION", QStringLiteral("A"));
    loader.press("?BPROCESAR");
    const auto count = [] {
        const QStringList n = rawQuery(QStringLiteral("PEO.db"), QStringLiteral("SELECT count(*) FROM peo"));
        return n.size() == 1 ? n[0].toInt() : 0;
    };
    QVERIFY(QTest::qWaitFor([&] { return teststore::tableExists("PEO") && count() >= 20; }, 30000));
    const QStringList ended =
        rawQuery(QStringLiteral("PEO.db"),
                 QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE pid <> "
                                "pg_backend_pid() AND application_name = 'traspaso' AND query LIKE '%%\"%1\"%%'")
                     .arg(teststore::schema()));
    QVERIFY2(ended.value(0).toInt() >= 1, qPrintable(ended.join(QLatin1Char(','))));
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.shown().isEmpty(), 60000);
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Proceso terminado")});
    const QStringList rows = storedPeople();
    QCOMPARE(rows.size(), 150);
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i], QStringLiteral("%1|Nombre%1|Apellido%1|%2").arg(i + 1).arg((i + 1) % 2 ? "F" : "M"));
}

// traspaso --copy-to-server takes the folder's SQLite files into an empty
// schema (named with quotes and a semicolon), keeps every row at its
// position and both orders, and refuses to copy into it again.
void TestServer::copyToServerMovesTheFolderAndKeepsItsOrders()
{
    const QList<std::pair<int, QByteArray>> people{
        {1, "Zapata"}, {2, "\xC1lvarez"}, {3, "Nu\xF1""ez"}, {4, "nunez"}, {5, "Nunez  "}, {9, "\xC6lfrik"}, {7, "Stra\xDF""e"}, {8, "Ortiz"}};
    QList<int> byId;
    QList<int> byLastName;
    drv::chooseStore(drv::sqliteStore());
    {
        drv::KeyedSession session;
        PEO::RECORD record;
        drv::KeyedFile file(session, Dct::people(), &record);
        QVERIFY(file.create().ok());
        QVERIFY(file.open().ok());
        addPeople(file, record, people);
    }
    byId = idsInOrder(PEO::KeyId);
    byLastName = idsInOrder(PEO::KeyLastName);
    teststore::useTestStore();
    QCOMPARE(byId, (QList<int>{1, 2, 3, 4, 5, 7, 8, 9}));

    const QString schema = QStringLiteral("copia\"; DROP SCHEMA public; --");
    const QString target = teststore::server() + QStringLiteral(" schema=") + conninfoValue(schema);
    const QStringList args{QStringLiteral("--copy-to-server"), target, QStringLiteral("--data-dir"), m_cwd->path()};
    const Run copied = runProgram(args);
    QCOMPARE(copied.exitCode, 0);
    QVERIFY2(copied.out.contains("PEO: 8 filas copiadas\n"), copied.out.constData());
    QCOMPARE(copied.err, QByteArray());

    QString why;
    drv::Store *copy = drv::postgresStore(teststore::server(), schema, why);
    QVERIFY2(copy, qPrintable(why));
    drv::chooseStore(*copy);
    const QList<int> copyById = idsInOrder(PEO::KeyId);
    const QList<int> copyByLastName = idsInOrder(PEO::KeyLastName);
    teststore::useTestStore();
    QCOMPARE(copyById, byId);
    QCOMPARE(copyByLastName, byLastName);

    const Run again = runProgram(args);
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.startsWith("traspaso: no se copió nada"), again.err.constData());

    Db db(QStringLiteral("PEO.db"));
    QCOMPARE(db.text("SELECT count(*) FROM pg_namespace WHERE nspname = 'public'"), QByteArray("1"));
    QVERIFY(db.exec("DROP SCHEMA \"copia\"\"; DROP SCHEMA public; --\" CASCADE"));
}

QTEST_MAIN(TestServer)
#include "tst_server.moc"
