#pragma once

#include "platform/framework/lists/BrowseModel.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <latch>
#include <stop_token>
#include <thread>
#include <vector>

namespace drv {
class KeyedFile;
}

namespace fw {

class KeyOrder;

// Records read in file order: those the key holds, how many were read in
// all, the highest position among them, and whether those held came in the
// key's order.
struct FileRead {
    HeldRows rows;
    std::int64_t records = 0;
    drv::RecordPosition last = 0;
    bool ordered = true;
};

// Where a read in file order begins and ends: from the record at from (the
// first record for 0), itself taken or not, up to the record before end
// (to the last for 0). About expected records lie between.
struct FileRange {
    drv::RecordPosition from = 0;
    bool withFrom = true;
    drv::RecordPosition end = 0;
    std::size_t expected = 0;
};

// How many threads a read may keep busy side by side.
int sideThreads();

// Reads the records of the range into out, in one burst of reads, and calls
// look once in it (after the first record is taken, or once none is found):
// what look reads sees the file as the records do.
bool readRange(drv::KeyedFile &file, const KeyOrder &order, const FileRange &range, const std::stop_token &stop,
               FileRead &out, const std::function<bool()> &look);

// How records are cut into pieces: at least so many positions each, and at
// most so many pieces (0: as many as sideThreads()).
struct PieceSizes {
    drv::RecordPosition records = 100000;
    int most = 0;
};

// Where the records after position after may be cut into pieces of about
// the same length: the first position of each piece after the first,
// ascending, and the last record's position. Empty when there are too few
// records to be worth it.
std::vector<drv::RecordPosition> pieceStarts(drv::KeyedFile &file, drv::RecordPosition after, const PieceSizes &sizes,
                                             drv::RecordPosition &highest);

// The pieces after the first, each read on a thread and a connection of its
// own, and beside them look, on a connection of its own in a burst of reads.
// The caller reads the first piece itself. Once every piece and the look
// have begun (waitBegun()), each reads the file as it was when it began:
// when the file was not committed to between the caller's first read and
// that moment, they all see what the caller's own burst sees.
class PieceRead {
public:
    using Look = std::function<bool(drv::KeyedFile &file)>;
    // starts: of each piece after the first, as pieceStarts() gave them;
    // highest: the last record's position then.
    PieceRead(const drv::TableDef &def, int key, const std::vector<drv::RecordPosition> &starts,
              drv::RecordPosition highest, Look look, std::stop_token stop);
    // Waits for the pieces.
    ~PieceRead();
    PieceRead(const PieceRead &) = delete;
    PieceRead &operator=(const PieceRead &) = delete;

    // Waits until every piece has begun (or failed to).
    void waitBegun() { m_begun.wait(); }
    // The pieces stop reading.
    void cancel() { m_cancel.request_stop(); }
    // Waits for every piece; false when one of them could not be read.
    bool finish();
    std::vector<FileRead> &pieces() { return m_pieces; }

private:
    void run(std::size_t piece, const FileRange &range);
    void runLook(const Look &look);

    const drv::TableDef &m_def;
    const int m_key;
    std::stop_source m_cancel;
    std::stop_callback<std::function<void()>> m_stopped; // the caller's stop cancels the pieces
    std::vector<FileRead> m_pieces;
    std::latch m_begun;
    std::atomic<bool> m_failed = false;
    std::vector<std::jthread> m_threads;
};

} // namespace fw
