/*
 * Turns scroll bar actions, wheel notches and thumb drags into reads of a browse list's records
 * and moves of its highlight. A page-by-page list is read on with Fetch or afresh with fill, and
 * its highlight is then set again; a file-loaded list reacts only to moves to either end. The
 * thumb runs from 0 to 100, a scale that the current sort order's step turns into a key field's
 * value and back.
 */
#include "platform/framework/lists/BrowseScroller.h"

#include "platform/framework/files/FieldRef.h"
#include "platform/framework/lists/BrowseView.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace fw {

// Only a reference is kept, so the browse must outlive its scroller.
BrowseScroller::BrowseScroller(BrowseClass &browse) : m_browse(browse) { }

BrowseScroller::~BrowseScroller() = default;

void BrowseScroller::attach(QScrollBar *thumb)
{
    connect(thumb, &QScrollBar::actionTriggered, this, &BrowseScroller::takeThumbAction);
    // A drag is read once, at its release, rather than at every position the thumb passes.
    connect(thumb, &QScrollBar::sliderReleased, this, [this, thumb] { takeThumb(thumb->sliderPosition()); });
}

void BrowseScroller::detach(QScrollBar *thumb)
{
    // Naming only the receiver drops both connections, the lambda's too, as attach() gave this
    // object as its context.
    disconnect(thumb, nullptr, this, nullptr);
}

// --- By records, pages and ends ------------------------------------------------

void BrowseScroller::scrollOne(Direction direction)
{
    BrowseModel &model = m_browse.model();
    if (!m_browse.list() || model.isEmpty() || m_browse.FileLoaded)
        return;
    const int row = m_browse.currentChoice();
    // The highlight is remembered by record position, since its row number can shift while Fetch
    // changes the page.
    const drv::RecordPosition highlighted = row >= 0 ? model.position(row) : 0;
    {
        // With m_filling set the browse ignores changes of the current row. The block ends before
        // selectRow, so the final highlight is not muted.
        const QScopedValueRollback filling(m_browse.m_filling, true);
        if (direction == Direction::Forward) {
            m_browse.positionAfterLast();
            m_browse.Fetch(Direction::Forward, 1);
        } else {
            m_browse.positionBeforeFirst();
            m_browse.Fetch(Direction::Backward, 1);
        }
    }
    // A highlighted record that was pushed off the page leaves the highlight at the edge it went
    // over: the first row going forward, the last going backward.
    const int kept = model.indexOf(highlighted);
    m_browse.selectRow(kept >= 0 ? kept : (direction == Direction::Forward ? 0 : model.size() - 1));
}

void BrowseScroller::scrollPage(Direction direction)
{
    BrowseModel &model = m_browse.model();
    if (!m_browse.list() || model.isEmpty() || m_browse.FileLoaded)
        return;
    const int row = std::max(m_browse.currentChoice(), 0);
    int read = 0;
    {
        const QScopedValueRollback filling(m_browse.m_filling, true);
        if (direction == Direction::Forward) {
            m_browse.positionAfterLast();
            read = m_browse.Fetch(Direction::Forward, m_browse.items());
        } else {
            m_browse.positionBeforeFirst();
            read = m_browse.Fetch(Direction::Backward, m_browse.items());
        }
    }
    // With nothing more to read, the highlight goes to the outermost row. Otherwise it keeps its
    // row number on the new page: row 7 stays 7, or becomes 4 if the model holds only five rows.
    if (read == 0)
        m_browse.selectRow(direction == Direction::Forward ? model.size() - 1 : 0);
    else
        m_browse.selectRow(std::min(row, model.size() - 1));
}

void BrowseScroller::scrollEnd(Direction direction)
{
    if (m_browse.FileLoaded) {
        m_browse.selectRow(direction == Direction::Forward ? m_browse.model().size() - 1 : 0);
        return;
    }
    m_browse.fill(direction == Direction::Forward ? BrowseClass::Anchor::Bottom : BrowseClass::Anchor::Top, 0, {}, 0);
}

void BrowseScroller::scrollWheel(int steps)
{
    // A desktop setting of 0 lines still moves one record a notch. With 3 lines, steps of -2 make
    // 6 forward moves.
    const int lines = std::max(1, QApplication::wheelScrollLines());
    for (int i = 0; i < std::abs(steps) * lines; ++i)
        scrollOne(steps < 0 ? Direction::Forward : Direction::Backward);
}

// --- The thumb -----------------------------------------------------------------

int BrowseScroller::stepField() const
{
    const int key = m_browse.currentKey();
    if (key < 0)
        return 0;
    const BrowseClass::SortInfo *s = m_browse.sortInfo();
    // The table counts key fields from 0, ranges and callers from 1. With key fields 2 and 5 and a
    // range on field 3, the result is 6; 0 means there is no field to step on.
    for (int f : m_browse.file().Table().keys[std::size_t(key)].fields) {
        if (!s || std::find(s->rangeFields.begin(), s->rangeFields.end(), f + 1) == s->rangeFields.end())
            return f + 1;
    }
    return 0;
}

void BrowseScroller::takeThumb(int percentile)
{
    if (!m_browse.list() || m_browse.FileLoaded)
        return;
    StepClass *step = m_browse.currentStep();
    const int field = stepField();
    if (!step || field == 0) {
        // Without a step the thumb knows only the two ends.
        if (percentile <= 0)
            scrollEnd(Direction::Backward);
        else if (percentile >= 100)
            scrollEnd(Direction::Forward);
        else
            placeThumb();
        return;
    }
    // The order matters: the key is primed first, the step then writes the value for the
    // percentile, and fill starts from the buffer.
    m_browse.primeKey(0, {});
    FieldRef f = m_browse.file().Field(field);
    step->setValue(f, percentile);
    m_browse.fill(BrowseClass::Anchor::Buffer, 0, {}, 0);
}

// Reads the first and the last record of the order; the buffer is left as
// it was, since a search may have been primed in it.
void BrowseScroller::readThumbLimits()
{
    StepClass *step = m_browse.currentStep();
    const int field = stepField();
    if (m_browse.FileLoaded || !step || field == 0)
        return;
    FileManager &file = m_browse.file();
    ViewManager &view = m_browse;
    const QByteArray keep = file.saveBuffer();
    QByteArray low;
    view.Reset();
    if (view.next() == Benign)
        low = file.saveBuffer();
    QByteArray high;
    view.resetToEnd();
    // In an empty view low stays empty, so the end is not read and the step keeps the limits it
    // had. Both records are held as images because the file has one buffer for them.
    if (!low.isEmpty() && view.previous() == Benign)
        high = file.saveBuffer();
    if (!high.isEmpty())
        step->setLimit(whatField(low.data(), file.Table(), field), whatField(high.data(), file.Table(), field));
    file.restoreBuffer(keep);
}

void BrowseScroller::placeThumb()
{
    BrowseView *list = m_browse.list();
    if (!list || m_browse.FileLoaded)
        return;
    const BrowseModel &model = m_browse.model();
    QScrollBar *bar = list->thumbBar();
    bar->setEnabled(!model.isEmpty());
    int value = 0;
    const int row = m_browse.currentChoice();
    StepClass *step = m_browse.currentStep();
    const int field = stepField();
    if (row < 0) {
        value = 0;
    } else if (step && field > 0) {
        QByteArray image = model.record(row);
        value = step->getPercentile(whatField(image.data(), m_browse.file().Table(), field));
    } else {
        // The top is tested first, so a page that is at both ends shows 0.
        value = m_browse.m_atTop ? 0 : (m_browse.m_atBottom ? 100 : 50);
    }
    // With Qt's default tracking this makes the bar report a SliderMove, which takeThumbAction
    // ignores, so placing the thumb starts no read.
    bar->setSliderPosition(value);
}

void BrowseScroller::takeThumbAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        scrollOne(Direction::Forward);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        scrollOne(Direction::Backward);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        scrollPage(Direction::Forward);
        break;
    case QAbstractSlider::SliderPageStepSub:
        scrollPage(Direction::Backward);
        break;
    case QAbstractSlider::SliderToMinimum:
        scrollEnd(Direction::Backward);
        break;
    case QAbstractSlider::SliderToMaximum:
        scrollEnd(Direction::Forward);
        break;
    default:
        return; // a drag is taken when the thumb is let go
    }
    // Qt has already moved the slider by its own step but not yet taken over the value; setting
    // the position here replaces that step with the record's real place.
    placeThumb();
}

} // namespace fw
