// Inserting through the people table manager and reading through the keyed
// driver, each side by side with raw SQLite doing the same work in one run.
//
//   bench_tablemanagers [inserts=10000] [reads=100000,1000000]
#include "BenchSupport.h"

#include "core/TableManagers.h"
#include "platform/drivers/sqlite/W1252Collation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// One SQLite connection, closed when the scope ends. SQLite refuses to close a connection with
// statements still open, so every function here finalizes its statement before its Db goes away.
struct Db {
    sqlite3 *db = nullptr;
    explicit Db(const char *file)
    {
        sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // A collation belongs to the connection it is registered on, so this comes before any SQL
        // that names W1252_NOCASE, such as the RAW index or the ORDER BY that main hands to
        // readRaw.
        drv::registerNoCaseCollation(db);
        sqlite3_busy_timeout(db, 5000);
    }
    ~Db() { sqlite3_close(db); }
    void exec(const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

// Both times are in seconds for the same n rows. The ratio is raw time over ours, so it reads as
// our speed relative to raw: 2 s against 1 s prints 0.50, and above 1 ours is the faster.
void report(const char *what, long n, double ours, double raw)
{
    std::printf("%-44s %9ld rows  ours %11.0f rows/s  raw %11.0f rows/s  ratio %.2f\n", what, n, n / ours, n / raw,
                raw / ours);
}

double insertThroughManager(Thread &t, long n)
{
    auto &people = *t.Access.people;
    QElapsedTimer timer;
    timer.start();
    for (long i = 0; i < n; ++i) {
        t.PEO.FIRSTNAME = "Ana";
        t.PEO.LASTNAME = "Perez";
        t.PEO.GENDER = "F";
        // A failed insert ends the program, since a rate worked out over n rows would be wrong if
        // some were not stored.
        if (people.insert() != fw::Benign)
            std::abort();
    }
    return timer.nsecsElapsed() / 1e9;
}

// The same durability: WAL, synchronous FULL, one transaction per record.
double insertRaw(long n)
{
    Db d("RAW.db");
    d.exec("PRAGMA journal_mode=WAL");
    d.exec("PRAGMA synchronous=FULL");
    d.exec("CREATE TABLE RAW(ID INTEGER, FIRSTNAME TEXT, LASTNAME TEXT, GENDER TEXT)");
    // A partial index: rows whose ID is 0 stay out of it and may repeat.
    d.exec("CREATE UNIQUE INDEX RAW_KeyId ON RAW(ID) WHERE ID <> 0");
    d.exec("CREATE INDEX RAW_KeyLastName ON RAW(LASTNAME COLLATE W1252_NOCASE)");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(d.db, "INSERT INTO RAW VALUES(?, ?, ?, ?)", -1, &st, nullptr);
    // Started after the schema and the prepare, so only the inserts and their commits are
    // measured.
    QElapsedTimer timer;
    timer.start();
    for (long i = 0; i < n; ++i) {
        d.exec("BEGIN");
        sqlite3_bind_int64(st, 1, i + 1);
        sqlite3_bind_text(st, 2, "Ana", 3, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, "Perez", 5, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, "F", 1, SQLITE_STATIC);
        sqlite3_step(st);
        // Without the reset, the binds of the next pass would be refused with SQLITE_MISUSE.
        sqlite3_reset(st);
        d.exec("COMMIT");
    }
    const double s = timer.nsecsElapsed() / 1e9;
    sqlite3_finalize(st);
    return s;
}

// Replaces all of PEO with n rows numbered 1 to n, in one transaction. The readers then expect
// exactly n rows.
void fill(long n)
{
    Db d("PEO.db");
    d.exec("BEGIN");
    // Clears what the insert run or the previous size left, which would upset the row counts.
    d.exec("DELETE FROM PEO");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(d.db, "INSERT INTO PEO VALUES(?, ?, ?, ?)", -1, &st, nullptr);
    for (long i = 0; i < n; ++i) {
        const QByteArray first = "Nombre" + QByteArray::number(qlonglong(i % 977));
        // Scatters the last names so that their order differs from ID order: i = 1 gives 7919, i =
        // 13 gives 102947 % 100003 = 2944. They repeat from i = 100003, which gives 0 again.
        const QByteArray last = "Apellido" + QByteArray::number(qlonglong((i * 7919) % 100003));
        sqlite3_bind_int64(st, 1, i + 1);
        // SQLite must copy these two texts, as both arrays are rebuilt on each pass; the literal
        // below can stay STATIC.
        sqlite3_bind_text(st, 2, first.constData(), int(first.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, last.constData(), int(last.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, i % 2 ? "F" : "M", 1, SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    d.exec("COMMIT");
    // Folds the log into PEO.db and empties it, so that the reads need not look for pages there.
    d.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

double readThroughDriver(Thread &t, int key, long expect)
{
    drv::KeyedFile &file = t.Files.people;
    QElapsedTimer timer;
    timer.start();
    file.set(key);
    long n = 0;
    std::int64_t sum = 0;
    while (file.next()) {
        ++n;
        // Uses the record that next() has just filled, so that the fields are really read, as the
        // sum in readRaw does.
        sum += t.PEO.ID + t.PEO.LASTNAME.data[0];
    }
    const double s = timer.nsecsElapsed() / 1e9;
    if (n != expect || sum == 0)
        std::fprintf(stderr, "driver read %ld of %ld rows\n", n, expect);
    return s;
}

double readThroughManager(Thread &t, int key, long expect)
{
    auto &people = *t.Access.people;
    QElapsedTimer timer;
    timer.start();
    people.SetKey(key);
    long n = 0;
    // Any result but Benign ends the loop, an error as well as the end of the rows; the count
    // below tells a short read.
    while (people.next() == fw::Benign)
        ++n;
    const double s = timer.nsecsElapsed() / 1e9;
    if (n != expect)
        std::fprintf(stderr, "manager read %ld of %ld rows\n", n, expect);
    return s;
}

// Reads the same columns in the same order with a plain prepared SELECT.
double readRaw(const char *orderBy, long expect)
{
    Db d("PEO.db");
    const QByteArray sql = QByteArray("SELECT ID, FIRSTNAME, LASTNAME, GENDER FROM PEO ") + orderBy;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(d.db, sql.constData(), -1, &st, nullptr);
    QElapsedTimer timer;
    timer.start();
    long n = 0;
    std::int64_t sum = 0;
    char first[30], last[30], gender[1];
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_int64(st, 0);
        // The text pointer holds only until the next step, so the bytes are copied out, at most 30
        // and with no terminator.
        std::memcpy(first, sqlite3_column_text(st, 1), std::min(30, sqlite3_column_bytes(st, 1)));
        std::memcpy(last, sqlite3_column_text(st, 2), std::min(30, sqlite3_column_bytes(st, 2)));
        std::memcpy(gender, sqlite3_column_text(st, 3), 1);
        sum += last[0] + first[0] + gender[0];
        ++n;
    }
    const double s = timer.nsecsElapsed() / 1e9;
    sqlite3_finalize(st);
    if (n != expect || sum == 0)
        std::fprintf(stderr, "raw read %ld of %ld rows\n", n, expect);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const long inserts = argc > 1 ? std::atol(argv[1]) : 10000;
    QList<long> reads{100000, 1000000};
    if (argc > 2) {
        reads.clear();
        for (const QByteArray &n : QByteArray(argv[2]).split(','))
            reads << n.toLong();
    }
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    // RAW.db and PEO.db are opened by relative name, so the directory must change before anything
    // opens them.
    QDir::setCurrent(dir.path());

    auto first = startFirstThread();
    first->Relate.people->open();
    first->Access.people->UseFile();

    if (inserts > 0) {
        const double raw = insertRaw(inserts);
        const double ours = insertThroughManager(*first, inserts);
        report("insert, auto-numbered, durable, one each", inserts, ours, raw);
    }
    // Reads are taken turn about, five rounds, and the best of each kept, so
    // that neither side pays alone for a cold cache or a busy neighbour.
    constexpr int kRounds = 5;
    // A slot of 0 means no round kept yet: 2.0, 1.5, 1.8 in turn leave 1.5.
    auto best = [](double &slot, double s) { slot = slot == 0 ? s : std::min(slot, s); };
    for (long n : reads) {
        fill(n);
        double raw = 0, driver = 0, manager = 0, rawLast = 0, driverLast = 0;
        for (int round = 0; round < kRounds; ++round) {
            // Leaving out ID 0 loses no rows, as fill numbers from 1.
            best(raw, readRaw("WHERE ID <> 0 ORDER BY ID", n));
            best(driver, readThroughDriver(*first, PEO::KeyId, n));
            best(manager, readThroughManager(*first, PEO::KeyId, n));
            best(rawLast, readRaw("ORDER BY LASTNAME COLLATE W1252_NOCASE, rowid", n));
            best(driverLast, readThroughDriver(*first, PEO::KeyLastName, n));
        }
        report("read in PEO:KeyId order, driver", n, driver, raw);
        report("read in PEO:KeyId order, table manager", n, manager, raw);
        report("read in PEO:KeyLastName order, driver", n, driverLast, rawLast);
    }
    first->Relate.people->close();
    return 0;
}
