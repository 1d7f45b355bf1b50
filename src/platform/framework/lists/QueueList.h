#pragma once

#include "platform/framework/lists/BrowseModel.h"
#include "platform/framework/lists/BrowseView.h"
#include "platform/framework/windows/WindowComponent.h"

#include <QPointer>
#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

namespace fw {

class WindowManager;

// A list control that shows an in-memory queue of the program's own rather
// than a table: one row per entry, each column's value taken from the entry
// and shown through the column's picture. The window resets it with itself;
// a forced reset reads the queue again and keeps the highlighted entry.
// Nothing is highlighted until the user picks an entry.
class QueueList : public WindowComponent {
public:
    // How many entries the queue holds, and the values of entry i (from 0),
    // one per column of the list's format.
    using Count = std::function<std::size_t()>;
    using Values = std::function<std::vector<QString>(std::size_t entry)>;

    void Init(BrowseView *list, WindowManager &window, Count count, Values values);
    void Kill() override;
    void Reset(bool force) override;

    // The highlighted entry, counted from 1 as the queue's entries are; 0 when none is.
    int choice() const;
    // Highlights entry `choice` (from 1); 0 highlights none.
    void select(int choice);

private:
    void read();

    QPointer<BrowseView> m_list;
    BrowseModel m_model;
    Count m_count;
    Values m_values;
};

} // namespace fw
