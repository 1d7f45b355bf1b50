#pragma once

#include "platform/drivers/DriverTypes.h"
#include "platform/framework/lists/ListFormat.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QColor>
#include <QString>

#include <vector>

namespace fw {

// The colours of one cell; an invalid colour leaves the list's own.
struct CellColours {
    QColor normalForeground;
    QColor normalBackground;
    QColor selectedForeground;
    QColor selectedBackground;
};

// One row of a list's queue: the values shown per column, the record's
// position in its table and its image as read (for positioning and
// fetching the highlighted record again).
struct BrowseRow {
    std::vector<QString> values;
    std::vector<CellColours> colours; // empty, or one per column
    drv::RecordPosition position = 0;
    QByteArray record;
};

// The row queue of a list as a table model: one row per queue entry, the
// columns of the list's format.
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

    explicit BrowseModel(QObject *parent = nullptr);

    void setColumns(const std::vector<ListColumn> &columns);
    const std::vector<ListColumn> &columns() const { return m_columns; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    const BrowseRow &row(int index) const { return m_rows[std::size_t(index)]; }
    BrowseRow &row(int index) { return m_rows[std::size_t(index)]; }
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

private:
    std::vector<ListColumn> m_columns;
    std::vector<BrowseRow> m_rows;
};

} // namespace fw
