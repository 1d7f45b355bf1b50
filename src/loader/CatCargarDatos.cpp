/*
 * Shows a window where the user picks a text file, sees its contents, edits the field map of a
 * table and loads the file through a record form. CatCargarDatos builds the window and waits on
 * Run; Init creates the controls and opens the tables before it connects the list and the viewer.
 * Button events arrive in TakeAccepted, which starts the file dialog, the load or the people
 * browser. The file name lives in a global shared with other loader windows, while requests and
 * answers pass to the called forms through the thread's GlobalRequest and GlobalResponse. A load
 * runs as a coroutine, so it is suspended while a record form is open.
 */
#include "loader/CatCargarDatos.h"

#include "core/Globals.h"
#include "core/TableManagers.h"
#include "core/Thread.h"
#include "loader/AsignarValores.h"
#include "loader/FieldMapList.h"
#include "loader/FieldMapRows.h"
#include "loader/FormaPeople.h"
#include "loader/RunJournal.h"
#include "loader/SeparatorList.h"
#include "loader/UpdateIDCAMPOS.h"
#include "people/SeleccionarPeople.h"
#include "platform/framework/lists/BrowseView.h"
#include "platform/framework/lists/StepLocatorClass.h"
#include "platform/framework/windows/AsciiViewerClass.h"
#include "platform/framework/windows/BusyCursor.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/SelectFileClass.h"
#include "platform/framework/windows/ToolbarClass.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/StopDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>

namespace {

// Four columns, in the order in which setUpMapList adds its fields: TABLA, ORDEN, IDCAMPO, CAMPO.
// Changing the order here without changing the AddField calls puts values under the wrong
// headings. TABLA has width 0, since the list is already limited to one table.
const char *const kMapListFormat =
    "0L(2)|_M*~TABLA~C@s20@28R(2)|_M*~Orden~L@n-7@30R(2)|_M*~Id.~C@n-7@80L(2)|_M*~Campo~C@s20@";

// Icons come from the application's current style, so a QApplication must exist before this is
// called.
QIcon image(QStyle::StandardPixmap which)
{
    return QApplication::style()->standardIcon(which);
}

// The window's state for one thread. The control pointers stay null until createControls runs, and
// the event methods compare them with field() to tell which control an event belongs to.
class ThisWindow : public fw::WindowManager {
public:
    explicit ThisWindow(Thread &t) : WindowManager(t, t.Errors()), m_t(t)
    {
        ProcedureName = QStringLiteral("CatCargarDatos");
    }

    fw::Level Init() override;
    fw::Level Kill() override;
    void Reset(bool force = false) override;
    using fw::WindowManager::Run;
    // Overriding this overload would hide the base's Run without arguments, which CatCargarDatos
    // calls; the using declaration keeps it visible.
    QCoro::Task<fw::Response> Run(int number, fw::Request asked) override;
    QCoro::Task<fw::Level> TakeAccepted() override;
    QCoro::Task<fw::Level> TakeFieldEvent() override;
    QCoro::Task<fw::Level> TakeWindowEvent() override;

private:
    void createControls();
    void setUpMapList();
    void startViewer();
    QCoro::Task<> loadFile();

    // Held by reference: the thread's record buffers, relations and request values are used
    // throughout, so it must outlive the window.
    Thread &m_t;
    loader::FieldMapList BRW4;
    fw::AsciiViewerClass Viewer1;
    // Holds the result of Viewer1.Init and guards the calls to TakeEvent and Kill. It is cleared
    // together with Viewer1.Kill, so that the two places that close the viewer do not both do it.
    bool ViewerActive1 = false;
    fw::SelectFileClass FileLookup3;
    fw::ToolbarClass Toolbar;

    // Chooses the map: the list's range, the journal's field numbers and the splitting of a line
    // all use this name.
    rt::CString<20> LOC_TABLA;
    // Starts as a semicolon; loadFile turns it into a single character through separatorOf.
    rt::CString<20> LOC_SEPARADOR{";"};
    QByteArray LOC_LINEA;

    QComboBox *m_separator = nullptr;
    QComboBox *m_mode = nullptr;
    QTreeView *m_ascii = nullptr;
    QLineEdit *m_table = nullptr;
    QLineEdit *m_fileName = nullptr;
    QPushButton *m_find = nullptr;
    fw::BrowseView *m_list = nullptr;
    QPushButton *m_insert = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_process = nullptr;
    QPushButton *m_people = nullptr;
    QPushButton *m_close = nullptr;
};

// Needs the window that createWindow makes, and must come before AddItem and BRW4.Init, which are
// given pointers set here.
void ThisWindow::createControls()
{
    fw::Controls c(*this);
    QWidget *first = c.panel(QStringLiteral("?PANEL2"), {3, 4, 493, 290});
    FirstField = first;
    c.panel(QStringLiteral("?PANEL3"), {9, 30, 237, 202});
    QLabel *title =
        c.prompt(QStringLiteral("?PROMPT6"), QStringLiteral("VISTA DE ARCHIVO A CARGAR"), {23, 15, 191, 10});
    title->setAlignment(Qt::AlignCenter);

    c.prompt(QStringLiteral("?LOC:SEPARADOR:PROMPT"), QStringLiteral("Separador:"), {265, 52, 0, 0});
    m_separator = loader::separatorList(c, {312, 52, 43, 10}, LOC_SEPARADOR);
    c.prompt(QStringLiteral("?GLO:OPERACION:PROMPT"), QStringLiteral("Operacion:"), {356, 53, 0, 0});
    // The list pairs a shown text with a stored value: choosing "Manual" stores M and "Automatico"
    // stores A in GLO:OPERACION. loadFile hands that letter to the journal.
    m_mode = c.dropList(QStringLiteral("?GLO:OPERACION"), {401, 52, 60, 10}, QStringLiteral("Manual|#M|Automatico|#A"),
                        m_t.GLO.OPERACION);
    fw::Controls::setTip(m_mode, QStringLiteral("Manual"), QStringLiteral("Ejecuta un OK de manera automatica"));

    m_ascii = static_cast<QTreeView *>(c.place(new QTreeView, QStringLiteral("?ASCII"), {14, 32, 228, 192}));
    fw::Controls::name(m_ascii, title->text());

    c.prompt(QStringLiteral("?LOC:TABLA:PROMPT"), QStringLiteral("TABLA:"), {281, 21, 0, 0});
    m_table = c.entry(QStringLiteral("?LOC:TABLA"), {312, 21, 140, 10}, LOC_TABLA, QStringLiteral("@s19"));
    // Set when the window opens; a name typed here takes effect, but the Tab key passes it by.
    m_table->setFocusPolicy(Qt::ClickFocus);
    fw::Controls::setTip(m_table, QStringLiteral("Tabla"), QStringLiteral("Tabla"));
    c.prompt(QStringLiteral("?GLO:ARCTMP:PROMPT"), QStringLiteral("Archivo:"), {280, 36, 0, 0});
    // Tied to the global name itself, not to a copy, which is why loadFile takes the text back
    // from this entry before it starts.
    m_fileName = c.entry(QStringLiteral("?GLO:ARCTMP"), {312, 36, 140, 10}, GLO::ARCTMP, QStringLiteral("@s255"));
    fw::Controls::setTip(m_fileName, QStringLiteral("Archivo Temporal"), QStringLiteral("Archivo Temporal"));
    m_find = c.button(QStringLiteral("?BUSCARARCHIVO"), QStringLiteral("..."), {456, 34, 18, 12});
    fw::Controls::name(m_find, QStringLiteral("Elegir archivo"));

    QLabel *order = c.prompt(QStringLiteral("?PROMPT2:2"),
                             QStringLiteral("ESTE ES ORDEN DE ASIGNAR LOS VALORES DEL ARCHIVO A LA FORMA LA CUAL SE "
                                            "EJECUTA EN INSERCION"),
                             {273, 68, 198, 31});
    order->setAlignment(Qt::AlignCenter);
    order->setWordWrap(true);
    c.panel(QStringLiteral("?PANEL4"), {267, 101, 206, 110});
    m_list = static_cast<fw::BrowseView *>(c.place(new fw::BrowseView, QStringLiteral("?LIST"), {271, 105, 197, 102}));
    m_list->setFormat(QString::fromLatin1(kMapListFormat));
    fw::Controls::setStatusText(m_list, QStringLiteral("Browsing Records"));
    c.panel(QStringLiteral("?PANEL1"), {267, 212, 205, 24});
    m_insert =
        c.button(QStringLiteral("?INSERT"), QStringLiteral("&Nuevo"), {308, 215, 49, 15}, image(QStyle::SP_FileIcon));
    m_change = c.button(QStringLiteral("?CHANGE"), QStringLiteral("&Editar"), {363, 215, 49, 15},
                        image(QStyle::SP_FileDialogDetailedView));
    m_delete =
        c.button(QStringLiteral("?DELETE"), QStringLiteral("&Borrar"), {419, 215, 49, 15}, image(QStyle::SP_TrashIcon));

    c.box(QStringLiteral("?BOX1"), {7, 236, 241, 49});
    c.prompt(QStringLiteral("?PROMPT7"), QStringLiteral("El programa hace los siguiente: Lee la linea del archivo,"),
             {12, 241, 0, 0});
    m_process = c.button(QStringLiteral("?BPROCESAR"), QStringLiteral("Procesar"), {299, 246, 80, 27});
    m_people = c.button(QStringLiteral("?BPEOPLE"), QStringLiteral("Ver Registro Cargados"), {385, 246, 89, 27});
    c.prompt(QStringLiteral("?PROMPT7:2"), QStringLiteral("obtiene cada uno de los elementos segun el separador, y va"),
             {12, 251, 234, 10});
    c.prompt(QStringLiteral("?PROMPT7:3"), QStringLiteral("asignado cada  valor leido utilizando ASIGNACION POR "),
             {12, 261, 235, 10});
    c.prompt(QStringLiteral("?PROMPT7:4"), QStringLiteral("REFERENCIA  a cada campo de destino y levanta la forma."),
             {12, 272, 235, 10});
    m_close = c.button(QStringLiteral("?CLOSE"), QStringLiteral("&Close"), {438, 299, 61, 22},
                       image(QStyle::SP_DialogCloseButton));
}

fw::Level ThisWindow::Init()
{
    if (const fw::Level l = WindowManager::Init(); l != fw::Benign)
        return l;
    fw::WindowSpec design{QStringLiteral("ViewWindow"), QStringLiteral("Cargar Datos Desde Archivo"), QSize(505, 326)};
    design.position = QPoint(3, 7);
    design.resizable = false;
    createWindow(design);
    createControls();
    Toolbar.Init(*this);
    AddItem(m_close, fw::RequestCancelled);
    // The relations are opened before the list is set up on IDCAMPOS.
    openRelation(*m_t.Relate.A_PEOPLE);
    openRelation(*m_t.Relate.IDCAMPOS);
    openRelation(*m_t.Relate.people);
    BRW4.Init(m_list, *m_t.Relate.IDCAMPOS, *this);
    open();
    // A name left by earlier work is shown at once. A blank one is skipped here, as the viewer
    // would otherwise ask for a file while the window is still opening.
    if (!GLO::ARCTMP.isBlank())
        startViewer();
    // Set before the list is set up and before display(), so that both the first listing and the
    // entry show PEO.
    LOC_TABLA = "PEO";
    setUpMapList();
    FileLookup3.Init();
    FileLookup3.ClearOnCancel = true;
    FileLookup3.SetMask(QStringLiteral("Txt file"), QStringLiteral("*.txt"));
    // After the masked one, any file: a .csv or a file without an extension.
    FileLookup3.addMask(QStringLiteral("Todos los archivos"), QStringLiteral("*"));
    FileLookup3.WindowTitle = QStringLiteral("Elegir Archivo");
    display();
    return fw::Benign;
}

void ThisWindow::setUpMapList()
{
    BRW4.AddSortOrder(::IDCAMPOS::IDCAMPOSTABLA);
    // The range is a function, not a value: it reads LOC_TABLA when the list asks for it, so a new
    // table name needs a Reset and no new set-up. It captures this, which holds because BRW4 is a
    // member of the same window.
    BRW4.AddRange(BRW4.fieldNumber(&m_t.IDCAMPOS.TABLA), [this] { return LOC_TABLA.bytes(); });
    auto locator = std::make_unique<fw::StepLocatorClass>();
    locator->Init(BRW4.fieldNumber(&m_t.IDCAMPOS.ORDEN), true);
    BRW4.AddLocator(std::move(locator));
    // Same order as the columns of kMapListFormat.
    BRW4.AddField(&m_t.IDCAMPOS.TABLA);
    BRW4.AddField(&m_t.IDCAMPOS.ORDEN);
    BRW4.AddField(&m_t.IDCAMPOS.IDCAMPO);
    BRW4.AddField(&m_t.IDCAMPOS.CAMPO);
    // When the window was asked just to view, the list is given no edit buttons and the map cannot
    // be changed through them.
    if (OriginalRequest != fw::ViewRecord) {
        BRW4.InsertControl = m_insert;
        BRW4.ChangeControl = m_change;
        BRW4.DeleteControl = m_delete;
    }
    // The number that Run receives when the list wants its form; it must match the 1 tested there.
    BRW4.AskProcedure = 1;
    BRW4.AddToolbarTarget(Toolbar);
    setAlerts();
}

// The viewer shows the file that GLO:ARCTMP names; with a blank name it asks for one itself.
void ThisWindow::startViewer()
{
    display(m_ascii);
    // The viewer gets the thread's own copy of the name, because another loader window can change
    // the global.
    m_t.ASCIIFILENAME1 = GLO::ARCTMP.text();
    ViewerActive1 = Viewer1.Init(m_t.ASCIIFILE1, m_t.A1.TEXTLINE.data, m_t.ASCIIFILENAME1, m_ascii, *this);
}

// The base class goes first: if it answers anything but Benign, the viewer is left alone and
// Notify is returned. The viewer may already have been closed by TakeWindowEvent, which the flag
// tells.
fw::Level ThisWindow::Kill()
{
    if (WindowManager::Kill() != fw::Benign)
        return fw::Notify;
    if (ViewerActive1)
        Viewer1.Kill();
    ViewerActive1 = false;
    return fw::Benign;
}

void ThisWindow::Reset(bool force)
{
    if (ViewerActive1)
        Viewer1.TakeEvent(CurrentEvent());
    WindowManager::Reset(force);
}

// The map list's update procedure: the field-map form on this thread.
QCoro::Task<fw::Response> ThisWindow::Run(int number, fw::Request asked)
{
    // Numbers other than the list's own form belong to the base class.
    if (number != 1) {
        const fw::Response other = co_await WindowManager::Run(number, asked);
        co_return other;
    }
    // The form takes no arguments besides the thread: it is told what to do through GlobalRequest,
    // and its answer is read from GlobalResponse after it has finished.
    m_t.GlobalRequest = static_cast<unsigned char>(asked);
    co_await UpdateIDCAMPOS(m_t);
    co_return fw::Response(m_t.GlobalResponse);
}

QCoro::Task<fw::Level> ThisWindow::TakeAccepted()
{
    // Set ahead of the base call, so that whatever the button starts there already finds the
    // table's name.
    if (field() == m_insert)
        GLO::TABLA = LOC_TABLA.bytes();
    // The result is kept and returned at the end; the branches below run whatever it is.
    const fw::Level result = co_await WindowManager::TakeAccepted();
    if (field() == m_find) {
        update();
        GLO::ARCTMP = FileLookup3.Ask(false);
        display();
        startViewer();
    } else if (field() == m_process) {
        co_await loadFile();
    } else if (field() == m_people) {
        update();
        // Clears the request left by an earlier call, such as the InsertRecord of a load, so that
        // the browser does not start with it.
        m_t.GlobalRequest = fw::NoRequest;
        co_await SeleccionarPeople(m_t);
        Reset(false);
    } else if (field() == m_table) {
        // Another table name lists and loads that name's map from now on.
        Reset(false);
    }
    co_return result;
}

QCoro::Task<fw::Level> ThisWindow::TakeFieldEvent()
{
    // The viewer sees events of its own control first. Notify from it ends the handling; any other
    // answer lets the base class see the event too.
    if (ViewerActive1 && field() == m_ascii && Viewer1.TakeEvent(CurrentEvent()) == fw::Notify)
        co_return fw::Notify;
    co_return co_await WindowManager::TakeFieldEvent();
}

QCoro::Task<fw::Level> ThisWindow::TakeWindowEvent()
{
    // The viewer is closed before the base class handles the closing event, and clearing the flag
    // keeps Kill from closing it again.
    if ((event() == fw::Event::CloseWindow || event() == fw::Event::CloseDown) && ViewerActive1) {
        Viewer1.Kill();
        ViewerActive1 = false;
    }
    co_return co_await WindowManager::TakeWindowEvent();
}

// The load run: the file that this window's entry shows, line by line, each
// line split along the field map and handed to a record form, one form at a
// time; then the end message. It stops before the next line when the window
// or the frame is to close. The run leaves its row in the journal of loads,
// every record it stores joined to the row as it is stored.
QCoro::Task<> ThisWindow::loadFile()
{
    update();
    // The entry is the one the user sees: another loader may have put a newer name into GLO:ARCTMP.
    GLO::ARCTMP = m_fileName->text();
    // Read once, so one character splits the whole file even if the drop list changes while a form
    // is open.
    const char separator = loader::separatorOf(LOC_SEPARADOR);
    loader::RunJournal journal(m_t);
    // Without a name there is no file to load, and no load to remember.
    if (!GLO::ARCTMP.isBlank()) {
        // An empty mode is recorded as M, which also keeps front() from being called on an empty
        // array.
        const QByteArray mode = m_t.GLO.OPERACION.bytes();
        // The row is begun before the file is opened, so a file that fails to open still leaves a
        // load, ended as Failed.
        journal.begin(GLO::ARCTMP.text(), separator, mode.isEmpty() ? 'M' : mode.front(),
                      loader::fieldNumbers(loader::readFieldMap(m_t, LOC_TABLA.bytes())));
    }
    // Asked even when begin was not called. A refused load ends here with the usual message,
    // before the file is touched.
    if (journal.refused()) {
        rt::Message({QStringLiteral("Proceso terminado"), QStringLiteral("Fin.."), rt::Icon::Asterisk, rt::BUTTON_OK,
                     rt::BUTTON_OK});
        co_return;
    }
    if (!GLO::ARCTMP.isBlank()) {
        drv::AsciiFile &file = m_t.ARCTMP_FILE;
        file.setName(GLO::ARCTMP.text());
        if (!file.open(drv::ReadWrite | drv::DenyWrite)) {
            journal.end(core::LoadEnd::Failed);
            rt::stop(QStringLiteral("archivo NO abierto"));
            display();
        } else {
            if (!file.set()) {
                journal.end(core::LoadEnd::Failed);
                QApplication::beep();
                file.close();
                co_return;
            }
            for (;;) {
                // Tested between lines, so a form already open is finished first. The return skips
                // the end message and the Reset, as the window is about to go.
                if (closeRequested()) {
                    journal.end(core::LoadEnd::Closed);
                    file.close();
                    co_return;
                }
                // A read that fails for any reason ends the file: the lines read so far are loaded.
                if (!file.next(m_t.ARCTMP.LINEA.data))
                    break;
                // Counted after a successful read: for a file of three lines, next() is called
                // four times and this three times.
                journal.lineRead();
                LOC_LINEA = m_t.ARCTMP.LINEA.trimmed();
                {
                    // The inner block ends the busy cursor before the form opens and waits for the
                    // user.
                    fw::BusyCursor busy;
                    ASIGNARVALORES(m_t, LOC_LINEA, separator, LOC_TABLA.bytes());
                }
                // Set again for each line, because other procedures on the thread use the same
                // value. The line's values are assigned before this, ready for the form.
                m_t.GlobalRequest = fw::InsertRecord;
                co_await FormaPeople(m_t);
            }
            file.close();
            journal.end(core::LoadEnd::Completed);
            display();
        }
    }
    // Also reached with a blank name and after a failed open; the early returns above do not pass
    // here.
    rt::Message({QStringLiteral("Proceso terminado"), QStringLiteral("Fin.."), rt::Icon::Asterisk, rt::BUTTON_OK,
                 rt::BUTTON_OK});
    Reset(true);
}

} // namespace

// The window lives in this coroutine's frame until Run finishes, so the thread object must stay
// alive that long.
QCoro::Task<> CatCargarDatos(Thread &t)
{
    ThisWindow window(t);
    co_await window.Run();
}
