#pragma once

#include "platform/framework/lists/BrowseModel.h"
#include "platform/framework/lists/PieceRead.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace drv {
class KeyedFile;
}

namespace fw {

class KeyOrder;

// The table as a list last read it: how many records and rewrites it held,
// and its highest position.
struct ReadBasis {
    std::int64_t records = -1;
    std::int64_t rewrites = -1;
    drv::RecordPosition last = 0;
    bool valid() const { return records >= 0 && rewrites >= 0; }
};

// A read of a list's whole table on a thread and a connection of its own,
// in the order of one key, for a list that holds every record. Where the
// file tells which records were changed or removed since the basis, only
// those and the records after the basis's last position are read, and
// merged into the rows held before; otherwise the whole table is read and
// sorted. Many records added (a load) are read in pieces side by side, each
// on a connection of its own, all of one state of the file; rows added after
// all the rows held, in the key's order, are joined on without a merge.
class TableReread {
public:
    struct Outcome {
        bool ok = false;
        bool partial = false;           // only the records added and rewritten since were read
        std::shared_ptr<HeldRows> rows; // in the key's order; null when they are the previous ones

        ReadBasis basis;        // what was read; invalid when it could not be told
    };

    // previous: the rows held now, in the key's order, as read at basis.
    // finished is called on the reading thread when the outcome is ready.
    // Many records added since are read in pieces side by side, cut as pieces says.
    TableReread(const drv::TableDef &def, int key, std::shared_ptr<const HeldRows> previous, ReadBasis basis,
                std::function<void()> finished, PieceSizes pieces = {});
    // Stops the read, and waits for it.
    ~TableReread();
    TableReread(const TableReread &) = delete;
    TableReread &operator=(const TableReread &) = delete;

    int key() const { return m_key; }
    // Once finished has been called.
    Outcome &outcome() { return m_outcome; }

private:
    void run(const std::stop_token &stop);
    // Reads only what changed since the basis; false when the file could not tell it.
    bool readSince(drv::KeyedFile &file, const KeyOrder &order, const std::stop_token &stop);

    const drv::TableDef &m_def;
    const int m_key;
    std::shared_ptr<const HeldRows> m_previous;
    const ReadBasis m_basis;
    const PieceSizes m_pieceSizes;
    std::function<void()> m_finished;
    Outcome m_outcome;
    std::jthread m_thread;
};

} // namespace fw
