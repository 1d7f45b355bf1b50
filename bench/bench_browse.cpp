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
//   bench_browse [people=1000000] [runs=3]
#include "BenchSupport.h"
#include "Measure.h"

#include "core/Thread.h"
#include "people/Browsepeople.h"
#include "platform/drivers/sqlite/W1252Collation.h"
#include "platform/framework/lists/BrowseView.h"
#include "platform/framework/windows/WindowManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Last names with the letters of Spanish names, thousands of them, in many
// people each; first names all different.
std::vector<std::string> lastNames()
{
    static const char *const heads[] = {"Gar",    "Ló",   "Mar", "Gó",  "Pé", "Sán", "Dí",  "Ru",
                                        "Hernán", "Jimé", "Mu",  "Ál",  "Ro", "Na",  "Ñu",  "Or",
                                        "Ca",     "Ve",   "Zu",  "Ibá", "Be", "Fe",  "Qui", "Ú"};
    static const char *const middles[] = {"", "ci", "ra", "no", "ñe", "li", "me", "ta", "vi", "dri", "güe"};
    static const char *const tails[] = {"a", "ez", "dez", "ino", "os", "ón", "illa", "uz", "al", "ero", "iz", "ana"};
    std::vector<std::string> out;
    for (const char *h : heads)
        for (const char *m : middles)
            for (const char *t : tails)
                out.push_back(std::string(h) + m + t);
    return out;
}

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
        const std::vector<std::string> lasts = lastNames();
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
    return 0;
}
