// Taking back one fast load among other people, through the journal, side
// by side with raw SQLite doing the least the same undo must: deleting the
// load's range of identifiers and marking its row, in one transaction.
// Ours reads the load's runs, reads every record of the load to tell which
// are still as stored (the count the question shows), then, in one
// transaction, reads each again and deletes it through the people manager.
// Best of several rounds, each on a fresh copy of the same file.
//
//   bench_undo [load=1000000] [others=1000000] [rounds=3]
#include "BenchSupport.h"

#include "core/TableManagers.h"
#include "loader/FastLoadRun.h"
#include "people/LoadUndo.h"
#include "platform/drivers/sqlite/W1252Collation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

void writeLines(const QString &name, long n)
{
    std::string bytes;
    bytes.reserve(std::size_t(n) * 28);
    for (long i = 1; i <= n; ++i)
        bytes += "Cargado " + std::to_string(i) + ";Apellido " + std::to_string(i % 997) + (i % 2 ? ";F\n" : ";M\n");
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        std::abort();
}

// Every connection closed: SQLite has put the log back into PEO.db.
void restore(const QString &from)
{
    for (const char *f : {"PEO.db", "PEO.db-wal", "PEO.db-shm"})
        QFile::remove(QString::fromLatin1(f));
    if (!QFile::copy(from, QStringLiteral("PEO.db")))
        std::abort();
}

struct Figures {
    double runs = 1e9, survey = 1e9, undo = 1e9, raw = 1e9;
};

void ours(long load, Figures &best)
{
    auto t = startFirstThread();
    QElapsedTimer timer;
    timer.start();
    core::LoadMembers members;
    if (!people::readMembers(*t, 1, members) || members.count() != load)
        std::abort();
    best.runs = std::min(best.runs, seconds(timer));
    timer.restart();
    people::LoadStanding standing;
    if (!people::survey(*t, members, standing) || standing.unchanged != load)
        std::abort();
    best.survey = std::min(best.survey, seconds(timer));
    timer.restart();
    const people::UndoOutcome out = people::undoLoad(*t, 1, members, {});
    if (!out.done || out.removed != load)
        std::abort();
    best.undo = std::min(best.undo, seconds(timer));
    DctKill(*t);
}

void raw(long others, long load, Figures &best)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2("PEO.db", &db, SQLITE_OPEN_READWRITE, nullptr);
    drv::registerNoCaseCollation(db);
    sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    const std::string remove =
        "DELETE FROM PEO WHERE ID BETWEEN " + std::to_string(others + 1) + " AND " + std::to_string(others + load);
    sqlite3_exec(db, remove.c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "UPDATE CARGAS SET DESHECHA = '2024-01-01 00:00:00' WHERE ID = 1", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    best.raw = std::min(best.raw, seconds(timer));
    if (sqlite3_changes(db) != 1)
        std::abort();
    sqlite3_close(db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const long load = argc > 1 ? std::atol(argv[1]) : 1000000;
    const long others = argc > 2 ? std::atol(argv[2]) : 1000000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    QDir::setCurrent(dir.path());
    {
        auto first = startFirstThread();
        fillPeople(*first, others, [](long) { return std::string_view("Otro"); });
        writeLines(QStringLiteral("carga.txt"), load);
        loader::LoadRequest request;
        request.path = QStringLiteral("carga.txt");
        request.fields = {2, 3, 4};
        loader::LoadProgress progress;
        if (loader::runFastLoad(request, progress, {}).end != loader::LoadEnd::Done)
            std::abort();
        DctKill(*first);
    }
    if (!QFile::copy(QStringLiteral("PEO.db"), QStringLiteral("template.db")))
        std::abort();
    Figures best;
    for (int round = 0; round < rounds; ++round) {
        restore(QStringLiteral("template.db"));
        ours(load, best);
        restore(QStringLiteral("template.db"));
        raw(others, load, best);
    }
    std::printf("undo of a fast load of %ld among %ld other people, best of %d rounds\n", load, others, rounds);
    std::printf("  the load's runs read        %8.3f s\n", best.runs);
    std::printf("  its records looked at       %8.3f s  (%10.0f records/s)\n", best.survey, load / best.survey);
    std::printf("  undo, one transaction       %8.3f s  (%10.0f records/s)\n", best.undo, load / best.undo);
    std::printf("  ours in all                 %8.3f s\n", best.runs + best.survey + best.undo);
    std::printf("  raw DELETE of the range     %8.3f s  (%10.0f records/s)\n", best.raw, load / best.raw);
    std::printf("  ratio (raw time / ours in all) %.2f\n", best.raw / (best.runs + best.survey + best.undo));
    return 0;
}
