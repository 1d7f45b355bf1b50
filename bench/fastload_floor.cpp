// The floor of a load, for bench_fastload: what a plain program does at best
// with SQLite to put the same records into the same table.
//
//   fastload_floor <lines file> <table file>
//
// The table file is one the driver made (empty, with its indexes), so the
// schema, the page size, the journal and the collation are the program's.
// Untimed: the file's lines "id;first;last;gender" are read and cut into
// records in memory. Timed: the table opened with the collation registered
// and commits made durable (as the driver does), its indexes dropped, the
// records inserted with one prepared statement in one transaction, the same
// indexes built again (with the sorting threads the driver's load uses), the
// commit; then, timed apart, the copy of the log into the file. Prints
// "<seconds to the commit> <seconds of the copy>".
#include "platform/drivers/sqlite/W1252Collation.h"

#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct Person {
    long long id;
    std::string first, last, gender;
};

std::vector<Person> readPeople(const char *path)
{
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly))
        std::exit(2);
    const QByteArray bytes = f.readAll();
    std::vector<Person> people;
    std::string_view rest(bytes.constData(), std::size_t(bytes.size()));
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        std::string_view piece[4];
        for (int i = 0; i < 4; ++i) {
            const std::size_t cut = i < 3 ? std::min(line.find(';'), line.size()) : line.size();
            piece[i] = line.substr(0, cut);
            line.remove_prefix(std::min(cut + 1, line.size()));
        }
        people.push_back({std::atoll(std::string(piece[0]).c_str()), std::string(piece[1]), std::string(piece[2]),
                          std::string(piece[3])});
    }
    return people;
}

void run(sqlite3 *db, const std::string &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), message ? message : "?");
        std::exit(1);
    }
}

std::vector<std::pair<std::string, std::string>> indexes(sqlite3 *db)
{
    std::vector<std::pair<std::string, std::string>> out;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL", -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                         reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <lines file> <table file>\n", argv[0]);
        return 64;
    }
    const std::vector<Person> people = readPeople(argv[1]);

    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 1;
    drv::registerNoCaseCollation(db);
    run(db, "PRAGMA synchronous = FULL");
    sqlite3_wal_autocheckpoint(db, 0);
    run(db, "BEGIN IMMEDIATE");
    const auto keys = indexes(db);
    for (const auto &[name, sql] : keys)
        run(db, "DROP INDEX \"" + name + "\"");
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v3(db, "INSERT INTO PEO(ID, FIRSTNAME, LASTNAME, GENDER) VALUES(?1, ?2, ?3, ?4)", -1,
                       SQLITE_PREPARE_PERSISTENT, &insert, nullptr);
    for (const Person &p : people) {
        sqlite3_bind_int64(insert, 1, p.id);
        sqlite3_bind_text(insert, 2, p.first.data(), int(p.first.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, p.last.data(), int(p.last.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, p.gender.data(), int(p.gender.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            return 1;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    const unsigned cores = std::thread::hardware_concurrency();
    run(db, "PRAGMA threads = " + std::to_string(cores > 1 ? std::min(cores - 1, 4u) : 0u));
    for (const auto &[name, sql] : keys)
        run(db, sql);
    run(db, "COMMIT");
    const double committed = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    const double copied = double(timer.nsecsElapsed()) / 1e9;
    sqlite3_close(db);
    std::printf("%.4f %.4f\n", committed, copied);
    return 0;
}
