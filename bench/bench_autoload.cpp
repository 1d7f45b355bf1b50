// An automatic load through the real loader window, record forms and people
// table: "Procesar" on a file of `lines` lines, each confirmed by its form on
// the form's second timer event (every 30 ms). Its floor is lines x 2 x 30 ms,
// the time the timers alone take; the figure is the wall time against that
// floor. Then the resident memory after line 50 and after the last line: the
// forms and their windows must be freed as the run goes.
//
//   bench_autoload [lines=500]
#include "BenchSupport.h"
#include "Measure.h"

#include "core/Thread.h"
#include "loader/CatCargarDatos.h"
#include "platform/drivers/sqlite/W1252Collation.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/runtime/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Counts the record forms as they are shown, and takes the memory when the
// form after line 50 shows (50 forms have come and gone by then).
class FormCounter : public QObject {
public:
    int forms = 0;
    long afterLine50 = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("QuickWindow")) {
            ++forms;
            if (forms == 51)
                afterLine50 = statusKiB("VmRSS:");
        }
        return QObject::eventFilter(watched, event);
    }
};

QCoro::Task<> runLoader(Thread &t, bool &done)
{
    co_await CatCargarDatos(t);
    done = true;
}

void writeLines(const QString &name, int count)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly))
        std::abort();
    for (int i = 1; i <= count; ++i)
        f.write(QStringLiteral("Nombre %1;Pérez Muñoz %1;%2\n").arg(i).arg(i % 2 ? "F" : "M").toUtf8());
}

int storedRecords()
{
    sqlite3 *db = nullptr;
    int n = -1;
    if (sqlite3_open_v2("PEO.db", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        drv::registerNoCaseCollation(db);
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM PEO", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        else
            std::fprintf(stderr, "count: %s\n", sqlite3_errmsg(db));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    const int lines = argc > 1 ? std::atoi(argv[1]) : 500;
    // The offscreen platform says this of every window it shows.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (!message.contains(QLatin1String("propagateSizeHints")))
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    });
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());

    auto first = startFirstThread();
    auto t = std::make_unique<Thread>(25000);
    writeNamesMap(*t);
    writeLines(QStringLiteral("gente.txt"), lines);

    QElapsedTimer clock;
    qint64 ended = 0;
    long afterLast = 0;
    rt::setMessageBoxHandler([&](const rt::MessageBoxRequest &r) {
        if (r.text == QLatin1String("Proceso terminado")) {
            ended = clock.elapsed();
            afterLast = statusKiB("VmRSS:");
        } else {
            std::fprintf(stderr, "unexpected message: %s\n", qPrintable(r.text));
        }
        return r.defaultButton;
    });
    FormCounter counter;
    app.installEventFilter(&counter);

    bool done = false;
    runLoader(*t, done);
    fw::WindowManager *loader = fw::WindowManager::openWindows().back();
    QWidget *client = loader->window();
    auto *entry = client->findChild<QLineEdit *>(QStringLiteral("?GLO:ARCTMP"));
    entry->setText(QStringLiteral("gente.txt"));
    entry->setModified(true);
    emit entry->editingFinished();
    auto *mode = client->findChild<QComboBox *>(QStringLiteral("?GLO:OPERACION"));
    mode->setCurrentIndex(mode->findData(QStringLiteral("A")));
    emit mode->activated(mode->currentIndex());
    clock.start();
    client->findChild<QPushButton *>(QStringLiteral("?BPROCESAR"))->click();
    while (ended == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    const double floorMs = lines * 2 * 30.0;
    std::printf("automatic load of %d lines through the loader window, forms and table\n", lines);
    std::printf("  wall %10.0f ms   floor (lines x 2 x 30 ms) %10.0f ms   ratio %5.3f   (aim <= 1.1)\n", double(ended),
                floorMs, double(ended) / floorMs);
    std::printf("  %.2f ms per line against 60 ms; forms shown %d\n", double(ended) / lines, counter.forms);
    if (counter.afterLine50 > 0)
        std::printf("  resident after line 50 %ld KiB, after line %d %ld KiB, growth %ld KiB   (aim <= 2048)\n",
                    counter.afterLine50, lines, afterLast, afterLast - counter.afterLine50);
    std::printf("  records stored %d of %d\n", storedRecords(), lines);
    loader->topLevel()->close();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    t.reset();
    return 0;
}
