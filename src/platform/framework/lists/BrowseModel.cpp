/*
 * Keeps a list's rows as one block of record images with a parallel array of positions, and makes
 * cell text and colours from them only when a view asks. Public indexes count the shown rows;
 * while a filter is on, m_shown maps each to its held index, ascending. Changes to the held rows
 * must keep images, positions, m_extras and m_shown in step. A whole load runs beginLoad,
 * appendLoaded per row, reorderLoaded if wanted, then endLoad. The block may be shared with a read
 * elsewhere, so it is copied before being written in place, and a generation number shows whether
 * it has moved on.
 */
#include "platform/framework/lists/BrowseModel.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace fw {

namespace {

// Decimal columns align like Right ones; Left and values not listed fall through to the return at
// the end.
Qt::Alignment qtAlignment(ListColumn::Align a)
{
    switch (a) {
    case ListColumn::Align::Right:
    case ListColumn::Align::Decimal:
        return Qt::AlignRight | Qt::AlignVCenter;
    case ListColumn::Align::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case ListColumn::Align::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

BrowseModel::BrowseModel(QObject *parent) : QAbstractTableModel(parent), m_held(std::make_shared<HeldRows>()) { }

// Must run before a write to m_held. Several helpers call it in one operation, so inserting 3 rows
// raises the generation by 4 (once for the gap, once per image): compare generations for equality,
// not for how far they are apart.
void BrowseModel::changeHeld()
{
    ++m_generation;
    // A read elsewhere still has the rows as they were.
    if (m_held.use_count() > 1)
        m_held = std::make_shared<HeldRows>(*m_held);
}

BrowseModel::~BrowseModel() = default;

void BrowseModel::setColumns(const std::vector<ListColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

int BrowseModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : size();
}

int BrowseModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant BrowseModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // The view's row number counts shown rows; images, positions and extras are all indexed by
    // held row, so it is translated once here.
    const std::size_t held = stored(index.row());
    const auto column = std::size_t(index.column());
    const ListColumn &c = m_columns[column];
    const Extra *extra = extraAt(held);
    // Null when the row brought no colours or fewer than there are columns; the colour roles then
    // answer with an empty QVariant and the list's own colour applies.
    const CellColours *colours = extra && column < extra->colours.size() ? &extra->colours[column] : nullptr;
    auto colour = [](const QColor &value) { return value.isValid() ? QVariant(value) : QVariant(); };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        // A row's own texts replace the formatter for the whole row: a column beyond them shows
        // empty, not the formatted record. Rows without texts need both a formatter and a record
        // image.
        if (extra && !extra->values.empty())
            return column < extra->values.size() ? extra->values[column] : QString();
        return m_formatter && m_recordSize > 0 ? m_formatter(heldData(int(held)), index.column()) : QString();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(qtAlignment(c.align));
    case Qt::ForegroundRole:
        // A column without an editor shows that it takes none while its row is edited.
        if (index.row() == m_editing && !editable(index.column()))
            return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
        return colours ? colour(colours->normalForeground) : QVariant();
    case Qt::BackgroundRole:
        return colours ? colour(colours->normalBackground) : QVariant();
    case SelectedForegroundRole:
        if (index.row() == m_editing && !editable(index.column()))
            return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
        return colours ? colour(colours->selectedForeground) : QVariant();
    case SelectedBackgroundRole:
        return colours ? colour(colours->selectedBackground) : QVariant();
    case PositionRole:
        return QVariant::fromValue<qint64>(m_held->positions[held]);
    case IndentRole:
        return c.indent;
    case RightBorderRole:
        return c.rightBorder;
    case UnderlineRole:
        return c.underline;
    default:
        return {};
    }
}

QVariant BrowseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    const ListColumn &c = m_columns[std::size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
        return c.heading;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(qtAlignment(c.headingAlign));
    case IndentRole:
        return c.headingIndent;
    default:
        return {};
    }
}

Qt::ItemFlags BrowseModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Only the row set by setEditing can offer editable cells, and there only the columns marked
    // in m_editable.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.row() == m_editing && editable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

BrowseRow BrowseModel::row(int index) const
{
    const std::size_t held = stored(index);
    BrowseRow r;
    r.position = m_held->positions[held];
    r.record = record(index);
    if (const Extra *e = extraAt(held)) {
        r.values = e->values;
        r.colours = e->colours;
    }
    return r;
}

// Returns a deep copy, so the result outlives later changes of the rows, unlike the pointer
// recordData gives.
QByteArray BrowseModel::record(int index) const
{
    return m_recordSize > 0 ? QByteArray(recordData(index), m_recordSize) : QByteArray();
}

// Searches the held positions one by one, then finds the held index in m_shown by binary search,
// which relies on m_shown being ascending. With m_shown {2, 7, 9}, a record held at 7 gives row 1;
// one held at 5 is filtered out and gives -1.
int BrowseModel::indexOf(drv::RecordPosition position) const
{
    const auto it = std::find(m_held->positions.begin(), m_held->positions.end(), position);
    if (it == m_held->positions.end())
        return -1;
    const int held = int(it - m_held->positions.begin());
    if (!m_filtered)
        return held;
    const auto s = std::lower_bound(m_shown.begin(), m_shown.end(), held);
    return s != m_shown.end() && *s == held ? int(s - m_shown.begin()) : -1;
}

// The first row fixes the image length for the rows after it, unless setRecordSize did so before.
// A first row without an image makes it 0, and the model then holds no images at all.
void BrowseModel::ensureRecordSize(const BrowseRow &row)
{
    if (m_recordSize < 0)
        m_recordSize = int(row.record.size());
}

void BrowseModel::putRecord(std::size_t held, const QByteArray &record)
{
    changeHeld();
    // Rows that bring only their texts hold no image.
    if (m_recordSize <= 0)
        return;
    // Worked out after changeHeld, which may have put a new block in m_held: an address taken
    // earlier could lie in the block that the other holder is reading.
    char *to = m_held->images.data() + held * std::size_t(m_recordSize);
    // A longer record is cut to the fixed size and a shorter one padded: 20 bytes in a 32-byte
    // slot are followed by 12 zeros.
    const auto n = std::min<std::size_t>(std::size_t(record.size()), std::size_t(m_recordSize));
    std::memcpy(to, record.constData(), n);
    std::memset(to + n, 0, std::size_t(m_recordSize) - n);
}

void BrowseModel::setExtra(std::size_t held, std::unique_ptr<Extra> extra)
{
    // As long as no row has texts or colours, m_extras stays empty and costs nothing. The first
    // row that has some makes it grow to one entry per held row, so positions must already include
    // the new row when this is called.
    if (!extra && m_extras.empty())
        return;
    m_extras.resize(m_held->positions.size());
    m_extras[held] = std::move(extra);
}

std::unique_ptr<BrowseModel::Extra> BrowseModel::extraOf(const BrowseRow &row) const
{
    if (row.values.empty() && row.colours.empty())
        return nullptr;
    return std::make_unique<Extra>(Extra{row.values, row.colours});
}

// Opens one gap for all the rows, then fills it, so the rows behind move once. The record size
// must be known first: the -1 of an unset size would become a huge count here. m_shown is left to
// the caller.
void BrowseModel::insertHeld(std::size_t held, const std::vector<BrowseRow> &rows, std::size_t first, std::size_t count)
{
    changeHeld();
    const auto size = std::size_t(m_recordSize);
    m_held->images.insert(m_held->images.begin() + std::ptrdiff_t(held * size), count * size, '\0');
    m_held->positions.insert(m_held->positions.begin() + std::ptrdiff_t(held), count, 0);
    if (!m_extras.empty()) {
        // The entries are unique pointers and cannot be copied into the gap, so a vector of nulls
        // is moved in.
        std::vector<std::unique_ptr<Extra>> blanks(count);
        m_extras.insert(m_extras.begin() + std::ptrdiff_t(held), std::make_move_iterator(blanks.begin()),
                        std::make_move_iterator(blanks.end()));
    }
    for (std::size_t i = 0; i < count; ++i) {
        const BrowseRow &r = rows[first + i];
        putRecord(held + i, r.record);
        m_held->positions[held + i] = r.position;
        setExtra(held + i, extraOf(r));
    }
}

void BrowseModel::eraseHeld(std::size_t held, std::size_t count)
{
    changeHeld();
    const auto size = std::size_t(m_recordSize);
    m_held->images.erase(m_held->images.begin() + std::ptrdiff_t(held * size),
                   m_held->images.begin() + std::ptrdiff_t((held + count) * size));
    m_held->positions.erase(m_held->positions.begin() + std::ptrdiff_t(held), m_held->positions.begin() + std::ptrdiff_t(held + count));
    if (!m_extras.empty())
        m_extras.erase(m_extras.begin() + std::ptrdiff_t(held), m_extras.begin() + std::ptrdiff_t(held + count));
}

// Renumbers the entries of m_shown that are at or above from; it adds and removes none. Callers
// run it before adding entries for new held rows, or those would be shifted too.
void BrowseModel::shiftShown(std::size_t from, long delta)
{
    for (int &s : m_shown) {
        if (std::size_t(s) >= from)
            s = int(long(s) + delta);
    }
}

void BrowseModel::append(std::vector<BrowseRow> rows)
{
    if (rows.empty())
        return;
    ensureRecordSize(rows.front());
    const int first = size();
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    const std::size_t held = m_held->positions.size();
    insertHeld(held, rows, 0, rows.size());
    // Appended rows are shown without being tested against the filter. Their held indexes are the
    // highest, so pushing them at the back keeps m_shown ascending.
    if (m_filtered) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            m_shown.push_back(int(held + i));
    }
    endInsertRows();
}

void BrowseModel::prepend(std::vector<BrowseRow> rows)
{
    if (rows.empty())
        return;
    ensureRecordSize(rows.front());
    beginInsertRows({}, 0, int(rows.size()) - 1);
    insertHeld(0, rows, 0, rows.size());
    if (m_filtered) {
        // Existing entries move up before the new ones go in front: with m_shown {1, 3} and two
        // rows prepended, it becomes {3, 5} and then {0, 1, 3, 5}.
        shiftShown(0, long(rows.size()));
        std::vector<int> front(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            front[i] = int(i);
        m_shown.insert(m_shown.begin(), front.begin(), front.end());
    }
    endInsertRows();
}

void BrowseModel::insertAt(int index, BrowseRow row)
{
    ensureRecordSize(row);
    index = std::clamp(index, 0, size());
    // Among the held rows it goes just after the shown row before it.
    const std::size_t held = index < size() ? stored(index) : (index > 0 ? stored(index - 1) + 1 : m_held->positions.size());
    insertShown(index, held, row);
}

void BrowseModel::insertShown(int index, std::size_t held, const BrowseRow &row)
{
    beginInsertRows({}, index, index);
    insertHeld(held, {row}, 0, 1);
    if (m_filtered) {
        // Shifting comes first so that the new entry keeps its number: inserting held row 4 as
        // shown row 1 into {1, 4} gives {1, 5}, then {1, 4, 5}.
        shiftShown(held, 1);
        m_shown.insert(m_shown.begin() + index, int(held));
    }
    endInsertRows();
}

void BrowseModel::removeFront(int count)
{
    count = std::min(count, size());
    if (count <= 0)
        return;
    beginRemoveRows({}, 0, count - 1);
    if (m_filtered) {
        // The held rows before the last one removed go with them.
        const std::size_t upTo = stored(count - 1) + 1;
        // upTo had to be read before these entries go. With m_shown {2, 5, 8} and count 2, upTo is
        // 6: held rows 0 to 5 are erased, and the remaining 8 becomes 2.
        m_shown.erase(m_shown.begin(), m_shown.begin() + count);
        eraseHeld(0, upTo);
        shiftShown(0, -long(upTo));
    } else {
        eraseHeld(0, std::size_t(count));
    }
    endRemoveRows();
}

void BrowseModel::removeBack(int count)
{
    count = std::min(count, size());
    if (count <= 0)
        return;
    beginRemoveRows({}, size() - count, size() - 1);
    if (m_filtered) {
        // Hidden rows after the first one removed go too: with 10 rows held, m_shown {2, 5, 8} and
        // count 2, held rows 5 to 9 are erased. Nothing held lies behind them, so no entry needs
        // shifting.
        const std::size_t from = stored(size() - count);
        m_shown.erase(m_shown.end() - count, m_shown.end());
        eraseHeld(from, m_held->positions.size() - from);
    } else {
        eraseHeld(m_held->positions.size() - std::size_t(count), std::size_t(count));
    }
    endRemoveRows();
}

void BrowseModel::removeAt(int index)
{
    if (index < 0 || index >= size())
        return;
    beginRemoveRows({}, index, index);
    const std::size_t held = stored(index);
    eraseHeld(held, 1);
    if (m_filtered) {
        m_shown.erase(m_shown.begin() + index);
        shiftShown(held, -1);
    }
    // The edited row is kept by its shown index, so it moves up when a row above it goes, and
    // editing ends when the row itself goes.
    if (m_editing == index)
        m_editing = -1;
    else if (m_editing > index)
        --m_editing;
    endRemoveRows();
}

// Changes the row where it stands: neither its place in the order nor the filter is looked at
// again. moveHeld is the one that does both.
void BrowseModel::replaceAt(int index, BrowseRow row)
{
    if (index < 0 || index >= size())
        return;
    ensureRecordSize(row);
    const std::size_t held = stored(index);
    putRecord(held, row.record);
    m_held->positions[held] = row.position;
    setExtra(held, extraOf(row));
    rowsChanged(index, index);
}

void BrowseModel::clear()
{
    // Nothing held and no filter means nothing to tell the views, so they are spared a reset.
    if (m_held->positions.empty() && !m_filtered)
        return;
    beginResetModel();
    ++m_generation;
    // A new block takes the old one's place instead of the old one being emptied: another holder
    // keeps its rows, and no copy is made just to be cleared. Columns, formatter and record size
    // stay.
    m_held = std::make_shared<HeldRows>();
    m_extras.clear();
    m_shown.clear();
    m_filtered = false;
    m_editing = -1;
    endResetModel();
}

void BrowseModel::rowsChanged(int first, int last)
{
    // Besides saving a signal, this keeps the clamps below valid: with no rows their upper bound
    // would be -1, under the lower bound of 0.
    if (isEmpty() || m_columns.empty())
        return;
    first = std::clamp(first, 0, size() - 1);
    last = std::clamp(last, first, size() - 1);
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

void BrowseModel::beginLoad()
{
    // The reset stays open until endLoad ends it, so the two must be paired, with no other method
    // that signals views called between them.
    beginResetModel();
    // Given back, not kept: a table read again may be much smaller.
    ++m_generation;
    m_held = std::make_shared<HeldRows>();
    std::vector<std::unique_ptr<Extra>>().swap(m_extras);
    std::vector<int>().swap(m_shown);
    m_filtered = false;
    m_editing = -1;
}

void BrowseModel::appendLoaded(const BrowseRow &row)
{
    ensureRecordSize(row);
    const std::size_t held = m_held->positions.size();
    // The allocator leaves the new bytes unset; putRecord then writes all of them, image and
    // padding, so nothing is filled twice.
    m_held->images.resize(m_held->images.size() + std::size_t(m_recordSize));
    putRecord(held, row.record);
    m_held->positions.push_back(row.position);
    // Once one row has texts or colours, every later row needs an entry, null or not, to keep the
    // indexes matching.
    if (!m_extras.empty())
        m_extras.emplace_back();
    setExtra(held, extraOf(row));
}

// order must name each held row exactly once: with a repeated index a cycle might never return to
// its start. An order of another length leaves the rows as they are, though the generation has
// risen by then.
void BrowseModel::reorderLoaded(const std::vector<int> &order)
{
    changeHeld();
    const std::size_t n = m_held->positions.size();
    if (order.size() != n || n == 0)
        return;
    // In place, one cycle of the permutation at a time: the images of a
    // large table are not held twice.
    const auto size = std::size_t(m_recordSize);
    std::vector<char> spare(size);
    std::vector<bool> done(n, false);
    for (std::size_t start = 0; start < n; ++start) {
        if (done[start] || std::size_t(order[start]) == start) {
            done[start] = true;
            continue;
        }
        // Slot i takes the row that was at order[i].
        std::memcpy(spare.data(), m_held->images.data() + start * size, size);
        const drv::RecordPosition spareposition = m_held->positions[start];
        std::size_t i = start;
        for (;;) {
            done[i] = true;
            const auto from = std::size_t(order[i]);
            if (from == start) {
                std::memcpy(m_held->images.data() + i * size, spare.data(), size);
                m_held->positions[i] = spareposition;
                break;
            }
            std::memcpy(m_held->images.data() + i * size, m_held->images.data() + from * size, size);
            m_held->positions[i] = m_held->positions[from];
            i = from;
        }
    }
    // These are only pointers, so a second vector is cheap and the cycles need not be followed
    // again.
    if (!m_extras.empty()) {
        std::vector<std::unique_ptr<Extra>> moved(n);
        for (std::size_t i = 0; i < n; ++i)
            moved[i] = std::move(m_extras[std::size_t(order[i])]);
        m_extras.swap(moved);
    }
}

void BrowseModel::endLoad(const Predicate &keep)
{
    // Without a predicate the model stays unfiltered, as beginLoad left it. A filter that no row
    // passes is still a filter: the list is empty while its rows stay held.
    if (keep) {
        m_shown = passing(keep);
        m_filtered = true;
    }
    endResetModel();
}

// Looks at the entries, not at whether m_extras is empty, since the vector can consist of nulls
// only, for instance after the one row with texts was removed.
bool BrowseModel::imagesOnly() const
{
    return std::none_of(m_extras.begin(), m_extras.end(), [](const auto &e) { return bool(e); });
}

void BrowseModel::replaceHeld(std::shared_ptr<HeldRows> &rows, int recordSize, const Predicate &keep)
{
    beginResetModel();
    ++m_generation;
    // The size and the new block must be in place before passing runs, because heldData finds each
    // image by multiplying with the size.
    m_recordSize = recordSize;
    // Swapped, not assigned, so the caller receives the old block and decides when and where it is
    // freed.
    std::swap(m_held, rows);
    std::vector<std::unique_ptr<Extra>>().swap(m_extras);
    m_editing = -1;
    m_filtered = bool(keep);
    if (keep)
        m_shown = passing(keep);
    else
        std::vector<int>().swap(m_shown);
    endResetModel();
}

// Going through the held rows upwards yields an ascending list, which the binary searches in
// indexOf and moveHeld depend on.
std::vector<int> BrowseModel::passing(const Predicate &keep) const
{
    std::vector<int> shown;
    const auto n = int(m_held->positions.size());
    for (int held = 0; held < n; ++held) {
        if (keep(heldData(held)))
            shown.push_back(held);
    }
    return shown;
}

// The held rows do not change, so the generation stays as it is and a read under way elsewhere
// remains usable. Editing ends, because the shown indexes get a new meaning.
void BrowseModel::setFilter(const Predicate &keep)
{
    beginResetModel();
    m_editing = -1;
    if (keep) {
        m_shown = passing(keep);
        m_filtered = true;
    } else {
        std::vector<int>().swap(m_shown);
        m_filtered = false;
    }
    endResetModel();
}

// Fits only a predicate stricter than the current one: a hidden row that would pass is not found
// again, which takes setFilter. With m_shown {1, 4, 6}, a predicate that rejects held row 4 leaves
// {1, 6}.
void BrowseModel::narrowFilter(const Predicate &keep)
{
    if (!m_filtered) {
        setFilter(keep);
        return;
    }
    beginResetModel();
    m_editing = -1;
    if (keep) {
        const auto kept =
            std::remove_if(m_shown.begin(), m_shown.end(), [&](int held) { return !keep(heldData(held)); });
        m_shown.erase(kept, m_shown.end());
    }
    endResetModel();
}

int BrowseModel::moveHeld(int index, const Placement &placeOf, const Predicate &keep)
{
    if (index < 0 || index >= size())
        return -1;
    // Copied before removeAt, which erases the image; placeOf and keep then work on the copy.
    BrowseRow r = row(index);
    removeAt(index);
    auto held = std::size_t(std::clamp(placeOf(r.record.constData(), r.position), 0, heldCount()));
    // The row no longer passes the filter: it goes back among the held rows, and the views,
    // already told of its removal, need no further signal.
    if (m_filtered && keep && !keep(r.record.constData())) {
        insertHeld(held, {r}, 0, 1);
        shiftShown(held, 1);
        return -1;
    }
    int at = int(held);
    // The held index becomes a shown one by counting the shown rows before it: with m_shown {0, 3,
    // 5} and held 4, the row is shown at 2.
    if (m_filtered)
        at = int(std::lower_bound(m_shown.begin(), m_shown.end(), int(held)) - m_shown.begin());
    insertShown(at, held, r);
    return at;
}

void BrowseModel::setEditing(int index, std::vector<bool> editableColumns)
{
    const int before = m_editing;
    m_editing = index;
    m_editable = std::move(editableColumns);
    // The old row is redrawn so that its greyed columns get their colours back. It is checked
    // against the size because rows may have gone since. When the same row is set again, this one
    // signal serves for both.
    if (before >= 0 && before < size())
        rowsChanged(before, before);
    if (index >= 0 && index < size() && index != before)
        rowsChanged(index, index);
}

} // namespace fw
