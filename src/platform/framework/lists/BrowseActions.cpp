/*
 * Turns the user's input on a list (toolbar actions, popup entries, keys, wheel, mouse) either
 * into a press of one of the window's buttons or into a scroll or highlight move. An Accepted
 * event for such a button arrives in TakeEvent, which passes it to Ask, print or takeSelect. Ask
 * edits the row in place when there is an edit manager; otherwise it prepares the shared record
 * buffer, runs the update procedure and refills the list. An open row edit has to be finished
 * before a reset, a close or a pressed control is acted on.
 */
#include "platform/framework/lists/BrowseClass.h"

#include "platform/framework/lists/BrowseEIPManager.h"
#include "platform/framework/lists/BrowseFollower.h"
#include "platform/framework/lists/BrowseScroller.h"
#include "platform/framework/lists/BrowseView.h"
#include "platform/framework/windows/ToolbarClass.h"
#include "platform/framework/windows/WindowManager.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QWheelEvent>

#include <utility>

// What a list does for its user: the update controls and the popup and keys
// that stand for them, the toolbar, the keys, wheel and mouse on the list.
namespace fw {

namespace {

// The popup's entries; each stands for a control of the window.
const char16_t *const kInsertText = u"&Agregar";
const char16_t *const kChangeText = u"&Cambiar";
const char16_t *const kDeleteText = u"&Borrar";
const char16_t *const kViewText = u"&Ver";
const char16_t *const kPrintText = u"&Imprime";
const char16_t *const kQueryText = u"&Consulta";
const char16_t *const kSelectText = u"&Elegir";
const char16_t *const kToolboxText = u"&Herramientas";

// A null or disabled control is passed over, so callers may hand in whatever the window gave them.
// Going through click() makes a key or toolbar action do just what the button does.
void press(QAbstractButton *control)
{
    if (control && control->isEnabled())
        control->click();
}

} // namespace

// --- The window's events -------------------------------------------------------

void BrowseClass::Reset(bool force)
{
    // A row being edited is completed first, as when the focus leaves the list.
    if (m_eip && m_eip->active() && !m_eip->finish())
        return;
    // When finish() refuses, this is not reached: a refill would replace the rows under the edit
    // that is still open.
    ResetSort(force);
}

void BrowseClass::setAlerts()
{
    buildPopup();
    // Outside a selecting window the select button has nothing to answer. updateButtons applies
    // the same condition at each highlight change, so it stays disabled.
    if (SelectControl && !selecting()) {
        SelectControl->setEnabled(false);
        if (HideSelect)
            SelectControl->hide();
    }
    // Until this is set, a right click builds the popup itself before showing it.
    m_alertsSet = true;
}

// Runs more than once: from setAlerts, when the window opens, and at a right click before the
// alerts are set. It therefore kills the popup first and fills it again from the controls set at
// that moment.
void BrowseClass::buildPopup()
{
    m_popup.Kill();
    bool any = false;
    // A control the window lacks gets no entry. The flag records that something was added, so that
    // the separator before the query entry does not stand first.
    auto mimic = [&](QAbstractButton *control, const char16_t *text, const char *name) {
        if (!control)
            return;
        m_popup.addItemMimic(QString::fromUtf16(text), QString::fromLatin1(name), control);
        any = true;
    };
    mimic(InsertControl, kInsertText, "Insert");
    mimic(ChangeControl, kChangeText, "Change");
    mimic(DeleteControl, kDeleteText, "Delete");
    mimic(ViewControl, kViewText, "View");
    mimic(PrintControl, kPrintText, "Print");
    if (QueryControl) {
        if (any)
            m_popup.addSeparator();
        mimic(QueryControl, kQueryText, "Query");
    }
    if (selecting())
        mimic(SelectControl, kSelectText, "Select");
    if (ToolControl) {
        m_popup.addSeparator();
        mimic(ToolControl, kToolboxText, "Toolbox");
    }
    if (!m_ownEntries.empty() && !m_popup.isEmpty())
        m_popup.addSeparator();
    for (const PopupEntry &e : m_ownEntries)
        m_popup.AddItem(e.text, e.name, e.action);
}

// The entry is kept apart from the popup because buildPopup fills that anew; one added after the
// last build shows up only at the next.
void BrowseClass::addPopupEntry(const QString &text, const QString &name, std::function<void()> action)
{
    m_ownEntries.push_back({text, name, std::move(action)});
}

// Does nothing while there is no list, so the list has to be set first.
void BrowseClass::AddToolbarTarget(ToolbarClass &toolbar)
{
    if (m_list)
        toolbar.addTarget(*this, m_list);
}

// The result tells whether the action belongs to this list, not whether anything happened: a
// disabled insert button returns true although press() did nothing, an absent one returns false.
bool BrowseClass::takeToolbar(ToolbarAction action)
{
    switch (action) {
    case ToolbarAction::Insert:
        press(InsertControl);
        return InsertControl;
    case ToolbarAction::Change:
        press(ChangeControl);
        return ChangeControl;
    case ToolbarAction::Delete:
        press(DeleteControl);
        return DeleteControl;
    case ToolbarAction::Select:
        press(SelectControl);
        return SelectControl;
    case ToolbarAction::Top:
        scrollEnd(Direction::Backward);
        return true;
    case ToolbarAction::Bottom:
        scrollEnd(Direction::Forward);
        return true;
    case ToolbarAction::PageUp:
        scrollPage(Direction::Backward);
        return true;
    case ToolbarAction::PageDown:
        scrollPage(Direction::Forward);
        return true;
    // The highlight moves within the rows held; only at row 0, or with no row highlighted, is the
    // file scrolled.
    case ToolbarAction::Up:
        if (currentChoice() > 0)
            selectRow(currentChoice() - 1);
        else
            scrollOne(Direction::Backward);
        return true;
    // With 10 rows held, row 8 moves to 9, while at row 9 the test 9 < 9 fails and the list
    // scrolls on by one record.
    case ToolbarAction::Down:
        if (currentChoice() < recordsInQueue() - 1)
            selectRow(currentChoice() + 1);
        else
            scrollOne(Direction::Forward);
        return true;
    default:
        return false;
    }
}

QCoro::Task<Level> BrowseClass::TakeEvent(const WindowEvent &event)
{
    if (event.event == Event::OpenWindow) {
        // The settings given after the window was opened count too.
        buildPopup();
        // The follower is made once and started only while it is not following, so a repeated
        // OpenWindow does not start it twice.
        if (FollowChanges) {
            if (!m_follower)
                m_follower = std::make_unique<BrowseFollower>(*this);
            if (!m_follower->following())
                m_follower->start(FollowIntervalMs);
        }
        if (!m_filled)
            ResetSort(true);
        co_return Benign;
    }
    // Closing, or a control of the window taking over, completes a row being edited.
    const bool closing = event.event == Event::CloseWindow || event.event == Event::CloseDown;
    if (m_eip && m_eip->active() && (closing || (event.event == Event::Accepted && event.control))) {
        // Notify ends the handling here, so the close or the pressed control is not acted on while
        // the row cannot be completed.
        if (!m_eip->finish())
            co_return Notify;
    }
    if (event.event == Event::Refresh && event.control == m_list) {
        if (m_follower)
            m_follower->takeRefresh();
        co_return Benign;
    }
    // A page-by-page list holds as many rows as are visible, so a new size needs a refill around
    // the highlighted record. A file-loaded list holds its rows whatever the size.
    if (event.event == Event::Sized && event.control == m_list) {
        m_resizePending = false;
        if (m_filled && !FileLoaded && !m_filling)
            resetQueue(ResetMode::Keep);
        co_return Benign;
    }
    if (event.event != Event::Accepted || !event.control)
        co_return Benign;
    QWidget *c = event.control;
    if (c == InsertControl)
        co_await Ask(InsertRecord);
    else if (c == ChangeControl)
        co_await Ask(ChangeRecord);
    else if (c == DeleteControl)
        co_await Ask(DeleteRecord);
    else if (c == ViewControl)
        co_await Ask(ViewRecord);
    else if (c == PrintControl)
        co_await print();
    else if (c == SelectControl)
        takeSelect();
    co_return Benign;
}

QCoro::Task<> BrowseClass::Ask(Request request)
{
    if (m_eip && m_list) {
        askInPlace(request);
        co_return;
    }
    if (!m_window || AskProcedure == 0 || !m_list)
        co_return;
    // Clearing comes before the range values; the other way round it would wipe them. Field
    // numbers start at 1.
    if (request == InsertRecord) {
        // A new record starts clear, with the ranged fields at the range's values.
        for (int n = 1; n <= howManyFields(file().Table()); ++n)
            file().Field(n).clear();
        if (const SortInfo *s = sortInfo()) {
            for (std::size_t i = 0; i < s->ranges.size(); ++i)
                file().Field(s->rangeFields[i]).assign(s->ranges[i]());
        }
    } else if (currentChoice() < 0) {
        // Other requests than an insert work on the highlighted record, so without one there is
        // nothing to do.
        co_return;
    } else if (updateViewRecord() != Benign) {
        // The record could not be read again, for instance because it was deleted meanwhile; the
        // refill shows what now stands in its place.
        resetQueue(ResetMode::Keep);
        co_return;
    }
    // Counts as cancelled until the procedure answers.
    Response response = RequestCancelled;
    {
        // The procedure holds the record buffer until it returns.
        const QScopedValueRollback calling(m_calling, true);
        response = co_await m_window->Run(AskProcedure, request);
    }
    // Asked again because other events can run during the wait and the list may be gone by then.
    if (m_list)
        resetFromAsk(request, response);
}

void BrowseClass::askInPlace(Request request)
{
    // The column of a double click serves one request only. Taking it resets it to -1, so a later
    // change by key or button does not start in an old column.
    const int column = std::exchange(m_clickedColumn, -1);
    switch (request) {
    case InsertRecord:
        m_eip->insert();
        break;
    case ChangeRecord:
        m_eip->change(column);
        break;
    case DeleteRecord:
        m_eip->deleteRow();
        break;
    default:
        break;
    }
}

// After a completed insert or change the buffer is taken as the record to highlight, since its
// place in the order may be new. A delete or a cancelled request stays at the row that was
// highlighted.
void BrowseClass::resetFromAsk(Request request, Response response)
{
    if (response == RequestCompleted && (request == InsertRecord || request == ChangeRecord))
        resetFromFile();
    else
        resetQueue(ResetMode::Keep);
}

QCoro::Task<> BrowseClass::print()
{
    if (!m_window || PrintProcedure == 0 || currentChoice() < 0)
        co_return;
    // Reads the highlighted record afresh into the buffer for the procedure; if that fails,
    // nothing is printed.
    if (updateViewRecord() != Benign)
        co_return;
    {
        const QScopedValueRollback calling(m_calling, true);
        co_await m_window->Run(PrintProcedure, ProcessRecord);
    }
    if (m_list)
        resetQueue(ResetMode::Keep);
}

void BrowseClass::takeSelect()
{
    if (!m_window || !selecting() || currentChoice() < 0)
        return;
    // The buffer must hold the chosen record, read from the file, before the window answers
    // RequestCompleted and closes.
    if (updateViewRecord() != Benign)
        return;
    m_window->response = RequestCompleted;
    m_window->post(Event::CloseWindow);
}

// --- Keys and mouse on the list ------------------------------------------------

bool BrowseClass::takeKey(QKeyEvent *e)
{
    // Other modifiers are masked out. The Enter key of the keypad carries Qt::KeypadModifier,
    // which would otherwise make the comparisons below fail.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = e->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // The key is consumed whenever the control exists, even if it is disabled; without the control
    // it falls through to the tests below.
    if (key == Qt::Key_Insert && mods == Qt::NoModifier && InsertControl) {
        press(InsertControl);
        return true;
    }
    if (key == Qt::Key_Delete && mods == Qt::NoModifier && DeleteControl) {
        press(DeleteControl);
        return true;
    }
    if (enter && mods == Qt::ControlModifier && ChangeControl) {
        press(ChangeControl);
        return true;
    }
    if (enter && mods == Qt::ShiftModifier && ViewControl) {
        press(ViewControl);
        return true;
    }
    // Home and End go to the first and the last record, as Ctrl+Home and Ctrl+End do.
    if ((key == Qt::Key_Home || key == Qt::Key_End) && (mods & ~Qt::ControlModifier) == Qt::NoModifier) {
        scrollEnd(key == Qt::Key_End ? Direction::Forward : Direction::Backward);
        return true;
    }
    // A page-by-page list has to read on at the edge of its page, so it handles these keys itself.
    // A file-loaded list has its rows at hand and leaves them to the Qt view.
    if (!FileLoaded && (mods & ~Qt::ControlModifier) == Qt::NoModifier) {
        const int row = currentChoice();
        switch (key) {
        case Qt::Key_Down:
            // At the last row, or with none highlighted, one record is scrolled in and the
            // highlight is put on the last row again.
            if (row >= 0 && row < m_model.size() - 1) {
                selectRow(row + 1);
            } else {
                scrollOne(Direction::Forward);
                selectRow(m_model.size() - 1);
            }
            return true;
        case Qt::Key_Up:
            if (row > 0) {
                selectRow(row - 1);
            } else {
                scrollOne(Direction::Backward);
                selectRow(0);
            }
            return true;
        case Qt::Key_PageDown:
            scrollPage(Direction::Forward);
            return true;
        case Qt::Key_PageUp:
            scrollPage(Direction::Backward);
            return true;
        default:
            break;
        }
    }
    // Consumed even without a locator, so it does not reach the view.
    if (key == Qt::Key_Backspace && mods == Qt::NoModifier) {
        if (LocatorClass *l = currentLocator())
            l->takeBackspace();
        return true;
    }
    const QString text = e->text();
    if ((mods & (Qt::ControlModifier | Qt::AltModifier)) == Qt::NoModifier && text.size() == 1
        && text.at(0).isPrint()) {
        if (LocatorClass *l = currentLocator())
            l->takeKey(text);
        return true; // typed text never moves the list any other way
    }
    return false;
}

// Returning true keeps the event from the widget. Keys are caught on the list itself, mouse and
// wheel on its viewport, where Qt's scroll areas receive them.
bool BrowseClass::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_list)
        return false;
    if (watched == m_list && event->type() == QEvent::KeyPress)
        return takeKey(static_cast<QKeyEvent *>(event));
    if (watched != m_list->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::RightButton) {
            if (!m_alertsSet)
                buildPopup();
            m_popup.Ask(m_list, e->globalPosition().toPoint());
        }
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        auto *e = static_cast<QMouseEvent *>(event);
        const QModelIndex at = m_list->indexAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && at.isValid()) {
            // Stored before the press, because askInPlace picks it up when the change request is
            // carried out.
            m_clickedColumn = at.column();
            press(selecting() && SelectControl ? SelectControl : ChangeControl);
        }
        return false;
    }
    case QEvent::Wheel:
        if (!FileLoaded) {
            auto *e = static_cast<QWheelEvent *>(event);
            // Qt reports 120 for one notch of a usual wheel. The division drops the rest: 240
            // gives 2 steps, -120 gives -1, and 60 gives 0.
            const int steps = e->angleDelta().y() / 120;
            if (steps != 0)
                m_scroller->scrollWheel(steps);
            // Consumed even at 0 steps, since the view must not scroll by itself when only one
            // page of the file is held.
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace fw
