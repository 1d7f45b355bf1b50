/*
 * Carries a form's record from the screen to its file, or lets it go. acceptAll() replays Accepted
 * for the bound controls and then takes Completed, which TakeEvent() hands to takeCompleted() for
 * the write. takeCloseEvent() calls cancelForm() before the window may close, and a wish to save
 * there only marks an accept-all as pending. The outcome is left in response, while the returned
 * level says whether the window closes (Fatal) or stays (Notify).
 */
#include "platform/framework/windows/WindowManagerImpl.h"

#include "platform/framework/messages/MessageIds.h"
#include "platform/runtime/MessageBox.h"

#include <QScopedValueRollback>

// The window as a form: its record written through the primary relation on
// OK, with the questions of a cancel, a failed write and a delete.
namespace fw {

QCoro::Task<Level> WindowManager::takeCompleted()
{
    // Without a primary relation, or for a request that writes no record here, completing simply
    // closes the window.
    if (!Primary || request == ViewRecord || request == NoRequest || request == SelectRecord
        || request == ProcessRecord) {
        response = RequestCompleted;
        d->closing = true;
        co_return Fatal;
    }
    keepHistory();
    for (;;) {
        FileManager &file = updateFile();
        const Level l = request == InsertRecord ? file.insert() : Primary->update();
        if (l == Benign) {
            response = RequestCompleted;
            // After a good insert the window may stay for another record: it is primed and kept as
            // the new state before it is shown.
            if (request == InsertRecord && InsertAction == InsertQuery && m_errors.Throw(Msg::AskAddNext) == Benign) {
                PrimeFields();
                keepRecord();
                display();
                selectFirstField();
                co_return Notify;
            }
            d->closing = true;
            co_return Fatal;
        }
        if (l == Notify) {
            // The manager has told the user why; the record stays on the screen to be corrected.
            display();
            selectFirstField();
            co_return Notify;
        }
        const int answer =
            m_errors.Message(Msg::AskRetrySave, rt::BUTTON_YES | rt::BUTTON_NO | rt::BUTTON_CANCEL, rt::BUTTON_CANCEL);
        // Yes goes round the loop and tries the same write again; No closes without the record,
        // and Cancel returns to the form.
        if (answer == rt::BUTTON_YES)
            continue;
        if (answer == rt::BUTTON_NO) {
            response = RequestCancelled;
            if (request == InsertRecord)
                Primary->cancelAutoInc();
            d->closing = true;
            co_return Fatal;
        }
        display();
        selectFirstField();
        co_return Notify;
    }
}

// Notify means the request was a delete and has been dealt with here, whether or not it succeeded;
// response tells which.
Level WindowManager::primeUpdate()
{
    if (!Primary)
        return Benign;
    switch (request) {
    case InsertRecord:
        PrimeFields();
        keepRecord();
        return Benign;
    case DeleteRecord:
        deleteRecord();
        return Notify;
    default:
        keepRecord();
        return Benign;
    }
}

Level WindowManager::deleteRecord()
{
    Level l = Primary->deleteRecord(DeleteConfirm);
    // Cancel ends the loop without a question; other failures offer a retry.
    while (l != Benign && l != Cancel) {
        const int answer = m_errors.Message(Msg::AskRetryDelete, rt::BUTTON_YES | rt::BUTTON_NO | rt::BUTTON_CANCEL,
                                            rt::BUTTON_CANCEL);
        if (answer != rt::BUTTON_YES)
            break;
        // The retry passes false in place of DeleteConfirm, as the first call has already dealt
        // with confirming.
        l = Primary->deleteRecord(false);
    }
    response = l == Benign ? RequestCompleted : RequestCancelled;
    return l;
}

void WindowManager::postCompleted()
{
    // Nothing enters the queue here, so the waiting loop has to be woken to notice the flag.
    d->acceptAllPending = true;
    wake();
}

QCoro::Task<Level> WindowManager::acceptAll()
{
    d->acceptAllStopped = false;
    {
        // The flag falls back on every way out of this block, and before Completed is taken, so a
        // select() during the write does not count as a stop.
        const QScopedValueRollback running(d->acceptAllRunning, true);
        // The bindings in the order the controls were made, which is their tab order.
        const std::vector<Binding> bindings = d->bindings;
        for (const Binding &b : bindings) {
            QWidget *control = b.control();
            if (!control || !b.takesInput() || !control->isEnabled())
                continue;
            // The variable gets the screen's value first, so that the handlers of Accepted work
            // with it.
            b.update();
            m_event = {Event::Accepted, control, nullptr, 0};
            const Level l = co_await TakeEvent();
            if (l == Fatal || d->closing)
                co_return Fatal;
            // Notify alone does not stop the run; a select() does. If the second of five controls
            // fails its validation, TakeAccepted() selects it, and neither the other three nor
            // Completed are taken.
            if (d->acceptAllStopped)
                co_return Notify;
        }
    }
    m_event = {Event::Completed, nullptr, nullptr, 0};
    co_return co_await TakeEvent();
}

void WindowManager::addValidation(QWidget *control, std::function<bool()> valid)
{
    d->validations[control] = std::move(valid);
}

// A form closed without confirming: the question its settings call for. Notify keeps it open.
Level WindowManager::cancelForm()
{
    // A response of RequestCompleted means the record has been written, so there is nothing left
    // to ask.
    if (Primary && response != RequestCompleted && (request == InsertRecord || request == ChangeRecord)) {
        update();
        if (recordChanged()) {
            // Both flags ask whether to save, CancelQuery alone whether to abandon, CancelSave
            // alone saves unasked, and neither drops the changes silently.
            if (CancelAction.testFlag(CancelSave) && CancelAction.testFlag(CancelQuery)) {
                const int answer = m_errors.Message(Msg::AskSave, rt::BUTTON_YES | rt::BUTTON_NO | rt::BUTTON_CANCEL,
                                                    rt::BUTTON_CANCEL);
                if (answer == rt::BUTTON_YES) {
                    // Notify keeps the window open, since the save has yet to run and may still be
                    // refused.
                    d->acceptAllPending = true;
                    return Notify;
                }
                if (answer == rt::BUTTON_CANCEL) {
                    selectFirstField();
                    return Notify;
                }
            } else if (CancelAction.testFlag(CancelQuery)) {
                if (m_errors.Throw(Msg::AskAbandon) != Benign) {
                    selectFirstField();
                    return Notify;
                }
            } else if (CancelAction.testFlag(CancelSave)) {
                d->acceptAllPending = true;
                return Notify;
            }
        }
        // Reached with an unchanged record or with changes given up.
        response = RequestCancelled;
        if (request == InsertRecord)
            Primary->cancelAutoInc();
    }
    return Benign;
}

} // namespace fw
