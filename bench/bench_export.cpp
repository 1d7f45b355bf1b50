// "Exportar a Archivo...", each figure side by side with its reference in one run:
// - the people a browse holds, written from memory along the names map, in
//   UTF-8 and in Windows-1252, against the same bytes written at once
//   through the same kind of file (the floor: what the disk takes);
// - the whole table through the window (the people read through the
//   driver, then written), from "Exportar" to the result shown, against the
//   sqlite3 C API reading the same columns in identifier order and writing
//   the lines with stdio.
// Best of several rounds, taken turn about.
//
//   bench_export [people=1000000] [rounds=3]
#include "BenchSupport.h"

#include "core/Thread.h"
#include "people/ExportWindow.h"
#include "people/PeopleExport.h"
#include "platform/framework/windows/WindowManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

const char *const kLast[] = {"García", "López",  "Martínez Soto", "Gómez", "Pérez de la Fuente",
                             "Muñoz",  "Farías", "Ibáñez",        "Peña",  "Rodríguez Núñez"};
const std::vector<std::int16_t> kNames = {2, 3, 4};

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

std::vector<PEO::RECORD> peopleInMemory(long n)
{
    std::vector<PEO::RECORD> all(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        PEO::RECORD &r = all[std::size_t(i)];
        r.ID = std::int32_t(i + 1);
        r.FIRSTNAME = QStringLiteral("Nombre %1").arg(i + 1);
        r.LASTNAME = QString::fromUtf8(kLast[i % long(std::size(kLast))]);
        r.GENDER = i % 2 ? QStringLiteral("F") : QStringLiteral("M");
    }
    return all;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The reference of the export from memory: its bytes, written at once.
double writeAtOnce(const QByteArray &bytes, const QString &path)
{
    QElapsedTimer t;
    t.start();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        std::abort();
    return seconds(t);
}

double exportFromMemory(const std::vector<PEO::RECORD> &people, people::Encoding encoding, const QString &path)
{
    people::ExportRequest request;
    request.path = path;
    request.separator = ';';
    request.encoding = encoding;
    request.fields = kNames;
    request.flaggedPath = people::flaggedPeoplePath(path);
    std::atomic<long long> done{0};
    QElapsedTimer t;
    t.start();
    const people::ExportOutcome o = people::writeExport(people, request, done, {});
    const double s = seconds(t);
    if (o.end != people::ExportEnd::Done || o.written != static_cast<long long>(people.size()))
        std::abort();
    return s;
}

// The reference of the whole table's export: sqlite3 reading, stdio writing.
double rawExport(const char *path, long n)
{
    QElapsedTimer t;
    t.start();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2("PEO.db", &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT FIRSTNAME, LASTNAME, GENDER FROM PEO ORDER BY ID", -1, &st, nullptr);
    std::FILE *out = std::fopen(path, "wb");
    long rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < 3; ++c) {
            if (c > 0)
                std::fputc(';', out);
            std::fwrite(sqlite3_column_text(st, c), 1, std::size_t(sqlite3_column_bytes(st, c)), out);
        }
        std::fputs("\r\n", out);
        ++rows;
    }
    std::fflush(out);
    fsync(fileno(out));
    std::fclose(out);
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (rows != n)
        std::abort();
    return seconds(t);
}

template <typename T>
T *control(fw::WindowManager *w, const char *name)
{
    return w->window()->findChild<T *>(QString::fromLatin1(name));
}

template <typename Done>
void waitFor(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct WindowFigures {
    double read = 0;  // the window open until it has read the table
    double write = 0; // "Exportar" until the result is shown
};

// The frame's "Exportar a Archivo..." without a browse: every person of the table.
WindowFigures exportThroughTheWindow(Thread &t, const QString &path)
{
    WindowFigures f;
    QElapsedTimer timer;
    timer.start();
    std::optional<QCoro::Task<>> task;
    task.emplace(exportAllPeople(t));
    fw::WindowManager *w = fw::WindowManager::openWindows().back();
    auto *exportButton = control<QPushButton>(w, "?BEXPORTAR");
    waitFor([&] { return exportButton->isEnabled(); });
    f.read = seconds(timer);
    control<QLineEdit>(w, "?LOC:ARCHIVO")->setText(path);
    auto *result = control<QLabel>(w, "?RESULTADO");
    timer.restart();
    exportButton->click();
    waitFor([&] { return result->text().startsWith(QStringLiteral("Exportación terminada")); });
    f.write = seconds(timer);
    control<QPushButton>(w, "?CLOSE")->click();
    waitFor([&] { return task->isReady(); });
    return f;
}

void line(const char *what, double figure, const char *reference, double ref, long n)
{
    std::printf("  %-44s %7.3f s  (%9.0f people/s)\n", what, figure, double(n) / figure);
    std::printf("  %-44s %7.3f s  ratio %.2f\n", reference, ref, figure / ref);
}

} // namespace

int main(int argc, char **argv)
{
    offscreenWithoutDisplay();
    QApplication app(argc, argv);
    const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    std::printf("%ld people, best of %d rounds; working in %s\n", n, rounds, qPrintable(dir.path()));

    const std::vector<PEO::RECORD> people = peopleInMemory(n);
    double utf8 = 1e9, w1252 = 1e9, utf8Floor = 1e9, w1252Floor = 1e9;
    for (int r = 0; r < rounds; ++r) {
        utf8 = std::min(utf8, exportFromMemory(people, people::Encoding::Utf8, QStringLiteral("utf8.txt")));
        utf8Floor = std::min(utf8Floor, writeAtOnce(fileBytes(QStringLiteral("utf8.txt")), QStringLiteral("floor.txt")));
        w1252 = std::min(w1252, exportFromMemory(people, people::Encoding::Windows1252, QStringLiteral("w1252.txt")));
        w1252Floor =
            std::min(w1252Floor, writeAtOnce(fileBytes(QStringLiteral("w1252.txt")), QStringLiteral("floor.txt")));
    }
    std::printf("the people a browse holds, written from memory (aim: 1,000,000 in at most 2 s)\n");
    line("UTF-8", utf8, "the same bytes written at once (reference)", utf8Floor, n);
    line("Windows-1252", w1252, "the same bytes written at once (reference)", w1252Floor, n);

    auto first = startFirstThread();
    auto t = std::make_unique<Thread>(0);
    writeNamesMap(*t);
    fillPeople(*t, n, [](long id) { return std::string_view(kLast[id % long(std::size(kLast))]); });
    WindowFigures best{1e9, 1e9};
    double raw = 1e9;
    for (int r = 0; r < rounds; ++r) {
        QFile::remove(QStringLiteral("tabla.txt"));
        const WindowFigures f = exportThroughTheWindow(*t, QDir::current().absoluteFilePath(QStringLiteral("tabla.txt")));
        best.read = std::min(best.read, f.read);
        best.write = std::min(best.write, f.write);
        raw = std::min(raw, rawExport("raw.txt", n));
    }
    if (fileBytes(QStringLiteral("tabla.txt")) != fileBytes(QStringLiteral("raw.txt")))
        std::printf("  (the window's file and the reference's differ)\n");
    std::printf("the whole table through the window, UTF-8\n");
    std::printf("  %-44s %7.3f s\n", "the table read through the driver", best.read);
    std::printf("  %-44s %7.3f s\n", "written, \"Exportar\" to the result shown", best.write);
    line("in all", best.read + best.write, "sqlite3 read and stdio write (reference)", raw, n);
    t.reset();
    first.reset();
    QDir::setCurrent(QDir::tempPath());
    return 0;
}
