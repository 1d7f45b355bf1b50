// The fast load's check comparing the names of the lines with the table's
// and with each other, side by side in one run with the same check without
// the comparison (its reference), for a file of "first;last;gender" lines
// against a PEO holding as many people, all of them different:
// - the file loaded before (every line is in the table: a file loaded twice);
// - other people, each on two lines (half the lines repeat an earlier one);
// - other people (no line is in the table: every name is new);
// each with the table's names read before (as the window reads them while
// its user chooses the file) and read by the check itself; the read of the
// table's names alone; and the peak resident memory of a check in a process
// of its own, for tables of growing size and files of the table's people
// or of others, so that what grows with the table and what with the file can
// be told apart. Medians of paired rounds (with the comparison, then the
// reference), at least five.
//
//   bench_duplicates [lines=1000000] [rounds=5]
#include "Measure.h"

#include "core/Dictionary.h"
#include "core/Records.h"
#include "loader/DuplicateNames.h"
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
#include <string>
#include <thread>
#include <vector>

namespace {

const char *const kFirst[] = {"Ana",    "Luis",  "Pedro",  "Carmen", "Francisco", "Isabel", "Juan Carlos",
                              "Rosa",   "José",  "María",  "Ángel",  "Begoña",    "Íñigo",  "Raúl",
                              "Sofía",  "Jesús", "Manuel", "Lucía",  "Álvaro",    "Nuria"};
const char *const kLast[] = {"García", "López",  "Martínez Soto", "Gómez", "Pérez de la Fuente",
                             "Muñoz",  "Farías", "Ibáñez",        "Peña",  "Rodríguez"};
const std::int16_t kFields[] = {2, 3, 4};

// Lines of people that differ from each other, numbered from `from`: a
// first name, a last name with a letter code of the number, a gender. With
// `cycle`, the numbers start again at `from` after so many.
void writeFile(const QString &name, long n, long from, long cycle = 0)
{
    std::string bytes;
    bytes.reserve(std::size_t(n) * 36);
    for (long line = 0; line < n; ++line) {
        const long i = from + (cycle > 0 ? line % cycle : line);
        bytes += kFirst[i % long(std::size(kFirst))];
        bytes += ';';
        bytes += kLast[(i / 7) % long(std::size(kLast))];
        bytes += ' ';
        for (long k = i; k > 0; k /= 26)
            bytes += char('a' + k % 26);
        bytes += ';';
        bytes += i % 2 ? 'F' : 'M';
        bytes += '\n';
    }
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        std::abort();
}

void removeTable(const QString &file)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

// PEO made anew and filled with the file's people through the fast load.
void fillFrom(const QString &file, long lines)
{
    removeTable(QStringLiteral("PEO.db"));
    {
        drv::KeyedSession session;
        PEO::RECORD record;
        drv::KeyedFile table(session, Dct::people(), &record);
        if (!table.create())
            std::abort();
    }
    loader::LoadRequest request;
    request.path = file;
    request.fields.assign(std::begin(kFields), std::end(kFields));
    request.flaggedPath = QStringLiteral("fill.observadas.txt");
    loader::LoadProgress progress;
    const loader::LoadOutcome out = loader::runFastLoad(request, progress, {});
    if (out.end != loader::LoadEnd::Done || out.records != lines)
        std::abort();
}

loader::CheckReport check(const QString &file, loader::TableNames *names)
{
    loader::WorkProgress progress;
    return loader::checkFile(file, ';', kFields, progress, {}, names);
}

long long kindCount(const loader::CheckReport &r, loader::LineKind kind)
{
    int index = 0;
    while ((1u << index) != kind)
        ++index;
    return r.tally.count[std::size_t(index)];
}

// The machine's load over the last minute, beside figures taken on a shared machine.
double loadAverage()
{
    double load = -1;
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1;
        std::fclose(f);
    }
    return load;
}

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// In a process of its own: one check, then the peak resident memory.
int rssChild(const QString &file, bool compare)
{
    const long before = statusKiB("VmHWM:");
    loader::TableNames names;
    const loader::CheckReport r = check(file, compare ? &names : nullptr);
    std::printf("%ld %ld %lld\n", before, statusKiB("VmHWM:"), r.lines);
    return 0;
}

long childPeak(const QString &file, bool compare)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--rss"), file, compare ? QStringLiteral("1") : QStringLiteral("0")});
    child.waitForFinished(-1);
    const QList<QByteArray> kib = child.readAllStandardOutput().trimmed().split(' ');
    return kib.size() == 3 ? kib[1].toLong() : -1;
}

// The check of the file with the names compared, then without (the
// reference), round after round, each figure the median of its rounds and
// the ratio the median of the rounds' own ratios: the table's names read
// once before the rounds (as the window reads them while its user chooses
// the file). The same check with them read anew follows in each round.
void compareChecks(const char *what, const QString &file, long n, int rounds, loader::LineKind expected)
{
    std::vector<double> plain;
    std::vector<double> kept;
    std::vector<double> cold;
    std::vector<double> ratios;
    long long found = 0;
    loader::TableNames names;
    names.current();
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        const loader::CheckReport with = check(file, &names);
        kept.push_back(seconds(t));
        t.restart();
        const loader::CheckReport without = check(file, nullptr);
        plain.push_back(seconds(t));
        ratios.push_back(kept.back() / plain.back());
        loader::TableNames fresh;
        t.restart();
        const loader::CheckReport withRead = check(file, &fresh);
        cold.push_back(seconds(t));
        if (without.lines != n || with.lines != n || !with.namesCompared || withRead.lines != n)
            std::abort();
        found = kindCount(with, expected);
        if (kindCount(withRead, expected) != found)
            std::abort();
    }
    std::printf("%s: %lld lines flagged as %s\n", what, found,
                expected == loader::InTable ? "already in the table" : "repeated in the file");
    std::printf("  check comparing names, the table's read before  %8.3f s  (%9.0f lines/s)\n", median(kept),
                double(n) / median(kept));
    std::printf("  check without them (reference)                  %8.3f s  (%9.0f lines/s)\n", median(plain),
                double(n) / median(plain));
    std::printf("  check comparing names, reading the table's      %8.3f s\n", median(cold));
    std::printf("  ratio to the reference: %.2f (aim: at most 2%s); %.2f reading the table's names; load %.1f\n",
                median(ratios), median(ratios) <= 2.0 ? ", met" : ", NOT met", median(cold) / median(plain),
                loadAverage());
}

// The table's names read alone, as the window reads them ahead.
void readNames(long n, int rounds)
{
    std::vector<double> times;
    std::size_t bytes = 0;
    for (int r = 0; r < rounds; ++r) {
        loader::TableNames names;
        QElapsedTimer t;
        t.start();
        const loader::TableNames::Snapshot s = names.current();
        times.push_back(seconds(t));
        if (!s.read || s.people != n)
            std::abort();
        bytes = s.names->memoryBytes();
    }
    std::printf("the names of %ld people read from PEO: %.3f s, %.1f MiB held (%.0f bytes a person)\n", n,
                median(times), double(bytes) / (1024.0 * 1024.0), double(bytes) / double(n));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--rss") == 0)
        return rssChild(QString::fromLocal8Bit(argv[2]), std::strcmp(argv[3], "1") == 0);

    const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int rounds = std::max(5, argc > 2 ? std::atoi(argv[2]) : 5);

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    std::printf("%ld lines against %ld people, medians of %d paired rounds, on %u threads; working in %s\n", n, n,
                rounds, std::thread::hardware_concurrency(), qPrintable(dir.path()));

    const QString same = QStringLiteral("same.txt");
    const QString others = QStringLiteral("others.txt");
    writeFile(same, n, 1);
    writeFile(others, n, n + 1);
    fillFrom(same, n);
    readNames(n, rounds);
    compareChecks("the file loaded before (every line is in the table)", same, n, rounds, loader::InTable);
    {
        // Every line twice over: the second half repeats the first.
        const QString twice = QStringLiteral("twice.txt");
        writeFile(twice, n / 2, 3 * n);
        QFile f(twice);
        f.open(QIODevice::ReadOnly);
        const QByteArray half = f.readAll();
        f.close();
        f.open(QIODevice::WriteOnly);
        f.write(half + half);
        f.close();
        compareChecks("other people, each twice", twice, 2 * (n / 2), rounds, loader::RepeatedInFile);
    }
    compareChecks("other people (no line is in the table)", others, n, rounds, loader::InTable);

    std::printf("peak resident memory of a check of %ld lines (a process of its own), in KiB\n", n);
    std::printf("  %9s  %14s %24s %18s\n", "people", "not comparing", "lines of the table's", "lines of others");
    for (const long people : {n / 4, n / 2, n}) {
        const QString table = QStringLiteral("table.txt");
        writeFile(table, people, 1);
        fillFrom(table, people);
        const QString ofTable = QStringLiteral("of-table.txt");
        const QString ofOthers = QStringLiteral("of-others.txt");
        writeFile(ofTable, n, 1, people);
        writeFile(ofOthers, n, 10 * n);
        std::printf("  %9ld  %14ld %24ld %18ld\n", people, childPeak(ofTable, false), childPeak(ofTable, true),
                    childPeak(ofOthers, true));
        for (const QString &f : {table, ofTable, ofOthers})
            QFile::remove(f);
    }
    QDir::setCurrent(QDir::tempPath());
    return 0;
}
