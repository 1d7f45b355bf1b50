// Opening the people picker on a large table, read page by page, and moving
// through it: the time until its list shows the first rows, until End shows
// the last page, and per Page Down, each side by side with raw SQLite
// reading the same rows of the same file.
//
//   bench_picker [people=1000000] [runs=5] [pages=1000]
#include "BenchSupport.h"
#include "Measure.h"

#include "core/Thread.h"
#include "people/SeleccionarPeople.h"
#include "platform/drivers/sqlite/W1252Collation.h"
#include "platform/framework/lists/BrowseView.h"
#include "platform/framework/windows/WindowManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Times one picker session and one raw SQLite session per run over the same PEO.db, then prints
// the medians of both sides. main fills the table once; in each run runPicker drives the real
// window with key presses, and the row count it finds goes to runRaw, so both sides read pages of
// the same size. That is why the picker goes first in each run. The figures are kept in seconds in
// one vector per measure, in run order, and reduced here to a median, the first run and a ratio.
void report(const char *what, const std::vector<double> &ours, const std::vector<double> &raw)
{
    // Seconds are turned into milliseconds only when printed: medians of 0.012 s and 0.004 s print
    // as 12.000 ms, 4.000 ms and ratio 3.0, so a higher ratio means a slower picker. front() needs
    // at least one run on both sides.
    const double o = median(ours), r = median(raw);
    std::printf("%-38s ours %8.3f ms (first run %8.3f)   raw %8.3f ms (first run %8.3f)   ratio %5.1f\n", what, o * 1e3,
                ours.front() * 1e3, r * 1e3, raw.front() * 1e3, o / r);
}

// Times are in seconds. firstRows and shown count from the same start, so shown includes
// firstRows; end and pageDown each have a start of their own.
struct PickerTimes {
    double firstRows = 0; // the list holds its first page
    double shown = 0;     // and has been painted
    double end = 0;       // End: the last page
    double pageDown = 0;  // per Page Down from the top
    int rows = 0;
    int lastId = 0;
};

PickerTimes runPicker(Thread &t, int pages)
{
    PickerTimes r;
    QElapsedTimer timer;
    timer.start();
    std::optional<QCoro::Task<>> task;
    // The window is looked up right after this call, so the coroutine must have opened it before
    // first suspending; the newest window is then at the back of the list.
    task.emplace(SeleccionarPeople(t));
    fw::WindowManager *w = fw::WindowManager::openWindows().back();
    auto *list = w->window()->findChild<fw::BrowseView *>(QStringLiteral("?BROWSE:1"));
    r.firstRows = timer.nsecsElapsed() / 1e9;
    // Read before any key is pressed, so this is the size of the first page alone; runRaw uses it
    // as its LIMIT.
    r.rows = list->model()->rowCount();
    (void)list->grab();
    // grab() renders the list into a pixmap at once, so the painting is timed without waiting for
    // the event loop.
    r.shown = timer.nsecsElapsed() / 1e9;

    timer.restart();
    for (int i = 0; i < pages; ++i)
        pressKey(list, Qt::Key_PageDown);
    r.pageDown = timer.nsecsElapsed() / 1e9 / pages;

    timer.restart();
    pressKey(list, Qt::Key_End);
    r.end = timer.nsecsElapsed() / 1e9;
    // The model is asked for its row count again, since moving through the list may have changed
    // it since the first page.
    r.lastId = list->model()->index(list->model()->rowCount() - 1, PeopleList::Id).data().toInt();

    // The task is a local and the next run opens another window, so the coroutine has to run to
    // its end here, outside the timed parts.
    w->window()->findChild<QPushButton *>(QStringLiteral("?CLOSE"))->click();
    while (!task->isReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return r;
}

struct RawTimes {
    double firstRows = 0;
    double end = 0;
    double pageDown = 0;
};

// Leaves in lastId the ID of the last row read, which the caller binds as the start of the next
// page; with no rows lastId stays as it was. Column 0 is the rowid, so the four fields begin at 1.
int readRows(sqlite3_stmt *st, int &lastId)
{
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        lastId = sqlite3_column_int(st, 1);
        // What a row of the list holds: the four fields as text.
        for (int c = 1; c <= 4; ++c)
            (void)sqlite3_column_text(st, c);
        ++n;
    }
    // A statement must be reset before new values can be bound to it, as the page loop does.
    sqlite3_reset(st);
    return n;
}

// open, first page in identifier order, pages after it, the last page.
RawTimes runRaw(int page, int pages)
{
    RawTimes r;
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2("PEO.db", &db, SQLITE_OPEN_READONLY, nullptr);
    drv::registerNoCaseCollation(db);
    const char *cols = "SELECT rowid, ID, FIRSTNAME, LASTNAME, GENDER FROM PEO ";
    sqlite3_stmt *first = nullptr, *after = nullptr, *last = nullptr;
    sqlite3_prepare_v2(db, (QByteArray(cols) + "WHERE ID <> 0 ORDER BY ID LIMIT ?").constData(), -1, &first, nullptr);
    sqlite3_bind_int(first, 1, page);
    int lastId = 0;
    readRows(first, lastId);
    r.firstRows = timer.nsecsElapsed() / 1e9;

    // Each page seeks past the last ID seen instead of using OFFSET, so its cost does not grow
    // with depth. If a page of 20 ended at ID 20, the next one starts at the first ID above 20.
    sqlite3_prepare_v2(db, (QByteArray(cols) + "WHERE ID > ? AND ID <> 0 ORDER BY ID LIMIT ?").constData(), -1, &after,
                       nullptr);
    timer.restart();
    for (int i = 0; i < pages; ++i) {
        sqlite3_bind_int(after, 1, lastId);
        sqlite3_bind_int(after, 2, page);
        readRows(after, lastId);
    }
    r.pageDown = timer.nsecsElapsed() / 1e9 / pages;

    timer.restart();
    // Descending order takes the last page from the end without reading what comes before it.
    // Preparing this statement counts in the time, while the paging statement was prepared before
    // its timer started.
    sqlite3_prepare_v2(db, (QByteArray(cols) + "WHERE ID <> 0 ORDER BY ID DESC LIMIT ?").constData(), -1, &last,
                       nullptr);
    sqlite3_bind_int(last, 1, page);
    readRows(last, lastId);
    r.end = timer.nsecsElapsed() / 1e9;
    sqlite3_finalize(first);
    sqlite3_finalize(after);
    sqlite3_finalize(last);
    sqlite3_close(db);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    offscreenWithoutDisplay();
    QApplication app(argc, argv);
    const long people = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const int pages = argc > 3 ? std::atoi(argv[3]) : 1000;

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    auto first = startFirstThread();
    auto t = std::make_unique<Thread>(0);

    QElapsedTimer setup;
    setup.start();
    static const char *const lasts[] = {"Garcia", "Lopez", "Martinez", "Gomez", "Perez", "Sanchez", "Diaz", "Ruiz"};
    fillPeople(*t, people, [](long id) { return std::string_view(lasts[id % 8]); });
    std::printf("%ld people written in %.1f s\n", people, setup.nsecsElapsed() / 1e9);

    // ours holds first rows, painted, End and Page Down; raw has no painted figure, so its indexes
    // differ from 2 on.
    std::vector<double> ours[4], raw[3];
    int rows = 0, lastId = 0;
    for (int i = 0; i < runs; ++i) {
        const PickerTimes p = runPicker(*t, pages);
        const RawTimes q = runRaw(p.rows, pages);
        ours[0].push_back(p.firstRows);
        ours[1].push_back(p.shown);
        ours[2].push_back(p.end);
        ours[3].push_back(p.pageDown);
        raw[0].push_back(q.firstRows);
        raw[1].push_back(q.end);
        raw[2].push_back(q.pageDown);
        rows = p.rows;
        lastId = p.lastId;
    }
    std::printf("page of %d rows; End showed id %d; median of %d runs; Page Down: %d pages from the top\n", rows,
                lastId, runs, pages);
    report("open picker: first rows in the list", ours[0], raw[0]);
    // Raw SQLite paints nothing, so the painted time is set against the same raw first read as the
    // line above.
    report("open picker: first rows painted", ours[1], raw[0]);
    report("End: last page", ours[2], raw[1]);
    report("Page Down: one page", ours[3], raw[2]);
    first.reset();
    return 0;
}
