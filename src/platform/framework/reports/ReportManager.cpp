/*
 * Runs a report as a chain of window events. Opening the window starts the process and posts a
 * first timer event; each timer event then takes one batch, until a level other than Benign ends
 * the run. The flags m_started and m_finished let a run start once and keep timer events that
 * arrive after its end from reading more.
 */
#include "platform/framework/reports/ReportManager.h"

#include "platform/framework/messages/MessageIds.h"
#include "platform/framework/reports/PrintPreviewClass.h"
#include "platform/framework/reports/ProcessClass.h"
#include "platform/framework/reports/ReportLayout.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace fw {

ReportManager::ReportManager(rt::LogicalThread &thread, Errors errors) : WindowManager(thread, errors) { }

ReportManager::~ReportManager()
{
    setCursor(false);
}

void ReportManager::Init(ProcessClass &process, ReportLayout &report, PrintPreviewClass *preview)
{
    m_process = &process;
    m_report = &report;
    m_preview = preview;
}

void ReportManager::setTimer(int hundredths)
{
    // Kept here because takeTimer stops the window's timer through the base class and needs the
    // period to start it again.
    m_timer = hundredths;
    WindowManager::setTimer(hundredths);
}

// The progress window stays off the screen until the deferral has passed.
bool ReportManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched == topLevel() && !m_revealed)
        topLevel()->setAttribute(Qt::WA_DontShowOnScreen, true);
    return WindowManager::eventFilter(watched, event);
}

void ReportManager::revealWindow()
{
    if (m_revealed || !topLevel())
        return;
    // Set before the window is shown again, so that eventFilter does not put the attribute back on
    // that show.
    m_revealed = true;
    QWidget *w = topLevel();
    if (!w->testAttribute(Qt::WA_DontShowOnScreen))
        return;
    w->hide();
    w->setAttribute(Qt::WA_DontShowOnScreen, false);
    w->show();
}

void ReportManager::setCursor(bool on)
{
    // Qt stacks override cursors, so each one set needs exactly one restore; the flag lets the
    // ending paths all call this freely.
    if (on == m_cursorOn)
        return;
    m_cursorOn = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

QCoro::Task<Level> ReportManager::TakeWindowEvent()
{
    const Level l = co_await WindowManager::TakeWindowEvent();
    if (l != Benign)
        co_return l;
    if (event() == Event::OpenWindow && !m_started)
        start();
    else if (event() == Event::Timer && m_started && !m_finished)
        co_await takeTimer();
    co_return Benign;
}

QCoro::Task<Level> ReportManager::TakeAccepted()
{
    const Level l = co_await WindowManager::TakeAccepted();
    // Only a control that ends the window gives a response while the run goes on.
    if (m_started && !m_finished && response != NoResponse) {
        // A timer event already queued finds this set and takes no further batch.
        m_finished = true;
        setCursor(false);
    }
    co_return l;
}

void ReportManager::start()
{
    m_started = true;
    response = NoResponse;
    m_clock.start();
    if (DeferWindow <= 0)
        revealWindow();
    if (WaitCursor)
        setCursor(true);
    if (!m_process || !m_report) {
        // With nothing to run, the window closes and the response stays NoResponse.
        m_finished = true;
        post(Event::CloseWindow);
        return;
    }
    m_report->open();
    if (m_process->Start() != Benign) {
        end(RequestCancelled);
        return;
    }
    // The first batch at once; the timer brings the others.
    post(Event::Timer);
}

QCoro::Task<> ReportManager::takeTimer()
{
    // No timer while records are read: a failure's message box lets timers run.
    WindowManager::setTimer(0);
    // The clock is looked at between batches only: with DeferWindow 2, the window appears at the
    // first timer event from 2000 ms on, however long the batch before it took.
    if (!m_revealed && DeferWindow < kDeferForever && m_clock.elapsed() >= qint64(DeferWindow) * 1000)
        revealWindow();
    const Level l = m_process->takeBatch();
    if (l == Benign) {
        WindowManager::setTimer(m_timer);
        // A short batch is followed at once, once the events waiting meanwhile have had their turn.
        if (m_process->lastBatchShort())
            QTimer::singleShot(0, this, [this] { post(Event::Timer); });
        co_return;
    }
    // Fatal abandons the run without closing the layout or showing a preview; other levels count
    // as the end of the records.
    if (l == Fatal) {
        end(RequestCancelled);
        co_return;
    }
    co_await finish();
}

QCoro::Task<> ReportManager::finish()
{
    m_finished = true;
    // Closing puts the last page, with its footer, among the pages before the preview gets the
    // layout.
    m_report->close();
    setCursor(false);
    if (m_process->RecordsProcessed == 0) {
        takeNoRecords();
        end(RequestCancelled);
        co_return;
    }
    // Hidden first, because the preview is awaited and this window closes only afterwards.
    if (topLevel())
        topLevel()->hide();
    if (!SkipPreview && m_preview)
        co_await askPreview();
    end(RequestCompleted);
}

void ReportManager::end(Response answer)
{
    m_finished = true;
    setCursor(false);
    response = answer;
    post(Event::CloseWindow);
}

void ReportManager::takeNoRecords()
{
    errors().Throw(Msg::NothingToProcess);
}

QCoro::Task<> ReportManager::askPreview()
{
    co_await m_preview->display(*m_report);
}

Level ReportManager::Kill()
{
    setCursor(false);
    if (m_process)
        m_process->Kill();
    return WindowManager::Kill();
}

} // namespace fw
