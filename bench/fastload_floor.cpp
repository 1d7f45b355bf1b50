// The floor of a load, for bench_fastload: what a plain program does at best
// with SQLite to put the same records into the same table.
//
//   fastload_floor [--journal] [--rows N] <lines file> <table file>
//
// The table file is one the driver made (empty, with its indexes), so the
// schema, the page size, the journal and the collation are the program's.
// Untimed: the file's lines "id;first;last;gender" are read and cut into
// records in memory. Timed: the table opened with the collation registered
// and commits made durable (as the driver does), its indexes dropped, the
// records inserted with one prepared statement in one transaction, the same
// indexes built again (with the sorting threads the driver's load uses), the
// commit; then, timed apart, the copy of the log into the file, and the
// close (which removes the log, as the load's own close does).
//
// With --journal, the same writes as the load's journal besides: its row of
// CARGAS added in a commit of its own before, the runs of CARGASREG (128
// identifiers a row, each with an 8-character digest made untimed
// beforehand) written 64 rows at a time among the records, and the row of
// CARGAS rewritten with the figures before the commit.
//
// With --rows N, N records to a statement (one statement of N rows of
// values, as the load itself writes them) instead of one.
//
// Prints "<seconds to the commit> <seconds of the copy> <seconds of the close>".
#include "platform/drivers/sqlite/W1252Collation.h"

#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct Person {
    long long id;
    std::string first, last, gender;
};

// As the journal's runs hold them: a row's identifiers and digests.
constexpr std::size_t kPerRow = 128;
constexpr std::size_t kRowsPerWrite = 64;
constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";

// 8 characters of a 48-bit FNV-1a digest of the person's values.
std::string digestOf(const Person &p)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const std::string *s : {&p.first, &p.last, &p.gender}) {
        for (const unsigned char c : *s) {
            h ^= c;
            h *= 1099511628211ull;
        }
    }
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i) {
        out[std::size_t(i)] = kDigits[h & 0x3F];
        h >>= 6;
    }
    return out;
}

struct RunRow {
    long long first;
    int count;
    std::string digests;
};

std::vector<RunRow> runsOf(const std::vector<Person> &people)
{
    std::vector<RunRow> rows;
    for (std::size_t i = 0; i < people.size(); ++i) {
        if (i % kPerRow == 0)
            rows.push_back({people[i].id, 0, {}});
        ++rows.back().count;
        rows.back().digests += digestOf(people[i]);
    }
    return rows;
}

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
    sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'PEO' AND sql IS NOT NULL", -1, &st,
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
    bool journal = false;
    std::size_t rowsPerStatement = 1;
    int arg = 1;
    for (; arg < argc - 2; ++arg) {
        if (std::strcmp(argv[arg], "--journal") == 0)
            journal = true;
        else if (std::strcmp(argv[arg], "--rows") == 0 && arg + 1 < argc - 2)
            rowsPerStatement = std::size_t(std::max(1, std::atoi(argv[++arg])));
        else
            break;
    }
    if (arg != argc - 2) {
        std::fprintf(stderr, "usage: %s [--journal] [--rows N] <lines file> <table file>\n", argv[0]);
        return 64;
    }
    const char *linesFile = argv[argc - 2];
    const char *tableFile = argv[argc - 1];
    const std::vector<Person> people = readPeople(linesFile);
    const std::vector<RunRow> runs = journal ? runsOf(people) : std::vector<RunRow>();

    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(tableFile, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 1;
    drv::registerNoCaseCollation(db);
    run(db, "PRAGMA synchronous = FULL");
    sqlite3_wal_autocheckpoint(db, 0);
    if (journal)
        run(db, "INSERT INTO CARGAS(ID, FECHA, ARCHIVO, TAMANO, MODIFICADO, SEPARADOR, MODO, MAPA, REGISTROS, LINEAS, "
                "PRIMERO, ULTIMO, RANGOS, FIN, DESHECHA, DESHECHOS) SELECT coalesce(max(ID), 0) + 1, "
                "'2026-12-21 17:00:00', '/tmp/people.txt', '25213711', '2026-12-21 16:59:00', ';', 'R', "
                "'1=PEO:ID, 2=PEO:FIRSTNAME, 3=PEO:LASTNAME, 4=PEO:GENDER', 0, 0, 0, 0, '', 0, '', 0 FROM CARGAS");
    run(db, "BEGIN IMMEDIATE");
    const auto keys = indexes(db);
    for (const auto &[name, sql] : keys)
        run(db, "DROP INDEX \"" + name + "\"");
    auto prepareInsert = [db](std::size_t rows) {
        std::string sql = "INSERT INTO PEO(ID, FIRSTNAME, LASTNAME, GENDER) VALUES";
        for (std::size_t r = 0; r < rows; ++r)
            sql += r > 0 ? ", (?, ?, ?, ?)" : "(?, ?, ?, ?)";
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        return stmt;
    };
    sqlite3_stmt *insert = prepareInsert(1);
    sqlite3_stmt *insertRows = prepareInsert(rowsPerStatement);
    sqlite3_stmt *addRun = nullptr;
    sqlite3_prepare_v3(db, "INSERT INTO CARGASREG(CARGA, PRIMERO, CUANTOS, HUELLAS) VALUES(1, ?1, ?2, ?3)", -1,
                       SQLITE_PREPARE_PERSISTENT, &addRun, nullptr);
    std::size_t runsWritten = 0;
    auto writeRuns = [&](std::size_t upTo) {
        for (; runsWritten < upTo; ++runsWritten) {
            const RunRow &row = runs[runsWritten];
            sqlite3_bind_int64(addRun, 1, row.first);
            sqlite3_bind_int(addRun, 2, row.count);
            sqlite3_bind_text(addRun, 3, row.digests.data(), int(row.digests.size()), SQLITE_STATIC);
            if (sqlite3_step(addRun) != SQLITE_DONE)
                std::exit(1);
            sqlite3_reset(addRun);
        }
    };
    for (std::size_t i = 0; i < people.size();) {
        // A whole statement's rows where they are left, one at a time at the end.
        const std::size_t rows = i + rowsPerStatement <= people.size() ? rowsPerStatement : 1;
        sqlite3_stmt *stmt = rows > 1 ? insertRows : insert;
        for (std::size_t r = 0; r < rows; ++r) {
            const Person &p = people[i + r];
            const int at = int(4 * r);
            sqlite3_bind_int64(stmt, at + 1, p.id);
            sqlite3_bind_text(stmt, at + 2, p.first.data(), int(p.first.size()), SQLITE_STATIC);
            sqlite3_bind_text(stmt, at + 3, p.last.data(), int(p.last.size()), SQLITE_STATIC);
            sqlite3_bind_text(stmt, at + 4, p.gender.data(), int(p.gender.size()), SQLITE_STATIC);
        }
        if (sqlite3_step(stmt) != SQLITE_DONE)
            return 1;
        sqlite3_reset(stmt);
        for (std::size_t r = 0; r < rows; ++r) {
            ++i;
            if (journal && i % (kPerRow * kRowsPerWrite) == 0)
                writeRuns(i / kPerRow);
        }
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(insertRows);
    if (journal) {
        writeRuns(runs.size());
        const std::string figures = std::to_string(people.size());
        const std::string last = people.empty() ? "0" : std::to_string(people.back().id);
        run(db, "UPDATE CARGAS SET REGISTROS = " + figures + ", LINEAS = " + figures + ", PRIMERO = 1, ULTIMO = " + last
                    + ", RANGOS = '1-" + last + "', FIN = 1 WHERE ID = (SELECT max(ID) FROM CARGAS)");
    }
    sqlite3_finalize(addRun);
    const unsigned cores = std::thread::hardware_concurrency();
    run(db, "PRAGMA threads = " + std::to_string(cores > 1 ? std::min(cores - 1, 4u) : 0u));
    for (const auto &[name, sql] : keys)
        run(db, sql);
    run(db, "COMMIT");
    const double committed = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    const double copied = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    sqlite3_close(db);
    const double closed = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%.4f %.4f %.4f\n", committed, copied, closed);
    return 0;
}
