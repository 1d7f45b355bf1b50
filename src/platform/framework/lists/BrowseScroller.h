#pragma once

#include "platform/framework/lists/BrowseClass.h"

#include <QObject>

class QScrollBar;

namespace fw {

// Moves a list through its view: by a record, a page or to an end, with the
// wheel, and to where the thumb was dragged. A list read page by page reads
// on at the edge it moves past and drops as many rows at the other; a
// file-loaded list holds every record and only moves its highlight.
//
// The thumb of a page-by-page list stands for the highlighted record's place
// in the order: through the sort order's step, which learns the order's
// first and last values at every fresh read, or, without a step, only as the
// first, a middle or the last page.
class BrowseScroller : public QObject {
    Q_OBJECT
public:
    using Direction = BrowseClass::Direction;

    explicit BrowseScroller(BrowseClass &browse);
    ~BrowseScroller() override;

    // Takes the thumb's arrows, page clicks and drags; forgets them again.
    void attach(QScrollBar *thumb);
    void detach(QScrollBar *thumb);

    void scrollOne(Direction direction);
    void scrollPage(Direction direction);
    void scrollEnd(Direction direction);
    // Notches of the wheel (towards the user: negative), each as many records
    // as the desktop says.
    void scrollWheel(int steps);
    void takeThumb(int percentile);

    // Before a fresh read of a page: the step learns the order's first and
    // last values (the record buffer is left as it was).
    void readThumbLimits();
    // The thumb stands where the highlighted row puts it.
    void placeThumb();

private:
    void takeThumbAction(int action);
    // The field of the key that the step walks: its first one without a range.
    int stepField() const;

    BrowseClass &m_browse;
};

} // namespace fw
