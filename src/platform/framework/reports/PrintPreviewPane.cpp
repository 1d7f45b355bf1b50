/*
 * Shows report pages in a grid of reusable tiles, each painted through a PDF printer of its own.
 * setPages() supplies the pages; showTiled() or showZoomed() then picks some, creates the tiles
 * still lacking and places them. Giving a tile another page makes its view ask for painting, and
 * the handler draws the page the tile holds at that moment. Tiles live as long as the pane and
 * surplus ones are only hidden, so a tile's index stays valid for the paint handler and the
 * double-click filter.
 */
#include "platform/framework/reports/PrintPreviewPane.h"

#include <QEvent>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace fw {

namespace {

// Holds the tile's index, counted from 0, not a page number; the page is looked up when the click
// comes.
constexpr char kPageProperty[] = "fw.page";

// A PDF printer: the preview needs no print system, and the pages come out as the printer gets them.
std::unique_ptr<QPrinter> newPrinter(QSize paper)
{
    auto printer = std::make_unique<QPrinter>(QPrinterInfo(), QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setPageSize(paperSize(paper));
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setFullPage(true);
    return printer;
}

} // namespace

struct PrintPreviewPane::Tile {
    std::unique_ptr<QPrinter> printer;
    QPrintPreviewWidget *view = nullptr;
    int page = 0; // from 1; 0 while the tile is not in use
};

PrintPreviewPane::PrintPreviewPane(QWidget *parent) : QWidget(parent)
{
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(2);
}

PrintPreviewPane::~PrintPreviewPane()
{
    // A view draws on its tile's printer: the views go first, while the printers still exist.
    for (auto &tile : m_tiles)
        delete tile->view;
}

// The pages are borrowed, so the vector must stay alive while the pane uses it. Page 0 makes the
// next assign() redraw even if the same number returns, since its content may differ. Nothing is
// redrawn here.
void PrintPreviewPane::setPages(const std::vector<ReportPage> *pages, QSize paper)
{
    m_pages = pages;
    m_paper = paper;
    for (auto &tile : m_tiles) {
        tile->printer->setPageSize(paperSize(paper));
        tile->page = 0;
    }
}

int PrintPreviewPane::pageCount() const
{
    return m_pages ? int(m_pages->size()) : 0;
}

void PrintPreviewPane::ensureTiles(int count)
{
    while (int(m_tiles.size()) < count) {
        auto tile = std::make_unique<Tile>();
        tile->printer = newPrinter(m_paper);
        tile->view = new QPrintPreviewWidget(tile->printer.get(), this);
        tile->view->setViewMode(QPrintPreviewWidget::SinglePageView);
        const int index = int(m_tiles.size());
        connect(tile->view, &QPrintPreviewWidget::paintRequested, this, [this, index](QPrinter *printer) {
            // Looked up by index at paint time, so one connection serves whatever page the tile
            // gets later. A page outside the report leaves the sheet blank.
            const Tile &t = *m_tiles[std::size_t(index)];
            QPainter painter(printer);
            if (m_pages && t.page >= 1 && t.page <= pageCount())
                paintReportPage(painter, (*m_pages)[std::size_t(t.page - 1)]);
            painter.end();
        });
        // A graphics view receives mouse events through its viewport, so the filter and the index
        // belong there.
        for (QGraphicsView *v : tile->view->findChildren<QGraphicsView *>()) {
            v->viewport()->installEventFilter(this);
            v->viewport()->setProperty(kPageProperty, index);
        }
        tile->view->hide();
        m_tiles.push_back(std::move(tile));
    }
}

void PrintPreviewPane::assign(int tileIndex, int page)
{
    Tile &t = *m_tiles[std::size_t(tileIndex)];
    const bool changed = t.page != page;
    // Stored before updatePreview(), because the paint handler reads the page from the tile.
    t.page = page;
    t.view->setAccessibleName(tr("Page %1").arg(page));
    for (QGraphicsView *v : t.view->findChildren<QGraphicsView *>())
        v->setAccessibleName(t.view->accessibleName());
    if (changed)
        t.view->updatePreview();
}

void PrintPreviewPane::showTiled(int first, int across, int down)
{
    const int count = pageCount();
    first = std::clamp(first, 1, std::max(count, 1));
    across = std::max(across, 1);
    down = std::max(down, 1);
    // Two by two from page 8 of 10 gives min(4, 3) = 3 tiles. An empty report still gets one, left
    // blank.
    const int wanted = std::min(across * down, std::max(count - first + 1, 1));
    ensureTiles(wanted);
    // All views leave the grid first, because a new value of across moves them to other cells.
    for (int i = 0; i < int(m_tiles.size()); ++i)
        m_grid->removeWidget(m_tiles[std::size_t(i)]->view);
    for (int i = 0; i < int(m_tiles.size()); ++i) {
        Tile &t = *m_tiles[std::size_t(i)];
        if (i < wanted) {
            m_grid->addWidget(t.view, i / across, i % across);
            t.view->setZoomMode(QPrintPreviewWidget::FitInView);
            assign(i, first + i);
            t.view->show();
        } else {
            t.view->hide();
            t.page = 0;
        }
    }
    // Empty places of the last row keep the pages' size.
    for (int c = 0; c < across; ++c)
        m_grid->setColumnStretch(c, 1);
    for (int r = 0; r < down; ++r)
        m_grid->setRowStretch(r, 1);
    // QGridLayout keeps the rows and columns of a larger earlier grid, so their stretch is cleared
    // or they would still claim space.
    for (int c = across; c < m_grid->columnCount(); ++c)
        m_grid->setColumnStretch(c, 0);
    for (int r = down; r < m_grid->rowCount(); ++r)
        m_grid->setRowStretch(r, 0);
    m_shown = wanted;
}

void PrintPreviewPane::showZoomed(int page, int percent)
{
    showTiled(page, 1, 1);
    Tile &t = *m_tiles.front();
    // Negative values fit the width as 0 does; 150 becomes a factor of 1.5.
    if (percent <= 0) {
        t.view->setZoomMode(QPrintPreviewWidget::FitToWidth);
    } else {
        t.view->setZoomMode(QPrintPreviewWidget::CustomZoom);
        t.view->setZoomFactor(percent / 100.0);
    }
    // A zoom keeps the view's centre; the reader starts at the top left corner of the paper.
    for (QGraphicsView *v : t.view->findChildren<QGraphicsView *>()) {
        const QList<QGraphicsItem *> pages = v->scene() ? v->scene()->items() : QList<QGraphicsItem *>();
        if (!pages.isEmpty())
            v->ensureVisible(QRectF(pages.front()->scenePos(), QSizeF()));
    }
}

std::vector<int> PrintPreviewPane::shownPages() const
{
    std::vector<int> pages;
    for (int i = 0; i < m_shown; ++i)
        pages.push_back(m_tiles[std::size_t(i)]->page);
    return pages;
}

bool PrintPreviewPane::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        const QVariant index = watched->property(kPageProperty);
        if (index.isValid() && index.toInt() < int(m_tiles.size()) && m_tiles[std::size_t(index.toInt())]->page > 0) {
            emit pageDoubleClicked(m_tiles[std::size_t(index.toInt())]->page);
            // Consumes the double click, so that the view does not handle it too.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace fw
