/*
 * Runs the form for one row held in the thread's IDCAMPOS buffer, which the entries, the picker's
 * answer and the file manager all share. Init builds the controls, registers them with the window
 * manager and primes the request before the window opens. TakeAccepted then reacts to the order
 * entry, the picker button and OK, after the base class has had its turn. The picker's answer
 * travels through GLO::IDCAMPO and GLO::NOMCAMPO, and pickField copies it into the buffer.
 */
#include "loader/UpdateIDCAMPOS.h"

#include "core/Globals.h"
#include "core/TableManagers.h"
#include "core/Thread.h"
#include "loader/WinCampos.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/StandardImages.h"
#include "platform/framework/windows/ToolbarClass.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/framework/windows/WindowResizeClass.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Field numbers of the IDCAMPOS record.
enum Field { TablaField = 1, IdCampoField = 2, CampoField = 3, OrdenField = 4 };

class ThisWindow : public fw::WindowManager {
public:
    explicit ThisWindow(Thread &t) : WindowManager(t, t.Errors()), m_t(t)
    {
        ProcedureName = QStringLiteral("UpdateIDCAMPOS");
    }

    QCoro::Task<> Ask() override;
    fw::Level Init() override;
    void PrimeFields() override;
    QCoro::Task<fw::Level> TakeAccepted() override;

private:
    void createControls();
    QCoro::Task<> pickField();

    Thread &m_t;
    fw::WindowResizeClass Resizer;
    fw::ToolbarClass Toolbar;

    // These pointers stay null until createControls(), which Init() calls before it registers any
    // of them.
    QWidget *m_panel = nullptr;
    QLineEdit *m_tabla = nullptr;
    QLineEdit *m_orden = nullptr;
    QLineEdit *m_campo = nullptr;
    QLineEdit *m_idCampo = nullptr;
    QPushButton *m_bcampo = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

fw::Level ThisWindow::Init()
{
    // Any level but Benign ends here, before there is a window or a control to set up.
    if (const fw::Level l = WindowManager::Init(); l != fw::Benign)
        return l;
    fw::WindowSpec design{QStringLiteral("QuickWindow"), QStringLiteral("Form IDCAMPOS"), QSize(190, 112)};
    design.font = fw::windowFont(QStringLiteral("Arial"), 9);
    createWindow(design);
    createControls();

    FirstField = m_panel;
    Toolbar.Init(*this);
    AddHistoryFile(&m_t.History.IDCAMPOS, &m_t.IDCAMPOS, int(sizeof(IDCAMPOS::RECORD)));
    // The numbers pair each entry with its field in the IDCAMPOS record, and must be the same ones
    // createControls() binds the entry to.
    AddHistoryField(m_tabla, TablaField);
    AddHistoryField(m_orden, OrdenField);
    AddHistoryField(m_idCampo, IdCampoField);
    AddHistoryField(m_campo, CampoField);
    AddUpdateFile(*m_t.Access.IDCAMPOS);
    AddItem(m_cancel, fw::RequestCancelled);
    openRelation(*m_t.Relate.IDCAMPOS);
    Primary = m_t.Relate.IDCAMPOS;
    CancelAction = fw::CancelQuery;
    OkControl = m_ok;
    // A delete is done here, without the window.
    if (primeUpdate() != fw::Benign)
        return fw::Notify;
    // Reached only once primeUpdate() has returned Benign, so the window opens on a row that is
    // ready; a delete has already left with Notify.
    open();
    Resizer.Init(*this, fw::WindowResizeClass::AppStrategy::Surface, true, false);
    return fw::Benign;
}

void ThisWindow::createControls()
{
    fw::Controls c(*this);
    // The entries are bound to the record by field number, so a change in the record's field order
    // must be followed in the Field enum.
    fw::FileManager &map = *m_t.Access.IDCAMPOS;
    m_panel = c.panel(QStringLiteral("?PANEL1"), {2, 1, 185, 25});
    c.prompt(QStringLiteral("?IDCAMPOS:TABLA:PROMPT"), QStringLiteral("TABLA:"), {16, 8, 0, 0});
    m_tabla =
        c.entry(QStringLiteral("?IDCAMPOS:TABLA"), {44, 8, 105, 10}, map.Field(TablaField), QStringLiteral("s20"));
    fw::Controls::setTip(m_tabla, QStringLiteral("Tabla"), QStringLiteral("Tabla"));

    // Positions inside the sheet still count from the window's corner: the sheet spans 27 to 27 +
    // 62 = 89 downwards, and the lowest entry, at 72 with height 10, ends at 82.
    QTabWidget *sheet = c.sheet(QStringLiteral("?CURRENTTAB"), {3, 27, 184, 62});
    QWidget *tab = c.tab(sheet, QStringLiteral("?TAB:1"), QStringLiteral("General"));
    c.prompt(QStringLiteral("?IDCAMPOS:ORDEN:PROMPT"), QStringLiteral("Orden"), {18, 44, 0, 0}, tab);
    m_orden =
        c.entry(QStringLiteral("?IDCAMPOS:ORDEN"), {43, 46, 58, 10}, map.Field(OrdenField), QStringLiteral("n-7"), tab);
    m_orden->setAlignment(Qt::AlignRight);
    fw::Controls::setTip(m_orden, QStringLiteral("Orden"), QStringLiteral("Orden"));
    c.prompt(QStringLiteral("?IDCAMPOS:CAMPO:PROMPT"), QStringLiteral("Campo"), {14, 59, 0, 0}, tab);
    m_campo = c.entry(QStringLiteral("?IDCAMPOS:CAMPO"), {42, 59, 118, 10}, map.Field(CampoField),
                      QStringLiteral("s20"), tab);
    fw::Controls::setTip(m_campo, QStringLiteral("Campo"), QStringLiteral("Campo"));
    c.prompt(QStringLiteral("?IDCAMPOS:IDCAMPO:PROMPT"), QStringLiteral("Id. Campo"), {5, 72, 0, 0}, tab);
    m_idCampo = c.entry(QStringLiteral("?IDCAMPOS:IDCAMPO"), {42, 72, 58, 10}, map.Field(IdCampoField),
                        QStringLiteral("n-7"), tab);
    m_idCampo->setAlignment(Qt::AlignRight);
    // The field number comes from the picker only.
    m_idCampo->setReadOnly(true);
    fw::Controls::setTip(m_idCampo, QStringLiteral("Id. Campo"), QStringLiteral("Id. Campo"));
    m_bcampo = c.button(QStringLiteral("?BCAMPO"), QString(), {163, 57, 13, 14},
                        fw::standardIcon(fw::StandardImage::Zoom), tab);
    fw::Controls::name(m_bcampo, QStringLiteral("Elegir campo"));

    m_ok = c.defaultButton(QStringLiteral("?OK"), QStringLiteral("&OK"), {85, 93, 49, 14},
                           fw::standardIcon(fw::StandardImage::Ok));
    fw::Controls::setTip(m_ok, QStringLiteral("Acepta los datos y guarda la información"),
                         QStringLiteral("Acepta los cambios y guarda la información"));
    m_cancel = c.button(QStringLiteral("?CANCEL"), QStringLiteral("&Cancel"), {138, 93, 49, 14},
                        fw::standardIcon(fw::StandardImage::Close));
    fw::Controls::setTip(m_cancel, QStringLiteral("Cancelar la operacion"), QStringLiteral("Cancelar la operacion"));
}

QCoro::Task<> ThisWindow::Ask()
{
    // A delete needs no caption, since Init() does not open the window for it.
    if (request == fw::InsertRecord)
        setCaption(QStringLiteral("Adicionando Registro"));
    else if (request == fw::ChangeRecord)
        setCaption(QStringLiteral("Editando Registro"));
    co_await WindowManager::Ask();
}

// A new row is for the table the loader window names.
void ThisWindow::PrimeFields()
{
    // Set ahead of the base class's priming, so that it already finds the table's name in the
    // buffer.
    m_t.IDCAMPOS.TABLA = GLO::TABLA;
    WindowManager::PrimeFields();
}

QCoro::Task<fw::Level> ThisWindow::TakeAccepted()
{
    // The base class goes first, and its level is what the caller gets, except when the order is
    // refused: that returns Notify whatever the base class said.
    const fw::Level result = co_await WindowManager::TakeAccepted();
    if (field() == m_orden) {
        // Refused without a message: the entry keeps the focus, and a pass over every field stops here.
        if (m_t.Access.IDCAMPOS->ValidateFieldServer(OrdenField, false) != fw::Benign) {
            select(m_orden);
            co_return fw::Notify;
        }
    } else if (field() == m_bcampo) {
        // Awaited, so the form takes up this event again only after the picker has closed; the
        // level returned does not depend on whether a field was picked.
        co_await pickField();
    } else if (field() == m_ok) {
        update();
    }
    co_return result;
}

QCoro::Task<> ThisWindow::pickField()
{
    // What has been typed so far is taken into the buffer before the picker opens; otherwise the
    // display() after a pick would show the older values over it.
    update();
    co_await WinCampos(m_t);
    Reset(false);
    // The picker leaves -1 when it closes without a choice, and the row then keeps its number and
    // name. A pick of field 3 sets IDCAMPO to 3 and CAMPO to that field's name, replacing a name
    // typed by hand.
    if (GLO::IDCAMPO != -1) {
        m_t.IDCAMPOS.IDCAMPO = GLO::IDCAMPO;
        // The view is bounded by length(), so only the name's own characters are copied and not
        // the rest of the fixed buffer.
        m_t.IDCAMPOS.CAMPO = std::string_view(GLO::NOMCAMPO.data, GLO::NOMCAMPO.length());
        display();
    }
}

} // namespace

// The window lives in the coroutine's frame and holds a reference to the thread, so the Thread
// must outlive the returned task.
QCoro::Task<> UpdateIDCAMPOS(Thread &t)
{
    ThisWindow window(t);
    co_await window.Run();
}
