/*
 * Fills a list from a view of a table and keeps a highlighted row, either with the whole view in
 * memory (FileLoaded) or with one page read around an anchor. Changes of order, range or record
 * lead to fill, which reads through loadAll or Fetch and ends in finishFill. Highlighting a row
 * copies its held image into the table's record buffer, which the update procedures share.
 * m_filling marks a refill or highlight move under way, and m_atTop and m_atBottom tell whether
 * reading has met that end of the view.
 */
#include "platform/framework/lists/BrowseClass.h"

#include "platform/framework/files/FieldRef.h"
#include "platform/framework/lists/BrowseEIPManager.h"
#include "platform/framework/lists/BrowseFollower.h"
#include "platform/framework/lists/BrowseScroller.h"
#include "platform/framework/lists/BrowseView.h"
#include "platform/framework/lists/KeyOrder.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/runtime/Cp1252NoCase.h"

#include <QAbstractButton>
#include <QScopedValueRollback>

#include <cstring>

#include <algorithm>
#include <climits>

namespace fw {

// The scroller exists from the start, as the scroll methods and highlightChanged use it without a
// null check.
BrowseClass::BrowseClass() : m_scroller(std::make_unique<BrowseScroller>(*this)) { }

// Defined here, where the headers of the helper classes are included: a unique_ptr needs the
// complete type to delete its object.
BrowseClass::~BrowseClass() = default;

// Sort orders count from 1 and the vector from 0, so order 2 is m_sorts[1]. An order without an
// entry gives null, which callers have to test for.
BrowseClass::SortInfo *BrowseClass::sortInfo()
{
    const int s = currentSort();
    return s >= 1 && s <= int(m_sorts.size()) ? &m_sorts[std::size_t(s - 1)] : nullptr;
}

const BrowseClass::SortInfo *BrowseClass::sortInfo() const
{
    const int s = currentSort();
    return s >= 1 && s <= int(m_sorts.size()) ? &m_sorts[std::size_t(s - 1)] : nullptr;
}

StepClass *BrowseClass::currentStep() const
{
    const SortInfo *s = sortInfo();
    return s ? s->step.get() : nullptr;
}

LocatorClass *BrowseClass::currentLocator() const
{
    const SortInfo *s = sortInfo();
    return s ? s->locator.get() : nullptr;
}

// The page size in rows. A file-loaded list has no page limit, and without a list one row is
// assumed.
int BrowseClass::items() const
{
    if (FileLoaded)
        return INT_MAX;
    return m_list ? m_list->visibleRows() : 1;
}

bool BrowseClass::selecting() const
{
    return m_window && m_window->OriginalRequest == SelectRecord;
}

// --- Choosing the order and reading the list ---------------------------------

bool BrowseClass::ResetSort(bool force)
{
    return setSort(currentSort(), force);
}

// Evaluates the range values of the current order and remembers them, so a second call with the
// same values returns false. The first call for an order with ranges returns true, since nothing
// was remembered yet.
bool BrowseClass::rangesChanged()
{
    SortInfo *s = sortInfo();
    if (!s)
        return false;
    std::vector<QByteArray> values;
    values.reserve(s->ranges.size());
    for (const auto &r : s->ranges)
        values.push_back(r());
    const bool changed = values != s->lastRangeValues;
    s->lastRangeValues = std::move(values);
    return changed;
}

void BrowseClass::applyMode()
{
    if (m_list)
        m_list->setThumbMode(!FileLoaded);
}

bool BrowseClass::setSort(int order, bool force)
{
    if (!m_list)
        return false;
    applyMode();
    // Taken before the order changes, because currentLocator() looks at the current order. Before
    // the first fill no locator has been entered, so there is none to leave.
    LocatorClass *before = m_filled ? currentLocator() : nullptr;
    const bool changed = ViewManager::setSort(order);
    // Has to follow the change of order, since it evaluates the ranges of the order now current.
    const bool ranges = rangesChanged();
    if (changed || !m_filled) {
        if (before && changed)
            before->leave();
        if (LocatorClass *l = currentLocator())
            l->enter();
    }
    // Same order, same range values and a filled list: without force nothing is read.
    if (!changed && !ranges && !force && m_filled)
        return false;
    // New range values may exclude the highlighted record, so the list starts at the top; a mere
    // change of order keeps that record highlighted.
    if (!m_filled || ranges)
        resetQueue(ResetMode::Top);
    else
        resetQueue(ResetMode::Keep);
    return true;
}

void BrowseClass::resetQueue(ResetMode mode)
{
    const int row = currentChoice();
    if (mode == ResetMode::Top || row < 0) {
        fill(Anchor::Top, 0, {}, 0);
        return;
    }
    // Position and image are copied out now, because fill clears the model before it uses them.
    const drv::RecordPosition position = m_model.position(row);
    const QByteArray image = m_model.record(row);
    fill(Anchor::Record, position, image, row);
}

void BrowseClass::resetFromFile()
{
    // A record outside the ranges or filters would not be found in the list, so the old highlight
    // is kept instead.
    if (!validateRecord()) {
        resetQueue(ResetMode::Keep);
        return;
    }
    // With no row highlighted currentChoice() is -1; the record is then aimed at row 0.
    fill(Anchor::Record, file().position(), file().saveBuffer(), std::max(currentChoice(), 0));
}

// Returns false only when the table cannot be used. Position 0 stands for no record and goes
// straight to the search by key values.
bool BrowseClass::positionAt(drv::RecordPosition position, const QByteArray &image)
{
    if (file().UseFile() != Benign)
        return false;
    if (position != 0 && file().file().reset(currentKey(), position))
        return true;
    // The record is gone: the first one not below its key values takes its place.
    file().restoreBuffer(image);
    ViewManager::resetFromBuffer();
    return true;
}

void BrowseClass::positionBeforeFirst()
{
    // With no rows held, reading backward begins at the end of the view. Otherwise it starts from
    // the first row itself, which Fetch skips as already held.
    if (m_model.isEmpty())
        ViewManager::resetToEnd();
    else
        positionAt(m_model.position(0), m_model.record(0));
}

void BrowseClass::positionAfterLast()
{
    if (m_model.isEmpty())
        ViewManager::resetToEnd();
    else
        positionAt(m_model.position(m_model.size() - 1), m_model.record(m_model.size() - 1));
}

// Reads the list afresh. A page-by-page list reads from the anchor forward,
// then backward before its first row until the anchor stands at the wanted
// row or the page is full; a file-loaded list reads the whole view.
void BrowseClass::fill(Anchor anchor, drv::RecordPosition position, const QByteArray &image, int row)
{
    if (!m_list)
        return;
    // Stays set until finishFill, which each way out of the code below calls.
    m_filling = true;
    // A table that cannot be used is reported once, and the list stays empty.
    if (file().UseFile() != Benign) {
        m_model.clear();
        // Marking both ends as reached tells that there is nothing further to read in either
        // direction.
        m_atTop = m_atBottom = true;
        finishFill(-1);
        return;
    }
    int highlight = 0;
    if (FileLoaded) {
        loadAll();
        if (anchor == Anchor::Bottom) {
            highlight = m_model.size() - 1;
        } else if (anchor == Anchor::Record) {
            // If the record is no longer in the view, the highlight falls back to the old row
            // number, which selectRow clamps to the rows there are.
            const int at = m_model.indexOf(position);
            highlight = at >= 0 ? at : row;
        }
        finishFill(highlight);
        return;
    }
    m_model.clear();
    m_scroller->readThumbLimits();
    m_atTop = m_atBottom = false;
    const int page = items();
    switch (anchor) {
    case Anchor::Top:
        ViewManager::Reset();
        m_atTop = true;
        Fetch(Direction::Forward, page);
        break;
    case Anchor::Bottom:
        ViewManager::resetToEnd();
        m_atBottom = true;
        Fetch(Direction::Backward, page);
        highlight = m_model.size() - 1;
        break;
    case Anchor::Record:
    case Anchor::Buffer: {
        if (anchor == Anchor::Buffer)
            ViewManager::resetFromBuffer();
        else if (!positionAt(position, image))
            break;
        if (Fetch(Direction::Forward, page) == 0) {
            // Nothing at or after the anchor: the last page.
            ViewManager::resetToEnd();
            m_atBottom = true;
            Fetch(Direction::Backward, page);
            highlight = m_model.size() - 1;
            break;
        }
        // The rows read backward push the anchor down, so their number is its row. With a page of
        // 10 and wanted row 4: if 10 rows were read forward, max(4, 0) = 4 more are read before
        // them and the last 4 drop off. If only 3 were read forward, max(4, 7) = 7 fill the page
        // and the anchor stands at row 7.
        const int wanted = std::clamp(row, 0, page - 1);
        positionBeforeFirst();
        highlight = Fetch(Direction::Backward, std::max(wanted, page - m_model.size()));
        break;
    }
    }
    finishFill(highlight);
}

// The whole view. Without ranges the table is read in file order and put in
// the key's order here; the locator's filter is matched over the rows held.
void BrowseClass::loadAll()
{
    const bool seen = m_follower && m_follower->forget();
    const SortInfo *s = sortInfo();
    auto order = std::make_unique<KeyOrder>(file().Table(), currentKey());
    m_model.beginLoad();
    ReadBasis basis;
    if (order->valid() && (!s || s->ranges.empty())) {
        // What the table held as read, for a follower that reads on from it.
        ReadBasis before;
        ReadBasis after;
        const bool looked = readBasis(before);
        std::int64_t records = 0;
        file().SetKey(-1);
        while (file().next() == Benign) {
            // Counted before any record is left out, because the total is compared with the
            // table's own record count below.
            ++records;
            basis.last = std::max(basis.last, position());
            if (!order->holds(static_cast<const char *>(file().Buffer())) || !validateRecord())
                continue;
            SetQueueRecord();
            m_model.appendLoaded(m_queueRecord);
        }
        // The rows came in file order; the model is rearranged once all of them are held.
        m_model.reorderLoaded(order->sort(m_model.heldData(0), m_model.heldCount()));
        // The counts are passed on only if nothing moved during the read. With 500 records before
        // and 501 after, or another number read, the basis keeps its initial counts.
        if (looked && readBasis(after) && after.records == before.records && after.rewrites == before.rewrites
            && records == before.records) {
            basis.records = before.records;
            basis.rewrites = before.rewrites;
        }
    } else {
        // With ranges, or without a usable key order, the view itself delivers the records in
        // order and within the limits.
        ViewManager::Reset();
        while (ViewManager::next() == Benign) {
            SetQueueRecord();
            m_model.appendLoaded(m_queueRecord);
        }
    }
    // Null tells placeRow and asideKey that rows cannot be placed by key here.
    m_order = order->valid() ? std::move(order) : nullptr;
    m_atTop = m_atBottom = true;
    m_model.endLoad(locatorFilter());
    // A file made by this read is taken as seen once it exists.
    if (m_follower && !seen)
        m_follower->forget();
    if (m_follower)
        m_follower->setBasis(basis);
}

// Both counts are stored or neither: if one cannot be read, the basis is left as it was.
bool BrowseClass::readBasis(ReadBasis &basis)
{
    std::int64_t records = -1;
    std::int64_t rewrites = -1;
    if (!file().file().records(records) || !file().file().rewriteCount(rewrites))
        return false;
    basis.records = records;
    basis.rewrites = rewrites;
    return true;
}

// The answer -2 means that no key applies; it differs from -1, which is file order. A key is given
// only for a filled, file-loaded list that is not being filled, has a usable key order and has
// neither ranges nor filters.
int BrowseClass::asideKey() const
{
    const SortInfo *s = sortInfo();
    if (!FileLoaded || !m_filled || m_filling || !m_order || (s && !s->ranges.empty()) || hasFilters())
        return -2;
    return currentKey();
}

void BrowseClass::takeRows(std::shared_ptr<HeldRows> &rows)
{
    const int row = currentChoice();
    // Noted before the rows are replaced, so that the same record can be found again. If it is
    // gone, the highlight stays at the same row number.
    const drv::RecordPosition position = row >= 0 ? m_model.position(row) : 0;
    m_filling = true;
    m_model.replaceHeld(rows, file().Table().recordSize, locatorFilter());
    const int at = position != 0 ? m_model.indexOf(position) : -1;
    finishFill(at >= 0 ? at : std::max(row, 0));
}

void BrowseClass::filterChanged(bool narrowing)
{
    // A page-by-page list holds too few rows to match the filter over, so it reads again from the
    // top; a file-loaded one filters the rows it holds without reading the table.
    if (!FileLoaded || !m_filled) {
        resetQueue(ResetMode::Top);
        return;
    }
    const BrowseModel::Predicate keep = locatorFilter();
    m_filling = true; // until finishFill
    if (narrowing && keep)
        m_model.narrowFilter(keep);
    else
        m_model.setFilter(keep);
    finishFill(0);
}

// Moves a held row to its place in the key's order and returns its new index. Without a key order,
// or for an index out of range, the index comes back unchanged.
int BrowseClass::placeRow(int index)
{
    if (!FileLoaded || !m_order || index < 0 || index >= m_model.size())
        return index;
    const QScopedValueRollback filling(m_filling, true);
    return m_model.moveHeld(
        index,
        [this](const char *record, drv::RecordPosition position) {
            return m_order->placeOf(m_model.heldData(0), m_model.heldPositions(), m_model.heldCount(), record,
                                    position);
        },
        locatorFilter());
}

// An empty predicate means no filtering. The lambda keeps a plain pointer to the locator, so it
// must not be used after that locator is gone.
BrowseModel::Predicate BrowseClass::locatorFilter() const
{
    LocatorClass *l = currentLocator();
    if (!l || !l->narrows())
        return {};
    return [l](const char *record) { return l->shows(record); };
}

void BrowseClass::ownWrite()
{
    if (m_follower)
        m_follower->forget();
}

void BrowseClass::finishFill(int highlight)
{
    // Both flags are set before selectRow, which puts m_filling back to the value it finds and
    // then announces the new highlight.
    m_filling = false;
    m_filled = true;
    selectRow(highlight);
}

// Reads up to count new rows and adds them in one go. The result is the number read, which may
// exceed the growth of a page that was trimmed.
int BrowseClass::Fetch(Direction direction, int count)
{
    const bool paged = !FileLoaded;
    std::vector<BrowseRow> rows;
    while (int(rows.size()) < count) {
        const Level l = direction == Direction::Forward ? ViewManager::next() : ViewManager::previous();
        // Whatever is not Benign, an error included, stops the read and marks this end as reached.
        if (l != Benign) {
            (direction == Direction::Forward ? m_atBottom : m_atTop) = true;
            break;
        }
        // The row the read started from is on the page already.
        if (paged && m_model.indexOf(position()) >= 0)
            continue;
        SetQueueRecord();
        rows.push_back(m_queueRecord);
    }
    const int read = int(rows.size());
    const int page = items();
    if (direction == Direction::Forward) {
        m_model.append(std::move(rows));
        // A full page of 10 that gains one row at the bottom loses its first. As that record now
        // lies above the page, the top no longer counts as reached.
        if (paged && m_model.size() > page) {
            m_model.removeFront(m_model.size() - page);
            m_atTop = false;
        }
    } else {
        // Reading backward meets the nearest record first: 7, 6, 5 has to become 5, 6, 7 before it
        // is put in front.
        std::reverse(rows.begin(), rows.end());
        m_model.prepend(std::move(rows));
        if (paged && m_model.size() > page) {
            m_model.removeBack(m_model.size() - page);
            m_atBottom = false;
        }
    }
    return read;
}

// The texts of the columns are made from the record when they are shown.
void BrowseClass::SetQueueRecord()
{
    // The same row object is reused for each record, so texts and colours of the previous one must
    // go.
    m_queueRecord.values.clear();
    m_queueRecord.colours.clear();
    m_queueRecord.position = position();
    const int size = file().Table().recordSize;
    if (m_queueRecord.record.size() != size)
        m_queueRecord.record.resize(size);
    std::memcpy(m_queueRecord.record.data(), file().Buffer(), std::size_t(size));
}

void BrowseClass::rowsChanged()
{
    m_model.rowsChanged(0, m_model.size() - 1);
}

// --- Moving ------------------------------------------------------------------

void BrowseClass::scrollOne(Direction direction)
{
    m_scroller->scrollOne(direction);
}

void BrowseClass::scrollPage(Direction direction)
{
    m_scroller->scrollPage(direction);
}

void BrowseClass::scrollEnd(Direction direction)
{
    m_scroller->scrollEnd(direction);
}

void BrowseClass::takeThumb(int percentile)
{
    m_scroller->takeThumb(percentile);
}

// Prepares the buffer for resetFromBuffer, which finds the first record not below it. Key fields
// start at their lowest, then the range values are set, then the value sought, so each step may
// override the one before. The key lists fields from 0, Field() counts from 1.
void BrowseClass::primeKey(int fieldNumber, const QByteArray &value)
{
    const int key = currentKey();
    if (key >= 0) {
        for (int f : file().Table().keys[std::size_t(key)].fields)
            file().Field(f + 1).setLowest();
    }
    if (const SortInfo *s = sortInfo()) {
        for (std::size_t i = 0; i < s->ranges.size(); ++i)
            file().Field(s->rangeFields[i]).assign(s->ranges[i]());
    }
    if (fieldNumber > 0)
        file().Field(fieldNumber).assign(value);
}

void BrowseClass::locate(int fieldNumber, const QByteArray &value)
{
    // File order has no key values to search by.
    if (!m_list || currentKey() < 0)
        return;
    if (FileLoaded) {
        locateInQueue(fieldNumber, value);
        return;
    }
    primeKey(fieldNumber, value);
    fill(Anchor::Buffer, 0, {}, 0);
}

// The rows are in key order: the first one not below the value, compared as the key compares.
void BrowseClass::locateInQueue(int fieldNumber, const QByteArray &value)
{
    if (m_model.isEmpty())
        return;
    // The value is assigned to a field in a copy of the buffer, so it takes the field's own form
    // for comparing while the real buffer stays untouched.
    QByteArray probe = file().saveBuffer();
    FieldRef wanted = whatField(probe.data(), file().Table(), fieldNumber);
    if (!wanted)
        return;
    wanted.assign(value);
    const bool numeric = wanted.isNumeric();
    const int key = currentKey();
    const bool noCase = key >= 0 && file().Table().keys[std::size_t(key)].noCase;
    const QByteArray wantedText = wanted.text();
    for (int i = 0; i < m_model.size(); ++i) {
        const FieldRef f = whatField(const_cast<char *>(m_model.recordData(i)), file().Table(), fieldNumber);
        bool notBelow = false;
        if (numeric) {
            notBelow = f.number() >= wanted.number();
        } else {
            const QByteArray text = f.text();
            notBelow = noCase ? cp1252::compareNoCaseW1252(text.constData(), std::size_t(text.size()),
                                                           wantedText.constData(), std::size_t(wantedText.size()))
                    >= 0
                              : text >= wantedText;
        }
        if (notBelow) {
            selectRow(i);
            return;
        }
    }
    // All rows are below the value, so the last one is the nearest.
    selectRow(m_model.size() - 1);
}

// --- The highlighted row -----------------------------------------------------

int BrowseClass::currentChoice() const
{
    if (!m_list || m_model.isEmpty())
        return -1;
    const int row = m_list->currentIndex().row();
    return row >= 0 && row < m_model.size() ? row : -1;
}

// An index out of range is clamped: 12 in a list of 10 rows gives 9, and -1 gives 0. The rest of
// the list's state follows through highlightChanged, also when the list is empty.
void BrowseClass::selectRow(int index)
{
    if (!m_list)
        return;
    {
        // Set while the selection model sends its signals, so that idle() is false during them.
        const QScopedValueRollback filling(m_filling, true);
        if (m_model.isEmpty()) {
            m_list->selectionModel()->clear();
        } else {
            index = std::clamp(index, 0, m_model.size() - 1);
            const QModelIndex i = m_model.index(index, 0);
            m_list->selectionModel()->setCurrentIndex(i,
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            m_list->scrollTo(i);
        }
    }
    highlightChanged();
}

void BrowseClass::highlightChanged()
{
    // The buffer comes first, so that it holds the highlighted record by the time the window
    // handles NewSelection.
    updateBuffer();
    m_scroller->placeThumb();
    updateButtons();
    if (m_window && m_list)
        m_window->post(Event::NewSelection, m_list);
}

QByteArray BrowseClass::highlightedText(int fieldNumber) const
{
    const int row = currentChoice();
    if (row < 0)
        return {};
    // A copy, because whatField wants writable data and the held row must not be altered.
    QByteArray image = m_model.record(row);
    return whatField(image.data(), file().Table(), fieldNumber).text();
}

// Restores the image held since the row was read, without touching the file; updateViewRecord
// reads the record anew instead.
void BrowseClass::updateBuffer()
{
    const int row = currentChoice();
    if (row >= 0)
        file().restoreBuffer(m_model.record(row));
}

// Returns Notify without a highlighted row, otherwise the result of reading by position. Callers
// go on only with Benign, as the record may have gone since the list was filled.
Level BrowseClass::updateViewRecord()
{
    const int row = currentChoice();
    if (row < 0)
        return Notify;
    return file().Fetch(m_model.position(row));
}

// False during a fill, an open row edit or a called procedure, since the last two depend on the
// rows or the record buffer staying as they are.
bool BrowseClass::idle() const
{
    return m_list && m_filled && !m_filling && !m_calling && !(m_eip && m_eip->active());
}

void BrowseClass::updateButtons()
{
    const bool any = !m_model.isEmpty();
    for (QAbstractButton *c : {ChangeControl, DeleteControl, ViewControl, PrintControl}) {
        if (c)
            c->setEnabled(any);
    }
    // Having rows is not enough here: the window must also have been opened to select a record.
    if (SelectControl)
        SelectControl->setEnabled(any && selecting());
}

} // namespace fw
