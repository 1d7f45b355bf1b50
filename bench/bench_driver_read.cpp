// The keyed-table driver against raw SQLite on the same file, side by side:
// reading a people table of 1,000,000 rows in key order into the record image
// (set() + next()) against stepping the same SELECT with the C API, and
// adding one record per transaction against a raw prepared INSERT with the
// same durability. Prints rows per second and the ratio; asserts nothing.
//   bench_driver_read [rows]

#include "core/Dictionary.h"
#include "platform/drivers/KeyedFile.h"
#include "platform/drivers/sqlite/KeyedSql.h"
#include "platform/drivers/sqlite/W1252Collation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

using namespace drv;

namespace {

const char *const kFirst[] = {"Ana", "José", "María", "Luis", "Carmen", "Íñigo", "Pilar", "Juan"};
const char *const kLast[] = {"García",  "Fernández", "López",  "Martínez", "Sánchez", "Pérez", "Gómez",   "Muñoz",
                             "Álvarez", "Ñúñez",     "Romero", "Díaz",     "Torres",  "Ruiz",  "Vázquez", "Castro"};

void setText(char *field, int size, const char *utf8)
{
    const QByteArray text = QString::fromUtf8(utf8).toLatin1();
    std::memset(field, ' ', static_cast<std::size_t>(size));
    std::memcpy(field, text.constData(),
                std::min<std::size_t>(static_cast<std::size_t>(text.size()), static_cast<std::size_t>(size)));
}

void prime(char *record, int id)
{
    std::memset(record, ' ', 65);
    qToLittleEndian<qint32>(id, record);
    setText(record + 4, 30, kFirst[id % 8]);
    const std::string last = std::string(kLast[(id * 7) % 16]) + " " + std::to_string(id % 1000);
    setText(record + 34, 30, last.c_str());
    record[64] = id % 2 ? 'M' : 'F';
}

bool fillPeople(int rows)
{
    KeyedSession session;
    char record[65];
    KeyedFile file(session, Dct::people(), record);
    if (!file.create() || !file.open())
        return false;
    if (!session.begin({&file}, 5000))
        return false;
    // Ids in shuffled order, so that id order is not file order.
    for (int i = 0; i < rows; ++i) {
        prime(record, static_cast<int>((static_cast<long long>(i) * 7919) % rows) + 1);
        if (!file.add())
            return false;
    }
    return session.commit().ok();
}

// Wall-clock time, and the CPU time of this thread: on a shared machine the
// second is the steadier measure of the work done.
struct Figure {
    long long rows = 0;
    double seconds = 0;
    double cpuSeconds = 0;
    double rate() const { return seconds > 0 ? static_cast<double>(rows) / seconds : 0; }
    double cpuRate() const { return cpuSeconds > 0 ? static_cast<double>(rows) / cpuSeconds : 0; }
};

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Times a run: the wall clock and the thread's CPU clock.
class Stopwatch {
public:
    Stopwatch() : m_cpu(threadCpuSeconds()) { m_wall.start(); }
    void stop(Figure &f) const
    {
        f.seconds = static_cast<double>(m_wall.nsecsElapsed()) / 1e9;
        f.cpuSeconds = threadCpuSeconds() - m_cpu;
    }

private:
    QElapsedTimer m_wall;
    double m_cpu;
};

struct Pair {
    Figure raw;
    Figure driver;
};

// Raw and driver runs taken in turns, the best of each kept: the machine is
// shared, and the slow runs are the noise.
Pair compare(int runs, const std::function<Figure()> &raw, const std::function<Figure()> &driver)
{
    Pair best;
    for (int i = 0; i < runs; ++i) {
        Figure r;
        Figure d;
        // Each side goes first in turn, so that neither always meets a cold cache.
        if (i % 2 == 0) {
            r = raw();
            d = driver();
        } else {
            d = driver();
            r = raw();
        }
        if (best.raw.seconds == 0 || r.cpuRate() > best.raw.cpuRate())
            best.raw = r;
        if (best.driver.seconds == 0 || d.cpuRate() > best.driver.cpuRate())
            best.driver = d;
    }
    return best;
}

long long g_checksum = 0; // keeps the compiler from dropping the reads

Figure rawRead(const std::string &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2("PEO.db", &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    registerNoCaseCollation(db);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "raw: %s\n", sqlite3_errmsg(db));
    Stopwatch timer;
    Figure f;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        g_checksum += sqlite3_column_int(stmt, 0);
        for (int column = 1; column <= 3; ++column) {
            const unsigned char *text = sqlite3_column_text(stmt, column);
            g_checksum += sqlite3_column_bytes(stmt, column) + (text ? text[0] : 0);
        }
        ++f.rows;
    }
    timer.stop(f);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return f;
}

// closeEvery: close the reads every so many rows, as a window event would.
Figure driverRead(int key, int closeEvery = 0)
{
    KeyedSession session;
    char record[65];
    KeyedFile file(session, Dct::people(), record);
    file.open(ReadOnly | DenyNone);
    Stopwatch timer;
    Figure f;
    file.set(key);
    while (file.next().ok()) {
        g_checksum += qFromLittleEndian<qint32>(record) + record[4] + record[34];
        ++f.rows;
        if (closeEvery && f.rows % closeEvery == 0)
            KeyedSession::closeAllReads();
    }
    timer.stop(f);
    return f;
}

Figure rawInsert(int rows, int round)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2("RAW.db", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    registerNoCaseCollation(db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE IF NOT EXISTS PEO(ID INTEGER, FIRSTNAME TEXT, LASTNAME TEXT, GENDER TEXT);"
                 "CREATE UNIQUE INDEX IF NOT EXISTS PEO_KeyId ON PEO(ID) WHERE ID <> 0;"
                 "CREATE INDEX IF NOT EXISTS PEO_KeyLastName ON PEO(LASTNAME COLLATE W1252_NOCASE);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO PEO(ID, FIRSTNAME, LASTNAME, GENDER) VALUES(?1, ?2, ?3, ?4)", -1, &stmt,
                       nullptr);
    Stopwatch timer;
    Figure f;
    for (int i = 0; i < rows; ++i) {
        const std::string last = "Sánchez " + std::to_string(i);
        sqlite3_bind_int(stmt, 1, 3000000 + round * rows + i);
        sqlite3_bind_text(stmt, 2, "José", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 3, last.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 4, "M", -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_DONE)
            ++f.rows;
        sqlite3_reset(stmt);
    }
    timer.stop(f);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return f;
}

Figure driverInsert(int rows, int round)
{
    KeyedSession session;
    char record[65];
    KeyedFile file(session, Dct::people(), record);
    file.open();
    Stopwatch timer;
    Figure f;
    for (int i = 0; i < rows; ++i) {
        prime(record, 3000000 + round * rows + i);
        if (file.add())
            ++f.rows;
    }
    timer.stop(f);
    return f;
}

void print(const char *what, const Pair &pair)
{
    const Figure &raw = pair.raw;
    const Figure &driver = pair.driver;
    std::printf(
        "%-48s raw %9.0f  driver %9.0f rows/CPU-s  ratio %.2f | wall: raw %9.0f  driver %9.0f rows/s  ratio %.2f\n",
        what, raw.cpuRate(), driver.cpuRate(), raw.cpuRate() > 0 ? driver.cpuRate() / raw.cpuRate() : 0.0, raw.rate(),
        driver.rate(), raw.rate() > 0 ? driver.rate() / raw.rate() : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    const int rows = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 1;

    QElapsedTimer fill;
    fill.start();
    if (!fillPeople(rows)) {
        std::fprintf(stderr, "could not fill the table\n");
        return 1;
    }
    std::printf("filled %d people in one transaction through the driver in %.1f s\n", rows,
                static_cast<double>(fill.elapsed()) / 1000.0);

    const TableDef &def = Dct::people();
    const std::string byId = keyedsql::select(def, "main", 0, keyedsql::Read::First);
    const std::string byName = keyedsql::select(def, "main", 1, keyedsql::Read::First);
    const std::string byRowid = keyedsql::select(def, "main", -1, keyedsql::Read::First);
    const auto plain = [](const std::string &select) {
        // The same statement without the rowid column the driver also reads.
        std::string s = select;
        s.replace(s.find("rowid, "), 7, "");
        return s;
    };
    std::printf("raw statements: %s\n                %s\n", plain(byId).c_str(), plain(byName).c_str());

    const int runs = 7;
    print("id key order (set + next)",
          compare(
              runs, [&] { return rawRead(plain(byId)); }, [] { return driverRead(0); }));
    print("last-name key order (set + next)",
          compare(
              runs, [&] { return rawRead(plain(byName)); }, [] { return driverRead(1); }));
    print("file order (set + next)",
          compare(
              runs, [&] { return rawRead(plain(byRowid)); }, [] { return driverRead(-1); }));
    print("last-name order, reads closed every 50 rows",
          compare(
              runs, [&] { return rawRead(plain(byName)); }, [] { return driverRead(1, 50); }));

    // Both into small files of their own, so that neither pays for a big index.
    const int inserts = 2000;
    int rawRound = 0;
    int driverRound = 0;
    if (!QDir::current().mkdir("inserts") || !QDir::setCurrent("inserts"))
        return 1;
    {
        KeyedSession session;
        char record[65];
        KeyedFile file(session, Dct::people(), record);
        file.create();
    }
    print("add() one per transaction, WAL, synchronous=FULL",
          compare(
              3, [&] { return rawInsert(inserts, rawRound++); }, [&] { return driverInsert(inserts, driverRound++); }));
    std::printf("checksum %lld\n", g_checksum);
    return 0;
}
