/*
 * Runs the people form on the caller's thread data: FormaPeople builds the window, awaits its run
 * and ends with it. Init prepares the window, controls and people table. The event overrides then
 * let the base class act first and add their own step. OK leads to update(), and in automatic mode
 * the second timer event posts that same OK, so both modes confirm along one path.
 */
#include "loader/FormaPeople.h"

#include "core/TableManagers.h"
#include "core/Thread.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/StandardActions.h"
#include "platform/framework/windows/ToolbarClass.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/framework/windows/WindowResizeClass.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cstdint>

namespace {

// Holds the Thread by reference and works directly on its record buffer, history and table
// managers, so the Thread must outlive the window.
class ThisWindow : public fw::WindowManager {
public:
    explicit ThisWindow(Thread &t) : WindowManager(t, t.Errors()), m_t(t)
    {
        ProcedureName = QStringLiteral("FormaPeople");
    }

    QCoro::Task<> Ask() override;
    fw::Level Init() override;
    QCoro::Task<fw::Level> TakeAccepted() override;
    QCoro::Task<fw::Level> TakeWindowEvent() override;

private:
    void createControls();

    Thread &m_t;
    fw::WindowResizeClass Resizer;
    fw::ToolbarClass Toolbar;

    std::int16_t LOC_CNT = 0; // timer events seen since the window opened
    QString ActionMessage;

    QLabel *m_idPrompt = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_help = nullptr;
};

// Init calls this after createWindow and before it hands m_idPrompt, m_cancel and m_ok to the base
// class: those pointers are null until this has run.
void ThisWindow::createControls()
{
    fw::Controls c(*this);
    QTabWidget *sheet = c.sheet(QStringLiteral("?CURRENTTAB"), {4, 4, 185, 72});
    QWidget *tab = c.tab(sheet, QStringLiteral("?TAB:1"), QStringLiteral("&1) General"));
    m_idPrompt = c.prompt(QStringLiteral("?PEO:ID:PROMPT"), QStringLiteral("&Id:"), {8, 20, 0, 0}, tab);
    // The identifier is a text control and not an entry, so the form shows it but offers only the
    // names and the gender for typing.
    QLabel *id =
        c.text(QStringLiteral("?PEO:ID"), {61, 20, 44, 10}, m_t.Access.people->Field(1), QStringLiteral("@S10"), tab);
    id->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    c.prompt(QStringLiteral("?PEO:FIRSTNAME:PROMPT"), QStringLiteral("&First Name:"), {8, 34, 0, 0}, tab);
    QLineEdit *first =
        c.entry(QStringLiteral("?PEO:FIRSTNAME"), {61, 34, 124, 10}, m_t.PEO.FIRSTNAME, QStringLiteral("@S30"), tab);
    c.prompt(QStringLiteral("?PEO:LASTNAME:PROMPT"), QStringLiteral("&Last Name:"), {8, 48, 0, 0}, tab);
    QLineEdit *last =
        c.entry(QStringLiteral("?PEO:LASTNAME"), {61, 48, 124, 10}, m_t.PEO.LASTNAME, QStringLiteral("@S30"), tab);
    c.prompt(QStringLiteral("?PEO:GENDER:PROMPT"), QStringLiteral("&Gender:"), {8, 62, 0, 0}, tab);
    QLineEdit *gender =
        c.entry(QStringLiteral("?PEO:GENDER"), {61, 62, 40, 10}, m_t.PEO.GENDER, QStringLiteral("@S1"), tab);
    m_ok = c.defaultButton(QStringLiteral("?OK"), QStringLiteral("&OK"), {34, 80, 49, 14});
    fw::Controls::setTip(m_ok, QStringLiteral("Accept data and close the window"),
                         QStringLiteral("Accept data and close the window"));
    m_cancel = c.button(QStringLiteral("?CANCEL"), QStringLiteral("&Cancel"), {87, 80, 49, 14});
    fw::Controls::setTip(m_cancel, QStringLiteral("Cancel operation"), QStringLiteral("Cancel operation"));
    m_help = c.button(QStringLiteral("?HELP"), QStringLiteral("&Help"), {140, 80, 49, 14});
    fw::Controls::setTip(m_help, QStringLiteral("See Help Window"), QStringLiteral("See Help Window"));

    // The numbers below are field positions in the people record, 1 for the identifier to 4 for
    // the gender. They must follow the record's layout, or a control would be tied to another
    // field's history.
    AddHistoryFile(&m_t.History.PEO, &m_t.PEO, int(sizeof m_t.PEO));
    AddHistoryField(id, 1);
    AddHistoryField(first, 2);
    AddHistoryField(last, 3);
    AddHistoryField(gender, 4);
}

fw::Level ThisWindow::Init()
{
    // A level other than Benign from the base class goes straight back, before any window or
    // control exists.
    if (const fw::Level l = WindowManager::Init(); l != fw::Benign)
        return l;
    createWindow({QStringLiteral("QuickWindow"), QStringLiteral("Form people"), QSize(193, 98)});
    createControls();
    FirstField = m_idPrompt;
    Toolbar.Init(*this);
    AddUpdateFile(*m_t.Access.people);
    AddItem(m_cancel, fw::RequestCancelled);
    openRelation(*m_t.Relate.people);
    Primary = m_t.Relate.people;
    InsertAction = fw::InsertReturn;
    CancelAction = fw::CancelQuery;
    OkControl = m_ok;
    // Priming stands before open() and setTimer(): when it fails, Init returns Notify with no
    // window opened and no timer running to confirm anything.
    if (primeUpdate() != fw::Benign)
        return fw::Notify;
    open();
    Resizer.Init(*this, fw::WindowResizeClass::AppStrategy::Surface, true, false);
    ActionMessage = QStringLiteral("Record Will Be Added");
    setTimer(3);
    return fw::Benign;
}

QCoro::Task<> ThisWindow::Ask()
{
    // Init has set the text by now, so this caption takes the place of the title given to
    // createWindow.
    setCaption(ActionMessage);
    co_await WindowManager::Ask();
}

QCoro::Task<fw::Level> ThisWindow::TakeAccepted()
{
    // The base class handles the control first, and its level is what the caller gets, whether or
    // not update() or the help follows.
    const fw::Level result = co_await WindowManager::TakeAccepted();
    if (field() == m_ok)
        update();
    else if (field() == m_help)
        fw::StandardActions::help(QStringLiteral("FormaPeople"));
    co_return result;
}

QCoro::Task<fw::Level> ThisWindow::TakeWindowEvent()
{
    const fw::Level result = co_await WindowManager::TakeWindowEvent();
    if (event() != fw::Event::Timer)
        co_return result;
    ++LOC_CNT;
    // The first timer event only brings LOC_CNT from 0 to 1; the second makes it 2 and confirms.
    // Without "A" in GLO.OPERACION the count goes on but nothing is posted.
    if (OriginalRequest == fw::InsertRecord && m_t.GLO.OPERACION.bytes() == "A" && LOC_CNT == 2) {
        // The insert may raise a message box, whose own loop would let the timer run on. With the timer
        // stopped the form confirms itself once: when the insert fails, it waits for the user like a manual one.
        setTimer(0);
        select(m_ok);
        // Posted as an event, not called as update() here, so the confirmation arrives through
        // TakeAccepted like a press of OK.
        post(fw::Event::Accepted, m_ok);
    }
    co_return result;
}

} // namespace

QCoro::Task<> FormaPeople(Thread &t)
{
    // The window lives in the coroutine's frame, so it stays alive while Run is suspended. The
    // Thread is held only by reference and must last until the coroutine ends.
    ThisWindow window(t);
    co_await window.Run();
}
