#pragma once

#include "platform/framework/reports/ReportLayout.h"
#include "platform/framework/windows/WindowManager.h"

#include <QString>

#include <span>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenuBar;
class QSpinBox;
class QToolButton;

namespace fw {

class INIClass;
class PrintPreviewPane;

// A zoom of the preview: its value (-2 pages tiled, -1 page width, else a
// percentage), its entry in the zoom menu and list, and its status text.
struct ZoomPreset {
    int zoom;
    QString entry;
    QString status;
};
inline constexpr int kZoomTiled = -2;
inline constexpr int kZoomPageWidth = -1;
std::span<const ZoomPreset> ZoomPresets();

// The print preview: a window of its own that shows a report's pages, tiled
// or one at a time at a zoom, moves between them, and prints them (all, or
// those the user chose) through the system's print dialog. Its placement is
// kept in the INI file's section "_PreviewWindow_".
class PrintPreviewClass : public WindowManager {
public:
    PrintPreviewClass(rt::LogicalThread &thread, Errors errors);
    ~PrintPreviewClass() override;

    void SetINIManager(INIClass &ini) { m_ini = &ini; }
    // A zoom the user types into the zoom list is taken.
    bool AllowUserZoom = false;

    // Shows the report until the user prints it or leaves.
    QCoro::Task<> display(const ReportLayout &report);

    Level Init() override;
    Level Kill() override;
    QCoro::Task<Level> TakeAccepted() override;

    int pageCount() const;
    int zoom() const { return m_zoom; }
    PrintPreviewPane *pane() const { return m_pane; }
    // The report on show, while the preview is open.
    const ReportLayout *report() const { return m_report; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMenuBar *buildMenus(QWidget *client);
    int buildToolbar(int top);
    void setZoom(int zoom);
    void goTo(int page);
    void refresh();
    int pagesPerScreen() const;
    void takeZoomText();
    QCoro::Task<> jump();
    QCoro::Task<> changeDisplay();
    QCoro::Task<> askPages();
    bool print();

    INIClass *m_ini = nullptr;
    const ReportLayout *m_report = nullptr;
    int m_current = 1;
    int m_zoom = kZoomTiled;
    int m_lastZoom = 100; // the zoom the zoom button goes back to
    QString m_pagesToPrint;

    PrintPreviewPane *m_pane = nullptr;
    QLabel *m_zones[3] = {};
    QAction *m_pagesAction = nullptr, *m_printAction = nullptr, *m_saveAsAction = nullptr, *m_exitAction = nullptr;
    QAction *m_nextAction = nullptr, *m_previousAction = nullptr, *m_jumpAction = nullptr, *m_displayAction = nullptr;
    std::vector<QAction *> m_zoomActions;
    QToolButton *m_tbarPrint = nullptr, *m_tbarExit = nullptr, *m_tbarZoom = nullptr;
    QSpinBox *m_page = nullptr, *m_across = nullptr, *m_down = nullptr;
    QComboBox *m_zoomList = nullptr;
};

} // namespace fw
