/*
 * Runs the window that checks a text file against the field map of table PEO and then loads it,
 * with the long work on a worker thread. Init starts a check when a file name is already there. A
 * check that ends well enables the load, and startLoad turns back to a check if the file,
 * separator or field numbers have changed since. Both jobs go through launch, which joins the
 * previous worker first, and their progress and end come back as timer events. The worker leaves
 * its result in m_checkReport or m_loadOutcome before m_workDone is set, so the window reads a
 * finished result.
 */
#include "loader/FastLoadWindow.h"

#include "core/Globals.h"
#include "core/TableManagers.h"
#include "core/Thread.h"
#include "loader/DuplicateNames.h"
#include "loader/FastLoadCheck.h"
#include "loader/FastLoadRun.h"
#include "loader/FastLoadTexts.h"
#include "loader/FieldMapRows.h"
#include "loader/SeparatorList.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/SelectFileClass.h"
#include "platform/framework/windows/ToolbarClass.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/framework/windows/WindowResizeClass.h"
#include "platform/runtime/StopDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <atomic>
#include <functional>
#include <optional>
#include <stop_token>
#include <thread>

namespace {

const QString kNotOpened = QStringLiteral("archivo NO abierto");

// None also marks the time after a job has been dealt with, when TakeWindowEvent leaves timer
// events to the base class.
enum class Work { None, Check, Load };

QTreeWidget *NewList(const QStringList &headings)
{
    auto *list = new QTreeWidget;
    list->setHeaderLabels(headings);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setStretchLastSection(true);
    return list;
}

// Widgets and m_work are handled on the window's side. What the worker shares with it are the
// atomics, the two progress structures, the report, the outcome and m_tableNames.
class FastLoadWindow : public fw::WindowManager {
public:
    explicit FastLoadWindow(Thread &t) : WindowManager(t, t.Errors()), m_t(t)
    {
        ProcedureName = QStringLiteral("CargaRapida");
    }

    fw::Level Init() override;
    fw::Level Kill() override;
    QCoro::Task<fw::Level> TakeAccepted() override;
    QCoro::Task<fw::Level> TakeWindowEvent() override;

private:
    void createControls();
    void showMap();
    void startCheck();
    void startLoad();
    void launch(Work work, std::function<void(std::stop_token)> job);
    void stopWork();
    void showProgress();
    void workEnded();
    // On the worker: the work is done, whatever the worker does after it.
    void workFinished();
    void checkEnded();
    void loadEnded();
    void setWorking(bool working);
    void readNamesAhead();
    QString fileName() const { return m_fileText.text(); }
    char separator() const { return loader::separatorOf(m_separatorText); }

    Thread &m_t;
    fw::WindowResizeClass m_resizer;
    fw::ToolbarClass m_toolbar;
    fw::SelectFileClass m_fileLookup;

    rt::String<255> m_fileText;
    rt::CString<20> m_separatorText{";"};
    // Selects the rows of the field map. The load itself writes through m_t.Access.people, so a
    // change here alone would not send the records to another table.
    const QByteArray m_table = "PEO";
    // Bound to the check box. It counts in a load when the last check compared names, so a tick
    // left from an earlier map has no effect.
    std::uint8_t m_skipDuplicates = 0;

    // What the last check looked at, and whether it allows a load.
    std::vector<loader::MapRow> m_map;
    // The file and separator are kept as they were when the check began, since the user can edit
    // the controls afterwards. startLoad compares both with the current values.
    QString m_checkedFile;
    char m_checkedSeparator = ';';
    // Cleared when a check starts and after a completed load, and set again in checkEnded. A check
    // that is stopped or cannot open its file therefore leaves loading disabled.
    bool m_loadable = false;

    Work m_work = Work::None;
    // Set by the worker through workFinished and cleared in launch. It stays true after workEnded,
    // which is what silences the second call a load makes.
    std::atomic<bool> m_workDone{false};
    loader::WorkProgress m_checkProgress;
    loader::LoadProgress m_loadProgress;
    // Empty until a check has delivered its report, so setWorking tests it before reading
    // namesCompared.
    std::optional<loader::CheckReport> m_checkReport;
    std::optional<loader::LoadOutcome> m_loadOutcome;
    QString m_flaggedPath;
    QElapsedTimer m_since;

    QLineEdit *m_file = nullptr;
    QPushButton *m_find = nullptr;
    QPushButton *m_check = nullptr;
    QComboBox *m_separator = nullptr;
    QTreeWidget *m_mapList = nullptr;
    QProgressBar *m_checkBar = nullptr;
    QLabel *m_summary = nullptr;
    QTreeWidget *m_kinds = nullptr;
    QCheckBox *m_skip = nullptr;
    QPushButton *m_load = nullptr;
    QPushButton *m_stopButton = nullptr;
    QProgressBar *m_loadBar = nullptr;
    QLabel *m_state = nullptr;
    QLabel *m_result = nullptr;
    QPushButton *m_close = nullptr;

    // The table's names, kept for the checks and loads that compare them.
    loader::TableNames m_tableNames;

    // Last, so that they are stopped and joined before anything their work writes goes.
    std::jthread m_worker;
    std::jthread m_namesAhead;
};

// Rectangles are x, y, width and height within the 420 by 294 design. The result text, for
// example, starts at 236 and is 34 high, so it ends at 270, just above the close button at 274.
// Moving one control means checking its neighbours the same way.
void FastLoadWindow::createControls()
{
    fw::Controls c(*this);
    c.prompt(QStringLiteral("?LOC:ARCHIVO:PROMPT"), QStringLiteral("&Archivo:"), {6, 8, 0, 0});
    m_file = c.entry(QStringLiteral("?LOC:ARCHIVO"), {50, 6, 288, 12}, m_fileText, QStringLiteral("@s255"));
    fw::Controls::setTip(m_file, QStringLiteral("Archivo a cargar"), QStringLiteral("Archivo de texto a cargar"));
    m_find = c.button(QStringLiteral("?BUSCARARCHIVO"), QStringLiteral("..."), {342, 5, 18, 14});
    fw::Controls::name(m_find, QStringLiteral("Elegir archivo"));
    fw::Controls::setTip(m_find, QStringLiteral("Elegir el archivo"), QStringLiteral("Elegir el archivo a cargar"));
    m_check = c.button(QStringLiteral("?BREVISAR"), QStringLiteral("&Revisar"), {364, 5, 50, 14});
    fw::Controls::setTip(m_check, QStringLiteral("Revisar el archivo sin escribir nada"),
                         QStringLiteral("Revisar el archivo sin escribir nada"));

    c.prompt(QStringLiteral("?LOC:SEPARADOR:PROMPT"), QStringLiteral("&Separador:"), {6, 26, 0, 0});
    m_separator = loader::separatorList(c, {50, 24, 40, 12}, m_separatorText);

    c.prompt(QStringLiteral("?MAPA:PROMPT"), QStringLiteral("&Mapa de campos de PEO:"), {100, 26, 0, 0});
    m_mapList = static_cast<QTreeWidget *>(
        c.place(NewList({QStringLiteral("Orden"), QStringLiteral("Id."), QStringLiteral("Campo")}),
                QStringLiteral("?MAPA"), {100, 36, 314, 42}));
    fw::Controls::setStatusText(m_mapList,
                                QStringLiteral("El orden en que los valores de cada línea van a los campos"));

    c.prompt(QStringLiteral("?REVISION:PROMPT"), QStringLiteral("Revisión del archivo:"), {6, 84, 0, 0});
    m_checkBar =
        static_cast<QProgressBar *>(c.place(new QProgressBar, QStringLiteral("?PROGRESOREVISION"), {100, 83, 314, 10}));
    fw::Controls::name(m_checkBar, QStringLiteral("Revisión del archivo"));
    // Room for three lines: the summary of a large file checked against a full table.
    m_summary = c.prompt(QStringLiteral("?RESUMEN"), QString(), {6, 96, 408, 28});
    m_summary->setWordWrap(true);
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_kinds = static_cast<QTreeWidget *>(
        c.place(NewList({QStringLiteral("Observación"), QStringLiteral("Líneas"), QStringLiteral("Primeras líneas")}),
                QStringLiteral("?OBSERVACIONES"), {6, 126, 408, 58}));
    fw::Controls::name(m_kinds, QStringLiteral("Observaciones de la revisión"));
    // The first two columns get a set width and NewList stretches the last one, so extra width
    // goes to the line numbers. The design units are converted here because the header takes
    // pixels.
    m_kinds->header()->resizeSection(0, units().x(240));
    m_kinds->header()->resizeSection(1, units().x(40));

    m_skip = c.check(QStringLiteral("?LOC:OMITIR"), QStringLiteral("&Omitir duplicados"), {6, 188, 200, 10},
                     m_skipDuplicates);
    fw::Controls::setTip(m_skip,
                         QStringLiteral("No guardar las personas que ya están en la tabla o repetidas en el archivo"),
                         QStringLiteral("No guardar las líneas cuyo nombre y apellido ya están en la tabla o en una "
                                        "línea anterior del archivo"));

    m_load = c.button(QStringLiteral("?BCARGAR"), QStringLiteral("&Cargar"), {290, 202, 60, 16});
    fw::Controls::setTip(m_load, QStringLiteral("Cargar todas las líneas del archivo en la tabla"),
                         QStringLiteral("Cargar todas las líneas del archivo en la tabla, todas o ninguna"));
    m_stopButton = c.button(QStringLiteral("?BDETENER"), QStringLiteral("&Detener"), {354, 202, 60, 16});
    fw::Controls::setTip(m_stopButton, QStringLiteral("Detener sin guardar nada"),
                         QStringLiteral("Detener: la tabla queda como estaba"));
    m_loadBar = static_cast<QProgressBar *>(c.place(new QProgressBar, QStringLiteral("?PROGRESO"), {6, 205, 278, 10}));
    fw::Controls::name(m_loadBar, QStringLiteral("Progreso de la carga"));
    m_state = c.prompt(QStringLiteral("?ESTADO"), QString(), {6, 222, 400, 10});
    m_result = c.prompt(QStringLiteral("?RESULTADO"), QString(), {6, 236, 400, 34});
    m_result->setWordWrap(true);
    m_result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_close = c.button(QStringLiteral("?CLOSE"), QStringLiteral("C&errar"), {354, 274, 60, 16});
    fw::Controls::setTip(m_close, QStringLiteral("Cerrar la ventana"), QStringLiteral("Cerrar la ventana"));
}

// The window is opened and drawn before the field map is read and before a check starts, so both
// already have controls to show their results in.
fw::Level FastLoadWindow::Init()
{
    if (const fw::Level l = WindowManager::Init(); l != fw::Benign)
        return l;
    fw::WindowSpec design{QStringLiteral("FastLoadWindow"), QStringLiteral("Carga Rápida Desde Archivo"),
                          QSize(420, 294)};
    createWindow(design);
    // startCheck stores the last file checked in GLO::ARCTMP, so a window opened later starts with
    // that name. It is copied before createControls binds the entry to m_fileText.
    m_fileText = GLO::ARCTMP.text();
    createControls();
    FirstField = m_file;
    m_toolbar.Init(*this);
    AddItem(m_close, fw::RequestCancelled);
    openRelation(*m_t.Relate.IDCAMPOS);
    openRelation(*m_t.Relate.people);
    m_fileLookup.Init();
    m_fileLookup.ClearOnCancel = false;
    m_fileLookup.SetMask(QStringLiteral("Txt file"), QStringLiteral("*.txt"));
    m_fileLookup.addMask(QStringLiteral("Todos los archivos"), QStringLiteral("*"));
    m_fileLookup.WindowTitle = QStringLiteral("Elegir Archivo");
    open();
    // Only the list of the check grows with the window; what is above it
    // keeps its height, what is below it goes down with the bottom edge.
    using Resize = fw::WindowResizeClass;
    for (QWidget *w : std::initializer_list<QWidget *>{m_mapList, m_checkBar})
        Resize::setKind(w, Resize::Entry);
    for (QWidget *w : std::initializer_list<QWidget *>{m_skip, m_loadBar, m_state, m_result})
        Resize::setKind(w, Resize::Button);
    m_resizer.Init(*this, fw::WindowResizeClass::AppStrategy::Surface, true, false);
    display();
    // m_loadable is still false here, so this enables the file controls and leaves load, skip and
    // stop grey.
    setWorking(false);
    // startCheck reads the map again, but readNamesAhead works from m_map and needs it filled when
    // no file has been named yet.
    m_map = loader::readFieldMap(m_t, m_table);
    showMap();
    if (!m_fileText.isBlank())
        startCheck();
    else
        readNamesAhead();
    return fw::Benign;
}

// Both threads are stopped and joined before the base class closes down, so neither is still using
// the window's members or tables by then.
fw::Level FastLoadWindow::Kill()
{
    m_loadProgress.closing = true;
    stopWork();
    // Assigning an empty jthread asks the running one to stop and waits for it.
    m_namesAhead = {};
    return WindowManager::Kill();
}

// The list owns its items: clear() deletes the old ones, and giving the list as parent hands over
// each new one.
void FastLoadWindow::showMap()
{
    m_mapList->clear();
    for (const loader::MapRow &row : m_map) {
        auto *item = new QTreeWidgetItem(
            m_mapList, {QString::number(row.orden), QString::number(row.idcampo), row.campo.trimmed()});
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void FastLoadWindow::setWorking(bool working)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_file, m_find, m_check, m_separator})
        w->setEnabled(!working);
    // m_loadable has to be up to date before this call, which is why workEnded calls setWorking
    // after checkEnded or loadEnded.
    m_load->setEnabled(!working && m_loadable);
    // Only names the check compared can be left out.
    m_skip->setEnabled(!working && m_loadable && m_checkReport && m_checkReport->namesCompared);
    m_stopButton->setEnabled(working);
}

// While the user chooses the file, the table's names are read for the check
// to compare with (a check that comes sooner waits for them).
void FastLoadWindow::readNamesAhead()
{
    if (!loader::mapComparesNames(loader::fieldNumbers(m_map)))
        return;
    // The assignment stops and joins an earlier reading first, so at most one of these threads
    // runs at a time.
    m_namesAhead = std::jthread([this](std::stop_token stop) { m_tableNames.current(std::move(stop)); });
}

// The order matters: the old worker is joined, then the flag, clock, controls and timer are set,
// and the new thread starts last. A job that ends at once then finds everything in place for its
// timer event.
void FastLoadWindow::launch(Work work, std::function<void(std::stop_token)> job)
{
    // A check asked for again (events queued before the controls went grey) replaces the one running.
    stopWork();
    m_work = work;
    // Cleared after the join, because the old worker may set it up to its last step. A timer event
    // still queued from that worker then leads to a look at the progress and not to a false end.
    m_workDone = false;
    m_since.start();
    setWorking(true);
    setTimer(20);
    // For a check this workFinished is the first call and reports the end. A load has normally
    // reported through its callback already, and the call here then does nothing.
    m_worker = std::jthread([this, job = std::move(job)](std::stop_token stop) {
        job(std::move(stop));
        workFinished();
    });
}

// Runs on the worker, so it touches no widget: the queued call carries the post over to the
// window's thread.
void FastLoadWindow::workFinished()
{
    // The exchange lets the first caller through and turns later ones away, so one job posts one
    // end.
    if (m_workDone.exchange(true))
        return;
    // The window hears of the end at once, not at its next look at the progress.
    QMetaObject::invokeMethod(
        this, [this] { post(fw::Event::Timer); }, Qt::QueuedConnection);
}

// A check ends within a few thousand lines, a load with a roll back: a short wait.
void FastLoadWindow::stopWork()
{
    m_worker.request_stop();
    // Joining a jthread that has no thread throws, and that is its state before the first job.
    // After the join, whatever the job wrote is complete.
    if (m_worker.joinable())
        m_worker.join();
}

// Loading is disabled before anything else, so each way out of a check, early or late, leaves it
// off unless checkEnded turns it on.
void FastLoadWindow::startCheck()
{
    update();
    m_loadable = false;
    m_kinds->clear();
    m_checkBar->setValue(0);
    m_result->clear();
    m_state->clear();
    m_loadBar->reset();
    const QString path = fileName();
    if (path.isEmpty()) {
        m_summary->setText(QStringLiteral("Elija el archivo a cargar."));
        setWorking(false);
        return;
    }
    GLO::ARCTMP = path;
    // Read anew for each check, so changes made to the map while the window is open are taken in.
    m_map = loader::readFieldMap(m_t, m_table);
    showMap();
    m_summary->setText(QStringLiteral("Revisando el archivo…"));
    m_checkedFile = path;
    m_checkedSeparator = separator();
    m_checkReport.reset();
    // The worker gets its own copies of path, separator and field numbers, because the window may
    // replace m_map and the texts while the check runs.
    const std::vector<std::int16_t> fields = loader::fieldNumbers(m_map);
    const char sep = m_checkedSeparator;
    launch(Work::Check, [this, path, sep, fields](std::stop_token stop) {
        m_checkReport = loader::checkFile(path, sep, fields, m_checkProgress, std::move(stop), &m_tableNames);
    });
}

// Works in three steps: confirm that the last check still applies, make sure the table can be
// opened and written, then pack the request and launch it. Leaving during the first two steps
// writes no records.
void FastLoadWindow::startLoad()
{
    update();
    // A load follows the check it was offered on: another file, separator or map is checked first.
    const std::vector<loader::MapRow> map = loader::readFieldMap(m_t, m_table);
    // Only the field numbers and their sequence count. Renumbering the orders 1, 2, 3 to 10, 20,
    // 30 with the same fields gives an equal list and needs no new check; swapping two different
    // fields does.
    const bool sameMap = loader::fieldNumbers(map) == loader::fieldNumbers(m_map);
    if (!m_loadable || fileName() != m_checkedFile || separator() != m_checkedSeparator || !sameMap) {
        startCheck();
        return;
    }
    // The table made, its keys sound, through the managers, which report what fails.
    if (m_t.Access.people->UseFile() != fw::Benign)
        return;
    if (m_t.Access.people->file().isReadOnly()) {
        // The manager has said why ("Acceso Denegado"); the next load tries the open again.
        m_t.Access.people->file().close();
        m_result->setText(QStringLiteral("La tabla PEO no se puede escribir ahora. No se guardó ningún registro: la "
                                         "tabla quedó como estaba."));
        return;
    }
    loader::LoadRequest load;
    load.path = m_checkedFile;
    load.separator = m_checkedSeparator;
    load.fields = loader::fieldNumbers(m_map);
    // The load works on a copy of the thread's PEO record. loadEnded copies the buffer back after
    // a completed load, so a stopped or failed one leaves the record as it was.
    load.buffer = m_t.PEO;
    load.flaggedPath = loader::flaggedLinesPath(m_checkedFile);
    load.expectedLines = m_checkReport->lines;
    load.skipDuplicates = m_skipDuplicates && m_checkReport->namesCompared;
    load.tableNames = &m_tableNames;
    m_flaggedPath = load.flaggedPath;
    m_result->clear();
    // A thousand steps move the bar by tenths of a percent: 250,000 of 1,000,000 lines give 250.
    m_loadBar->setRange(0, 1000);
    m_loadBar->setValue(0);
    m_loadOutcome.reset();
    m_loadProgress.done = 0;
    // Kill and the close events set this flag, so it is cleared before a new load begins.
    m_loadProgress.closing = false;
    launch(Work::Load, [this, load](std::stop_token stop) {
        // Told as soon as the outcome is known, while the table finishes its own work.
        loader::runFastLoad(load, m_loadProgress, std::move(stop), {},
                            [this](const loader::LoadOutcome &outcome) {
                                // The outcome is copied before workFinished sets the flag, because
                                // the window may read m_loadOutcome as soon as the flag is true.
                                m_loadOutcome = outcome;
                                workFinished();
                            });
    });
}

void FastLoadWindow::showProgress()
{
    if (m_work == Work::Check) {
        const long long total = m_checkProgress.total.load();
        // The total can still be zero at the first looks, and dividing by it must be avoided.
        // Otherwise the bar takes whole percents: 3 of 4 gives 75.
        if (total > 0)
            m_checkBar->setValue(int(100 * m_checkProgress.done.load() / total));
        return;
    }
    const long long done = m_loadProgress.done.load();
    const long long total = m_loadProgress.total.load();
    if (total > 0)
        m_loadBar->setValue(int(1000 * std::min(done, total) / total));
    const auto phase = loader::LoadPhase(m_loadProgress.phase.load());
    m_state->setText(loader::loadProgressText(phase, done, total, double(m_since.nsecsElapsed()) / 1e9));
    // Once every line is written the keys are built and the load committed: too late to stop.
    m_stopButton->setEnabled(phase == loader::LoadPhase::Opening || phase == loader::LoadPhase::Loading);
}

// What the work left is complete once it is done; the worker itself may
// still be finishing (a load's table copying its log), and is joined when
// the next work starts or the window goes.
void FastLoadWindow::workEnded()
{
    // Cleared before the result is handled, so timer events that arrive while a box is open cannot
    // end the same job twice.
    const Work ended = std::exchange(m_work, Work::None);
    // The end may raise a box, whose own loop would let the timer run on.
    setTimer(0);
    if (ended == Work::Check)
        checkEnded();
    else if (ended == Work::Load)
        loadEnded();
    setWorking(false);
}

// Needs a report in place, which holds because the check stores it before m_workDone is set. The
// three ways out are a file not opened, a check stopped midway and a full report; only the last
// can allow a load.
void FastLoadWindow::checkEnded()
{
    const loader::CheckReport &report = *m_checkReport;
    if (!report.opened) {
        m_summary->setText(kNotOpened + QStringLiteral(": ") + QDir::toNativeSeparators(m_checkedFile));
        m_checkBar->setValue(0);
        rt::stop(kNotOpened);
        return;
    }
    if (report.stopped) {
        m_summary->setText(QStringLiteral("Revisión detenida."));
        return;
    }
    // The last look at the progress may have come before the end, so the bar is filled here.
    m_checkBar->setValue(100);
    m_summary->setText(loader::checkSummary(report, m_map));
    for (const loader::KindRow &row : loader::kindRows(report.tally)) {
        auto *item = new QTreeWidgetItem(m_kinds, {row.kind, row.lines, row.first});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(0, row.kind);
    }
    // An empty file gives no lines and leaves the load disabled. The kinds listed in the tally do
    // not block it by themselves.
    m_loadable = report.read.ok() && report.lines > 0;
}

// After an end other than Done, m_loadable stays true, so the same file can be loaded again
// without another check.
void FastLoadWindow::loadEnded()
{
    const loader::LoadOutcome &outcome = *m_loadOutcome;
    m_state->clear();
    if (outcome.end == loader::LoadEnd::Done) {
        m_t.PEO = outcome.buffer;
        m_loadBar->setValue(m_loadBar->maximum());
        m_state->setText(QStringLiteral("Líneas: %1").arg(loader::Count(outcome.lines)));
        // The file is in the table now: loading it again asks for a new look at it.
        m_loadable = false;
        // New records mean new names in the table, so they are read again for the next check. With
        // every line left out as a duplicate, records is 0 and the reading is skipped.
        if (outcome.records > 0)
            readNamesAhead();
    } else {
        m_loadBar->setValue(0);
    }
    // Written before any box opens, so the explanation is already set while the user answers it.
    m_result->setText(loader::loadResultText(outcome, m_flaggedPath));
    if (outcome.end == loader::LoadEnd::FileNotOpened) {
        rt::stop(kNotOpened);
    } else if (outcome.end == loader::LoadEnd::TableFailed) {
        m_t.Access.people->SetErrors(outcome.failure);
        m_t.Access.people->Throw(outcome.message);
    }
}

// The base class handles the event first, and its result is returned whatever this window does
// next. During a check the file controls still act, and a new check replaces the running one.
QCoro::Task<fw::Level> FastLoadWindow::TakeAccepted()
{
    const fw::Level result = co_await WindowManager::TakeAccepted();
    // While a load runs only "Detener" and the close act; what was queued before the controls went grey waits for
    // nothing.
    if (m_work == Work::Load && field() != m_stopButton)
        co_return result;
    if (field() == m_find) {
        update();
        // An empty answer means no file was chosen, so the current name and the last check stay as
        // they are.
        const QString chosen = m_fileLookup.Ask(false);
        if (!chosen.isEmpty()) {
            m_fileText = chosen;
            display(m_file);
            startCheck();
        }
    } else if (field() == m_file || field() == m_separator || field() == m_check) {
        startCheck();
    } else if (field() == m_load) {
        startLoad();
    } else if (field() == m_stopButton) {
        // Asks without joining, so the window keeps responding while the worker winds down. The
        // end arrives later as a timer event, as for a job that ran through.
        m_worker.request_stop();
    }
    co_return result;
}

// Timer events serve both the regular looks at the progress and the one posted by workFinished;
// m_workDone tells them apart.
QCoro::Task<fw::Level> FastLoadWindow::TakeWindowEvent()
{
    if (event() == fw::Event::Timer && m_work != Work::None) {
        if (m_workDone)
            workEnded();
        else
            showProgress();
    } else if (event() == fw::Event::CloseWindow || event() == fw::Event::CloseDown) {
        // The flag goes up before the stop is requested, so a load that is winding down can
        // already see that the window is closing. The wait ends before the base class handles the
        // event.
        m_loadProgress.closing = true;
        stopWork();
    }
    co_return co_await WindowManager::TakeWindowEvent();
}

} // namespace

// The window lives in the coroutine until Run ends, and its destructor joins any thread left. The
// Thread is held by reference throughout, so it must outlive the coroutine.
QCoro::Task<> fastLoadWindow(Thread &t)
{
    FastLoadWindow window(t);
    co_await window.Run();
}
