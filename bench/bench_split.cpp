// Splitting lines and assigning their pieces to the people record, against a
// plain memchr scan that only finds the separators of the same bytes: lines
// per second for each and the ratio, the median of rounds taken turn about.
// The split is timed twice, as the platform does it (16 bytes at a time
// where it can) and with one memchr per piece as it did before, and the
// records the two make are compared line by line. A last figure shows the
// same split through the loader's routine, which walks the field map in its
// table for every line.
//
//   bench_split [lines=1000000] [rounds=9] [tableLines=20000]
#include "BenchSupport.h"
#include "Measure.h"

#include "core/Globals.h"
#include "core/TableManagers.h"
#include "loader/AsignarValores.h"
#include "loader/LineSplit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Windows-1252 names; every fourth line takes its names from the accented ones.
const char *const kFirst[] = {"Ana",    "Luis",        "Pedro", "Carmen", "Francisco",
                              "Isabel", "Juan Carlos", "Rosa",  "Manuel", "Dolores"};
const char *const kFirstAccented[] = {"Jos\xE9",
                                      "Mar\xED"
                                      "a",
                                      "\xC1ngel",
                                      "Bego\xF1"
                                      "a",
                                      "\xCD\xF1igo",
                                      "Ra\xFAl",
                                      "Sof\xED"
                                      "a",
                                      "Jes\xFAs"};
const char *const kLast[] = {"Garcia",  "Lopez", "Martinez Soto", "Gomez",    "Perez de la Fuente",
                             "Sanchez", "Diaz",  "Ruiz",          "Hernandez"};
const char *const kLastAccented[] = {"Mu\xF1oz",
                                     "Far\xED"
                                     "as",
                                     "Garc\xED"
                                     "a M\xE1rquez",
                                     "Ib\xE1\xF1"
                                     "ez",
                                     "Pe\xF1"
                                     "a",
                                     "Rodr\xED"
                                     "guez",
                                     "Nu\xF1"
                                     "ez Y\xE1\xF1"
                                     "ez"};

struct Lines {
    std::string bytes;
    std::vector<std::string_view> lines;
};

Lines makeLines(long n)
{
    Lines l;
    l.bytes.reserve(std::size_t(n) * 24);
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    spans.reserve(std::size_t(n));
    std::uint32_t seed = 12345;
    auto rnd = [&seed](std::uint32_t m) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % m;
    };
    for (long i = 0; i < n; ++i) {
        const std::size_t start = l.bytes.size();
        const bool accented = i % 4 == 0;
        l.bytes += accented ? kFirstAccented[rnd(std::size(kFirstAccented))] : kFirst[rnd(std::size(kFirst))];
        l.bytes += ';';
        l.bytes += accented ? kLastAccented[rnd(std::size(kLastAccented))] : kLast[rnd(std::size(kLast))];
        l.bytes += ';';
        l.bytes += rnd(2) ? 'F' : 'M';
        spans.emplace_back(start, l.bytes.size() - start);
        l.bytes += '\n';
    }
    for (const auto &[start, length] : spans)
        l.lines.emplace_back(l.bytes.data() + start, length);
    return l;
}

// The reference: every separator of every line found, nothing else done.
std::uint64_t scanSeparators(const Lines &l)
{
    std::uint64_t sum = 0;
    for (const std::string_view line : l.lines) {
        const char *p = line.data();
        const char *end = p + line.size();
        while (const void *found = std::memchr(p, ';', std::size_t(end - p))) {
            p = static_cast<const char *>(found) + 1;
            sum += std::uint64_t(p - line.data());
        }
    }
    return sum;
}

const std::int16_t kFields[] = {2, 3, 4};

template <loader::SplitScan Scan>
std::uint64_t splitAndAssign(const Lines &l, PEO::RECORD &record)
{
    std::uint64_t sum = 0;
    for (const std::string_view line : l.lines) {
        loader::splitAndAssignBy<Scan>(record, loader::clipLine(line), ';', kFields);
        sum += std::uint8_t(record.FIRSTNAME.data[0]) + std::uint8_t(record.LASTNAME.data[1])
            + std::uint8_t(record.GENDER.data[0]);
    }
    return sum;
}

// Lines whose records differ between the two scans.
long differingRecords(const Lines &l)
{
    long differ = 0;
    PEO::RECORD a, b;
    for (const std::string_view line : l.lines) {
        loader::splitAndAssignBy<loader::SplitScan::Memchr>(a, loader::clipLine(line), ';', kFields);
        loader::splitAndAssign(b, loader::clipLine(line), ';', kFields);
        differ += std::memcmp(&a, &b, sizeof a) != 0;
    }
    return differ;
}

template <typename F>
double seconds(F &&f, std::uint64_t &sink)
{
    QElapsedTimer timer;
    timer.start();
    sink += f();
    return double(timer.nsecsElapsed()) / 1e9;
}

// The field map of "PEO" in a scratch table, and the loader's routine over the first lines.
double throughTheTable(Thread &t, const Lines &l, long n)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    double s = 0;
    {
        writeNamesMap(t);
        t.Relate.IDCAMPOS->open();
        QElapsedTimer timer;
        timer.start();
        for (long i = 0; i < n && i < long(l.lines.size()); ++i) {
            const std::string_view line = l.lines[std::size_t(i)];
            ASIGNARVALORES(t, QByteArray::fromRawData(line.data(), qsizetype(line.size())), ';', "PEO");
        }
        s = double(timer.nsecsElapsed()) / 1e9;
        t.Relate.IDCAMPOS->close();
    }
    QDir::setCurrent(previous);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
    const long tableLines = argc > 3 ? std::atol(argv[3]) : 20000;

    auto first = startFirstThread();

    const Lines lines = makeLines(n);
    std::size_t accented = 0;
    for (const std::string_view line : lines.lines)
        accented += std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });

    std::uint64_t sink = 0;
    PEO::RECORD record;
    std::vector<double> vector, before, scan;
    for (int r = 0; r < rounds; ++r) {
        scan.push_back(seconds([&] { return scanSeparators(lines); }, sink));
        vector.push_back(seconds([&] { return splitAndAssign<loader::kSplitScan>(lines, record); }, sink));
        before.push_back(seconds([&] { return splitAndAssign<loader::SplitScan::Memchr>(lines, record); }, sink));
    }
    std::printf("%ld lines, %zu with accented letters, %zu bytes; median of %d rounds taken turn about\n", n, accented,
                lines.bytes.size(), rounds);
    auto figures = [](const char *what, const std::vector<double> &s) {
        std::printf("%-28s", what);
        for (const double v : s)
            std::printf(" %6.2f", v * 1e3);
        std::printf("  ms\n");
    };
    figures("memchr scan, each round", scan);
    figures("split, each round", vector);
    figures("split by memchr, each round", before);
    // Each round's split against the scan run just before it: a stretch
    // when the shared machine is slow weighs on both alike.
    std::vector<double> ratio, ratioBefore;
    for (std::size_t r = 0; r < scan.size(); ++r) {
        ratio.push_back(scan[r] / vector[r]);
        ratioBefore.push_back(scan[r] / before[r]);
    }
    std::printf("%-28s", "ratio, each round");
    for (const double x : ratio)
        std::printf(" %6.2f", x);
    std::printf("\n");
    const double v = median(vector), b = median(before), s = median(scan);
    const char *scanName = loader::kSplitScan == loader::SplitScan::Sse2 ? "16 bytes at a time (SSE2)" : "memchr";
    std::printf("split and assign, %-26s %12.0f lines/s  (%7.2f ms)\n", scanName, double(n) / v, v * 1e3);
    std::printf("split and assign, one memchr a piece %9.0f lines/s  (%7.2f ms)\n", double(n) / b, b * 1e3);
    std::printf("memchr scan                          %9.0f lines/s  (%7.2f ms)\n", double(n) / s, s * 1e3);
    std::printf("ratio (split / scan speed), median of the rounds' ratios %.2f (aim 0.50); of the medians %.2f\n",
                median(ratio), s / v);
    std::printf("the same by one memchr a piece: %.2f; of the medians %.2f\n", median(ratioBefore), s / b);
    std::printf("records that differ between the two splits: %ld of %ld lines\n", differingRecords(lines), n);

    const double table = throughTheTable(*first, lines, tableLines);
    std::printf("ASIGNARVALORES through the field-map table: %.0f lines/s over %ld lines\n", double(tableLines) / table,
                tableLines);
    std::printf("(checksum %llu)\n", static_cast<unsigned long long>(sink));
    DctKill(*first);
    first.reset();
    GlobalErrors.Kill();
    return 0;
}
