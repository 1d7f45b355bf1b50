#include "people/Browsepeople.h"

#include "core/LoadEntries.h"
#include "core/TableManagers.h"
#include "core/Thread.h"
#include "people/ExportWindow.h"
#include "people/PrintPEOKeyLastName.h"
#include "platform/framework/lists/BrowseClass.h"
#include "platform/framework/lists/BrowseView.h"
#include "platform/framework/lists/FilterLocatorClass.h"
#include "platform/framework/lists/StepLocatorClass.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/ToolbarClass.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/framework/windows/WindowResizeClass.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>

#include <cstring>

namespace {

const char *const kListFormat = "44L(2)|M~Id~@S10@71L(2)|M~First Name~@S30@87L(2)|M~Last Name~@S30@"
                                "28L(11)|M~Gender~L(2)@S1@";

// The sort orders, in the order they are added.
enum SortOrder { ByLastName = 1, ById = 2 };
// The tab of the sheet that chooses the last-name order.
constexpr int kLastNameTab = 1;
// The update procedure that Print runs.
constexpr int kPrintProcedure = 2;
// At most this many characters in the last-name search text.
constexpr int kSearchLength = 39;

// A platform image of the meaning, where the desktop has one; the style's own otherwise.
QIcon image(const char *themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(themeName), QApplication::style()->standardIcon(fallback));
}

// The list in the order the sheet's tab chooses: the second tab sorts by last
// name, any other choice by identifier.
class BrowseByTab : public fw::BrowseClass {
public:
    QTabWidget *sheet = nullptr;

    bool ResetSort(bool force) override
    {
        const bool byLastName = sheet && sheet->currentIndex() == kLastNameTab;
        return setSort(byLastName ? ByLastName : ById, force);
    }
};

class ThisWindow : public fw::WindowManager {
public:
    explicit ThisWindow(Thread &t) : WindowManager(t, t.Errors()), m_t(t)
    {
        ProcedureName = QStringLiteral("Browsepeople");
    }
    // Only the people of that load, under a caption that says so.
    void showOnly(std::int32_t load, std::shared_ptr<const core::LoadMembers> members)
    {
        m_load = load;
        m_members = std::move(members);
    }

    fw::Level Init() override;
    using fw::WindowManager::Run;
    QCoro::Task<fw::Response> Run(int number, fw::Request asked) override;
    QCoro::Task<fw::Level> TakeAccepted() override;

    // "Exportar a Archivo...", from the popup or the frame's menu.
    void askExport() { post(fw::Event::Accepted, m_exportAction); }

private:
    void createControls();
    void setUpList();
    QCoro::Task<> exportList();

    Thread &m_t;
    std::int32_t m_load = 0;
    std::shared_ptr<const core::LoadMembers> m_members;
    BrowseByTab BRW1;
    fw::WindowResizeClass Resizer;
    fw::ToolbarClass Toolbar;

    QTabWidget *m_sheet = nullptr;
    fw::BrowseView *m_list = nullptr;
    QPushButton *m_insert = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_close = nullptr;
    QAction *m_exportAction = nullptr;
    const fw::FilterLocatorClass *m_lastNameFilter = nullptr;
};

void ThisWindow::createControls()
{
    createWindow({QStringLiteral("QuickWindow"), QStringLiteral("Browse the people File"), QSize(263, 207)});
    fw::Controls c(*this);
    m_sheet = c.sheet(QStringLiteral("?CURRENTTAB"), {1, 1, 259, 204});
    c.tab(m_sheet, QStringLiteral("?TAB:2"), QStringLiteral("PEO:KeyId"));
    c.tab(m_sheet, QStringLiteral("?TAB:3"), QStringLiteral("PEO:KeyLastName"));
    fw::Controls::name(m_sheet, QStringLiteral("Orden"));
    // The list and the buttons lie over the sheet but belong to the window.
    m_list = static_cast<fw::BrowseView *>(c.place(new fw::BrowseView, QStringLiteral("?BROWSE:1"), {8, 20, 247, 142}));
    m_list->setFormat(QString::fromLatin1(kListFormat));
    fw::Controls::setStatusText(m_list, QStringLiteral("Browsing Records"));
    m_insert = c.button(QStringLiteral("?INSERT:2"), QStringLiteral("&Insert"), {52, 166, 41, 14},
                        image("list-add", QStyle::SP_FileIcon));
    m_change = c.defaultButton(QStringLiteral("?CHANGE:2"), QStringLiteral("&Change"), {101, 166, 51, 14},
                               image("document-edit", QStyle::SP_FileDialogDetailedView));
    m_delete = c.button(QStringLiteral("?DELETE:2"), QStringLiteral("&Delete"), {160, 166, 45, 14},
                        image("edit-delete", QStyle::SP_TrashIcon));
    m_print = c.button(QStringLiteral("?PRINT"), QStringLiteral("&Print"), {9, 185, 39, 13});
    m_close = c.button(QStringLiteral("?CLOSE"), QStringLiteral("Close"), {209, 185, 45, 14},
                       image("window-close", QStyle::SP_DialogCloseButton));
}

fw::Level ThisWindow::Init()
{
    if (const fw::Level l = WindowManager::Init(); l != fw::Benign)
        return l;
    createControls();
    if (m_members)
        setCaption(QStringLiteral("Registros de la Carga %1").arg(m_load));
    FirstField = m_list;
    Toolbar.Init(*this);
    AddItem(m_close, fw::RequestCancelled);
    openRelation(*m_t.Relate.people);
    BRW1.Init(m_list, *m_t.Relate.people, *this);
    BRW1.sheet = m_sheet;
    // Editing in the rows: Up and Down save and go on in the same column of
    // the next row; a delete asks nothing.
    BRW1.ArrowAction = fw::EIPAction::Always | fw::EIPAction::Remain | fw::EIPAction::RetainColumn;
    BRW1.DeleteAction = fw::EIPAction::Always;
    if (OriginalRequest != fw::ViewRecord) {
        BRW1.InsertControl = m_insert;
        BRW1.ChangeControl = m_change;
        BRW1.DeleteControl = m_delete;
    } else {
        for (QPushButton *b : {m_insert, m_change, m_delete})
            b->setEnabled(false);
    }
    open();
    setUpList();
    Resizer.Init(*this, fw::WindowResizeClass::AppStrategy::Surface, true, false);
    BRW1.AddToolbarTarget(Toolbar);
    BRW1.PrintControl = m_print;
    BRW1.PrintProcedure = kPrintProcedure;
    // Beyond the window's design: the people it shows, written to a file.
    m_exportAction = new QAction(window());
    BRW1.addPopupEntry(QStringLiteral("&Exportar a Archivo..."), QStringLiteral("Export"), [this] { askExport(); });
    return fw::Benign;
}

void ThisWindow::setUpList()
{
    BRW1.FileLoaded = true;
    // Beyond what is asked of it: the list reads again when another window or
    // program changes the people.
    BRW1.FollowChanges = true;
    if (m_members)
        BRW1.setFilter(QStringLiteral("Carga"), [this] { return m_members->belongs(m_t.PEO); });
    BRW1.AddSortOrder(PEO::KeyLastName);
    auto filter = std::make_unique<fw::FilterLocatorClass>();
    filter->Init(BRW1.fieldNumber(&m_t.PEO.LASTNAME), true, kSearchLength);
    m_lastNameFilter = filter.get();
    BRW1.AddLocator(std::move(filter));
    BRW1.AddSortOrder(PEO::KeyId);
    auto step = std::make_unique<fw::StepLocatorClass>();
    step->Init(BRW1.fieldNumber(&m_t.PEO.ID), true);
    BRW1.AddLocator(std::move(step));
    BRW1.AddField(&m_t.PEO.ID);
    BRW1.AddField(&m_t.PEO.FIRSTNAME);
    BRW1.AddField(&m_t.PEO.LASTNAME);
    BRW1.AddField(&m_t.PEO.GENDER);
    // The identifier takes no editor; the other columns the default entry.
    BRW1.AddEditControl(1, false);
    BRW1.AddEditControl(2);
    BRW1.AddEditControl(3);
    BRW1.AddEditControl(4);
}

QCoro::Task<fw::Response> ThisWindow::Run(int number, fw::Request asked)
{
    co_await WindowManager::Run(number, asked);
    if (OriginalRequest == fw::ViewRecord)
        co_return fw::RequestCancelled;
    m_t.GlobalRequest = asked;
    if (number == kPrintProcedure)
        co_await PrintPEO::KeyLastName(m_t);
    co_return fw::Response(m_t.GlobalResponse);
}

QCoro::Task<fw::Level> ThisWindow::TakeAccepted()
{
    const fw::Level result = co_await WindowManager::TakeAccepted();
    if (CurrentEvent().action && CurrentEvent().action == m_exportAction)
        co_await exportList();
    co_return result;
}

// The rows the list shows, in its order, as they were read.
QCoro::Task<> ThisWindow::exportList()
{
    // A row being edited is saved first, as when the focus leaves the list.
    BRW1.Reset(false);
    if (!BRW1.idle())
        co_return;
    PeopleToExport list;
    const fw::BrowseModel &rows = BRW1.model();
    list.people.resize(std::size_t(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        std::memcpy(&list.people[std::size_t(i)], rows.recordData(i), sizeof(PEO::RECORD));
    const bool byLastName = m_sheet->currentIndex() == kLastNameTab;
    // The search text itself stays unshown, as in the list.
    const bool filtered = byLastName && m_lastNameFilter && !m_lastNameFilter->searchText().isEmpty();
    list.from = !byLastName ? QStringLiteral("que muestra la lista, por Id")
              : filtered    ? QStringLiteral("que muestra la lista filtrada por apellido, en orden de apellido")
                            : QStringLiteral("que muestra la lista, por apellido");
    co_await exportPeople(m_t, std::move(list));
}

} // namespace

bool exportFromBrowse(fw::WindowManager *window)
{
    auto *browse = dynamic_cast<ThisWindow *>(window);
    if (!browse)
        return false;
    browse->askExport();
    return true;
}

QCoro::Task<> Browsepeople(Thread &t)
{
    ThisWindow window(t);
    co_await window.Run();
}

QCoro::Task<> browseLoad(Thread &t, std::int32_t load, std::shared_ptr<const core::LoadMembers> members)
{
    ThisWindow window(t);
    window.showOnly(load, std::move(members));
    t.GlobalRequest = fw::ViewRecord;
    co_await window.Run();
}
