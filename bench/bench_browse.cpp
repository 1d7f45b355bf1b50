// The people browse on a large table, each figure beside raw SQLite reading
// the same rows of the same file in the same run:
// - opening: the time until the list holds every person, and the process's
//   peak resident memory, against a SELECT of the four columns into a vector;
// - the last-name tab: the time until the list shows everybody in last-name
//   order, against the raw read in identifier order (and, for reference, a
//   raw read through the last-name index);
// - one keystroke of the last-name filter, a second one, and Backspace.
// Each measurement runs in a fresh process of its own (this program started
// again), so that peak memory belongs to what is measured.
//
// - following the table while another process writes it, measured by a
//   timer on the GUI thread that ticks every 2 ms: the longest stall (the
//   longest time between two ticks), the share of the time stalled (in gaps
//   of more than 20 ms) and the delay from the writer's commit (when another
//   connection first sees it) to the list showing the change (holding every
//   new person, painted since); for one person added, for a fast load of as
//   many people again, and for a writer that adds people one commit each,
//   back to back, as an automatic run does. Beside it, the people added
//   read once by a raw SELECT.
//
//   bench_browse [people=1000000] [runs=3]
#include "BenchSupport.h"
#include "Measure.h"
#include "Names.h"

#include "core/TableManagers.h"
#include "core/Thread.h"
#include "loader/FastLoadRun.h"
#include "people/Browsepeople.h"
#include "platform/drivers/sqlite/W1252Collation.h"
#include "platform/framework/lists/BrowseView.h"
#include "platform/framework/windows/WindowManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace {

// --- In a process of its own -------------------------------------------------------

struct RawRow {
    std::int32_t id;
    std::string first;
    std::string last;
    std::string gender;
};

// A SELECT of the four columns into a vector, as a program without a list would read them.
int rawChild(const char *order)
{
    const long before = statusKiB("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2("PEO.db", &db, SQLITE_OPEN_READONLY, nullptr);
    drv::registerNoCaseCollation(db);
    const std::string sql = std::string("SELECT ID, FIRSTNAME, LASTNAME, GENDER FROM PEO ") + order;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    std::vector<RawRow> rows;
    auto text = [st](int c) { return std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, c))); };
    while (sqlite3_step(st) == SQLITE_ROW)
        rows.push_back({sqlite3_column_int(st, 0), text(1), text(2), text(3)});
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::printf("%.3f %ld %ld %zu\n", ms, statusKiB("VmHWM:"), before, rows.size());
    return 0;
}

// Opens the browse; then the last-name tab, then filter keystrokes.
int browseChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    auto first = startFirstThread();
    auto t = std::make_unique<Thread>(0);
    const long before = statusKiB("VmRSS:");

    QElapsedTimer timer;
    timer.start();
    std::optional<QCoro::Task<>> task;
    task.emplace(Browsepeople(*t));
    fw::WindowManager *w = fw::WindowManager::openWindows().back();
    auto *list = w->window()->findChild<fw::BrowseView *>(QStringLiteral("?BROWSE:1"));
    const double open = timer.nsecsElapsed() / 1e6;
    const int rows = list->model()->rowCount();
    const long openPeak = statusKiB("VmHWM:");
    (void)list->grab();
    const double painted = timer.nsecsElapsed() / 1e6;

    // The last-name tab: until the list has been read again in that order.
    auto *sheet = w->window()->findChild<QTabWidget *>(QStringLiteral("?CURRENTTAB"));
    bool reread = false;
    QObject::connect(list->model(), &QAbstractItemModel::modelReset, [&] { reread = true; });
    timer.restart();
    sheet->setCurrentIndex(1);
    while (!reread)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double lastNameTab = timer.nsecsElapsed() / 1e6;
    const QString firstLast = list->model()->index(0, 2).data().toString();

    list->setFocus();
    timer.restart();
    pressKey(list, Qt::Key_E, QStringLiteral("e"));
    const double keystroke = timer.nsecsElapsed() / 1e6;
    const int afterE = list->model()->rowCount();
    timer.restart();
    pressKey(list, Qt::Key_Z, QStringLiteral("z"));
    const double second = timer.nsecsElapsed() / 1e6;
    const int afterZ = list->model()->rowCount();
    timer.restart();
    pressKey(list, Qt::Key_Backspace);
    const double backspace = timer.nsecsElapsed() / 1e6;
    const int afterBackspace = list->model()->rowCount();

    std::printf("%.3f %ld %ld %d %.3f %.3f %.3f %.3f %.3f %d %d %d %s\n", open, openPeak, before, rows, painted,
                lastNameTab, keystroke, second, backspace, afterE, afterZ, afterBackspace,
                firstLast.toUtf8().constData());
    std::fflush(stdout);
    w->window()->findChild<QPushButton *>(QStringLiteral("?CLOSE"))->click();
    while (!task->isReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    t.reset();
    first.reset();
    return 0;
}

// --- Following the table while another process writes ----------------------------

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Another process's writes: "one" person, "many" people one commit each,
// or a fast "load" of a file. Prints the time of its (last) commit.
int writerChild(const char *mode, long count, long firstId)
{
    QApplication app(*new int(1), new char *[1]{const_cast<char *>("writer")});
    auto first = startFirstThread();
    auto t = std::make_unique<Thread>(0);
    qint64 committed = 0;
    if (std::strcmp(mode, "load") == 0) {
        writePeopleFile(QStringLiteral("more.txt"), count, firstId);
        loader::LoadRequest request;
        request.path = QStringLiteral("more.txt");
        request.fields = {1, 2, 3, 4};
        request.flaggedPath = loader::flaggedLinesPath(request.path);
        request.expectedLines = count;
        loader::LoadProgress progress;
        // The load tells of its end only after writing its flagged lines out:
        // the commit is when another connection first sees the people.
        std::atomic<qint64> seen = 0;
        std::jthread watch([&seen](std::stop_token stop) {
            sqlite3 *db = nullptr;
            sqlite3_open_v2("PEO.db", &db, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &st, nullptr);
            std::int64_t version = -1;
            while (!stop.stop_requested()) {
                if (sqlite3_step(st) == SQLITE_ROW) {
                    const std::int64_t now = sqlite3_column_int64(st, 0);
                    if (version >= 0 && now != version)
                        seen = nowMs();
                    version = now;
                }
                sqlite3_reset(st);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            sqlite3_finalize(st);
            sqlite3_close(db);
        });
        loader::runFastLoad(request, progress, {}, {}, [&](const loader::LoadOutcome &) {
            watch.request_stop();
            watch.join();
            committed = seen ? seen.load() : nowMs();
        });
    } else {
        t->Relate.people->open();
        for (long i = 0; i < count; ++i) {
            t->Access.people->primeRecord();
            t->PEO.ID = std::int32_t(firstId + i);
            t->PEO.FIRSTNAME = "Otra";
            t->PEO.LASTNAME = "Persona";
            t->PEO.GENDER = "F";
            if (t->Access.people->insert() != fw::Benign)
                return 1;
            committed = nowMs();
        }
        t->Relate.people->close();
    }
    std::printf("%lld\n", committed);
    std::fflush(stdout);
    t.reset();
    first.reset();
    return 0;
}

// Opens the browse, then has a writer add people and times the GUI thread
// until the list shows them all.
int followChild(int argc, char **argv, const char *mode, long count, long firstId)
{
    QApplication app(argc, argv);
    auto first = startFirstThread();
    auto t = std::make_unique<Thread>(0);
    std::optional<QCoro::Task<>> task;
    task.emplace(Browsepeople(*t));
    fw::WindowManager *w = fw::WindowManager::openWindows().back();
    auto *list = w->window()->findChild<fw::BrowseView *>(QStringLiteral("?BROWSE:1"));
    list->setFocus();
    // Settled: the list read, its first follow done.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 2500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const int before = list->model()->rowCount();

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longest = 0;
    qint64 stalled = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 at = clock.elapsed();
        const qint64 gap = at - lastTick;
        longest = std::max(longest, gap);
        if (gap > 20)
            stalled += gap;
        if (gap > 12)
        lastTick = at;
    });
    ticks.start(2);
    QProcess writer;
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--writer"), QLatin1String(mode), QString::number(count), QString::number(firstId)});
    qint64 shown = 0;
    while (clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Shown: the list holds every new person and has been painted since.
        if (!shown && list->model()->rowCount() >= before + count) {
            (void)list->viewport()->grab();
            shown = nowMs();
        }
        if (shown && writer.state() == QProcess::NotRunning)
            break;
    }
    const double seconds = clock.elapsed() / 1000.0;
    ticks.stop();
    writer.waitForFinished(-1);
    const qint64 committed = writer.readAllStandardOutput().trimmed().toLongLong();
    std::printf("%lld %.3f %lld %d %d\n", longest, 100.0 * stalled / (seconds * 1000), shown ? shown - committed : -1,
                before, list->model()->rowCount());
    std::fflush(stdout);
    w->window()->findChild<QPushButton *>(QStringLiteral("?CLOSE"))->click();
    while (!task->isReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    t.reset();
    first.reset();
    return 0;
}

QList<QByteArray> runChild(const QStringList &arguments)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), arguments);
    p.waitForFinished(-1);
    return p.readAllStandardOutput().trimmed().split(' ');
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--raw") == 0)
        return rawChild(argv[2]);
    offscreenWithoutDisplay();
    if (argc > 4 && std::strcmp(argv[1], "--writer") == 0)
        return writerChild(argv[2], std::atol(argv[3]), std::atol(argv[4]));
    if (argc > 4 && std::strcmp(argv[1], "--follow") == 0)
        return followChild(argc, argv, argv[2], std::atol(argv[3]), std::atol(argv[4]));
    if (argc > 1 && std::strcmp(argv[1], "--browse") == 0)
        return browseChild(argc, argv);

    QCoreApplication app(argc, argv);
    const long people = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;

    // A directory of one's own keeps its table for the next run (and for a profiler).
    QTemporaryDir scratch;
    const QString kept = qEnvironmentVariable("TRASPASO_BENCH_DIR");
    QDir::setCurrent(kept.isEmpty() ? scratch.path() : kept);
    if (!kept.isEmpty() && QFile::exists(QStringLiteral("PEO.db"))) {
        std::printf("people of %s/PEO.db\n", kept.toUtf8().constData());
    } else {
        auto first = startFirstThread();
        auto t = std::make_unique<Thread>(0);
        QElapsedTimer setup;
        setup.start();
        const std::vector<std::string> &lasts = lastNames();
        std::uint64_t seed = 12345;
        fillPeople(*t, people, [&](long) -> std::string_view {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return lasts[(seed >> 33) % lasts.size()];
        });
        std::printf("%ld people written in %.1f s (%zu last names)\n", people, setup.nsecsElapsed() / 1e9,
                    lasts.size());
    }

    std::vector<double> open, painted, tab, e, z, back, rawId, rawTable, rawLast;
    std::vector<double> peak, raw, growth, rawGrowth;
    QList<QByteArray> b, r;
    for (int i = 0; i < runs; ++i) {
        // Taken turn about, so that neither side alone finds the file in the cache.
        r = runChild({QStringLiteral("--raw"), QStringLiteral("WHERE ID <> 0 ORDER BY ID")});
        rawId.push_back(r[0].toDouble());
        raw.push_back(r[1].toDouble());
        rawGrowth.push_back(r[1].toDouble() - r[2].toDouble());
        b = runChild({QStringLiteral("--browse")});
        if (b.size() < 13) {
            std::printf("the browse did not report: %s\n", b.join(' ').constData());
            return 1;
        }
        open.push_back(b[0].toDouble());
        peak.push_back(b[1].toDouble());
        growth.push_back(b[1].toDouble() - b[2].toDouble());
        painted.push_back(b[4].toDouble());
        tab.push_back(b[5].toDouble());
        e.push_back(b[6].toDouble());
        z.push_back(b[7].toDouble());
        back.push_back(b[8].toDouble());
        rawTable.push_back(runChild({QStringLiteral("--raw"), QString()})[0].toDouble());
        rawLast.push_back(
            runChild(
                {QStringLiteral("--raw"),
                 QStringLiteral("ORDER BY LASTNAME COLLATE %1, rowid").arg(QLatin1String(drv::kNoCaseCollation))})[0]
                .toDouble());
    }
    // Following: each run on a copy of the table, which the writers grow.
    struct Follow {
        const char *mode;
        long count;
        const char *what;
        std::vector<double> longest, share, delay, raw;
    };
    std::vector<Follow> follows = {{"one", 1, "one person added by another process", {}, {}, {}, {}},
                                   {"load", people, "a fast load of as many again by another process", {}, {}, {}, {}},
                                   {"many", 300, "300 people, one commit each, back to back", {}, {}, {}, {}}};
    const QString home = QDir::currentPath();
    for (int i = 0; i < runs; ++i) {
        for (Follow &f : follows) {
            QDir(home).mkpath(QStringLiteral("follow"));
            const QString copy = home + QStringLiteral("/follow/PEO.db");
            QFile::remove(copy);
            QFile::copy(home + QStringLiteral("/PEO.db"), copy);
            QDir::setCurrent(home + QStringLiteral("/follow"));
            const QList<QByteArray> out = runChild({QStringLiteral("--follow"), QLatin1String(f.mode),
                                                    QString::number(f.count), QString::number(people + 1)});
            // The reference: the people added, read once by a raw SELECT, as fast as any program could have them.
            const QList<QByteArray> reference =
                runChild({QStringLiteral("--raw"), QStringLiteral("WHERE rowid > %1").arg(people)});
            QDir::setCurrent(home);
            if (out.size() < 5) {
                std::printf("the follow did not report: %s\n", out.join(' ').constData());
                return 1;
            }
            f.longest.push_back(out[0].toDouble());
            f.share.push_back(out[1].toDouble());
            f.delay.push_back(out[2].toDouble());
            f.raw.push_back(reference[0].toDouble());
        }
    }

    std::printf("%ld people, median of %d runs; the list held %s rows, raw %s\n", people, runs, b[3].constData(),
                r[3].constData());
    auto line = [](const char *what, double ours, double ref, const char *unit) {
        std::printf("%-52s ours %10.1f %s   raw %10.1f %s   ratio %5.2f\n", what, ours, unit, ref, unit, ours / ref);
    };
    line("open: the list holds every person", median(open), median(rawId), "ms");
    line("open: and painted", median(painted), median(rawId), "ms");
    line("open: peak resident memory of the process", median(peak) / 1024, median(raw) / 1024, "MB");
    line("open: memory grown while reading", median(growth) / 1024, median(rawGrowth) / 1024, "MB");
    line("last-name tab, against the raw id-order read", median(tab), median(rawId), "ms");
    std::printf("%-52s raw %10.1f ms (raw table order %.1f ms); first after sorting: %s\n",
                "raw read through the last-name index", median(rawLast), median(rawTable), b[12].constData());
    std::printf(
        "filter keystroke \"e\": %.1f ms (%s rows), then \"z\": %.1f ms (%s rows), Backspace: %.1f ms (%s rows)\n",
        median(e), b[9].constData(), median(z), b[10].constData(), median(back), b[11].constData());
    std::printf("following the table, median of %d runs (aims: longest stall <= 50 ms, change shown within 1500 ms "
                "of its commit)\n",
                runs);
    std::printf("  shown: the list holds every new person and has been painted since; the commit: when another\n"
                "  connection first sees it; the reference: the rows added read once by a raw SELECT\n");
    for (const Follow &f : follows) {
        const bool met = median(f.longest) <= 50 && median(f.delay) >= 0 && median(f.delay) <= 1500;
        std::printf("  %-48s stall %4.0f ms (worst %3.0f)  stalled %4.1f%%  shown after %5.0f ms (worst %5.0f)   "
                    "raw read %6.1f ms   %s\n",
                    f.what, median(f.longest), *std::max_element(f.longest.begin(), f.longest.end()), median(f.share),
                    median(f.delay), *std::max_element(f.delay.begin(), f.delay.end()), median(f.raw),
                    met ? "aims met" : "aims NOT met");
    }
    return 0;
}
