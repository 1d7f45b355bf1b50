/*
 * Reads a table in file order, cut into pieces that are read side by side. pieceStarts() picks
 * existing records to cut at, PieceRead runs a thread for each piece and one for the look, and
 * readRange() does the reading. Each thread has its own session, record buffer and result slot, so
 * the threads share only the latch, the cancel source and the failure flag. The results in
 * pieces() are complete only after finish() has joined the threads.
 */
#include "platform/framework/lists/PieceRead.h"

#include "platform/drivers/KeyedFile.h"
#include "platform/framework/lists/KeyOrder.h"

#include <algorithm>

namespace fw {

namespace {

// How many positions after a cut are tried for a record to begin a piece at.
constexpr int kCutTries = 32;

} // namespace

int sideThreads()
{
    // The count may be 0 when it is unknown, which is treated as one core. One core gives 1, four
    // give 3 and sixteen give 4.
    const unsigned cores = std::thread::hardware_concurrency();
    return int(std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u));
}

bool readRange(drv::KeyedFile &file, const KeyOrder &order, const FileRange &range, const std::stop_token &stop,
               FileRead &out, const std::function<bool()> &look)
{
    if (range.from == 0)
        file.set(-1);
    else if (!file.reset(-1, range.from))
        return false;
    const auto *image = static_cast<const char *>(file.record());
    const auto size = std::size_t(file.def().recordSize);
    out.rows.images.reserve(range.expected * size);
    out.rows.positions.reserve(range.expected);
    bool looked = false;
    drv::Result r;
    while ((r = file.next())) {
        if (stop.stop_requested())
            return false;
        const drv::RecordPosition at = file.position();
        // The end is left out, because the record there is the first one of the next piece.
        if (range.end != 0 && at >= range.end)
            break;
        // A starting record that is not wanted is neither counted nor held, but it still sets off
        // the look below.
        if (range.withFrom || at != range.from) {
            ++out.records;
            out.last = std::max(out.last, at);
            if (order.holds(image)) {
                const std::size_t held = out.rows.size();
                // Comparing with the last held record is enough, and stops at the first one out of
                // order. Equal keys count as ordered.
                if (out.ordered && held > 0 && order.compare(out.rows.images.data() + (held - 1) * size, image) > 0)
                    out.ordered = false;
                out.rows.append(image, &at, 1, size);
            }
        }
        // The look may read other records into the buffer: after the record is taken.
        if (!looked) {
            if (!look())
                return false;
            looked = true;
        }
    }
    // Reaching the range's end or the table's end is success; another result is a failure. The
    // look still runs here when no record in the range was read.
    return (r || r.code == drv::NoMoreRecords) && (looked || look());
}

std::vector<drv::RecordPosition> pieceStarts(drv::KeyedFile &file, drv::RecordPosition after, const PieceSizes &sizes,
                                             drv::RecordPosition &highest)
{
    highest = 0;
    file.setLast(-1);
    if (!file.previous())
        return {};
    highest = file.position();
    const drv::RecordPosition span = highest - after;
    const int most = sizes.most > 0 ? sizes.most : sideThreads();
    // For a span of 250000 and pieces of 100000 this gives at most 2, so one cut at 125000 past
    // after. A count below 2 gives no cuts.
    const auto count = int(std::min<drv::RecordPosition>(most, span / std::max<drv::RecordPosition>(sizes.records, 1)));
    std::vector<drv::RecordPosition> starts;
    for (int i = 1; i < count; ++i) {
        // Positions a table hands out rise one by one: a cut mostly falls on a record.
        const drv::RecordPosition cut = after + span * i / count;
        for (drv::RecordPosition at = cut; at < cut + kCutTries && at <= highest; ++at) {
            // Starts must rise strictly, or two pieces would overlap. When no record is found
            // within the tries, the cut is dropped and the piece before it runs longer.
            if ((starts.empty() ? at > after : at > starts.back()) && file.get(at)) {
                starts.push_back(at);
                break;
            }
        }
    }
    return starts;
}

// The threads start in the body, once the members they use are built. A stop already requested
// runs cancel() during construction, which needs m_cancel declared before m_stopped. The table
// definition is kept by reference and must outlive the object.
PieceRead::PieceRead(const drv::TableDef &def, int key, const std::vector<drv::RecordPosition> &starts,
                     drv::RecordPosition highest, Look look, std::stop_token stop)
    : m_def(def), m_key(key), m_stopped(std::move(stop), [this] { cancel(); }), m_pieces(starts.size()),
      m_begun(std::ptrdiff_t(starts.size() + (look ? 1 : 0)))
{
    if (look)
        m_threads.emplace_back([this, look = std::move(look)] { runLook(look); });
    for (std::size_t i = 0; i < starts.size(); ++i) {
        FileRange range;
        range.from = starts[i];
        // With starts 101 and 201 and highest 300, the pieces are 101 to 200 and 201 to the
        // table's end, each expecting 100 records.
        range.end = i + 1 < starts.size() ? starts[i + 1] : 0;
        range.expected = std::size_t((range.end != 0 ? range.end : highest + 1) - range.from);
        m_threads.emplace_back([this, i, range] { run(i, range); });
    }
}

// m_threads is declared last and so destroyed first: the threads are joined while the members they
// use still exist. Joining does not call cancel(), so a caller in a hurry calls it first.
PieceRead::~PieceRead() = default;

bool PieceRead::finish()
{
    // Destroying a jthread joins it, so m_failed is final when it is read.
    m_threads.clear();
    return !m_failed;
}

void PieceRead::run(std::size_t piece, const FileRange &range)
{
    bool counted = false;
    // Serves as the look of readRange() and is called again at the end; the flag keeps the latch
    // from being counted down twice for one piece.
    auto begun = [&] {
        if (!counted)
            m_begun.count_down();
        counted = true;
        return true;
    };
    {
        drv::KeyedSession session;
        std::vector<char> image(std::size_t(m_def.recordSize));
        drv::KeyedFile file(session, m_def, image.data());
        const KeyOrder order(m_def, m_key);
        if (!order.valid() || !file.open(drv::ReadOnly | drv::DenyNone)
            || !readRange(file, order, range, m_cancel.get_token(), m_pieces[piece], begun))
            m_failed = true;
    }
    // A piece that failed before its first record is counted here, or waitBegun() would wait
    // forever.
    begun();
}

void PieceRead::runLook(const Look &look)
{
    drv::KeyedSession session;
    std::vector<char> image(std::size_t(m_def.recordSize));
    drv::KeyedFile file(session, m_def, image.data());
    // A burst of reads under way holds the file as it was when it began.
    const bool begun = file.open(drv::ReadOnly | drv::DenyNone) && (file.set(-1), bool(file.next()));
    // Counted whether or not the read began, and before the look runs, so waitBegun() does not
    // wait for the look's own work.
    m_begun.count_down();
    if (!begun || !look(file))
        m_failed = true;
}

} // namespace fw
