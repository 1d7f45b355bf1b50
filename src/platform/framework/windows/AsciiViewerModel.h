#pragma once

#include <QAbstractListModel>

#include <cstdint>
#include <string>
#include <vector>

namespace fw {

// The lines of a text file as the viewer's list shows them: one row per
// record, the bytes (Windows-1252, trailing blanks dropped) kept in one
// block, so that a file of a million lines costs its size and an index,
// not a million strings.
class AsciiViewerModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit AsciiViewerModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Lines kept but not yet shown; Publish shows them.
    void append(const char *bytes, std::size_t size);
    void publish();

    int lines() const { return int(m_shown); }
    // The line's text, from 0.
    QString line(int row) const;
    // The row of the longest line added so far.
    int longestRow() const { return m_longestRow; }

private:
    std::string m_bytes;
    std::vector<std::uint64_t> m_starts; // one per line, and one past the last
    std::size_t m_shown = 0;
    std::size_t m_longest = 0; // its number of characters
    int m_longestRow = -1;
};

} // namespace fw
