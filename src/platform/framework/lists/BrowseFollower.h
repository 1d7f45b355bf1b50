#pragma once

#include "platform/framework/lists/TableReread.h"

#include <QTimer>

#include <memory>

namespace drv {
class TableChanges;
}

namespace fw {

class BrowseClass;

// Follows a list's table: when another thread of this program or another
// program has written to it, the list reads it again.
//
// When: the follower looks at the table about every interval. A change it
// sees is read in the window's own turn (a Refresh event posted to the
// window), and only while the list is idle (read, no read under way, no
// procedure it called holding the record buffer, no row being edited) and
// its window has the user (no question or menu open, no window this thread
// called in front). A change seen meanwhile waits until then.
//
// Where: a list that holds every record of its table, sorted here, is read
// again on a thread and connection of its own, and the rows read take the
// place of the list's at once when complete; where the table has only had
// records added since the list read it, only those are read. Any other list
// reads again in the window's turn, resetQueue(ResetMode::Keep).
//
// What is kept:
// The highlighted record stays highlighted, on its row where it can; the
// locator's filter and the sort order the window's tab chose are the list's
// settings and stay as they are; a row being edited is never read under.
//
// The list's own writes, and a read of the whole table, are no change to
// follow: the list has the follower forget them.
class BrowseFollower {
public:
    explicit BrowseFollower(BrowseClass &browse);
    ~BrowseFollower();
    BrowseFollower(const BrowseFollower &) = delete;
    BrowseFollower &operator=(const BrowseFollower &) = delete;

    // Starts watching the list's table, looking every so many milliseconds.
    void start(int intervalMs);
    void stop();
    bool following() const { return bool(m_changes); }
    // The table as it is now counts as seen; false when its file cannot be
    // reached (not made yet, or locked).
    bool forget();
    // The window's turn for the re-read it was asked for.
    void takeRefresh();
    // The list has just read its whole table as it stood at basis.
    void setBasis(const ReadBasis &basis);

private:
    void look();
    bool mayReadNow() const;
    // Starts a read aside; false for a list that cannot take one.
    bool readAside();
    void takeReadAside(quint64 serial);

    BrowseClass &m_browse;
    std::unique_ptr<drv::TableChanges> m_changes;
    QTimer m_timer;
    bool m_pending = false; // a change seen while the list could not read again
    bool m_posted = false;  // the window is yet to take the re-read
    ReadBasis m_basis;      // of the rows held, while they are as read
    quint64 m_basisRows = 0; // the model's generation the basis belongs to
    quint64 m_asideRows = 0; // the model's generation the read aside started from
    quint64 m_asideSerial = 0;
    // Last: the read reports through the timer, so it ends first.
    std::unique_ptr<TableReread> m_aside;
};

} // namespace fw
