/*
 * Shows the people in a browse list ordered by identifier, with a select button and a sort-order
 * drop-down in place of the tab sheet. Init creates the controls first, then opens the relation
 * and binds the browse to the list, the key, the locator and the record buffer's fields. After
 * that, accepted controls arrive in TakeAccepted, which lets the framework act first and then
 * handles the drop-down and the help button. The sheet stays in the window although hidden,
 * because the drop-down is filled from its tabs.
 */
#include "people/SeleccionarPeople.h"

#include "core/TableManagers.h"
#include "core/Thread.h"
#include "platform/framework/lists/BrowseClass.h"
#include "platform/framework/lists/BrowseView.h"
#include "platform/framework/lists/StepLocatorClass.h"
#include "platform/framework/lists/StepLongClass.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/StandardActions.h"
#include "platform/framework/windows/ToolbarClass.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/framework/windows/WindowResizeClass.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

namespace {

// The columns pair by position with the AddField calls in Init, so a column moved here without its
// field there would show values under the wrong heading. The two literals join into one string.
const char *const kListFormat = "44L(2)|M~Id~L(2)@S10@80L(2)|M~First Name~L(2)@S30@80L(2)|M~Last Name~L(2)@S30@"
                                "28L(2)|M~Gender~L(2)@S1@";

class ThisWindow : public fw::WindowManager {
public:
    explicit ThisWindow(Thread &t) : WindowManager(t, t.Errors()), m_t(t)
    {
        ProcedureName = QStringLiteral("SeleccionarPeople");
    }

    fw::Level Init() override;
    QCoro::Task<fw::Level> TakeAccepted() override;

private:
    void prepareSortOrderList();

    Thread &m_t;
    fw::BrowseClass BRW1;
    fw::WindowResizeClass Resizer;
    fw::ToolbarClass Toolbar;

    // These stay null until Init has placed the controls; TakeAccepted later compares some of them
    // with the current field.
    fw::BrowseView *m_list = nullptr;
    QPushButton *m_select = nullptr;
    QTabWidget *m_sheet = nullptr;
    QWidget *m_tab = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_help = nullptr;
    QComboBox *m_sortOrders = nullptr;
};

fw::Level ThisWindow::Init()
{
    // The base class goes first, and any level other than Benign ends the setup before a window is
    // created or the relation is opened.
    if (const fw::Level l = WindowManager::Init(); l != fw::Benign)
        return l;
    fw::WindowSpec design;
    design.name = QStringLiteral("QuickWindow");
    design.caption = QStringLiteral("Browse the people File");
    design.size = {240, 198};
    createWindow(design);
    fw::Controls c(*this);
    m_list = static_cast<fw::BrowseView *>(c.place(new fw::BrowseView, QStringLiteral("?BROWSE:1"), {8, 40, 224, 114}));
    m_list->setFormat(QString::fromLatin1(kListFormat));
    fw::Controls::setStatusText(m_list, QStringLiteral("Browsing the people file"));
    m_select = c.button(QStringLiteral("?SELECT:2"), QStringLiteral("&Select"), {183, 158, 49, 14});
    fw::Controls::setTip(m_select, QStringLiteral("Select the Record"), QStringLiteral("Select the Record"));
    m_sheet = c.sheet(QStringLiteral("?CURRENTTAB"), {4, 4, 232, 172});
    m_tab = c.tab(m_sheet, QStringLiteral("?TAB:2"), QString());
    m_close = c.button(QStringLiteral("?CLOSE"), QStringLiteral("&Close"), {134, 180, 49, 14});
    fw::Controls::setTip(m_close, QStringLiteral("Close Window"), QStringLiteral("Close Window"));
    m_help = c.button(QStringLiteral("?HELP"), QStringLiteral("&Help"), {187, 180, 49, 14});
    fw::Controls::setTip(m_help, QStringLiteral("See Help Window"), QStringLiteral("See Help Window"));
    c.prompt(QStringLiteral("?SORTORDERLIST:PROMPT"), QStringLiteral("&Sort Order:"), {8, 24, 0, 0});
    m_sortOrders = static_cast<QComboBox *>(c.place(new QComboBox, QStringLiteral("?SORTORDERLIST"), {48, 24, 75, 10}));
    fw::Controls::setTip(m_sortOrders, QStringLiteral("Select the Sort Order"),
                         QStringLiteral("Select the Sort Order"));

    FirstField = m_list;
    Toolbar.Init(*this);
    AddItem(m_close, fw::RequestCancelled);
    openRelation(*m_t.Relate.people);
    BRW1.Init(m_list, *m_t.Relate.people, *this);
    BRW1.SelectControl = m_select;
    BRW1.HideSelect = true;
    open();
    // Has to come after the sheet, its tab and the drop-down exist, since it reads the first two
    // to fill the third.
    prepareSortOrderList();
    BRW1.AddSortOrder(std::make_unique<fw::StepLongClass>(), PEO::KeyId);
    auto locator = std::make_unique<fw::StepLocatorClass>();
    // The locator works on the identifier, the same field the browse is ordered by. It is set up
    // before the move below, which leaves this pointer null.
    locator->Init(BRW1.fieldNumber(&m_t.PEO.ID), true);
    BRW1.AddLocator(std::move(locator));
    // One field per column, in the order of PeopleList::Column.
    BRW1.AddField(&m_t.PEO.ID);
    BRW1.AddField(&m_t.PEO.FIRSTNAME);
    BRW1.AddField(&m_t.PEO.LASTNAME);
    BRW1.AddField(&m_t.PEO.GENDER);
    Resizer.Init(*this, fw::WindowResizeClass::AppStrategy::Surface, true, false);
    return fw::Benign;
}

// The drop-down stands in for the sheet's tabs, one entry per tab.
void ThisWindow::prepareSortOrderList()
{
    // Hiding the sheet does not remove its pages, so the count and captions read below are still
    // there.
    m_sheet->hide();
    m_sortOrders->clear();
    // Entry i stands for tab i, which holds because the list was cleared first and no tab is
    // skipped. Only an ampersand at the very start is dropped: "&By Name" becomes "By Name", while
    // one further inside stays.
    for (int i = 0; i < m_sheet->count(); ++i) {
        QString text = m_sheet->tabText(i);
        if (text.startsWith(QLatin1Char('&')))
            text.remove(0, 1);
        m_sortOrders->addItem(text);
    }
    m_sortOrders->setCurrentIndex(0);
}

// The base class handles the event first, and its level is returned whichever branch runs
// afterwards.
QCoro::Task<fw::Level> ThisWindow::TakeAccepted()
{
    const fw::Level result = co_await WindowManager::TakeAccepted();
    // Index 0 is the one tab that Init creates. A further tab would get its entry in the drop-down
    // by itself, but would need its own branch here to be brought forward.
    if (field() == m_sortOrders && m_sortOrders->currentIndex() == 0) {
        m_sheet->setCurrentWidget(m_tab);
        Reset(false);
    } else if (field() == m_help) {
        fw::StandardActions::help(ProcedureName);
    }
    co_return result;
}

} // namespace

// The window stays alive in the coroutine's frame while Run is suspended, and it refers to the
// thread throughout, so the caller keeps the thread alive until the task ends.
QCoro::Task<> SeleccionarPeople(Thread &t)
{
    ThisWindow window(t);
    co_await window.Run();
}
