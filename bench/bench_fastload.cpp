// The fast load, each figure side by side with its reference in one run:
// - the check of a file (three pieces of mixed lengths, a quarter of the
//   lines with accented letters, UTF-8) against a plain memchr scan of the
//   same bytes for line ends and separators: lines per second and the ratio;
// - the load of a file of "id;first;last;gender" lines into an empty PEO,
//   end to end, against `sqlite3 .import` of the same file into a table of
//   the same columns and indexes; the shell knows no collation of ours, so
//   the reference's last-name index takes the nearest built-in one, NOCASE;
// - the same into a PEO that already holds as many people;
// - the peak resident memory of a load in a process of its own, for files
//   of growing length.
// Best of several rounds, taken turn about.
//
//   bench_fastload [lines=1000000] [rounds=3]
//   bench_fastload --load <file> <lines>   one load into PEO.db of the current
//                                          directory as it is, for a profiler
#include "Measure.h"

#include "core/Dictionary.h"
#include "core/Records.h"
#include "loader/FastLoadCheck.h"
#include "loader/FastLoadRun.h"
#include "platform/drivers/KeyedFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char *const kFirst[] = {"Ana",    "Luis",        "Pedro", "Carmen", "Francisco",
                              "Isabel", "Juan Carlos", "Rosa",  "Manuel", "Dolores"};
const char *const kFirstAccented[] = {"José", "María", "Ángel", "Begoña", "Íñigo", "Raúl", "Sofía", "Jesús"};
const char *const kLast[] = {"Garcia",  "Lopez", "Martinez Soto", "Gomez",    "Perez de la Fuente",
                             "Sanchez", "Diaz",  "Ruiz",          "Hernandez"};
const char *const kLastAccented[] = {"Muñoz", "Farías", "García Márquez", "Ibáñez", "Peña", "Rodríguez", "Núñez Yáñez"};

// Lines of names; withIds puts a running identifier in front, from firstId on.
void writeFile(const QString &name, long n, bool withIds, long firstId = 1)
{
    std::string bytes;
    bytes.reserve(std::size_t(n) * 32);
    std::uint32_t seed = 12345;
    auto rnd = [&seed](std::size_t m) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % m;
    };
    for (long i = 0; i < n; ++i) {
        const bool accented = i % 4 == 0;
        if (withIds) {
            bytes += std::to_string(firstId + i);
            bytes += ';';
        }
        bytes += accented ? kFirstAccented[rnd(std::size(kFirstAccented))] : kFirst[rnd(std::size(kFirst))];
        bytes += ';';
        bytes += accented ? kLastAccented[rnd(std::size(kLastAccented))] : kLast[rnd(std::size(kLast))];
        bytes += ';';
        bytes += rnd(2) ? 'F' : 'M';
        bytes += '\n';
    }
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        std::abort();
}

// The reference of the check: the file read in blocks, every line end and separator found.
long long memchrScan(const QString &name)
{
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY);
    std::vector<char> block(64 * 1024);
    long long found = 0;
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n <= 0)
            break;
        const char *end = block.data() + n;
        for (char c : {'\n', ';'}) {
            const char *p = block.data();
            while (const void *hit = std::memchr(p, c, std::size_t(end - p))) {
                p = static_cast<const char *>(hit) + 1;
                ++found;
            }
        }
    }
    ::close(fd);
    return found;
}

void removeTable(const QString &file)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

void makeEmptyPeople()
{
    removeTable(QStringLiteral("PEO.db"));
    drv::KeyedSession session;
    PEO::RECORD record;
    drv::KeyedFile file(session, Dct::people(), &record);
    if (!file.create())
        std::abort();
}

loader::LoadOutcome load(const QString &file, long lines)
{
    loader::LoadRequest request;
    request.path = file;
    request.fields = {1, 2, 3, 4};
    request.flaggedPath = loader::flaggedLinesPath(file);
    request.expectedLines = lines;
    loader::LoadProgress progress;
    loader::LoadOutcome out = loader::runFastLoad(request, progress, {});
    if (out.end != loader::LoadEnd::Done || out.records != lines) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(out.failure.driverText));
        std::abort();
    }
    return out;
}

// The reference's table: the same columns, the same indexes, NOCASE for ours.
const char *const kReferenceSchema = "PRAGMA journal_mode=WAL;\n"
                                     "CREATE TABLE PEO(ID INTEGER, FIRSTNAME TEXT, LASTNAME TEXT, GENDER TEXT);\n"
                                     "CREATE UNIQUE INDEX PEO_KeyId ON PEO(ID) WHERE ID <> 0;\n"
                                     "CREATE INDEX PEO_KeyLastName ON PEO(LASTNAME COLLATE NOCASE);\n";

void sqlite3Shell(const QString &db, const QByteArray &script)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {db});
    if (!p.waitForStarted())
        std::abort();
    p.write(script);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3: %s\n", p.readAllStandardError().left(500).constData());
        std::abort();
    }
}

QByteArray importScript(const QString &file)
{
    return "PRAGMA synchronous=FULL;\n.separator ;\n.import " + QFile::encodeName(file) + " PEO\n";
}

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// In a process of its own: the load of `file` into an empty PEO, then the peak resident memory.
int rssChild(const QString &file, long lines)
{
    makeEmptyPeople();
    const long before = statusKiB("VmHWM:");
    load(file, lines);
    std::printf("%ld %ld\n", before, statusKiB("VmHWM:"));
    return 0;
}

struct Pair {
    double ours = 1e9;
    double reference = 1e9;
};

void report(const char *what, long n, const Pair &p)
{
    std::printf("%s\n", what);
    std::printf("  fast load      %8.3f s  (%10.0f lines/s)\n", p.ours, double(n) / p.ours);
    std::printf("  sqlite3 import %8.3f s  (%10.0f lines/s)\n", p.reference, double(n) / p.reference);
    std::printf("  ratio (import time / fast load time) %.2f\n", p.reference / p.ours);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--rss") == 0)
        return rssChild(QString::fromLocal8Bit(argv[2]), std::atol(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--load") == 0) {
        QElapsedTimer t;
        t.start();
        load(QString::fromLocal8Bit(argv[2]), std::atol(argv[3]));
        std::printf("%.3f s\n", seconds(t));
        return 0;
    }

    const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    std::printf("%ld lines, best of %d rounds; working in %s\n", n, rounds, qPrintable(dir.path()));

    // The check.
    {
        const QString file = QStringLiteral("names.txt");
        writeFile(file, n, false);
        const std::int16_t fields[] = {2, 3, 4};
        Pair p;
        long long sink = 0;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer t;
            t.start();
            sink += memchrScan(file);
            p.reference = std::min(p.reference, seconds(t));
            loader::WorkProgress progress;
            t.restart();
            const loader::CheckReport c = loader::checkFile(file, ';', fields, progress, {});
            p.ours = std::min(p.ours, seconds(t));
            if (c.lines != n)
                std::abort();
            sink += c.tally.flaggedLines;
        }
        std::printf("check of %ld lines (%lld bytes)\n", n, QFile(file).size());
        std::printf("  check          %8.3f s  (%10.0f lines/s)\n", p.ours, double(n) / p.ours);
        std::printf("  memchr scan    %8.3f s  (%10.0f lines/s)\n", p.reference, double(n) / p.reference);
        std::printf("  ratio (check speed / scan speed) %.2f   (checksum %lld)\n", p.reference / p.ours, sink);
    }

    const QString file = QStringLiteral("people.txt");
    writeFile(file, n, true);
    const QString reference = QStringLiteral("reference.db");

    // Into an empty table.
    Pair empty;
    for (int r = 0; r < rounds; ++r) {
        makeEmptyPeople();
        QElapsedTimer t;
        t.start();
        load(file, n);
        empty.ours = std::min(empty.ours, seconds(t));

        removeTable(reference);
        sqlite3Shell(reference, kReferenceSchema);
        t.restart();
        sqlite3Shell(reference, importScript(file));
        empty.reference = std::min(empty.reference, seconds(t));
    }
    report("load into an empty PEO, end to end", n, empty);

    // Into a table that holds as many people already: for the reference,
    // people whose identifiers the file's do not repeat.
    Pair full;
    {
        const QString earlier = QStringLiteral("earlier.txt");
        writeFile(earlier, n, true, n + 1);
        makeEmptyPeople();
        load(earlier, n);
        // Every write left in the log goes into the file, which is then copied for each round.
        sqlite3Shell(QStringLiteral("PEO.db"), "PRAGMA wal_checkpoint(TRUNCATE);\n");
        QFile::copy(QStringLiteral("PEO.db"), QStringLiteral("full.db"));
        removeTable(reference);
        sqlite3Shell(reference, kReferenceSchema);
        sqlite3Shell(reference, importScript(earlier) + "PRAGMA wal_checkpoint(TRUNCATE);\n");
        QFile::copy(reference, QStringLiteral("full-reference.db"));
        QFile::remove(earlier);
    }
    for (int r = 0; r < rounds; ++r) {
        removeTable(QStringLiteral("PEO.db"));
        QFile::copy(QStringLiteral("full.db"), QStringLiteral("PEO.db"));
        QElapsedTimer t;
        t.start();
        load(file, n);
        full.ours = std::min(full.ours, seconds(t));

        removeTable(reference);
        QFile::copy(QStringLiteral("full-reference.db"), reference);
        t.restart();
        sqlite3Shell(reference, importScript(file));
        full.reference = std::min(full.reference, seconds(t));
    }
    report("load into a PEO already holding as many people", n, full);

    // Peak memory, each load in a fresh process.
    std::printf("peak resident memory of a load into an empty PEO (a process of its own)\n");
    for (const long lines : {n / 8, n / 4, n / 2, n, 2 * n}) {
        const QString part = QStringLiteral("rss-%1.txt").arg(lines);
        writeFile(part, lines, true);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--rss"), part, QString::number(lines)});
        child.waitForFinished(-1);
        const QList<QByteArray> kib = child.readAllStandardOutput().trimmed().split(' ');
        if (kib.size() == 2)
            std::printf("  %9ld lines: %7lld KiB before the load, %7lld KiB at its peak\n", lines, kib[0].toLongLong(),
                        kib[1].toLongLong());
        QFile::remove(part);
    }
    QDir::setCurrent(QDir::tempPath());
    return 0;
}
