#pragma once

#include "platform/drivers/DriverTypes.h"
#include "platform/framework/lists/ListFormat.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QColor>
#include <QString>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace fw {

// The colours of one cell; an invalid colour leaves the list's own.
struct CellColours {
    QColor normalForeground;
    QColor normalBackground;
    QColor selectedForeground;
    QColor selectedBackground;
};

// One row of a list's queue: the record's position in its table and its
// image as read (for positioning and fetching the highlighted record again),
// and, when the list gives them, texts and colours of its own. A row without
// texts shows its record as the model's formatter formats it.
struct BrowseRow {
    std::vector<QString> values;
    std::vector<CellColours> colours; // empty, or one per column
    drv::RecordPosition position = 0;
    QByteArray record;
};

// Leaves new elements as they come unless given a value: a buffer about to
// be copied into is not filled with zeros first.
template <typename T>
struct UnfilledAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnfilledAllocator<U>;
    };
    UnfilledAllocator() = default;
    template <typename U>
    UnfilledAllocator(const UnfilledAllocator<U> &) noexcept
    {
    }
    template <typename U>
    void construct(U *at) noexcept
    {
        ::new (static_cast<void *>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U *at, Args &&...args)
    {
        ::new (static_cast<void *>(at)) U(std::forward<Args>(args)...);
    }
};

// The record images and positions of held rows, side by side, in the list's
// order: what a read of the whole table made elsewhere hands the model.
struct HeldRows {
    std::vector<char, UnfilledAllocator<char>> images;
    std::vector<drv::RecordPosition, UnfilledAllocator<drv::RecordPosition>> positions;
    std::size_t size() const { return positions.size(); }
    // Rows first to last of from, images of imageSize bytes, after these;
    // copied whole (an element-wise insert would go byte by byte).
    void append(const HeldRows &from, std::size_t first, std::size_t last, std::size_t imageSize)
    {
        append(from.images.data() + first * imageSize, from.positions.data() + first, last - first, imageSize);
    }
    void append(const char *image, const drv::RecordPosition *position, std::size_t count, std::size_t imageSize)
    {
        if (count == 0)
            return;
        const std::size_t rows = size();
        images.resize((rows + count) * imageSize);
        positions.resize(rows + count);
        std::memcpy(images.data() + rows * imageSize, image, count * imageSize);
        std::memcpy(positions.data() + rows, position, count * sizeof(drv::RecordPosition));
    }
};

// The row queue of a list as a table model: one row per queue entry, the
// columns of the list's format.
//
// The rows are held compactly (the record images side by side, texts made
// only for the cells on screen), so that a list can hold a whole large
// table. A list that holds every record can show a subset of them (its
// filter, matched in memory): the rows it does not show stay held, in order,
// and come back when the filter is widened.
class BrowseModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        PositionRole = Qt::UserRole + 1, // the record position, qint64
        IndentRole,                      // the data's indent in dialog units
        SelectedForegroundRole,
        SelectedBackgroundRole,
        RightBorderRole, // bool
        UnderlineRole,   // bool
    };
    // The text of a column for a record image.
    using Formatter = std::function<QString(const char *record, int column)>;
    // Whether a record image is shown.
    using Predicate = std::function<bool(const char *record)>;

    explicit BrowseModel(QObject *parent = nullptr);
    ~BrowseModel() override;

    void setColumns(const std::vector<ListColumn> &columns);
    const std::vector<ListColumn> &columns() const { return m_columns; }
    // Every record image is this long (shorter ones are padded with zeros).
    void setRecordSize(int size) { m_recordSize = size; }
    void setFormatter(Formatter formatter) { m_formatter = std::move(formatter); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The rows shown, by their index from 0.
    int size() const { return m_filtered ? int(m_shown.size()) : int(m_held->positions.size()); }
    bool isEmpty() const { return size() == 0; }
    BrowseRow row(int index) const;
    drv::RecordPosition position(int index) const { return m_held->positions[stored(index)]; }
    QByteArray record(int index) const;
    const char *recordData(int index) const { return m_held->images.data() + stored(index) * std::size_t(m_recordSize); }
    // The row holding that record, or -1.
    int indexOf(drv::RecordPosition position) const;

    void append(std::vector<BrowseRow> rows);
    void prepend(std::vector<BrowseRow> rows);
    void insertAt(int index, BrowseRow row);
    void removeFront(int count);
    void removeBack(int count);
    void removeAt(int index);
    void replaceAt(int index, BrowseRow row);
    void clear();
    // After rows were changed in place.
    void rowsChanged(int first, int last);

    // Loading a whole view: the rows go in without a signal each, and the
    // list hears of them once, at the end.
    void beginLoad();
    void appendLoaded(const BrowseRow &row);
    // Puts the held rows in this order (indexes into them as loaded).
    void reorderLoaded(const std::vector<int> &order);
    // Shows the rows that keep passes (all of them for an empty predicate).
    void endLoad(const Predicate &keep);

    // The rows held, shown or not: a filtered list holds more than it shows.
    int heldCount() const { return int(m_held->positions.size()); }
    const char *heldData(int held) const { return m_held->images.data() + std::size_t(held) * std::size_t(m_recordSize); }
    const drv::RecordPosition *heldPositions() const { return m_held->positions.data(); }
    // Shows only the held rows that pass (all of them for an empty
    // predicate); narrowing looks only at the rows shown now.
    void setFilter(const Predicate &keep);
    void narrowFilter(const Predicate &keep);
    // Takes a shown row out and puts it back among the held rows where
    // placeOf says (an index into the held rows without it), after its
    // record changed; it stays shown only when keep passes it (or keep is
    // empty). Returns its new index among the shown rows, or -1.
    using Placement = std::function<int(const char *record, drv::RecordPosition position)>;
    int moveHeld(int index, const Placement &placeOf, const Predicate &keep);

    // Whether every held row shows its record image alone, without texts or
    // colours of its own: then HeldRows say all of them.
    bool imagesOnly() const;
    // The held rows as they are now, for a read elsewhere: they stay so
    // (the model changes a copy of its own meanwhile).
    std::shared_ptr<const HeldRows> sharedHeld() const { return m_held; }
    // The held rows become these, images of recordSize bytes, shown where
    // keep passes them (all for an empty predicate); the list hears of it
    // once. The rows held before go back in rows.
    void replaceHeld(std::shared_ptr<HeldRows> &rows, int recordSize, const Predicate &keep);
    // Grows by one whenever the held rows change, whatever the change.
    quint64 generation() const { return m_generation; }

    // The row being edited in place: its editable columns take an editor,
    // the others show their text greyed. -1 for none.
    void setEditing(int index, std::vector<bool> editableColumns);
    int editingRow() const { return m_editing; }

private:
    struct Extra {
        std::vector<QString> values;
        std::vector<CellColours> colours;
    };
    std::size_t stored(int index) const
    {
        return m_filtered ? std::size_t(m_shown[std::size_t(index)]) : std::size_t(index);
    }
    // Whether the column takes an editor in the row being edited.
    bool editable(int column) const
    {
        return column >= 0 && std::size_t(column) < m_editable.size() && m_editable[std::size_t(column)];
    }
    // The held rows that keep passes, ascending.
    std::vector<int> passing(const Predicate &keep) const;
    // Puts one row among the held rows at held, shown as row index.
    void insertShown(int index, std::size_t held, const BrowseRow &row);
    void ensureRecordSize(const BrowseRow &row);
    // Before the held rows change: a new generation, and rows of its own.
    void changeHeld();
    void putRecord(std::size_t held, const QByteArray &record);
    std::unique_ptr<Extra> extraOf(const BrowseRow &row) const;
    const Extra *extraAt(std::size_t held) const { return m_extras.empty() ? nullptr : m_extras[held].get(); }
    void setExtra(std::size_t held, std::unique_ptr<Extra> extra);
    void insertHeld(std::size_t held, const std::vector<BrowseRow> &rows, std::size_t first, std::size_t count);
    void eraseHeld(std::size_t held, std::size_t count);
    // The shown rows after a held row was inserted or erased there.
    void shiftShown(std::size_t from, long delta);

    std::vector<ListColumn> m_columns;
    Formatter m_formatter;
    int m_recordSize = -1;
    std::shared_ptr<HeldRows> m_held;
    std::vector<std::unique_ptr<Extra>> m_extras; // one per held row, null for most; empty while all are
    bool m_filtered = false;
    std::vector<int> m_shown; // held rows shown, ascending, while filtered
    int m_editing = -1;
    std::vector<bool> m_editable;
    quint64 m_generation = 0;
};

} // namespace fw
