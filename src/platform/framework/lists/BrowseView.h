#pragma once

#include "platform/framework/lists/ListFormat.h"

#include <QTableView>

class QScrollBar;

namespace fw {

// A list control: a table whose columns follow the list's format string
// (headings, widths in dialog units of its font, alignments, indents, right
// borders, resizable columns), one row per line, the whole row highlighted.
// A list read page by page shows only what fits and places its thumb
// itself: the vertical scroll bar is then one of its own, not the rows'.
class BrowseView : public QTableView {
    Q_OBJECT
public:
    explicit BrowseView(QWidget *parent = nullptr);

    void setFormat(const QString &format);
    const ListFormat &format() const { return m_format; }
    // Column widths and row height from the format and the current font.
    void applyFormat();

    void setThumbMode(bool on);
    bool thumbMode() const { return m_thumbMode; }
    QScrollBar *thumbBar() const { return m_thumb; }

    int rowHeight() const;
    // Whole rows that fit into the list as it is sized now; at least 1.
    int visibleRows() const;

signals:
    // The number of whole rows that fit changed.
    void pageSizeChanged();

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeThumb();

    ListFormat m_format;
    QScrollBar *m_thumb = nullptr;
    bool m_thumbMode = false;
    int m_lastRows = 0;
};

} // namespace fw
