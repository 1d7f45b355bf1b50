#pragma once

#include "platform/framework/windows/WindowManager.h"

#include <QElapsedTimer>

namespace fw {

class PrintPreviewClass;
class ProcessClass;
class ReportLayout;

// The window manager of a report: its window is the progress window, and
// its timer drives the process, which prints a detail per record into the
// report's layout. After the last record the preview shows the pages (unless
// skipped); with no record at all the user is told "No hay Registros".
//
// The progress window shows once the run has lasted DeferWindow seconds; at
// the largest value it never shows, and the wait cursor alone tells that the
// report is running.
class ReportManager : public WindowManager {
public:
    ReportManager(rt::LogicalThread &thread, Errors errors);
    ~ReportManager() override;

    using WindowManager::Init;
    // The process, the layout it prints into and the preview (null for none).
    void Init(ProcessClass &process, ReportLayout &report, PrintPreviewClass *preview);
    Level Kill() override;
    QCoro::Task<Level> TakeWindowEvent() override;
    // A control that ends the window (the cancel button) also stops the run at once.
    QCoro::Task<Level> TakeAccepted() override;

    // A timer event every so many hundredths of a second; it comes back after each batch.
    void setTimer(int hundredths);

    // No record in range.
    virtual void takeNoRecords();
    // After the last record: the preview, unless skipped.
    virtual QCoro::Task<> askPreview();

    bool SkipPreview = false;
    bool WaitCursor = false;
    int DeferWindow = 0; // seconds; 65535 for never
    static constexpr int kDeferForever = 65535;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();
    QCoro::Task<> takeTimer();
    QCoro::Task<> finish();
    // The run is over: the window closes with that response.
    void end(Response answer);
    void revealWindow();
    void setCursor(bool on);

    ProcessClass *m_process = nullptr;
    ReportLayout *m_report = nullptr;
    PrintPreviewClass *m_preview = nullptr;
    QElapsedTimer m_clock;
    int m_timer = 0;
    bool m_started = false;
    bool m_finished = false;
    bool m_revealed = false;
    bool m_cursorOn = false;
};

} // namespace fw
