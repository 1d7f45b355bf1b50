#include "platform/framework/lists/BrowseModel.h"

#include <algorithm>
#include <iterator>

namespace fw {

namespace {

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

BrowseModel::BrowseModel(QObject *parent) : QAbstractTableModel(parent) { }

void BrowseModel::setColumns(const std::vector<ListColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

int BrowseModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int BrowseModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant BrowseModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const BrowseRow &r = m_rows[std::size_t(index.row())];
    const ListColumn &c = m_columns[std::size_t(index.column())];
    const CellColours *colours =
        std::size_t(index.column()) < r.colours.size() ? &r.colours[std::size_t(index.column())] : nullptr;
    auto colour = [](const QColor &value) { return value.isValid() ? QVariant(value) : QVariant(); };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return std::size_t(index.column()) < r.values.size() ? r.values[std::size_t(index.column())] : QString();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(qtAlignment(c.align));
    case Qt::ForegroundRole:
        return colours ? colour(colours->normalForeground) : QVariant();
    case Qt::BackgroundRole:
        return colours ? colour(colours->normalBackground) : QVariant();
    case SelectedForegroundRole:
        return colours ? colour(colours->selectedForeground) : QVariant();
    case SelectedBackgroundRole:
        return colours ? colour(colours->selectedBackground) : QVariant();
    case PositionRole:
        return QVariant::fromValue<qint64>(r.position);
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
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

int BrowseModel::indexOf(drv::RecordPosition position) const
{
    const auto it =
        std::find_if(m_rows.begin(), m_rows.end(), [position](const BrowseRow &r) { return r.position == position; });
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

void BrowseModel::append(std::vector<BrowseRow> rows)
{
    if (rows.empty())
        return;
    const int first = size();
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

void BrowseModel::prepend(std::vector<BrowseRow> rows)
{
    if (rows.empty())
        return;
    beginInsertRows({}, 0, int(rows.size()) - 1);
    m_rows.insert(m_rows.begin(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

void BrowseModel::insertAt(int index, BrowseRow row)
{
    index = std::clamp(index, 0, size());
    beginInsertRows({}, index, index);
    m_rows.insert(m_rows.begin() + index, std::move(row));
    endInsertRows();
}

void BrowseModel::removeFront(int count)
{
    count = std::min(count, size());
    if (count <= 0)
        return;
    beginRemoveRows({}, 0, count - 1);
    m_rows.erase(m_rows.begin(), m_rows.begin() + count);
    endRemoveRows();
}

void BrowseModel::removeBack(int count)
{
    count = std::min(count, size());
    if (count <= 0)
        return;
    beginRemoveRows({}, size() - count, size() - 1);
    m_rows.erase(m_rows.end() - count, m_rows.end());
    endRemoveRows();
}

void BrowseModel::removeAt(int index)
{
    if (index < 0 || index >= size())
        return;
    beginRemoveRows({}, index, index);
    m_rows.erase(m_rows.begin() + index);
    endRemoveRows();
}

void BrowseModel::replaceAt(int index, BrowseRow row)
{
    if (index < 0 || index >= size())
        return;
    m_rows[std::size_t(index)] = std::move(row);
    rowsChanged(index, index);
}

void BrowseModel::clear()
{
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void BrowseModel::rowsChanged(int first, int last)
{
    if (m_rows.empty() || m_columns.empty())
        return;
    first = std::clamp(first, 0, size() - 1);
    last = std::clamp(last, first, size() - 1);
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

} // namespace fw
