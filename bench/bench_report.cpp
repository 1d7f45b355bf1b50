// The people report for the people of one last name, as the browse's Print
// runs it: the time until every page is laid out (the preview opens on them)
// and until the preview shows page 1, against raw SQLite reading the same
// people into a vector, in the same run. The same people are then printed to
// a PDF file through the preview.
//
//   bench_report [people of the name=10000] [other people=90000] [runs=5]
#include "BenchSupport.h"
#include "Measure.h"

#include "core/Globals.h"
#include "core/Thread.h"
#include "people/PrintPEOKeyLastName.h"
#include "platform/drivers/sqlite/W1252Collation.h"
#include "platform/framework/reports/PrintPreviewClass.h"
#include "platform/framework/reports/PrintPreviewPane.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/runtime/PrintDialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolButton>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

const char *const kName = "Garcia";

void report(const char *what, const std::vector<double> &ours, const std::vector<double> &raw)
{
    const double o = median(ours), r = median(raw);
    std::printf("%-40s ours %8.1f ms (first run %8.1f)   raw %7.1f ms   ratio %5.1f\n", what, o * 1e3,
                ours.front() * 1e3, r * 1e3, o / r);
}

fw::PrintPreviewClass *openPreview()
{
    for (fw::WindowManager *w : fw::WindowManager::openWindows()) {
        if (auto *p = dynamic_cast<fw::PrintPreviewClass *>(w); p && p->isOpen())
            return p;
    }
    return nullptr;
}

struct Times {
    double laidOut = 0; // every page laid out: the preview opens on them
    double pageOne = 0; // the preview has drawn page 1 and painted itself
    double printed = 0; // every page printed to a PDF file
    int pages = 0;
};

Times runReport(Thread &t, bool print)
{
    Times r;
    QElapsedTimer timer;
    fw::PrintPreviewPane *pane = nullptr;
    bool pageOne = false;
    t.PEO.LASTNAME = kName;
    t.GlobalRequest = fw::ProcessRecord;
    timer.start();
    std::optional<QCoro::Task<>> task;
    task.emplace(PrintPEO::KeyLastName(t));
    fw::PrintPreviewClass *preview = nullptr;
    while (!preview) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        preview = openPreview();
        if (preview && !pane) {
            r.laidOut = timer.nsecsElapsed() / 1e9;
            pane = preview->pane();
        }
    }
    r.pages = preview->pageCount();
    const std::vector<int> shown = pane->shownPages();
    pageOne = !shown.empty() && shown.front() == 1;
    (void)preview->topLevel()->grab();
    r.pageOne = timer.nsecsElapsed() / 1e9;
    if (!pageOne)
        std::printf("the preview did not show page 1\n");
    if (print) {
        timer.restart();
        preview->window()->findChild<QToolButton *>(QStringLiteral("?TBARPRINT"))->click();
    } else {
        preview->window()->findChild<QToolButton *>(QStringLiteral("?TBAREXIT"))->click();
    }
    while (!task->isReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (print)
        r.printed = timer.nsecsElapsed() / 1e9;
    return r;
}

// The same people read in key order into a vector.
double runRaw(long &rows)
{
    struct Row {
        int id;
        QByteArray first, last, gender;
    };
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2("PEO.db", &db, SQLITE_OPEN_READONLY, nullptr);
    drv::registerNoCaseCollation(db);
    sqlite3_stmt *st = nullptr;
    const QByteArray collation(drv::kNoCaseCollation);
    const QByteArray sql = "SELECT ID, FIRSTNAME, LASTNAME, GENDER FROM PEO WHERE LASTNAME = ? COLLATE " + collation
        + " ORDER BY LASTNAME COLLATE " + collation + ", rowid";
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, kName, -1, SQLITE_STATIC);
    std::vector<Row> out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        out.push_back({sqlite3_column_int(st, 0), reinterpret_cast<const char *>(sqlite3_column_text(st, 1)),
                       reinterpret_cast<const char *>(sqlite3_column_text(st, 2)),
                       reinterpret_cast<const char *>(sqlite3_column_text(st, 3))});
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    rows = long(out.size());
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    offscreenWithoutDisplay();
    QApplication app(argc, argv);
    const long named = argc > 1 ? std::atol(argv[1]) : 10000;
    const long others = argc > 2 ? std::atol(argv[2]) : 90000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    auto first = startFirstThread();
    INIMgr.Init(QStringLiteral("./traspaso.INI"), fw::INIClass::Mode::IniFile);
    auto t = std::make_unique<Thread>(0);
    static const char *const lasts[] = {"Lopez", "Martinez", "Gomez", "Perez", "Sanchez", "Diaz", "Ruiz", "Abad"};
    fillPeople(*t, named + others, [&](long id) {
        // The people of the name spread over the table, as years of loading leave them.
        const bool ofName = (id * named) / (named + others) != ((id - 1) * named) / (named + others);
        return std::string_view(ofName ? kName : lasts[id % 8]);
    });
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    rt::setPrintDialogHandler([&](QPrinter &printer, int) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return rt::PrintChoice{true, 0, 0};
    });

    std::vector<double> laidOut, pageOne, raw;
    int pages = 0;
    long rows = 0;
    for (int i = 0; i < runs; ++i) {
        const Times r = runReport(*t, false);
        raw.push_back(runRaw(rows));
        laidOut.push_back(r.laidOut);
        pageOne.push_back(r.pageOne);
        pages = r.pages;
    }
    const Times printed = runReport(*t, true);
    std::printf("%ld people of the name among %ld; %d pages; raw read %ld rows; median of %d runs\n", named,
                named + others, pages, rows, runs);
    report("every page laid out (preview opens)", laidOut, raw);
    report("preview shows page 1", pageOne, raw);
    std::printf("%-40s ours %8.1f ms for %d pages, %.0f KiB\n", "printed to a PDF file", printed.printed * 1e3, pages,
                QFileInfo(pdf).size() / 1024.0);
    INIMgr.Kill();
    t.reset();
    first.reset();
    return 0;
}
