/*
 * Exports people to a text file from a window, taking either a list handed in or the whole table,
 * which it reads first. Reading and writing run one at a time on a worker thread that launch()
 * starts, while the controls are touched on the window's thread alone. The worker shows its
 * progress through an atomic count and its end through a flag and a posted timer event;
 * workEnded() then joins it and reads the results. startExport() checks file, map and separator in
 * turn before it fills the request and starts the writing.
 */
#include "people/ExportWindow.h"

#include "core/Dictionary.h"
#include "core/FieldMap.h"
#include "core/TableManagers.h"
#include "core/Thread.h"
#include "people/PeopleExport.h"
#include "platform/drivers/KeyedFile.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/SelectFileClass.h"
#include "platform/framework/windows/ToolbarClass.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/runtime/MessageBox.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <stop_token>
#include <thread>

namespace {

const QString kCaption = QStringLiteral("Exportar a Archivo");

// The job under way. It decides which controls act, what a timer event shows and how workEnded()
// reads the results.
enum class Work { None, Reading, Writing };

// Groups the digits by hand, so four-digit numbers are grouped too: 1234 becomes "1.234". Takes
// counts of zero or more, as the loop does not allow for a sign.
QString count(long long n)
{
    QLocale spanish(QLocale::Spanish, QLocale::Spain);
    spanish.setNumberOptions(QLocale::DefaultNumberOptions);
    QString digits = QString::number(n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, spanish.groupSeparator());
    return digits;
}

QString personCount(long long n)
{
    return n == 1 ? QStringLiteral("1 persona") : QStringLiteral("%1 personas").arg(count(n));
}

// Two decimals with the Spanish comma: 1.5 gives "1,50 s".
QString seconds(double s)
{
    return QLocale(QLocale::Spanish, QLocale::Spain).toString(s, 'f', 2) + QStringLiteral(" s");
}

// Makes the path absolute, so the user sees where a name typed without a folder ends up.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Every person of the table through a handle of the worker's own, in
// identifier order (read in file order and sorted: faster than the key).
drv::Result readAllPeople(std::vector<PEO::RECORD> &all, std::atomic<long long> &done, std::stop_token stop)
{
    // The table handle fills this one buffer at each next(), so a row has to be copied out before
    // the following read.
    PEO::RECORD image;
    drv::KeyedSession session;
    drv::KeyedFile table(session, Dct::people(), &image);
    // A table file that does not exist counts as an empty table and not as an error.
    if (drv::Result r = table.open(drv::ReadOnly | drv::DenyNone); !r)
        return r.code == drv::FileNotFound ? drv::Result{} : r;
    // The count just saves reallocations; when it cannot be had, the reading goes on without it.
    if (std::int64_t n = 0; table.records(n))
        all.reserve(std::size_t(n));
    table.set(-1);
    drv::Result r;
    while ((r = table.next())) {
        all.push_back(image);
        // Every 4096 records the progress is published and a stop is looked for, which keeps both
        // cheap. A stop returns success with part of the table in the list, so the caller has to
        // ask the stop token whether the list is whole.
        if ((all.size() & 0xFFF) == 0) {
            // Relaxed order is enough, since the count is just shown and no other data is read on
            // the strength of it.
            done.store(static_cast<long long>(all.size()), std::memory_order_relaxed);
            if (stop.stop_requested())
                return {};
        }
    }
    // Stable, so that records with the same identifier would keep their file order.
    std::stable_sort(all.begin(), all.end(), [](const PEO::RECORD &a, const PEO::RECORD &b) { return a.ID < b.ID; });
    // Running out of records is the normal end of the loop; another code is a real failure and
    // goes to the caller.
    return r.code == drv::NoMoreRecords ? drv::Result{} : r;
}

// While a job runs, the worker has the use of the list and the job's results. The window's thread
// reads no more than the list's size, and that during writing, when the list does not change. The
// results are read after the worker has been joined.
class ExportWindow : public fw::WindowManager {
public:
    // With wholeTable set, the list comes in empty and the reading job started by Init() fills it.
    ExportWindow(Thread &t, PeopleToExport list, bool wholeTable)
        : WindowManager(t, t.Errors()), m_t(t), m_list(std::move(list)), m_wholeTable(wholeTable)
    {
        ProcedureName = QStringLiteral("ExportarPersonas");
    }

    fw::Level Init() override;
    fw::Level Kill() override;
    QCoro::Task<fw::Level> TakeAccepted() override;
    QCoro::Task<fw::Level> TakeWindowEvent() override;

private:
    void createControls();
    void showMap();
    void showWhat();
    void chooseFile();
    void startExport();
    bool separatorAccepted(const std::vector<std::int16_t> &fields);
    void launch(Work work, std::function<void(std::stop_token)> job);
    void stopWork();
    void workEnded();
    void setWorking(Work work);
    // Falls back to the semicolon when the text is empty, so there is always a character to write
    // between values.
    char separator() const { return m_separatorText.isEmpty() ? ';' : m_separatorText.data[0]; }

    Thread &m_t;
    PeopleToExport m_list;
    const bool m_wholeTable;
    fw::ToolbarClass m_toolbar;
    fw::SelectFileClass m_fileLookup;

    // This and the next two stand behind the file entry and the drop lists. update() is called
    // before they are read, and display() after the program sets one.
    rt::String<255> m_fileText;
    rt::CString<20> m_separatorText{";"};
    rt::CString<20> m_encodingText{"U"};
    QString m_confirmed; // the file the save dialog asked about replacing
    std::vector<traspaso::MapRow> m_map;

    // Touched by the window's thread alone, so it needs no atomic; the worker reports its end
    // through m_workDone.
    Work m_work = Work::None;
    std::atomic<bool> m_workDone{false};
    // People read or written so far, according to the job; launch() sets it back to zero.
    std::atomic<long long> m_done{0};
    drv::Result m_read;
    // Tells a partial reading from a whole one, which m_read alone cannot, as a stopped reading
    // also returns success.
    bool m_readStopped = false;
    // Empty until a writing job has finished; startExport() clears the outcome of the previous
    // export.
    std::optional<people::ExportOutcome> m_outcome;
    // A member and not a local of startExport(), because the worker still reads it after that
    // method has returned.
    people::ExportRequest m_request;

    QLabel *m_what = nullptr;
    QLineEdit *m_file = nullptr;
    QPushButton *m_find = nullptr;
    QComboBox *m_separator = nullptr;
    QComboBox *m_encoding = nullptr;
    QTreeWidget *m_mapList = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_stop = nullptr;
    QLabel *m_state = nullptr;
    QLabel *m_result = nullptr;
    QPushButton *m_close = nullptr;

    // Last, so that it is stopped and joined before anything its work writes goes.
    std::jthread m_worker;
};

void ExportWindow::createControls()
{
    fw::Controls c(*this);
    c.prompt(QStringLiteral("?PERSONAS:PROMPT"), QStringLiteral("Personas:"), {6, 6, 0, 0});
    m_what = c.prompt(QStringLiteral("?PERSONAS"), QString(), {60, 6, 234, 16});
    m_what->setWordWrap(true);
    m_what->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    c.prompt(QStringLiteral("?LOC:ARCHIVO:PROMPT"), QStringLiteral("&Archivo:"), {6, 28, 0, 0});
    m_file = c.entry(QStringLiteral("?LOC:ARCHIVO"), {60, 26, 210, 12}, m_fileText, QStringLiteral("@s255"));
    fw::Controls::setTip(m_file, QStringLiteral("Archivo a escribir"), QStringLiteral("Archivo de texto a escribir"));
    m_find = c.button(QStringLiteral("?BUSCARARCHIVO"), QStringLiteral("..."), {274, 25, 20, 14});
    fw::Controls::name(m_find, QStringLiteral("Elegir archivo"));
    fw::Controls::setTip(m_find, QStringLiteral("Elegir el archivo"), QStringLiteral("Elegir el archivo a escribir"));

    c.prompt(QStringLiteral("?LOC:SEPARADOR:PROMPT"), QStringLiteral("&Separador:"), {6, 44, 0, 0});
    // The values offered have to be among people::kSeparators, since separatorAccepted() finds a
    // separator's count by its place there.
    m_separator = c.dropList(QStringLiteral("?LOC:SEPARADOR"), {60, 42, 40, 12}, QStringLiteral(":|#:|;|#;|_|#_"),
                             m_separatorText);
    m_separator->setFont(fw::windowFont(QStringLiteral("Arial"), 9, true));
    fw::Controls::setTip(m_separator, QStringLiteral("separador"),
                         QStringLiteral("Separador de campos del archivo, el mismo que usará la carga"));
    c.prompt(QStringLiteral("?LOC:CODIFICACION:PROMPT"), QStringLiteral("C&odificación:"), {116, 44, 0, 0});
    // Each choice is a pair: the text shown and, after "#", the value stored. The first letter of
    // that value picks the encoding in startExport().
    m_encoding = c.dropList(QStringLiteral("?LOC:CODIFICACION"), {170, 42, 80, 12},
                            QStringLiteral("UTF-8|#U|Windows-1252|#W"), m_encodingText);
    fw::Controls::setTip(m_encoding, QStringLiteral("Codificación del archivo"),
                         QStringLiteral("UTF-8, o Windows-1252 para programas que no leen UTF-8"));

    c.prompt(QStringLiteral("?MAPA:PROMPT"), QStringLiteral("&Mapa de campos de PEO (el orden de los valores):"),
             {6, 60, 0, 0});
    auto *map = new QTreeWidget;
    map->setHeaderLabels({QStringLiteral("Orden"), QStringLiteral("Id."), QStringLiteral("Campo")});
    map->setRootIsDecorated(false);
    map->setEditTriggers(QAbstractItemView::NoEditTriggers);
    map->header()->setStretchLastSection(true);
    m_mapList = static_cast<QTreeWidget *>(c.place(map, QStringLiteral("?MAPA"), {6, 70, 288, 36}));

    m_bar = static_cast<QProgressBar *>(c.place(new QProgressBar, QStringLiteral("?PROGRESO"), {6, 115, 120, 10}));
    fw::Controls::name(m_bar, QStringLiteral("Progreso de la exportación"));
    m_export = c.button(QStringLiteral("?BEXPORTAR"), QStringLiteral("&Exportar"), {132, 112, 52, 16});
    fw::Controls::setTip(m_export, QStringLiteral("Escribir las personas en el archivo"),
                         QStringLiteral("Escribir las personas en el archivo, una por línea"));
    m_stop = c.button(QStringLiteral("?BDETENER"), QStringLiteral("&Detener"), {187, 112, 52, 16});
    fw::Controls::setTip(m_stop, QStringLiteral("Detener sin escribir el archivo"),
                         QStringLiteral("Detener: no se escribe ningún archivo"));
    m_state = c.prompt(QStringLiteral("?ESTADO"), QString(), {6, 132, 288, 10});
    m_result = c.prompt(QStringLiteral("?RESULTADO"), QString(), {6, 144, 288, 34});
    m_result->setWordWrap(true);
    m_result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_close = c.button(QStringLiteral("?CLOSE"), QStringLiteral("C&errar"), {242, 112, 52, 16});
    fw::Controls::setTip(m_close, QStringLiteral("Cerrar la ventana"), QStringLiteral("Cerrar la ventana"));
}

// The worker is started last, when the window is open and its controls exist, because launch()
// sets buttons and the timer, and the worker posts events to the window.
fw::Level ExportWindow::Init()
{
    if (const fw::Level l = WindowManager::Init(); l != fw::Benign)
        return l;
    fw::WindowSpec layout(QStringLiteral("ExportWindow"), kCaption, QSize(300, 182));
    // Over the browse it comes from, a step in, rather than where the frame has room for it (often none).
    layout.position = QPoint(16, 12);
    createWindow(layout);
    createControls();
    FirstField = m_file;
    m_toolbar.Init(*this);
    AddItem(m_close, fw::RequestCancelled);
    openRelation(*m_t.Relate.IDCAMPOS);
    m_fileLookup.Init();
    m_fileLookup.ForSave = true;
    m_fileLookup.SetMask(QStringLiteral("Txt file"), QStringLiteral("*.txt"));
    m_fileLookup.WindowTitle = kCaption;
    open();
    display();
    m_map = traspaso::readFieldMap(m_t, "PEO");
    showMap();
    setWorking(Work::None);
    if (m_wholeTable) {
        m_what->setText(QStringLiteral("Leyendo las personas de la tabla…"));
        // Whether a stop was asked is noted after the reading returns, so a partial list is known
        // as such in workEnded().
        launch(Work::Reading, [this](std::stop_token stop) {
            m_read = readAllPeople(m_list.people, m_done, stop);
            m_readStopped = stop.stop_requested();
        });
    } else {
        showWhat();
    }
    return fw::Benign;
}

fw::Level ExportWindow::Kill()
{
    // The worker writes members of this window and posts to it, so it has to be joined before the
    // base class takes the window down.
    stopWork();
    return WindowManager::Kill();
}

void ExportWindow::showMap()
{
    m_mapList->clear();
    for (const traspaso::MapRow &row : m_map)
        new QTreeWidgetItem(m_mapList, {QString::number(row.orden), QString::number(row.idcampo), row.campo.trimmed()});
}

// The list's own description completes the sentence, as in "Las 1.234 personas de la tabla, por
// Id."
void ExportWindow::showWhat()
{
    const std::size_t n = m_list.people.size();
    const QString who = n == 1 ? QStringLiteral("La persona") : QStringLiteral("Las %1 personas").arg(count(static_cast<long long>(n)));
    m_what->setText(QStringLiteral("%1 %2.").arg(who, m_list.from));
}

// While the table is read the user may already choose the file, the separator and the encoding.
void ExportWindow::setWorking(Work work)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_file, m_find, m_separator, m_encoding})
        w->setEnabled(work != Work::Writing);
    // Exporting needs a list at rest, so it waits for the reading as well; stopping makes sense
    // just while a job runs.
    m_export->setEnabled(work == Work::None);
    m_stop->setEnabled(work != Work::None);
}

// Ends a former job first, then resets the flag and the count before the new thread exists.
// Resetting them later could wipe out what a quick job had already reported.
void ExportWindow::launch(Work work, std::function<void(std::stop_token)> job)
{
    stopWork();
    m_work = work;
    m_workDone = false;
    m_done = 0;
    setWorking(work);
    // Ten hundredths of a second: the progress is refreshed about ten times a second.
    setTimer(10);
    m_worker = std::jthread([this, job = std::move(job)](std::stop_token stop) {
        job(std::move(stop));
        // Set after the job has returned, so whoever sees it true finds the results complete.
        m_workDone = true;
        // The queued call runs on the window's thread and makes it notice the end at once, without
        // waiting for the next tick.
        QMetaObject::invokeMethod(
            this, [this] { post(fw::Event::Timer); }, Qt::QueuedConnection);
    });
}

// Blocks until the job notices the request, which for the reading can take up to 4096 records, or
// the rest of the sort. The joinable() test covers the cases of no worker yet and of one already
// joined, as join() would throw there. The result of the job is not reported from here.
void ExportWindow::stopWork()
{
    m_worker.request_stop();
    if (m_worker.joinable())
        m_worker.join();
}

void ExportWindow::chooseFile()
{
    // Brings in what was typed, so the dialog starts from the name now in the entry.
    update();
    m_fileLookup.DefaultFile = m_fileText.text();
    // The table may still be read: its timer waits while the dialog is open.
    setTimer(0);
    const QString chosen = m_fileLookup.Ask(false);
    // m_work stays set until workEnded() runs, so a reading that finished behind the dialog is
    // still picked up by the next tick.
    if (m_work != Work::None)
        setTimer(10);
    if (chosen.isEmpty())
        return;
    m_fileText = chosen;
    // Remembered so that startExport() does not ask about replacing the same file a second time.
    m_confirmed = chosen;
    display(m_file);
}

// Values that hold the separator or a line end cannot come back the same:
// the user hears how many before anything is written, and may go on or
// choose another separator.
bool ExportWindow::separatorAccepted(const std::vector<std::int16_t> &fields)
{
    // One count for each separator, in the order of people::kSeparators, so a single pass serves
    // both the question and the advice on other separators.
    const auto flagged = people::flaggedBySeparator(m_list.people, fields);
    const char sep = separator();
    const auto at = std::find(people::kSeparators.begin(), people::kSeparators.end(), sep);
    // Valid because the separator in use is one of those in the array; its position is the index
    // of its count.
    const long long here = flagged[std::size_t(at - people::kSeparators.begin())];
    if (here == 0)
        return true;
    const QString who = here == 1 ? QStringLiteral("1 persona no volvería igual")
                                  : QStringLiteral("%1 personas no volverían iguales").arg(count(here));
    QString text = QStringLiteral("%1 al cargar el archivo con el separador \"%2\": un valor lleva ese separador o "
                                  "un fin de línea, o la línea quedaría vacía.|Se listarán en %3.")
                       .arg(who, QString(QLatin1Char(sep)), native(people::flaggedPeoplePath(m_fileText.text())));
    QStringList better;
    for (std::size_t s = 0; s < people::kSeparators.size(); ++s) {
        // Just separators with strictly fewer such people are offered: with 5 for the one in use,
        // 2 and 5 for the others, the first alone is named.
        if (people::kSeparators[s] != sep && flagged[s] < here)
            better << QStringLiteral("con \"%1\", %2").arg(QLatin1Char(people::kSeparators[s])).arg(flagged[s]);
    }
    if (!better.isEmpty())
        text += QStringLiteral("|Con otro separador serían menos: %1.").arg(better.join(QStringLiteral("; ")));
    text += QStringLiteral("||¿Exportar con \"%1\" de todos modos? (No: elegir otro separador)").arg(QLatin1Char(sep));
    const int answer = rt::Message({text, kCaption, rt::Icon::Question, rt::BUTTON_YES + rt::BUTTON_NO, rt::BUTTON_NO});
    if (answer == rt::BUTTON_YES)
        return true;
    // After a No the user lands on the separator list, ready to pick another.
    select(m_separator);
    return false;
}

// Each check that fails returns before the worker starts, so no file has been touched by then. The
// checks that need no answer come first, then the question on replacing, and last the one on the
// separator, which has to go through the people.
void ExportWindow::startExport()
{
    update();
    m_result->clear();
    const QString path = m_fileText.text().trimmed();
    if (path.isEmpty()) {
        m_result->setText(QStringLiteral("Elija el archivo a escribir."));
        select(m_file);
        return;
    }
    // Read again and not taken from Init(), because the map's rows may have been edited in another
    // window since.
    m_map = traspaso::readFieldMap(m_t, "PEO");
    showMap();
    if (m_map.empty()) {
        m_result->setText(QStringLiteral("El mapa de PEO no tiene filas: no hay valores que escribir. Añada las filas "
                                         "en la ventana \"Cargar Desde Archivo\"."));
        return;
    }
    const std::vector<std::int16_t> fields = traspaso::fieldNumbers(m_map);
    if (QFileInfo(path).isDir()) {
        m_result->setText(QStringLiteral("%1 es una carpeta: elija un archivo.").arg(native(path)));
        return;
    }
    // A path typed by hand, or changed after the dialog, differs from the confirmed one and so
    // gets the question here.
    if (QFileInfo::exists(path) && path != m_confirmed) {
        const int answer = rt::Message({QStringLiteral("El archivo %1 ya existe.||¿Reemplazarlo?").arg(native(path)),
                                        kCaption, rt::Icon::Question, rt::BUTTON_YES + rt::BUTTON_NO, rt::BUTTON_NO});
        if (answer != rt::BUTTON_YES)
            return;
    }
    if (!separatorAccepted(fields))
        return;
    // Filled completely before launch(), since the worker reads it from then on. Later edits in
    // the entry do not reach the running export or its report.
    m_request = {};
    m_request.path = path;
    m_request.separator = separator();
    m_request.encoding = m_encodingText.data[0] == 'W' ? people::Encoding::Windows1252 : people::Encoding::Utf8;
    m_request.fields = fields;
    m_request.flaggedPath = people::flaggedPeoplePath(path);
    // The bar counts in thousandths of the list, so its range does not depend on how many people
    // there are.
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_outcome.reset();
    launch(Work::Writing, [this](std::stop_token stop) {
        m_outcome = people::writeExport(m_list.people, m_request, m_done, std::move(stop));
    });
}

// Runs on the window's thread once m_workDone is seen. Joining first guarantees that the worker is
// through with the members read below.
void ExportWindow::workEnded()
{
    if (m_worker.joinable())
        m_worker.join();
    // Takes the kind of job and clears it in one step, so a further timer event finds no work and
    // does not come in here again.
    const Work ended = std::exchange(m_work, Work::None);
    // What follows may raise a box, whose own loop would let the timer run on.
    setTimer(0);
    setWorking(Work::None);
    m_state->clear();
    if (ended == Work::Reading) {
        // Without a whole list there is nothing to export, so the button that setWorking() has
        // just enabled is turned off again. The driver's own text is preferred when there is one.
        if (!m_read) {
            m_what->setText(QStringLiteral("No se pudieron leer las personas de la tabla: %1.")
                                .arg(m_read.driverText.isEmpty() ? m_read.text : m_read.driverText));
            m_export->setEnabled(false);
            return;
        }
        // Part of the table is not the table: nothing to export.
        if (m_readStopped) {
            // The people already read are dropped, so a partial list cannot be taken for the
            // table.
            m_list.people.clear();
            m_what->setText(QStringLiteral("Lectura de la tabla detenida: no hay personas que exportar."));
            m_export->setEnabled(false);
            return;
        }
        m_list.from = QStringLiteral("de la tabla, por Id");
        showWhat();
        return;
    }
    // The writing job stores its outcome as its last act, so after the join it holds a value.
    const people::ExportOutcome &o = *m_outcome;
    const QString where = native(m_request.path);
    // A stopped or failed export sets the bar back to zero and ends here; a finished one goes on
    // to the full report.
    switch (o.end) {
    case people::ExportEnd::Stopped:
        m_bar->setValue(0);
        m_result->setText(QStringLiteral("Exportación detenida: no se escribió ningún archivo."));
        return;
    case people::ExportEnd::Failed:
        m_bar->setValue(0);
        m_result->setText(QStringLiteral("No se pudo escribir %1: %2. No se escribió ningún archivo.").arg(where, o.error));
        return;
    case people::ExportEnd::Done:
        break;
    }
    m_bar->setValue(m_bar->maximum());
    QString text = QStringLiteral("Exportación terminada: %1 en %2 (%3, separador \"%4\"). Tiempo: %5.")
                       .arg(personCount(o.written), where,
                            m_request.encoding == people::Encoding::Utf8 ? QStringLiteral("UTF-8")
                                                                         : QStringLiteral("Windows-1252"),
                            QString(QLatin1Char(m_request.separator)), seconds(o.seconds));
    // The list of flagged people is a second file with its own result: the export can succeed
    // while that list fails, and then its error is told in place of the count.
    const QString flagged = native(m_request.flaggedPath);
    if (!o.flaggedWritten)
        text += QStringLiteral(" No se pudo escribir la lista de personas observadas en %1: %2.").arg(flagged, o.flaggedError);
    else if (o.flagged > 0)
        text += QStringLiteral(" No volverían iguales al cargarlo: %1, con su línea y motivo en %2.")
                    .arg(personCount(o.flagged), flagged);
    if (o.readsAsUtf8)
        text += QStringLiteral(" Ojo: sus letras forman UTF-8 válido, y la carga lo leería como UTF-8; expórtelo en "
                               "UTF-8.");
    m_result->setText(text);
}

QCoro::Task<fw::Level> ExportWindow::TakeAccepted()
{
    const fw::Level result = co_await WindowManager::TakeAccepted();
    // While the people are written only "Detener" and the close act; while they are read, all but "Exportar".
    if ((m_work == Work::Writing && field() != m_stop) || (m_work != Work::None && field() == m_export))
        co_return result;
    // Stopping just asks the worker and returns, so the window keeps responding; the end arrives
    // through the timer event and workEnded(), as for a job that ran its course.
    if (field() == m_find)
        chooseFile();
    else if (field() == m_export)
        startExport();
    else if (field() == m_stop)
        m_worker.request_stop();
    co_return result;
}

// Timer events, from the clock or posted by the worker, either end the job or refresh its
// progress. During reading there is no total to measure against, so a count is shown and the bar
// stays still.
QCoro::Task<fw::Level> ExportWindow::TakeWindowEvent()
{
    if (event() == fw::Event::Timer && m_work != Work::None) {
        if (m_workDone) {
            // An empty list is skipped here, because its size is the divisor below.
            workEnded();
        } else if (m_work == Work::Writing && !m_list.people.empty()) {
            const long long done = m_done.load();
            // With 2500 of 10000 people written this gives 250 of the bar's 1000. The product is
            // formed in long long, before the division, so small shares are not rounded down to
            // zero.
            m_bar->setValue(int(1000 * done / static_cast<long long>(m_list.people.size())));
            m_state->setText(QStringLiteral("Personas: %1 de %2").arg(count(done), count(static_cast<long long>(m_list.people.size()))));
        } else if (m_work == Work::Reading) {
            m_state->setText(QStringLiteral("Leídas: %1").arg(count(m_done.load())));
        }
    } else if (event() == fw::Event::CloseWindow || event() == fw::Event::CloseDown) {
        // The worker is ended before the base class deals with the closing, so no job is writing
        // while the window shuts.
        stopWork();
    }
    co_return co_await WindowManager::TakeWindowEvent();
}

} // namespace

// The list is moved into the window, which lives in this coroutine's frame until Run() ends, so
// the worker can read it without the caller keeping anything.
QCoro::Task<> exportPeople(Thread &t, PeopleToExport list)
{
    ExportWindow window(t, std::move(list), false);
    co_await window.Run();
}

// Starts with an empty list; the window reads the table itself once it is open, and exporting has
// to wait until that is done.
QCoro::Task<> exportAllPeople(Thread &t)
{
    ExportWindow window(t, {}, true);
    co_await window.Run();
}
