// The store on a PostgreSQL server side by side with raw libpq doing the
// same work on the same table in one run, and the SQLite files beside both:
// inserts through the people table manager, reading all people in id and in
// last-name order, the fast load against a raw binary COPY into the same
// table and indexes, and two loaders on two connections at once.
//
//   bench_server CONNINFO [inserts=5000] [reads=100000] [load=1000000]
#include "BenchSupport.h"

#include "core/Dictionary.h"
#include "core/TableManagers.h"
#include "core/Thread.h"
#include "loader/FastLoadRun.h"
#include "platform/drivers/KeyedBulk.h"
#include "platform/drivers/KeyedFile.h"
#include "platform/drivers/Store.h"
#include "platform/runtime/Cp1252NoCase.h"
#include "platform/runtime/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace {

// Does the same inserts, reads and loads through the program's own drivers on a PostgreSQL store,
// through plain libpq on the same tables, and through the drivers on SQLite files, and prints rows
// per second. drv::chooseStore decides where the driver helpers work, while Conn goes straight to
// the server named by the two globals, which main must set first. The driver's step comes before
// its raw counterpart, since it makes the table that the raw one uses; the raw writers then empty
// that table themselves. A load or read that yields the wrong number of rows aborts instead of
// giving a figure.
std::string g_server;
std::string g_schema;

// Owns one libpq connection, whose member initialiser connects before the constructor's body
// checks the status. The default schema is evaluated at each call, so it is whatever g_schema
// holds at that moment.
struct Conn {
    PGconn *c = PQconnectdb(g_server.c_str());
    explicit Conn(const std::string &schema = g_schema)
    {
        if (PQstatus(c) != CONNECTION_OK) {
            std::fprintf(stderr, "bench_server: %s", PQerrorMessage(c));
            std::exit(1);
        }
        // Drops the server's notices, such as the list of objects a DROP ... CASCADE takes with
        // it, which would otherwise go to stderr.
        PQsetNoticeProcessor(
            c, [](void *, const char *) {}, nullptr);
        // Every later statement can say plain peo and reach the table of this schema.
        exec("SET search_path = \"" + schema + "\"");
    }
    ~Conn() { PQfinish(c); }
    // Runs one statement and returns the first column of its first row, or an empty string when
    // there are no rows. Any status other than these two ends the process, so a statement that
    // starts a COPY cannot go through here.
    std::string exec(const std::string &sql)
    {
        PGresult *r = PQexec(c, sql.c_str());
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "bench_server: %s: %s", sql.c_str(), PQresultErrorMessage(r));
            std::exit(1);
        }
        // Copied into a string before PQclear, because PQgetvalue points into the result.
        std::string first = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        return first;
    }
};

double seconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

// Takes seconds and prints rates. The ratio is raw time over server time: 5000 rows in 2.5 s
// against 2 s raw give 2000/s, 2500/s and 0.80, so above 1.00 the driver beats raw libpq.
void report(const char *what, long n, double server, double raw, double files)
{
    std::printf("%-34s %8ld rows  server %9.0f/s  raw libpq %9.0f/s  ratio %.2f  | SQLite files %9.0f/s\n", what, n,
                n / server, n / raw, raw / server, n / files);
}

// Finds the driver's sort-key column by its type, bytea, so the raw statements need not know its
// name. The table must exist by then, or the answer is empty.
std::string keyColumn()
{
    Conn conn;
    return conn.exec("SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() "
                     "AND table_name = 'peo' AND data_type = 'bytea'");
}

// Opening and closing the table stay outside the timed part. Any result but Benign aborts, so the
// rate counts only rows that went in.
double insertThroughManager(Thread &t, long n)
{
    t.Relate.people->open();
    auto &people = *t.Access.people;
    QElapsedTimer timer;
    timer.start();
    for (long i = 0; i < n; ++i) {
        t.PEO.FIRSTNAME = "Ana";
        t.PEO.LASTNAME = "Perez";
        t.PEO.GENDER = "F";
        if (people.insert() != fw::Benign)
            std::abort();
    }
    const double s = seconds(timer);
    t.Relate.people->close();
    return s;
}

// One prepared INSERT in a transaction of its own per row, numbered by the client.
double insertRaw(long n, const std::string &key)
{
    Conn conn;
    // Clears the rows the manager inserted, so both sides start from an empty table and the
    // identifiers 1..n cannot meet existing ones.
    conn.exec("TRUNCATE peo");
    PGresult *p = PQprepare(conn.c, "ins",
                            ("INSERT INTO peo (id, firstname, lastname, gender, \"" + key + "\") VALUES ($1, $2, $3, $4, $5)")
                                .c_str(),
                            5, nullptr);
    PQclear(p);
    // All rows share one last name, so its key is computed once, before the timer starts.
    const std::string sortKey = cp1252::noCaseSortKey("Perez", 5);
    QElapsedTimer timer;
    timer.start();
    for (long i = 0; i < n; ++i) {
        const std::string id = std::to_string(i + 1);
        const char *values[] = {id.c_str(), "Ana", "Perez", "F", sortKey.data()};
        // libpq ignores the lengths of text parameters; only the binary key needs one, as it may
        // hold zero bytes.
        const int lengths[] = {0, 0, 0, 0, int(sortKey.size())};
        const int formats[] = {0, 0, 0, 0, 1};
        // BEGIN, the insert and COMMIT are three round trips for each row, and each row is
        // committed by itself.
        conn.exec("BEGIN");
        PGresult *r = PQexecPrepared(conn.c, "ins", 5, values, lengths, formats, 0);
        PQclear(r);
        conn.exec("COMMIT");
    }
    return seconds(timer);
}

// People 1..count in one load of the store, whichever it is.
void fill(long count, const std::function<std::string_view(long id)> &lastName)
{
    drv::KeyedSession session;
    PEO::RECORD record;
    drv::KeyedFile file(session, Dct::people(), &record);
    if (!file.create() || !file.open())
        std::abort();
    drv::KeyedBulkInsert bulk(session, file);
    if (!bulk.begin(5000))
        std::abort();
    for (long i = 1; i <= count; ++i) {
        record.ID = std::int32_t(i);
        record.FIRSTNAME = ("Nombre " + std::to_string(i)).c_str();
        record.LASTNAME = std::string(lastName(i)).c_str();
        record.GENDER = i % 2 ? "F" : "M";
        if (!bulk.add(&record))
            std::abort();
    }
    if (!bulk.commit())
        std::abort();
}

// Reads the whole table of the chosen store in the order of the given key. The timer starts after
// the open, so only positioning and reading count.
double readThroughDriver(int key, long expected)
{
    drv::KeyedSession session;
    PEO::RECORD record;
    drv::KeyedFile file(session, Dct::people(), &record);
    if (!file.open())
        std::abort();
    QElapsedTimer timer;
    timer.start();
    long n = 0;
    file.set(key);
    while (file.next())
        ++n;
    // next() ending the loop does not tell the end of the table from a failure; the count does.
    if (n != expected)
        std::abort();
    return seconds(timer);
}

// A cursor read by pages, each row's values copied out as a record would take them.
double readRaw(const std::string &schema, const std::string &order, long expected)
{
    Conn conn(schema);
    // A cursor without HOLD lives only within a transaction, so it is declared and read between
    // BEGIN and COMMIT.
    conn.exec("BEGIN");
    // rowid and xmin are fetched though the loop leaves them alone, which is why the record's
    // values start at column 2.
    conn.exec("DECLARE c NO SCROLL CURSOR FOR SELECT rowid, xmin, id, firstname, lastname, gender FROM peo ORDER BY "
              + order);
    QElapsedTimer timer;
    timer.start();
    long n = 0;
    PEO::RECORD record;
    for (;;) {
        // The loop ends on an empty batch: 100000 rows take 100 full fetches and one empty one. A
        // failed FETCH also has no rows, and the count below then aborts.
        PGresult *r = PQexec(conn.c, "FETCH 1000 FROM c");
        const int rows = PQntuples(r);
        for (int i = 0; i < rows; ++i) {
            record.ID = std::atoi(PQgetvalue(r, i, 2));
            record.FIRSTNAME = PQgetvalue(r, i, 3);
            record.LASTNAME = PQgetvalue(r, i, 4);
            record.GENDER = PQgetvalue(r, i, 5);
        }
        PQclear(r);
        n += rows;
        if (rows == 0)
            break;
    }
    conn.exec("COMMIT");
    if (n != expected)
        std::abort();
    return seconds(timer);
}

QString writeLines(const QString &name, long n, const char *prefix)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly))
        std::abort();
    std::string chunk;
    for (long i = 1; i <= n; ++i) {
        chunk += prefix + std::to_string(i) + ";Apellido" + std::to_string(i % 5000) + (i % 2 ? ";F\n" : ";M\n");
        // Written out whenever it passes 1 MiB, to keep memory flat; the write after the loop
        // takes the remainder.
        if (chunk.size() > (1 << 20)) {
            f.write(chunk.data(), qint64(chunk.size()));
            chunk.clear();
        }
    }
    f.write(chunk.data(), qint64(chunk.size()));
    return name;
}

// Loads into whichever store is chosen at the time of the call, and times the whole run from check
// to finish.
double fastLoad(const QString &file, long n)
{
    loader::LoadRequest request;
    request.path = file;
    // The lines start with the first name, so field 1, the identifier, is left out.
    request.fields = {2, 3, 4};
    request.flaggedPath = loader::flaggedLinesPath(file);
    request.expectedLines = n;
    loader::LoadProgress progress;
    QElapsedTimer timer;
    timer.start();
    const loader::LoadOutcome out = loader::runFastLoad(request, progress, {});
    // The load must be complete and have made a record of every line, or its rate would not
    // compare with the others.
    if (out.end != loader::LoadEnd::Done || out.records != n) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(out.failure.driverText));
        std::abort();
    }
    return seconds(timer);
}

// Most significant byte first, as binary COPY wants it whatever the machine's order: 300 becomes
// 00 00 01 2C.
void appendInt32(std::string &out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xFF);
}

// A field of a binary COPY row is its length in bytes, then the bytes themselves.
void appendField(std::string &out, std::string_view bytes)
{
    appendInt32(out, std::uint32_t(bytes.size()));
    out += bytes;
}

// The same lines split and sent as a binary COPY into the same empty table and indexes, in one transaction.
double copyRaw(long n, const std::string &key)
{
    Conn conn;
    // Removes what the driver's load left, before the timer starts.
    conn.exec("TRUNCATE peo");
    QElapsedTimer timer;
    timer.start();
    conn.exec("BEGIN");
    // Keeps other writers out until the commit while plain reads go on.
    conn.exec("LOCK TABLE peo IN SHARE ROW EXCLUSIVE MODE");
    // Sent with PQexec directly, because the status of a COPY waiting for data counts as a failure
    // in Conn::exec.
    PQclear(PQexec(conn.c, ("COPY peo (id, firstname, lastname, gender, \"" + key + "\") FROM STDIN (FORMAT binary)").c_str()));
    // The length is given because the header holds zero bytes, at the first of which a plain C
    // string would end.
    std::string buffer("PGCOPY\n\377\r\n\0\0\0\0\0\0\0\0\0", 19);
    for (long i = 1; i <= n; ++i) {
        const std::string first = "Nombre" + std::to_string(i);
        const std::string last = "Apellido" + std::to_string(i % 5000);
        // The row opens with its field count, 5, as two bytes, high byte first. It must match the
        // column list of the COPY.
        buffer += char(0);
        buffer += char(5);
        appendInt32(buffer, 4);
        appendInt32(buffer, std::uint32_t(i));
        appendField(buffer, first);
        appendField(buffer, last);
        appendField(buffer, i % 2 ? "F" : "M");
        // The key is computed for every row within the timed part, since the last names differ
        // here.
        appendField(buffer, cp1252::noCaseSortKey(last.data(), last.size()));
        // Sent in pieces of a little over 256 KiB, cut between rows, so memory stays flat.
        if (buffer.size() > 256 * 1024) {
            PQputCopyData(conn.c, buffer.data(), int(buffer.size()));
            buffer.clear();
        }
    }
    // A field count of -1 in place of a row ends the data.
    buffer += "\377\377";
    PQputCopyData(conn.c, buffer.data(), int(buffer.size()));
    PQputCopyEnd(conn.c, nullptr);
    // Results are read until there are none, which libpq requires before the connection takes
    // another command; a rejected row shows up here.
    while (PGresult *r = PQgetResult(conn.c)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            std::fprintf(stderr, "bench_server: raw COPY: %s", PQresultErrorMessage(r));
            std::exit(1);
        }
        PQclear(r);
    }
    conn.exec("COMMIT");
    return seconds(timer);
}

// Empties the table in g_schema only, whatever store is chosen. Outside a transaction the TRUNCATE
// commits at once, so its lock is gone before a load starts.
void emptyPeople()
{
    Conn conn;
    conn.exec("TRUNCATE peo");
}

} // namespace

int main(int argc, char **argv)
{
    offscreenWithoutDisplay();
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_server CONNINFO [inserts=5000] [reads=100000] [load=1000000]\n");
        return 2;
    }
    g_server = argv[1];
    // A message means a step failed: said, and the bench ends.
    rt::setMessageBoxHandler([](const rt::MessageBoxRequest &r) -> int {
        std::fprintf(stderr, "bench_server: %s: %s\n", qPrintable(r.caption), qPrintable(r.text));
        std::exit(1);
    });
    const long inserts = argc > 2 ? std::atol(argv[2]) : 5000;
    const long reads = argc > 3 ? std::atol(argv[3]) : 100000;
    const long lines = argc > 4 ? std::atol(argv[4]) : 1000000;
    // The process number keeps the tables of benches running at the same time apart.
    g_schema = "bench" + std::to_string(QCoreApplication::applicationPid());
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());

    QString why;
    drv::Store *server = drv::postgresStore(QString::fromStdString(g_server), QString::fromStdString(g_schema), why);
    if (!server || !server->check()) {
        std::fprintf(stderr, "bench_server: the server cannot be used: %s\n", qPrintable(why));
        return 1;
    }
    // The store is chosen before the first thread is made, so its tables are made on the server.
    drv::chooseStore(*server);
    auto t = startFirstThread();
    const double serverInserts = insertThroughManager(*t, inserts);
    const std::string key = keyColumn();
    const double rawInserts = insertRaw(inserts, key);
    // From here new work goes to SQLite files in the temporary directory. A second Thread is made
    // after the switch for these inserts, while the first lives on until the end.
    drv::chooseStore(drv::sqliteStore());
    auto files = std::make_unique<Thread>(1);
    DctInit(*files);
    const double fileInserts = insertThroughManager(*files, inserts);
    report("insert through Access:people", inserts, serverInserts, rawInserts, fileInserts);

    // The same people in both stores: last names that repeat, in another order than the ids.
    const auto lastName = [](long id) {
        // The returned view needs storage that outlives the call, hence the static string. It
        // holds only until the next call, which is enough because fill copies it at once.
        static std::string name;
        // 7919 and 5000 share no factor, so any 5000 ids in a row give 5000 different names: id 1
        // gives Apellido2919, id 2 Apellido838.
        name = "Apellido" + std::to_string((id * 7919) % 5000);
        return std::string_view(name);
    };
    // The thread goes before its file is removed, and fill then makes a new one holding only the
    // people to be read.
    files.reset();
    QFile::remove(QStringLiteral("PEO.db"));
    fill(reads, lastName);
    const double fileById = readThroughDriver(PEO::KeyId, reads);
    const double fileByName = readThroughDriver(PEO::KeyLastName, reads);
    // The people to read get a schema of their own, so the table of the inserts and loads is left
    // alone.
    const std::string readSchema = g_schema + "r";
    drv::Store *readStore = drv::postgresStore(QString::fromStdString(g_server), QString::fromStdString(readSchema), why);
    drv::chooseStore(*readStore);
    fill(reads, lastName);
    const double serverById = readThroughDriver(PEO::KeyId, reads);
    const double rawById = readRaw(readSchema, "id, rowid", reads);
    const double serverByName = readThroughDriver(PEO::KeyLastName, reads);
    // The column name found in the first schema serves here too, as the same driver made both
    // tables. Ordering by the key's bytes gives last-name order, with rowid settling equal names.
    const double rawByName = readRaw(readSchema, "\"" + key + "\", rowid", reads);
    report("read all in id order", reads, serverById, rawById, fileById);
    report("read all in last-name order", reads, serverByName, rawByName, fileByName);

    const QString file = writeLines(QStringLiteral("gente.txt"), lines, "Nombre");
    drv::chooseStore(*server);
    emptyPeople();
    const double serverLoad = fastLoad(file, lines);
    const double rawLoad = copyRaw(lines, key);
    drv::chooseStore(drv::sqliteStore());
    // The file still holds the people of the read test; without it the load starts from an empty
    // table, as on the server.
    QFile::remove(QStringLiteral("PEO.db"));
    const double fileLoad = fastLoad(file, lines);
    report("fast load, empty table", lines, serverLoad, rawLoad, fileLoad);

    // Two loaders at once: the second waits for the first's commit, as long
    // as a loader waits for another writer (2 s), so each loads a part of the lines.
    const long half = std::min(lines / 2, 100000L);
    // Different prefixes give the two loaders different first names; the last names overlap.
    const QString a = writeLines(QStringLiteral("a.txt"), half, "Uno");
    const QString b = writeLines(QStringLiteral("b.txt"), half, "Dos");
    drv::chooseStore(*server);
    emptyPeople();
    QElapsedTimer timer;
    timer.start();
    {
        // Leaving the block joins both threads, so the time read after it runs until the slower
        // loader is done.
        std::jthread first([&] { fastLoad(a, half); });
        std::jthread second([&] { fastLoad(b, half); });
    }
    const double both = seconds(timer);
    std::printf("%-34s %8ld rows  server %9.0f/s  (one loader alone above: %.0f/s)\n", "two loaders at once", 2 * half,
                2 * half / both, lines / serverLoad);

    // The thread is released before the schemas holding its tables are dropped.
    t.reset();
    Conn conn;
    conn.exec("DROP SCHEMA \"" + g_schema + "\" CASCADE");
    conn.exec("DROP SCHEMA \"" + readSchema + "\" CASCADE");
    return 0;
}
