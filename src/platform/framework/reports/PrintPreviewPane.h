#pragma once

#include "platform/framework/reports/ReportPage.h"

#include <QSize>
#include <QWidget>

#include <memory>
#include <vector>

class QGridLayout;
class QPrintPreviewWidget;
class QPrinter;

namespace fw {

// Where the preview shows its pages: a grid of page views, each a
// QPrintPreviewWidget that draws its one page with the same painting the
// printer gets. Only the pages on show are drawn.
class PrintPreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PrintPreviewPane(QWidget *parent = nullptr);
    ~PrintPreviewPane() override;

    void setPages(const std::vector<ReportPage> *pages, QSize paper);
    int pageCount() const;

    // Pages from first (counted from 1), across by down, each fitted in its place.
    void showTiled(int first, int across, int down);
    // The one page at the zoom in percent (0 fits the page's width), from the top left corner of its paper.
    void showZoomed(int page, int percent);
    // The pages on show, from 1.
    std::vector<int> shownPages() const;

signals:
    void pageDoubleClicked(int page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Tile;
    void ensureTiles(int count);
    void assign(int tileIndex, int page);

    QGridLayout *m_grid = nullptr;
    const std::vector<ReportPage> *m_pages = nullptr;
    QSize m_paper = kLetterPaper;
    std::vector<std::unique_ptr<Tile>> m_tiles;
    int m_shown = 0; // tiles in use
};

} // namespace fw
