#include "platform/framework/lists/BrowseClass.h"

#include "platform/drivers/TableChanges.h"
#include "platform/framework/files/FieldRef.h"
#include "platform/framework/lists/BrowseEIPManager.h"
#include "platform/framework/lists/BrowseView.h"
#include "platform/framework/lists/KeyOrder.h"
#include "platform/framework/windows/WindowManager.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Cp1252NoCase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollBar>
#include <QTimer>

#include <cstring>

#include <algorithm>
#include <climits>

namespace fw {

BrowseClass::BrowseClass() = default;

BrowseClass::~BrowseClass() = default;

void BrowseClass::Init(BrowseView *list, RelationManager &primary, WindowManager &window)
{
    ViewManager::Init(primary);
    m_list = list;
    m_window = &window;
    m_model.setColumns(list->format().columns());
    m_model.setRecordSize(File().Table().recordSize);
    // The texts of a cell are made when the cell is shown.
    m_model.setFormatter([this](const char *record, int column) -> QString {
        if (column < 0 || std::size_t(column) >= m_fields.size())
            return {};
        const FieldRef f = WhatField(const_cast<char *>(record), File().Table(), m_fields[std::size_t(column)]);
        if (!f)
            return {};
        QString text = m_pictures[std::size_t(column)].format(cp1252::ToQString(f.text()));
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text;
    });
    list->setModel(&m_model);
    list->applyFormat();
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_filling)
            highlightChanged();
    });
    // The list is read again in the window's own turn: while the window waits
    // for a procedure it called, that procedure owns the record buffer.
    connect(list, &BrowseView::pageSizeChanged, this, [this] {
        if (m_filled && !FileLoaded && !m_resizePending && m_window) {
            m_resizePending = true;
            m_window->Post(Event::Sized, m_list);
        }
    });
    QScrollBar *thumb = list->thumbBar();
    connect(thumb, &QScrollBar::actionTriggered, this, &BrowseClass::takeThumbAction);
    connect(thumb, &QScrollBar::sliderReleased, this, [this] {
        if (m_list)
            TakeThumb(m_list->thumbBar()->sliderPosition());
    });
    window.AddItem(*this);
}

void BrowseClass::Kill()
{
    if (m_follow)
        m_follow->stop();
    if (m_eip)
        m_eip->Kill();
    if (m_list) {
        m_list->removeEventFilter(this);
        m_list->viewport()->removeEventFilter(this);
        disconnect(m_list, nullptr, this, nullptr);
        disconnect(m_list->thumbBar(), nullptr, this, nullptr);
        if (m_list->selectionModel())
            disconnect(m_list->selectionModel(), nullptr, this, nullptr);
    }
    ViewManager::Kill();
    m_popup.Kill();
    m_sorts.clear();
    m_changes.reset();
    m_filled = false;
}

int BrowseClass::AddSortOrder(std::unique_ptr<StepClass> step, int key)
{
    const int n = ViewManager::AddSortOrder(key);
    m_sorts.resize(std::size_t(n));
    m_sorts[std::size_t(n - 1)].step = std::move(step);
    return n;
}

void BrowseClass::AddRange(int field, std::function<QByteArray()> value)
{
    if (m_sorts.empty())
        return;
    ViewManager::AddRange(field, value);
    m_sorts.back().ranges.push_back(std::move(value));
    m_sorts.back().rangeFields.push_back(field);
}

void BrowseClass::AddLocator(std::unique_ptr<LocatorClass> locator)
{
    if (m_sorts.empty() || !locator)
        return;
    locator->setBrowse(this);
    m_sorts.back().locator = std::move(locator);
}

void BrowseClass::AddField(int fieldNumber)
{
    const std::vector<ListColumn> &columns = m_model.columns();
    const std::size_t column = m_fields.size();
    m_pictures.emplace_back(column < columns.size() ? columns[column].picture : QString());
    m_fields.push_back(fieldNumber);
}

int BrowseClass::ColumnField(int column) const
{
    return column >= 0 && std::size_t(column) < m_fields.size() ? m_fields[std::size_t(column)] : 0;
}

const Picture &BrowseClass::ColumnPicture(int column) const
{
    static const Picture none;
    return column >= 0 && std::size_t(column) < m_pictures.size() ? m_pictures[std::size_t(column)] : none;
}

void BrowseClass::AddEditControl(int column, bool editor)
{
    if (!m_eip)
        m_eip = std::make_unique<BrowseEIPManager>(*this);
    m_eip->SetEditor(column - 1, editor);
}

int BrowseClass::FieldNumber(const void *field) const
{
    return File().FieldNumber(field);
}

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

int BrowseClass::Items() const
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
    return SetSort(currentSort(), force);
}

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

bool BrowseClass::SetSort(int order, bool force)
{
    if (!m_list)
        return false;
    applyMode();
    LocatorClass *before = m_filled ? currentLocator() : nullptr;
    const bool changed = ViewManager::SetSort(order);
    const bool ranges = rangesChanged();
    if (changed || !m_filled) {
        if (before && changed)
            before->Leave();
        if (LocatorClass *l = currentLocator())
            l->Enter();
    }
    if (!changed && !ranges && !force && m_filled)
        return false;
    if (!m_filled || ranges)
        ResetQueue(ResetMode::Top);
    else
        ResetQueue(ResetMode::Keep);
    return true;
}

void BrowseClass::ResetQueue(ResetMode mode)
{
    const int row = CurrentChoice();
    if (mode == ResetMode::Top || row < 0) {
        fill(Anchor::Top, 0, {}, 0);
        return;
    }
    const drv::RecordPosition position = m_model.position(row);
    const QByteArray image = m_model.record(row);
    fill(Anchor::Record, position, image, row);
}

void BrowseClass::ResetFromFile()
{
    if (!ValidateRecord()) {
        ResetQueue(ResetMode::Keep);
        return;
    }
    fill(Anchor::Record, File().Position(), File().SaveBuffer(), std::max(CurrentChoice(), 0));
}

bool BrowseClass::positionAt(drv::RecordPosition position, const QByteArray &image)
{
    if (File().UseFile() != Benign)
        return false;
    if (position != 0 && File().File().reset(currentKey(), position))
        return true;
    // The record is gone: the first one not below its key values takes its place.
    File().RestoreBuffer(image);
    ViewManager::ResetFromBuffer();
    return true;
}

void BrowseClass::positionBeforeFirst()
{
    if (m_model.isEmpty())
        ViewManager::ResetToEnd();
    else
        positionAt(m_model.position(0), m_model.record(0));
}

void BrowseClass::positionAfterLast()
{
    if (m_model.isEmpty())
        ViewManager::ResetToEnd();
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
    m_filling = true;
    // A table that cannot be used is reported once, and the list stays empty.
    if (File().UseFile() != Benign) {
        m_model.clear();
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
            const int at = m_model.indexOf(position);
            highlight = at >= 0 ? at : row;
        }
        finishFill(highlight);
        return;
    }
    m_model.clear();
    readThumbLimits();
    m_atTop = m_atBottom = false;
    const int page = Items();
    switch (anchor) {
    case Anchor::Top:
        ViewManager::Reset();
        m_atTop = true;
        Fetch(Direction::Forward, page);
        break;
    case Anchor::Bottom:
        ViewManager::ResetToEnd();
        m_atBottom = true;
        Fetch(Direction::Backward, page);
        highlight = m_model.size() - 1;
        break;
    case Anchor::Record:
    case Anchor::Buffer: {
        if (anchor == Anchor::Buffer)
            ViewManager::ResetFromBuffer();
        else if (!positionAt(position, image))
            break;
        if (Fetch(Direction::Forward, page) == 0) {
            // Nothing at or after the anchor: the last page.
            ViewManager::ResetToEnd();
            m_atBottom = true;
            Fetch(Direction::Backward, page);
            highlight = m_model.size() - 1;
            break;
        }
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
    const bool seen = m_changes && m_changes->Forget();
    const SortInfo *s = sortInfo();
    auto order = std::make_unique<KeyOrder>(File().Table(), currentKey());
    m_model.beginLoad();
    if (order->valid() && (!s || s->ranges.empty())) {
        File().SetKey(-1);
        while (File().Next() == Benign) {
            if (!order->holds(static_cast<const char *>(File().Buffer())) || !ValidateRecord())
                continue;
            SetQueueRecord();
            m_model.appendLoaded(m_queueRecord);
        }
        m_model.reorderLoaded(order->sort(m_model.heldData(0), m_model.heldCount()));
    } else {
        ViewManager::Reset();
        while (ViewManager::Next() == Benign) {
            SetQueueRecord();
            m_model.appendLoaded(m_queueRecord);
        }
    }
    m_order = order->valid() ? std::move(order) : nullptr;
    m_atTop = m_atBottom = true;
    m_model.endLoad(locatorFilter());
    // A file made by this read is taken as seen once it exists.
    if (m_changes && !seen)
        m_changes->Forget();
}

void BrowseClass::FilterChanged(bool narrowing)
{
    if (!FileLoaded || !m_filled) {
        ResetQueue(ResetMode::Top);
        return;
    }
    const BrowseModel::Predicate keep = locatorFilter();
    m_filling = true;
    if (narrowing && keep)
        m_model.narrowFilter(keep);
    else
        m_model.setFilter(keep);
    finishFill(0);
}

int BrowseClass::PlaceRow(int index)
{
    if (!FileLoaded || !m_order || index < 0 || index >= m_model.size())
        return index;
    m_filling = true;
    const int at = m_model.moveHeld(
        index,
        [this](const char *record, drv::RecordPosition position) {
            return m_order->placeOf(m_model.heldData(0), m_model.heldPositions(), m_model.heldCount(), record,
                                    position);
        },
        locatorFilter());
    m_filling = false;
    return at;
}

BrowseModel::Predicate BrowseClass::locatorFilter() const
{
    LocatorClass *l = currentLocator();
    if (!l || !l->narrows())
        return {};
    return [l](const char *record) { return l->Shows(record); };
}

void BrowseClass::OwnWrite()
{
    if (m_changes)
        m_changes->Forget();
}

void BrowseClass::finishFill(int highlight)
{
    m_filling = false;
    m_filled = true;
    SelectRow(highlight);
}

int BrowseClass::Fetch(Direction direction, int count)
{
    const bool paged = !FileLoaded;
    std::vector<BrowseRow> rows;
    while (int(rows.size()) < count) {
        const Level l = direction == Direction::Forward ? ViewManager::Next() : ViewManager::Previous();
        if (l != Benign) {
            (direction == Direction::Forward ? m_atBottom : m_atTop) = true;
            break;
        }
        // The row the read started from is on the page already.
        if (paged && m_model.indexOf(Position()) >= 0)
            continue;
        SetQueueRecord();
        rows.push_back(m_queueRecord);
    }
    const int read = int(rows.size());
    const int page = Items();
    if (direction == Direction::Forward) {
        m_model.append(std::move(rows));
        if (paged && m_model.size() > page) {
            m_model.removeFront(m_model.size() - page);
            m_atTop = false;
        }
    } else {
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
    m_queueRecord.values.clear();
    m_queueRecord.colours.clear();
    m_queueRecord.position = Position();
    const int size = File().Table().recordSize;
    if (m_queueRecord.record.size() != size)
        m_queueRecord.record.resize(size);
    std::memcpy(m_queueRecord.record.data(), File().Buffer(), std::size_t(size));
}

void BrowseClass::RowsChanged()
{
    m_model.rowsChanged(0, m_model.size() - 1);
}

// --- Moving ------------------------------------------------------------------

void BrowseClass::ScrollOne(Direction direction)
{
    if (!m_list || m_model.isEmpty() || FileLoaded)
        return;
    const int row = CurrentChoice();
    const drv::RecordPosition highlighted = row >= 0 ? m_model.position(row) : 0;
    m_filling = true;
    if (direction == Direction::Forward) {
        positionAfterLast();
        Fetch(Direction::Forward, 1);
    } else {
        positionBeforeFirst();
        Fetch(Direction::Backward, 1);
    }
    m_filling = false;
    const int kept = m_model.indexOf(highlighted);
    SelectRow(kept >= 0 ? kept : (direction == Direction::Forward ? 0 : m_model.size() - 1));
}

void BrowseClass::ScrollPage(Direction direction)
{
    if (!m_list || m_model.isEmpty() || FileLoaded)
        return;
    const int row = std::max(CurrentChoice(), 0);
    m_filling = true;
    int read = 0;
    if (direction == Direction::Forward) {
        positionAfterLast();
        read = Fetch(Direction::Forward, Items());
    } else {
        positionBeforeFirst();
        read = Fetch(Direction::Backward, Items());
    }
    m_filling = false;
    if (read == 0)
        SelectRow(direction == Direction::Forward ? m_model.size() - 1 : 0);
    else
        SelectRow(std::min(row, m_model.size() - 1));
}

void BrowseClass::ScrollEnd(Direction direction)
{
    if (FileLoaded) {
        SelectRow(direction == Direction::Forward ? m_model.size() - 1 : 0);
        return;
    }
    fill(direction == Direction::Forward ? Anchor::Bottom : Anchor::Top, 0, {}, 0);
}

// The key's fields at their lowest, the ranged ones at their values: a
// search from here stays inside the ranges.
void BrowseClass::primeKey(int fieldNumber, const QByteArray &value)
{
    const int key = currentKey();
    if (key >= 0) {
        for (int f : File().Table().keys[std::size_t(key)].fields)
            File().Field(f + 1).setLowest();
    }
    if (const SortInfo *s = sortInfo()) {
        for (std::size_t i = 0; i < s->ranges.size(); ++i)
            File().Field(s->rangeFields[i]).assign(s->ranges[i]());
    }
    if (fieldNumber > 0)
        File().Field(fieldNumber).assign(value);
}

void BrowseClass::Locate(int fieldNumber, const QByteArray &value)
{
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
    QByteArray probe = File().SaveBuffer();
    FieldRef wanted = WhatField(probe.data(), File().Table(), fieldNumber);
    if (!wanted)
        return;
    wanted.assign(value);
    const bool numeric = wanted.isNumeric();
    const int key = currentKey();
    const bool noCase = key >= 0 && File().Table().keys[std::size_t(key)].noCase;
    const QByteArray wantedText = wanted.text();
    for (int i = 0; i < m_model.size(); ++i) {
        const FieldRef f = WhatField(const_cast<char *>(m_model.recordData(i)), File().Table(), fieldNumber);
        bool notBelow = false;
        if (numeric) {
            notBelow = f.number() >= wanted.number();
        } else {
            const QByteArray text = f.text();
            notBelow = noCase ? cp1252::CompareNoCaseW1252(text.constData(), std::size_t(text.size()),
                                                           wantedText.constData(), std::size_t(wantedText.size()))
                    >= 0
                              : text >= wantedText;
        }
        if (notBelow) {
            SelectRow(i);
            return;
        }
    }
    SelectRow(m_model.size() - 1);
}

int BrowseClass::stepField() const
{
    const int key = currentKey();
    if (key < 0)
        return 0;
    const SortInfo *s = sortInfo();
    for (int f : File().Table().keys[std::size_t(key)].fields) {
        if (!s || std::find(s->rangeFields.begin(), s->rangeFields.end(), f + 1) == s->rangeFields.end())
            return f + 1;
    }
    return 0;
}

void BrowseClass::TakeThumb(int percentile)
{
    if (!m_list || FileLoaded)
        return;
    StepClass *step = currentStep();
    const int field = stepField();
    if (!step || field == 0) {
        // Without a step the thumb knows only the two ends.
        if (percentile <= 0)
            ScrollEnd(Direction::Backward);
        else if (percentile >= 100)
            ScrollEnd(Direction::Forward);
        else
            placeThumb();
        return;
    }
    primeKey(0, {});
    FieldRef f = File().Field(field);
    step->SetValue(f, percentile);
    fill(Anchor::Buffer, 0, {}, 0);
}

// Reads the first and the last record of the order; the buffer is left as
// it was, since a search may have been primed in it.
void BrowseClass::readThumbLimits()
{
    StepClass *step = currentStep();
    const int field = stepField();
    if (FileLoaded || !step || field == 0)
        return;
    const QByteArray keep = File().SaveBuffer();
    QByteArray low;
    ViewManager::Reset();
    if (ViewManager::Next() == Benign)
        low = File().SaveBuffer();
    QByteArray high;
    ViewManager::ResetToEnd();
    if (!low.isEmpty() && ViewManager::Previous() == Benign)
        high = File().SaveBuffer();
    if (!high.isEmpty())
        step->SetLimit(WhatField(low.data(), File().Table(), field), WhatField(high.data(), File().Table(), field));
    File().RestoreBuffer(keep);
}

void BrowseClass::placeThumb()
{
    if (!m_list || FileLoaded)
        return;
    QScrollBar *bar = m_list->thumbBar();
    bar->setEnabled(!m_model.isEmpty());
    int value = 0;
    const int row = CurrentChoice();
    StepClass *step = currentStep();
    const int field = stepField();
    if (row < 0) {
        value = 0;
    } else if (step && field > 0) {
        QByteArray image = m_model.record(row);
        value = step->GetPercentile(WhatField(image.data(), File().Table(), field));
    } else {
        value = m_atTop ? 0 : (m_atBottom ? 100 : 50);
    }
    bar->setSliderPosition(value);
}

void BrowseClass::takeThumbAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        ScrollOne(Direction::Forward);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        ScrollOne(Direction::Backward);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        ScrollPage(Direction::Forward);
        break;
    case QAbstractSlider::SliderPageStepSub:
        ScrollPage(Direction::Backward);
        break;
    case QAbstractSlider::SliderToMinimum:
        ScrollEnd(Direction::Backward);
        break;
    case QAbstractSlider::SliderToMaximum:
        ScrollEnd(Direction::Forward);
        break;
    default:
        return; // a drag is taken when the thumb is let go
    }
    placeThumb();
}

// --- The highlighted row -----------------------------------------------------

int BrowseClass::CurrentChoice() const
{
    if (!m_list || m_model.isEmpty())
        return -1;
    const int row = m_list->currentIndex().row();
    return row >= 0 && row < m_model.size() ? row : -1;
}

void BrowseClass::SelectRow(int index)
{
    if (!m_list)
        return;
    m_filling = true;
    if (m_model.isEmpty()) {
        m_list->selectionModel()->clear();
    } else {
        index = std::clamp(index, 0, m_model.size() - 1);
        const QModelIndex i = m_model.index(index, 0);
        m_list->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_list->scrollTo(i);
    }
    m_filling = false;
    highlightChanged();
}

void BrowseClass::highlightChanged()
{
    UpdateBuffer();
    placeThumb();
    UpdateButtons();
    if (m_window && m_list)
        m_window->Post(Event::NewSelection, m_list);
}

QByteArray BrowseClass::HighlightedText(int fieldNumber) const
{
    const int row = CurrentChoice();
    if (row < 0)
        return {};
    QByteArray image = m_model.record(row);
    return WhatField(image.data(), File().Table(), fieldNumber).text();
}

void BrowseClass::UpdateBuffer()
{
    const int row = CurrentChoice();
    if (row >= 0)
        File().RestoreBuffer(m_model.record(row));
}

Level BrowseClass::UpdateViewRecord()
{
    const int row = CurrentChoice();
    if (row < 0)
        return Notify;
    return File().Fetch(m_model.position(row));
}

bool BrowseClass::canFollowNow() const
{
    if (!m_list || !m_window || !m_window->isOpen() || !m_filled || m_filling || m_calling)
        return false;
    if (m_eip && m_eip->active())
        return false;
    // A question on the screen, a menu open, or a window this thread called.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    return m_window->thread().topWindow() == m_window->topLevel();
}

void BrowseClass::followTick()
{
    if (!m_changes)
        return;
    if (m_changes->Changed())
        m_followPending = true;
    if (!m_followPending || m_refreshPosted || !canFollowNow())
        return;
    // Read again in the window's own turn: a message raised by the read must
    // not let the window take its events over a list that is half read.
    m_refreshPosted = true;
    m_window->Post(Event::Refresh, m_list);
}

void BrowseClass::takeRefresh()
{
    m_refreshPosted = false;
    if (!m_followPending || !canFollowNow())
        return;
    m_followPending = false;
    // Reading again may raise a message: no tick meanwhile.
    m_follow->stop();
    ResetQueue(ResetMode::Keep);
    if (m_list)
        m_follow->start();
}

void BrowseClass::UpdateButtons()
{
    const bool any = !m_model.isEmpty();
    for (QAbstractButton *c : {ChangeControl, DeleteControl, ViewControl, PrintControl}) {
        if (c)
            c->setEnabled(any);
    }
    if (SelectControl)
        SelectControl->setEnabled(any && selecting());
}

} // namespace fw
