/*
 * Keeps a text file's records in one byte block with an index of offsets, and separates adding
 * from showing: append only grows the block and the index, and the view learns of new rows when
 * publish announces them as one batch.
 */
#include "platform/framework/windows/AsciiViewerModel.h"

#include "platform/runtime/Cp1252.h"

namespace fw {

AsciiViewerModel::AsciiViewerModel(QObject *parent) : QAbstractListModel(parent)
{
    m_starts.push_back(0);
}

int AsciiViewerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown);
}

QVariant AsciiViewerModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || std::size_t(index.row()) >= m_shown)
        return {};
    return line(index.row());
}

QString AsciiViewerModel::line(int row) const
{
    // Bounded by the index, not by m_shown, so a record that is appended but not yet published can
    // be read here, while data refuses it.
    if (row < 0 || std::size_t(row) + 1 >= m_starts.size())
        return {};
    const std::uint64_t start = m_starts[std::size_t(row)];
    const std::uint64_t end = m_starts[std::size_t(row) + 1];
    return cp1252::toQString(m_bytes.data() + start, qsizetype(end - start));
}

void AsciiViewerModel::append(const char *bytes, std::size_t size)
{
    while (size > 0 && bytes[size - 1] == ' ')
        --size;
    m_bytes.append(bytes, size);
    m_starts.push_back(m_bytes.size());
    if (size > m_longest || m_longestRow < 0) {
        m_longest = std::max(m_longest, size);
        // After the first record the index holds two offsets, so its row is 2 - 2 = 0.
        m_longestRow = int(m_starts.size()) - 2;
    }
}

void AsciiViewerModel::publish()
{
    const std::size_t kept = m_starts.size() - 1;
    // With nothing new, the range announced below would end before it starts.
    if (kept == m_shown)
        return;
    beginInsertRows({}, int(m_shown), int(kept) - 1);
    m_shown = kept;
    endInsertRows();
}

} // namespace fw
