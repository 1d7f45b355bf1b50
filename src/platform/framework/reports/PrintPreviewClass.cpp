/*
 * Shows the pages of a finished report in a window where the user can step, zoom and print.
 * display sets the report and runs the window, and Init builds the menus, toolbar, page pane and
 * status line. Menu actions and toolbar controls meet in TakeAccepted, which changes the current
 * page, the zoom or the grid. Those changes end in refresh, which brings the pane, the page box
 * and the step actions into line with m_current and m_zoom. print works from the page list in
 * m_pagesToPrint, not from the pages on screen.
 */
#include "platform/framework/reports/PrintPreviewClass.h"

#include "platform/framework/files/INIClass.h"
#include "platform/framework/reports/PrintPreviewDialogs.h"
#include "platform/framework/reports/PrintPreviewPane.h"
#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/StandardImages.h"
#include "platform/framework/windows/WindowPlacement.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/PrintDialog.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

namespace fw {

namespace {

const QString kSection = QStringLiteral("_PreviewWindow_");
constexpr int kZoomTextLength = 16;
constexpr int kMinUserZoom = 10;
constexpr int kMaxUserZoom = 999;

// The status tip is what the focus handler in Init copies to the first status zone when the
// control gets the focus.
void setHelp(QWidget *control, const QString &help)
{
    Controls::setTip(control, help, help);
    control->setStatusTip(help);
}

QAction *entry(QMenu *menu, const QString &name, const QString &text, const QString &help)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(name);
    a->setStatusTip(help);
    a->setToolTip(help);
    return a;
}

// What the user types into the zoom list is at most 16 characters; the presets' own entries may be longer.
class ZoomTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // Length is the only test here, so "abc" passes and takeZoomText judges it on enter. The
        // tiled preset's entry has 24 characters and is accepted only through the loop below.
        if (input.size() <= kZoomTextLength)
            return Acceptable;
        for (const ZoomPreset &p : ZoomPresets()) {
            if (input == p.entry)
                return Acceptable;
        }
        return Invalid;
    }
};

// Null for a zoom that is no preset, such as a typed 150. The pointer stays valid because the
// table is static.
const ZoomPreset *presetOf(int zoom)
{
    for (const ZoomPreset &p : ZoomPresets()) {
        if (p.zoom == zoom)
            return &p;
    }
    return nullptr;
}

} // namespace

// The first two rows carry layout markers instead of percentages. The table is built once and
// kept, so spans and pointers into it do not expire.
std::span<const ZoomPreset> ZoomPresets()
{
    static const ZoomPreset presets[] = {
        {kZoomTiled, QStringLiteral("Organizar Páginas (Tile)"), QStringLiteral("Zoom: Organizar Páginas (Tile)")},
        {kZoomPageWidth, QStringLiteral("Ancho de Página"), QStringLiteral("Zoom: Ancho de Página")},
        {50, QStringLiteral("50% Zoom"), QStringLiteral("Zoom: 50%")},
        {75, QStringLiteral("75% Zoom"), QStringLiteral("Zoom: 75%")},
        {100, QStringLiteral("100% Zoom"), QStringLiteral("Zoom: 100%")},
        {200, QStringLiteral("200% Zoom"), QStringLiteral("Zoom: 200%")},
        {300, QStringLiteral("300% Zoom"), QStringLiteral("Zoom: 300%")},
    };
    return presets;
}

PrintPreviewClass::PrintPreviewClass(rt::LogicalThread &thread, Errors errors) : WindowManager(thread, errors) { }

PrintPreviewClass::~PrintPreviewClass() = default;

QCoro::Task<> PrintPreviewClass::display(const ReportLayout &report)
{
    // Only the address is kept, so the report must outlive the awaited display. It is set before
    // the page list because pageCount reads it: 12 pages give "1-12".
    m_report = &report;
    m_current = 1;
    m_pagesToPrint = QStringLiteral("1-%1").arg(pageCount());
    co_await Run();
    m_report = nullptr;
}

int PrintPreviewClass::pageCount() const
{
    return m_report ? m_report->pageCount() : 0;
}

Level PrintPreviewClass::Init()
{
    if (const Level l = WindowManager::Init(); l != Benign)
        return l;
    WindowSpec design(QStringLiteral("PreviewWindow"), QStringLiteral("Report Preview"), {500, 340});
    design.mdiChild = false;
    QWidget *client = createWindow(design);

    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(buildMenus(client));
    const int menuHeight = layout->menuBar()->sizeHint().height();
    const int toolbarHeight = buildToolbar(units().toY(menuHeight) + 2);
    // The toolbar's controls are placed by coordinates and unknown to the layout, so this space
    // keeps the pane clear of them. Their 14 units plus 4 leave 2 above and 2 below.
    layout->addSpacing(units().y(toolbarHeight + 4));

    m_pane = new PrintPreviewPane(client);
    m_pane->setObjectName(QStringLiteral("?PREVIEWPAGES"));
    m_pane->setPages(m_report ? &m_report->pages() : nullptr, m_report ? m_report->Paper : kLetterPaper);
    layout->addWidget(m_pane, 1);
    // The page is set first because setZoom redraws with m_current. m_lastZoom is never the tiled
    // view, so a double click on a tile opens that page alone.
    connect(m_pane, &PrintPreviewPane::pageDoubleClicked, this, [this](int page) {
        m_current = page;
        setZoom(m_lastZoom);
    });

    auto *status = new QStatusBar(client);
    status->setSizeGripEnabled(true);
    for (int i = 0; i < 3; ++i) {
        m_zones[i] = new QLabel(status);
        m_zones[i]->setObjectName(QStringLiteral("?STATUS:%1").arg(i + 1));
        status->addWidget(m_zones[i], i == 0 ? 3 : 1);
    }
    layout->addWidget(status);
    // Status tips climb from the widget under the mouse to its parents, so client is where
    // eventFilter can catch them.
    client->installEventFilter(this);
    // The window goes before this manager: it is looked up again at every change.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        QWidget *w = window();
        // The signal covers the whole application: now is null when the focus leaves it and may
        // belong to another window, and in both cases the text stays.
        if (now && w && w->isAncestorOf(now) && !now->statusTip().isEmpty())
            m_zones[0]->setText(now->statusTip());
    });

    FirstField = m_page;
    WindowPlacement::restore(topLevel(), m_ini, kSection);
    open();
    // Has to follow the building steps, as it writes to the zoom list, the menu, the status zones
    // and the pane.
    setZoom(kZoomTiled);
    return Benign;
}

QMenuBar *PrintPreviewClass::buildMenus(QWidget *client)
{
    auto *bar = new QMenuBar(client);
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("?FILEMENU"));
    m_pagesAction = entry(file, QStringLiteral("?PAGESTOPRINT"), QStringLiteral("Pa&ges to Print..."),
                          QStringLiteral("Select which pages to print"));
    m_printAction = entry(file, QStringLiteral("?PRINT"), QStringLiteral("&Print"), QStringLiteral("Print the report"));
    m_saveAsAction =
        entry(file, QStringLiteral("?SAVEAS"), QStringLiteral("&Save As..."), QStringLiteral("Save the report"));
    // Nothing to save the report to is attached.
    m_saveAsAction->setEnabled(false);
    file->addSeparator();
    m_exitAction = entry(file, QStringLiteral("?EXIT"), QStringLiteral("E&xit"),
                         QStringLiteral("Exit without printing the report"));

    QMenu *view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("?VIEWMENU"));
    m_nextAction = entry(view, QStringLiteral("?NEXT"), QStringLiteral("&Next Page(s)"),
                         QStringLiteral("View the next page or pages of the report"));
    m_previousAction = entry(view, QStringLiteral("?PREVIOUS"), QStringLiteral("&Previous Page(s)"),
                             QStringLiteral("View the previous page or pages of the report"));
    m_jumpAction = entry(view, QStringLiteral("?JUMP"), QStringLiteral("&Jump to a page"),
                         QStringLiteral("Jump to a specific page of the report"));
    m_displayAction = entry(view, QStringLiteral("?CHANGEDISPLAY"), QStringLiteral("&Change Display"),
                            QStringLiteral("Change the number of pages displayed"));

    QMenu *zoom = bar->addMenu(QStringLiteral("&Zoom"));
    zoom->setObjectName(QStringLiteral("?ZOOMMENU"));
    auto *group = new QActionGroup(zoom);
    // Drops the pointers to an earlier window's actions, should Init run again.
    m_zoomActions.clear();
    int n = 0;
    for (const ZoomPreset &p : ZoomPresets()) {
        QAction *a = zoom->addAction(p.entry);
        a->setObjectName(QStringLiteral("?ZOOM:%1").arg(++n));
        // setZoom and TakeAccepted read the zoom back from here, so neither depends on the order
        // of the entries.
        a->setData(p.zoom);
        a->setCheckable(true);
        group->addAction(a);
        m_zoomActions.push_back(a);
    }
    // A new menu action needs a place in this list as well as a branch in TakeAccepted.
    for (QAction *a : {m_pagesAction, m_printAction, m_saveAsAction, m_exitAction, m_nextAction, m_previousAction,
                       m_jumpAction, m_displayAction})
        watch(a);
    for (QAction *a : m_zoomActions)
        watch(a);
    return bar;
}

// The toolbar's controls, at top (dialog units); returns their height.
int PrintPreviewClass::buildToolbar(int top)
{
    Controls c(*this);
    const auto toolButton = [&](const char *name, StandardImage image, const QString &help, int left) {
        auto *b = new QToolButton;
        b->setIcon(standardIcon(image));
        b->setAutoRaise(true);
        // By default a tool button takes the focus from the Tab key only; this adds the mouse
        // click.
        b->setFocusPolicy(Qt::StrongFocus);
        c.place(b, QString::fromLatin1(name), {left, top, 16, 14});
        setHelp(b, help);
        return b;
    };
    m_tbarPrint = toolButton("?TBARPRINT", StandardImage::Print, QStringLiteral("Print this report"), 2);
    m_tbarExit = toolButton("?TBAREXIT", StandardImage::Close, QStringLiteral("Exit without printing the report"), 19);
    m_tbarZoom = toolButton("?TBARZOOM", StandardImage::Zoom, QStringLiteral("Zoom in on a page of the report"), 36);
    m_tbarZoom->setCheckable(true);
    // The exit button has no branch in TakeAccepted; its response is registered here instead.
    AddItem(m_tbarExit, RequestCancelled);

    // A prompt and its number box, side by side from left; returns the box.
    int left = 58;
    const auto numberBox = [&](const char *promptName, const QString &prompt, const char *name, int width, int maximum,
                               const QString &help) {
        QLabel *label = c.prompt(QString::fromLatin1(promptName), prompt, {left, top + 3, 0, 0});
        QSpinBox *box = c.spin(QString::fromLatin1(name),
                               {left + units().toX(label->sizeHint().width()) + 3, top + 1, width, 12}, 1, maximum);
        setHelp(label, help);
        setHelp(box, help);
        // The arrows change the pages shown at once, not only when the box is left.
        connect(box, &QSpinBox::valueChanged, this, [this, box] { post(Event::Accepted, box); });
        // The geometry is in pixels and left in dialog units, hence the conversion before the gap
        // of 8 is added.
        left = units().toX(box->geometry().right()) + 8;
        return box;
    };
    // The maximum is at least 1, so the range from 1 stays valid for a report without pages.
    m_page = numberBox("?PAGEPROMPT", QStringLiteral("&Page:"), "?CURRENTPAGE", 36, std::max(1, pageCount()),
                       QStringLiteral("Ingrese una página de 1 a ") + QString::number(pageCount()));
    m_across = numberBox("?ACROSSPROMPT", QStringLiteral("&Across:"), "?PAGESACROSS", 26, 99,
                         QStringLiteral("Select the number of thumbnails in a row"));
    m_down = numberBox("?DOWNPROMPT", QStringLiteral("&Down:"), "?PAGESDOWN", 26, 99,
                       QStringLiteral("Select the number of thumbnails in a column"));

    QLabel *zoomPrompt = c.prompt(QStringLiteral("?ZOOMPROMPT"), QStringLiteral("Z&oom:"), {left, top + 3, 0, 0});
    m_zoomList = new QComboBox;
    for (const ZoomPreset &p : ZoomPresets())
        m_zoomList->addItem(p.entry, p.zoom);
    m_zoomList->setEditable(true);
    // Typed zooms are not added as items, so the list holds the presets alone.
    m_zoomList->setInsertPolicy(QComboBox::NoInsert);
    m_zoomList->lineEdit()->setValidator(new ZoomTextValidator(m_zoomList));
    c.place(m_zoomList, QStringLiteral("?ZOOMLIST"),
            {left + units().toX(zoomPrompt->sizeHint().width()) + 3, top + 1, 96, 12});
    // A typed zoom is taken on enter; a preset as soon as it is chosen.
    connect(m_zoomList->lineEdit(), &QLineEdit::returnPressed, this, [this] { post(Event::Accepted, m_zoomList); });
    setHelp(zoomPrompt, QStringLiteral("Set zoom to standard or user defined value"));
    setHelp(m_zoomList, QStringLiteral("Set zoom to standard or user defined value"));
    // The tool buttons are the tallest controls; the boxes start 1 lower and are 12 high, ending
    // at 13.
    return 14;
}

// Returning true stops the tip here once it is in the first zone. Other events go on to the base
// class.
bool PrintPreviewClass::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::StatusTip && watched == window()) {
        m_zones[0]->setText(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return WindowManager::eventFilter(watched, event);
}

// Also the step for the next and previous commands: a grid of 3 across and 2 down moves by 6
// pages, a zoomed view by 1.
int PrintPreviewClass::pagesPerScreen() const
{
    return m_zoom == kZoomTiled ? m_across->value() * m_down->value() : 1;
}

void PrintPreviewClass::setZoom(int zoom)
{
    m_zoom = zoom;
    // Remembers the last zoom of a single page, which the zoom button and a double click return
    // to. After 200 and then the tiled view, the button brings back 200.
    if (zoom != kZoomTiled)
        m_lastZoom = zoom;
    const ZoomPreset *preset = presetOf(zoom);
    // A zoom without a preset gets its texts built: 150 gives "150% Zoom" in the list and "Zoom:
    // 150%" in the status line.
    const QString entryText = preset ? preset->entry : QString::number(zoom) + QStringLiteral("% Zoom");
    const QString statusText =
        preset ? preset->status : QStringLiteral("Zoom: ") + QString::number(zoom) + QLatin1Char('%');
    {
        // Keeps this update from being reported as a choice made by the user.
        const QSignalBlocker block(m_zoomList);
        const int index = m_zoomList->findData(zoom);
        // The index goes first because changing it rewrites the edit text, which the next line
        // then sets. A typed zoom selects no item.
        m_zoomList->setCurrentIndex(preset ? index : -1);
        m_zoomList->setEditText(entryText);
    }
    for (QAction *a : m_zoomActions)
        a->setChecked(preset && a->data().toInt() == zoom);
    m_zones[2]->setText(statusText);
    {
        const QSignalBlocker block(m_tbarZoom);
        m_tbarZoom->setChecked(zoom != kZoomTiled);
    }
    // The grid counts have no effect on a zoomed page, so their boxes are open only in the tiled
    // view.
    m_across->setEnabled(zoom == kZoomTiled);
    m_down->setEnabled(zoom == kZoomTiled);
    refresh();
}

void PrintPreviewClass::goTo(int page)
{
    // Callers may pass a page outside the report: stepping back 6 from page 3 asks for -3 and gets
    // 1. The inner max keeps the upper bound from falling below 1 when there are no pages.
    m_current = std::clamp(page, 1, std::max(1, pageCount()));
    refresh();
}

void PrintPreviewClass::refresh()
{
    // In the zoomed branch a 0 tells the pane to fit the page width; other values are percentages.
    if (m_zoom == kZoomTiled)
        m_pane->showTiled(m_current, m_across->value(), m_down->value());
    else
        m_pane->showZoomed(m_current, m_zoom == kZoomPageWidth ? 0 : m_zoom);
    {
        // A change of the box posts Accepted, so without the block each redraw would send another
        // event for the page just shown.
        const QSignalBlocker block(m_page);
        m_page->setValue(m_current);
    }
    const int last = pageCount();
    m_previousAction->setEnabled(m_current > 1);
    // With 10 pages and 6 on screen, page 1 allows a step since 7 is within 10, while page 7 does
    // not since 13 is beyond.
    m_nextAction->setEnabled(m_current + pagesPerScreen() <= last);
}

// A preset by its entry, or a zoom the user typed ("150", "150%", "150% Zoom").
void PrintPreviewClass::takeZoomText()
{
    const QString text = m_zoomList->currentText().trimmed();
    for (const ZoomPreset &p : ZoomPresets()) {
        if (text.compare(p.entry, Qt::CaseInsensitive) == 0) {
            setZoom(p.zoom);
            return;
        }
    }
    QString digits;
    // Stops at the first character that is no digit, so whatever follows the number is ignored.
    for (QChar ch : text) {
        if (!ch.isDigit())
            break;
        digits.append(ch);
    }
    bool ok = false;
    // The conversion fails for text without leading digits and for a number too large for an int.
    const int typed = digits.toInt(&ok);
    if (!AllowUserZoom || !ok) {
        QApplication::beep();
        // Nothing changes in the view; the call puts the text of the current zoom back into the
        // list.
        setZoom(m_zoom);
        return;
    }
    // A typed 5 becomes 10 and a typed 2000 becomes 999.
    setZoom(std::clamp(typed, kMinUserZoom, kMaxUserZoom));
}

QCoro::Task<Level> PrintPreviewClass::TakeAccepted()
{
    // The base class handles the event first, and a result other than Benign ends the handling
    // here.
    const Level l = co_await WindowManager::TakeAccepted();
    if (l != Benign)
        co_return l;
    QAction *action = CurrentEvent().action;
    QWidget *control = field();
    if (action == m_exitAction) {
        response = RequestCancelled;
        post(Event::CloseWindow);
    } else if (action == m_printAction || control == m_tbarPrint) {
        // The window closes only after printing; a cancelled dialog or a failed start leaves it
        // open for another try.
        if (print()) {
            response = RequestCompleted;
            post(Event::CloseWindow);
        }
    } else if (action == m_pagesAction) {
        co_await askPages();
    } else if (action == m_nextAction) {
        // Without this test goTo would limit the step to the last page: from page 7 of 10 with 6
        // on screen, 13 would become 10.
        if (m_nextAction->isEnabled())
            goTo(m_current + pagesPerScreen());
    } else if (action == m_previousAction) {
        goTo(m_current - pagesPerScreen());
    } else if (action == m_jumpAction) {
        co_await jump();
    } else if (action == m_displayAction) {
        co_await changeDisplay();
    } else if (action && std::ranges::find(m_zoomActions, action) != m_zoomActions.end()) {
        setZoom(action->data().toInt());
    } else if (control == m_tbarZoom) {
        // The button has already switched when its event arrives, so its state is the view being
        // asked for.
        setZoom(m_tbarZoom->isChecked() ? m_lastZoom : kZoomTiled);
    } else if (control == m_page) {
        // An event that finds the page already shown causes no redraw.
        if (m_page->value() != m_current)
            goTo(m_page->value());
    } else if (control == m_across || control == m_down) {
        refresh();
    } else if (control == m_zoomList) {
        takeZoomText();
    }
    co_return Benign;
}

QCoro::Task<> PrintPreviewClass::jump()
{
    PreviewJumpDialog dialog(thread(), errors(), m_current, pageCount());
    const Response r = co_await dialog.Run();
    if (r == RequestCompleted)
        goTo(dialog.page());
}

QCoro::Task<> PrintPreviewClass::changeDisplay()
{
    PreviewDisplayDialog dialog(thread(), errors(), m_across->value(), m_down->value());
    const Response r = co_await dialog.Run();
    if (r != RequestCompleted)
        co_return;
    {
        // Both boxes are blocked so that the two new values do not each post an event; setZoom
        // below redraws once with the pair.
        const QSignalBlocker blockAcross(m_across);
        const QSignalBlocker blockDown(m_down);
        m_across->setValue(dialog.across());
        m_down->setValue(dialog.down());
    }
    // Goes to the tiled view even from a zoomed page, because only there do the new counts show.
    setZoom(kZoomTiled);
}

QCoro::Task<> PrintPreviewClass::askPages()
{
    PreviewPagesDialog dialog(thread(), errors(), m_pagesToPrint, pageCount(), m_ini);
    const Response r = co_await dialog.Run();
    // Only the text is stored; print reads it against the page count later. A cancelled dialog
    // keeps the old list.
    if (r == RequestCompleted)
        m_pagesToPrint = dialog.pages();
}

// Returns true only once the pages have been sent. m_report must be set, which display sees to
// while the window runs.
bool PrintPreviewClass::print()
{
    const int count = pageCount();
    // A list that cannot be read counts as empty and ends in the message below, not in printing
    // the whole report.
    std::vector<int> pages = parsePageList(m_pagesToPrint, count).value_or(std::vector<int>{});
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(paperSize(m_report->Paper));
    // The painter's origin is then the corner of the sheet, not that of the printable area.
    printer.setFullPage(true);
    printer.setDocName(topLevel()->windowTitle());
    const rt::PrintChoice choice = rt::askPrinter(printer, count, topLevel());
    if (!choice.accepted)
        return false;
    // The range from the dialog narrows the list and never adds to it: pages 2, 4 and 8 with a
    // range of 3 to 8 leave 4 and 8. A fromPage of 0 leaves the list alone.
    if (choice.fromPage > 0) {
        std::erase_if(pages, [&](int p) { return p < choice.fromPage || p > choice.toPage; });
    }
    QPainter painter;
    // The empty list is tested first, so no print job is begun for it.
    if (pages.empty() || !painter.begin(&printer)) {
        rt::MessageBoxRequest box;
        box.caption = topLevel()->windowTitle();
        box.text = pages.empty() ? QStringLiteral("No hay páginas para imprimir.")
                                 : QStringLiteral("No se pudo imprimir el reporte.");
        box.icon = rt::Icon::Exclamation;
        rt::Message(box);
        return false;
    }
    bool first = true;
    for (int p : pages) {
        // Beginning the painter already opens the first sheet; a new page before it would put out
        // a blank one.
        if (!first)
            printer.newPage();
        first = false;
        // Page numbers count from 1, the vector from 0.
        paintReportPage(painter, m_report->pages()[std::size_t(p - 1)]);
    }
    painter.end();
    return true;
}

Level PrintPreviewClass::Kill()
{
    // The placement has to be read while the window still exists, so it is stored before the base
    // class closes down. A window that never opened stores nothing.
    if (isOpen())
        WindowPlacement::Store(topLevel(), m_ini, kSection);
    return WindowManager::Kill();
}

} // namespace fw
