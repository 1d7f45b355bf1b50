#include "loader/FieldMapList.h"

#include <QColor>

namespace loader {

namespace {
const QColor kSilver(0xC0, 0xC0, 0xC0);
} // namespace

// Positions count from 1: odd rows keep the list's colours, even rows are silver unless selected.
void FieldMapList::colour(fw::BrowseRow &row, int position)
{
    const std::size_t columns = model().columns().size();
    row.colours.assign(columns, fw::CellColours{});
    if (position % 2 == 0) {
        for (fw::CellColours &c : row.colours)
            c.normalBackground = kSilver;
    }
}

int FieldMapList::Fetch(Direction direction, int count)
{
    const int read = BrowseClass::Fetch(direction, count);
    for (int i = 0; i < recordsInQueue(); ++i) {
        fw::BrowseRow row = queueRow(i);
        colour(row, i + 1);
        model().replaceAt(i, std::move(row));
    }
    return read;
}

void FieldMapList::SetQueueRecord()
{
    BrowseClass::SetQueueRecord();
    colour(QueueRecord(), currentChoice() + 1);
}

} // namespace loader
