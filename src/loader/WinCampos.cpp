/*
 * Lists the people record's fields and turns the row chosen into a field number and name for the
 * caller. Init fills the process-wide ESTTBL queue first, and the list then reads its rows
 * straight from it. takePick writes the answer to GLO::IDCAMPO and GLO::NOMCAMPO, marks the window
 * completed and posts its closing. Kill looks at that mark and puts -1 in GLO::IDCAMPO when it is
 * missing, so the caller should read the answer only after the window has ended.
 */
#include "loader/WinCampos.h"

#include "core/Globals.h"
#include "core/TableManagers.h"
#include "core/Thread.h"
#include "platform/framework/files/FieldRef.h"
#include "platform/framework/lists/BrowseView.h"
#include "platform/framework/lists/QueueList.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/ToolbarClass.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/runtime/MessageBox.h"

#include <QPushButton>

namespace {

// Two columns, number and name, in the order in which the row function in Init() returns its
// strings.
const char *const kListFormat = "45R(1)|M~Id. Campo~L(2)@n-7@200L(1)|M~Nombre Campo~L(2)@s254@";

void notice(const QString &text, rt::Icon icon)
{
    rt::Message({text, QStringLiteral("AVISO"), icon, rt::BUTTON_OK, rt::BUTTON_OK});
}

class ThisWindow : public fw::WindowManager {
public:
    explicit ThisWindow(Thread &t) : WindowManager(t, t.Errors()), m_t(t)
    {
        ProcedureName = QStringLiteral("WinCampos");
    }

    fw::Level Init() override;
    fw::Level Kill() override;
    QCoro::Task<fw::Level> TakeAccepted() override;

private:
    void ID_CAMPOS();
    void takePick();

    Thread &m_t;
    fw::QueueList m_entries; // ?LIST over ESTTBL
    fw::ToolbarClass Toolbar;

    fw::BrowseView *m_list = nullptr;
    QPushButton *m_elejir = nullptr;
    QPushButton *m_cancel = nullptr;
};

fw::Level ThisWindow::Init()
{
    if (const fw::Level l = WindowManager::Init(); l != fw::Benign)
        return l;
    fw::WindowSpec design{QStringLiteral("Window"), QStringLiteral("Caption"), QSize(268, 199)};
    design.resizable = false;
    createWindow(design);
    fw::Controls c(*this);
    m_list = static_cast<fw::BrowseView *>(c.place(new fw::BrowseView, QStringLiteral("?LIST"), {4, 4, 257, 169}));
    m_list->setFormat(QString::fromLatin1(kListFormat));
    fw::Controls::name(m_list, QStringLiteral("Campos"));
    m_elejir = c.button(QStringLiteral("?BELEJIR"), QStringLiteral("Elejir"), {148, 179, 51, 14});
    m_cancel = c.button(QStringLiteral("?CANCELBUTTON"), QStringLiteral("&Cancel"), {211, 179, 51, 14});

    FirstField = m_list;
    Toolbar.Init(*this);
    AddItem(m_cancel, fw::RequestCancelled);
    openRelation(*m_t.Relate.people);
    // Fills the queue before the list is tied to it, so the rows are there when the window opens.
    ID_CAMPOS();
    std::vector<ESTTBL::RECORD> &queue = ESTTBL_QUEUE();
    // Both functions hold a reference to the queue, not a copy, so they see its size and rows as
    // they are at each call.
    m_entries.Init(
        m_list, *this, [&queue] { return queue.size(); },
        [&queue](std::size_t i) {
            return std::vector<QString>{QString::number(queue[i].IDCAMPO), queue[i].NOMBRE.text()};
        });
    open();
    return fw::Benign;
}

// The picker lists the people record's fields, whatever table the map row is for.
void ThisWindow::ID_CAMPOS()
{
    std::vector<ESTTBL::RECORD> &queue = ESTTBL_QUEUE();
    // The queue outlives the window: without this, a second opening would list every field twice.
    queue.clear();
    const drv::TableDef &people = m_t.Access.people->Table();
    const int fields = fw::howManyFields(people);
    // Fields count from 1 and are added in order, so field i sits at index i - 1.
    for (int i = 1; i <= fields; ++i) {
        ESTTBL::RECORD entry;
        entry.IDCAMPO = std::int16_t(i);
        entry.NOMBRE = fw::whoField(people, i);
        queue.push_back(entry);
    }
}

QCoro::Task<fw::Level> ThisWindow::TakeAccepted()
{
    const fw::Level result = co_await WindowManager::TakeAccepted();
    if (field() == m_elejir)
        takePick();
    co_return result;
}

void ThisWindow::takePick()
{
    update();
    const int choice = m_entries.choice();
    const std::vector<ESTTBL::RECORD> &queue = ESTTBL_QUEUE();
    // Choices count from 1, and 0 means no row is selected. The window stays open after the
    // notice, since neither the response nor the close event is set.
    if (choice == 0) {
        GLO::IDCAMPO = -1;
        Reset(true);
        notice(QStringLiteral("Elija un registro!"), rt::Icon::Hand);
        return;
    }
    // Keeps the index below within the queue: with 4 entries, choice 5 stops here, and so would a
    // negative choice, which becomes a huge number as size_t.
    if (std::size_t(choice) > queue.size()) {
        GLO::IDCAMPO = -1;
        Reset(true);
        notice(QStringLiteral("Error eligiendo el registro!"), rt::Icon::Exclamation);
        return;
    }
    // Choice 3 reads queue[2], whose IDCAMPO is 3.
    const ESTTBL::RECORD &entry = queue[std::size_t(choice) - 1];
    GLO::IDCAMPO = entry.IDCAMPO;
    GLO::NOMCAMPO = entry.NOMBRE;
    Reset(true);
    // Must be set before the window closes, or Kill() would replace the number just stored with
    // -1.
    response = fw::RequestCompleted;
    post(fw::Event::CloseWindow);
}

fw::Level ThisWindow::Kill()
{
    // Only a pick completes the picker. Cancel, the close box, or the frame
    // closing: the form keeps its row as it was.
    if (response != fw::RequestCompleted)
        GLO::IDCAMPO = -1;
    return WindowManager::Kill();
}

} // namespace

QCoro::Task<> WinCampos(Thread &t)
{
    ThisWindow window(t);
    co_await window.Run();
}
