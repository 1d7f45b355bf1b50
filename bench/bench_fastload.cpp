// The fast load, each figure beside its references, in paired rounds (the
// fast load, then each reference, again and again; medians of the rounds):
// - the check of a file against a plain memchr scan of the same bytes for
//   line ends and separators: lines per second and the ratio;
// - the load of a file of "id;first;last;gender" lines (realistic names:
//   more than 10,000 last names, a quarter of them accented; UTF-8) into an
//   empty PEO, end to end, against
//     `sqlite3 .import` into the bare table, then CREATE INDEX for both keys,
//     `sqlite3 .import` into the table with its indexes,
//     the floor: fastload_floor, one prepared statement in one transaction
//     and the indexes built after, records parsed in memory beforehand,
//     the program's own schema and collation, timed with the copy of its
//     log into the file and its close, as the load is;
//     the floor with the writes of the load's journal besides (its row and
//     runs of identifiers with their digests, the digests made beforehand),
//     which the plain floor does not write;
//     that floor again writing 32 records to a statement, as the load does
//     (the plain floor writes one);
//   the shell knows no collation of ours, so its last-name index takes the
//   nearest built-in one, NOCASE, which compares less than ours does: the
//   shell's figures are, if anything, in its favour;
// - the same load into a PEO that already holds as many people, against
//   `sqlite3 .import` into the same full table;
// - the peak resident memory of a load in a process of its own, for files
//   of growing length.
//
//   bench_fastload [lines=1000000] [rounds=5]
//   bench_fastload --load <file> <lines>   one load into PEO.db of the current
//                                          directory as it is, for a profiler
//   bench_fastload --write <file> <lines>  the file of names the rounds load
#include "Measure.h"
#include "Names.h"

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

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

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

// A fresh copy of a table file made earlier (checkpointed: one file).
void copyTable(const QString &from, const QString &to)
{
    removeTable(to);
    if (!QFile::copy(from, to))
        std::abort();
}

// An empty PEO with the journal's tables, as a file that has seen a load holds them.
void makeEmptyPeople()
{
    removeTable(QStringLiteral("PEO.db"));
    drv::KeyedSession session;
    PEO::RECORD record;
    CARGAS::RECORD load;
    CARGASREG::RECORD runs;
    drv::KeyedFile file(session, Dct::people(), &record);
    drv::KeyedFile loads(session, Dct::CARGAS(), &load);
    drv::KeyedFile loadRuns(session, Dct::CARGASREG(), &runs);
    if (!file.create() || !loads.create() || !loadRuns.create())
        std::abort();
}

std::string loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    return f.readAll().split(' ').mid(0, 3).join(' ').toStdString();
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

// The references' table: the same columns, NOCASE for our collation; the
// indexes apart, to be made before the rows or after them.
const char *const kReferenceTable = "PRAGMA journal_mode=WAL;\n"
                                    "CREATE TABLE PEO(ID INTEGER, FIRSTNAME TEXT, LASTNAME TEXT, GENDER TEXT);\n";
const char *const kReferenceIndexes = "CREATE UNIQUE INDEX PEO_KeyId ON PEO(ID) WHERE ID <> 0;\n"
                                      "CREATE INDEX PEO_KeyLastName ON PEO(LASTNAME COLLATE NOCASE);\n";

QByteArray runProgram(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted())
        std::abort();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), p.readAllStandardError().left(500).constData());
        std::abort();
    }
    return p.readAllStandardOutput();
}

void sqlite3Shell(const QString &db, const QByteArray &script)
{
    runProgram(QStringLiteral("sqlite3"), {db}, script);
}

QByteArray importScript(const QString &file)
{
    return "PRAGMA synchronous=FULL;\n.separator ;\n.import " + QFile::encodeName(file) + " PEO\n";
}

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

template <typename F>
double timed(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return seconds(t);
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

// Figures of the rounds, by name, in the order they were taken.
struct Rounds {
    std::map<std::string, std::vector<double>> seconds;
    std::vector<std::string> order;
    void add(const std::string &what, double s)
    {
        if (!seconds.count(what))
            order.push_back(what);
        seconds[what].push_back(s);
    }
    double median(const std::string &what) const { return ::median(seconds.at(what)); }
    // The median of each round's a against that round's b: a slow stretch of
    // the shared machine weighs on both.
    double pairedRatio(const std::string &a, const std::string &b) const
    {
        std::vector<double> r;
        const auto &x = seconds.at(a), &y = seconds.at(b);
        for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
            r.push_back(x[i] / y[i]);
        return ::median(r);
    }
    void print(long lines) const
    {
        for (const std::string &what : order) {
            std::printf("  %-44s", what.c_str());
            for (const double s : seconds.at(what))
                std::printf(" %6.3f", s);
            const double m = median(what);
            std::printf("   median %6.3f s (%8.0f lines/s)\n", m, double(lines) / m);
        }
    }
};

const std::string kOurs = "fast load, end to end";
const std::string kOursCommitted = "fast load, to the commit";
const std::string kImportIndex = "sqlite3 .import, then CREATE INDEX";
const std::string kImportIndexed = "sqlite3 .import into the indexed table";
const std::string kFloor = "floor, with the copy of its log and close";
const std::string kFloorCommitted = "floor, to the commit";
const std::string kFloorJournal = "floor + journal's writes, with copy and close";
const std::string kFloorJournalCommitted = "floor + journal's writes, to the commit";
const std::string kFloorRows = "floor + journal, 32 rows a statement";
const std::string kFloorRowsCommitted = "floor + journal, 32 rows, to the commit";
const std::string kOursFull = "fast load into the full table";

// The floor's runs: as the issue has it, with the journal's writes, and
// with those writing 32 records to a statement as the load does.
struct FloorRun {
    QStringList options;
    std::string name, committedName;
};
const FloorRun kFloors[] = {
    {{}, kFloor, kFloorCommitted},
    {{QStringLiteral("--journal")}, kFloorJournal, kFloorJournalCommitted},
    {{QStringLiteral("--journal"), QStringLiteral("--rows"), QStringLiteral("32")}, kFloorRows, kFloorRowsCommitted},
};
const std::string kImportFull = "sqlite3 .import into the full table";

void ratio(const char *what, double figure, const char *aim)
{
    std::printf("  %-66s %5.2f   %s\n", what, figure, aim);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--rss") == 0)
        return rssChild(QString::fromLocal8Bit(argv[2]), std::atol(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--write") == 0) {
        writePeopleFile(QString::fromLocal8Bit(argv[2]), std::atol(argv[3]));
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--load") == 0) {
        std::printf("%.3f s\n", timed([&] { load(QString::fromLocal8Bit(argv[2]), std::atol(argv[3])); }));
        return 0;
    }

    const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const QString floorProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/fastload_floor");

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    std::printf("%ld lines, %d paired rounds, medians; working in %s; load average %s\n", n, rounds,
                qPrintable(dir.path()), loadAverage().c_str());
    std::printf("names: %zu distinct last names, %zu of them accented; %zu first names\n", lastNames().size(),
                accentedCount(lastNames()), firstNames().size());

    const QString file = QStringLiteral("people.txt");
    writePeopleFile(file, n);

    // The check.
    {
        const std::int16_t fields[] = {1, 2, 3, 4};
        Rounds check;
        long long sink = 0;
        for (int r = 0; r < rounds; ++r) {
            check.add("check", timed([&] {
                          loader::WorkProgress progress;
                          const loader::CheckReport c = loader::checkFile(file, ';', fields, progress, {});
                          if (c.lines != n)
                              std::abort();
                          sink += c.tally.flaggedLines;
                      }));
            check.add("memchr scan", timed([&] { sink += memchrScan(file); }));
        }
        std::printf("check of %ld lines (%lld bytes)\n", n, QFile(file).size());
        check.print(n);
        ratio("check speed / scan speed", check.pairedRatio("memchr scan", "check"), "");
        std::printf("  (checksum %lld)\n", sink);
    }

    // The tables each round starts from, made once.
    makeEmptyPeople();
    QFile::copy(QStringLiteral("PEO.db"), QStringLiteral("empty.db"));
    removeTable(QStringLiteral("bare.db"));
    sqlite3Shell(QStringLiteral("bare.db"), kReferenceTable);
    removeTable(QStringLiteral("indexed.db"));
    sqlite3Shell(QStringLiteral("indexed.db"), QByteArray(kReferenceTable) + kReferenceIndexes);
    {
        // As many people before, whose identifiers the file's do not repeat.
        const QString earlier = QStringLiteral("earlier.txt");
        writePeopleFile(earlier, n, n + 1);
        load(earlier, n);
        sqlite3Shell(QStringLiteral("PEO.db"), "PRAGMA wal_checkpoint(TRUNCATE);\n");
        QFile::copy(QStringLiteral("PEO.db"), QStringLiteral("full.db"));
        copyTable(QStringLiteral("indexed.db"), QStringLiteral("reference.db"));
        sqlite3Shell(QStringLiteral("reference.db"), importScript(earlier) + "PRAGMA wal_checkpoint(TRUNCATE);\n");
        QFile::copy(QStringLiteral("reference.db"), QStringLiteral("full-reference.db"));
        QFile::remove(earlier);
    }
    // Each table goes as soon as it has been timed: the rounds hold few at once on the disk.
    removeTable(QStringLiteral("PEO.db"));
    removeTable(QStringLiteral("reference.db"));

    Rounds load1;
    const QString reference = QStringLiteral("reference.db");
    for (int r = 0; r < rounds; ++r) {
        copyTable(QStringLiteral("empty.db"), QStringLiteral("PEO.db"));
        loader::LoadOutcome out;
        load1.add(kOurs, timed([&] { out = load(file, n); }));
        load1.add(kOursCommitted, out.seconds);
        removeTable(QStringLiteral("PEO.db"));

        copyTable(QStringLiteral("bare.db"), reference);
        load1.add(kImportIndex, timed([&] { sqlite3Shell(reference, importScript(file) + kReferenceIndexes); }));
        removeTable(reference);

        copyTable(QStringLiteral("indexed.db"), reference);
        load1.add(kImportIndexed, timed([&] { sqlite3Shell(reference, importScript(file)); }));
        removeTable(reference);

        for (const FloorRun &run : kFloors) {
            copyTable(QStringLiteral("empty.db"), QStringLiteral("floor.db"));
            const QList<QByteArray> floor =
                runProgram(floorProgram, run.options + QStringList{file, QStringLiteral("floor.db")})
                    .trimmed()
                    .split(' ');
            load1.add(run.name, floor.value(0).toDouble() + floor.value(1).toDouble() + floor.value(2).toDouble());
            load1.add(run.committedName, floor.value(0).toDouble());
            removeTable(QStringLiteral("floor.db"));
        }

        copyTable(QStringLiteral("full.db"), QStringLiteral("PEO.db"));
        load1.add(kOursFull, timed([&] { load(file, n); }));
        removeTable(QStringLiteral("PEO.db"));

        copyTable(QStringLiteral("full-reference.db"), reference);
        load1.add(kImportFull, timed([&] { sqlite3Shell(reference, importScript(file)); }));
        removeTable(reference);
        std::printf("round %d of %d done\n", r + 1, rounds);
        std::fflush(stdout);
    }
    std::printf("loads of %ld lines, each round's seconds (empty PEO, then a PEO holding %ld people); load average %s\n",
                n, n, loadAverage().c_str());
    load1.print(n);
    std::printf("ratios, medians of the rounds' own\n");
    ratio("fast load time / floor time (both with the copy of the log)", load1.pairedRatio(kOurs, kFloor),
          "aim <= 1.00");
    ratio("fast load time / floor time (both to the commit)", load1.pairedRatio(kOursCommitted, kFloorCommitted), "");
    ratio("fast load time / floor + journal time (with the copy of the log)", load1.pairedRatio(kOurs, kFloorJournal),
          "aim <= 1.00");
    ratio("fast load time / floor + journal time (to the commit)",
          load1.pairedRatio(kOursCommitted, kFloorJournalCommitted), "");
    ratio("fast load time / floor + journal, 32 rows a statement (with copy)",
          load1.pairedRatio(kOurs, kFloorRows), "");
    ratio("import-then-index time / fast load time", load1.pairedRatio(kImportIndex, kOurs), "aim >= 1.30");
    ratio("import into the indexed table time / fast load time", load1.pairedRatio(kImportIndexed, kOurs), "");
    ratio("into a full table: import time / fast load time", load1.pairedRatio(kImportFull, kOursFull),
          "aim >= 1.10");

    // Peak memory, each load in a fresh process.
    std::printf("peak resident memory of a load into an empty PEO (a process of its own)\n");
    for (const long lines : {n / 8, n / 4, n / 2, n, 2 * n}) {
        const QString part = QStringLiteral("rss-%1.txt").arg(lines);
        writePeopleFile(part, lines);
        const QList<QByteArray> kib = runProgram(QCoreApplication::applicationFilePath(),
                                                 {QStringLiteral("--rss"), part, QString::number(lines)})
                                          .trimmed()
                                          .split(' ');
        if (kib.size() == 2)
            std::printf("  %9ld lines: %7lld KiB before the load, %7lld KiB at its peak\n", lines, kib[0].toLongLong(),
                        kib[1].toLongLong());
        QFile::remove(part);
    }
    QDir::setCurrent(QDir::tempPath());
    return 0;
}
