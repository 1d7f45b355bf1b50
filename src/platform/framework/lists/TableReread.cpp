#include "platform/framework/lists/TableReread.h"

#include "platform/drivers/KeyedFile.h"
#include "platform/drivers/TableChanges.h"
#include "platform/framework/lists/KeyOrder.h"
#include "platform/framework/lists/PieceRead.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <optional>
#include <thread>

namespace fw {

namespace {

bool look(drv::KeyedFile &file, ReadBasis &basis)
{
    std::int64_t records = -1;
    std::int64_t rewrites = -1;
    if (!file.records(records) || !file.rewriteCount(rewrites))
        return false;
    basis.records = records;
    basis.rewrites = rewrites;
    return true;
}

// The records up to the basis's last changed or removed since, in the
// same burst of reads: read again (those still there and held by the key),
// and how many of them are gone. False when the file cannot tell them.
bool rereadRewritten(drv::KeyedFile &file, const KeyOrder &order, const ReadBasis &basis, const ReadBasis &now,
                     std::vector<drv::RecordPosition> &rewritten, FileRead &again, std::int64_t &gone)
{
    rewritten.clear();
    gone = 0;
    bool told = now.rewrites == basis.rewrites;
    if (!told && (now.rewrites < basis.rewrites || !file.rewrittenSince(basis.rewrites, rewritten, told) || !told))
        return false;
    rewritten.erase(std::upper_bound(rewritten.begin(), rewritten.end(), basis.last), rewritten.end());
    const auto *image = static_cast<const char *>(file.record());
    const auto size = std::size_t(file.def().recordSize);
    for (const drv::RecordPosition at : rewritten) {
        const drv::Result r = file.get(at);
        if (!r) {
            if (r.code != drv::RecordNotFound && r.code != drv::NoMoreRecords)
                return false;
            ++gone;
            continue;
        }
        if (order.holds(image))
            again.rows.append(image, &at, 1, size);
    }
    return true;
}

HeldRows sorted(const KeyOrder &order, const HeldRows &rows, std::size_t size)
{
    const std::vector<int> by = order.sort(rows.images.data(), int(rows.size()));
    HeldRows out;
    out.images.resize(rows.images.size());
    out.positions.resize(rows.size());
    for (std::size_t i = 0; i < by.size(); ++i) {
        const auto from = std::size_t(by[i]);
        std::memcpy(out.images.data() + i * size, rows.images.data() + from * size, size);
        out.positions[i] = rows.positions[from];
    }
    return out;
}

// Rows of several reads one after the other, copied across on a few
// threads at once: a large list's rows take a while.
HeldRows joined(const std::vector<const HeldRows *> &parts, std::size_t size)
{
    std::size_t rows = 0;
    for (const HeldRows *part : parts)
        rows += part->size();
    HeldRows out;
    out.images.resize(rows * size);
    out.positions.resize(rows);
    struct Copy {
        char *to;
        const char *from;
        std::size_t bytes;
    };
    std::vector<Copy> copies;
    auto copy = [&copies](void *to, const void *from, std::size_t bytes) {
        constexpr std::size_t kPiece = std::size_t(4) << 20;
        for (std::size_t at = 0; at < bytes; at += kPiece)
            copies.push_back({static_cast<char *>(to) + at, static_cast<const char *>(from) + at,
                              std::min(kPiece, bytes - at)});
    };
    char *images = out.images.data();
    drv::RecordPosition *positions = out.positions.data();
    for (const HeldRows *part : parts) {
        copy(images, part->images.data(), part->images.size());
        copy(positions, part->positions.data(), part->size() * sizeof(drv::RecordPosition));
        images += part->images.size();
        positions += part->size();
    }
    std::atomic<std::size_t> next = 0;
    auto work = [&] {
        for (std::size_t i = next++; i < copies.size(); i = next++)
            std::memcpy(copies[i].to, copies[i].from, copies[i].bytes);
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t i = 1; i < std::min(copies.size(), std::size_t(sideThreads())); ++i)
            helpers.emplace_back(work);
        work();
    }
    return out;
}

// The earlier rows, but those at the positions dropped (ascending), with
// the added ones among them, taken in the order by gives (the key's order;
// on equal keys by position). The earlier rows go across in blocks, between
// the places the added ones take among them.
HeldRows merged(const KeyOrder &order, const HeldRows &earlier, const std::vector<drv::RecordPosition> &dropped,
                const HeldRows &added, const std::vector<int> &by, std::size_t size)
{
    HeldRows out;
    out.images.reserve((earlier.size() + added.size()) * size);
    out.positions.reserve(earlier.size() + added.size());
    auto take = [&out, size](const HeldRows &rows, std::size_t first, std::size_t last) {
        out.append(rows, first, last, size);
    };
    std::size_t from = 0;
    auto copyEarlier = [&](std::size_t to) {
        if (dropped.empty()) {
            take(earlier, from, to);
        } else {
            for (std::size_t i = from; i < to; ++i) {
                if (!std::binary_search(dropped.begin(), dropped.end(), earlier.positions[i]))
                    take(earlier, i, i + 1);
            }
        }
        from = to;
    };
    for (const int index : by) {
        const auto b = std::size_t(index);
        const char *image = added.images.data() + b * size;
        const drv::RecordPosition at = added.positions[b];
        auto before = [&](std::size_t i) {
            const int c = order.compare(earlier.images.data() + i * size, image);
            return c < 0 || (c == 0 && earlier.positions[i] < at);
        };
        // After every earlier row that comes before this one: found in
        // steps that double from the last place, then halve, so that a few
        // rows added cost a few searches and many cost a walk.
        std::size_t low = from;
        std::size_t step = 1;
        while (low + step <= earlier.size() && before(low + step - 1)) {
            low += step;
            step *= 2;
        }
        std::size_t high = std::min(low + step - 1, earlier.size());
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            if (before(mid))
                low = mid + 1;
            else
                high = mid;
        }
        copyEarlier(low);
        take(added, b, b + 1);
    }
    copyEarlier(earlier.size());
    return out;
}

// Whether the reads, one after the other, hold their rows in the key's
// order, all after the earlier rows: then the new rows are the earlier ones
// and these, as they are.
bool comeAfter(const KeyOrder &order, const HeldRows &earlier, const std::vector<const FileRead *> &reads,
               std::size_t size)
{
    const char *previous = earlier.size() > 0 ? earlier.images.data() + (earlier.size() - 1) * size : nullptr;
    for (const FileRead *read : reads) {
        const HeldRows &rows = read->rows;
        if (rows.size() == 0)
            continue;
        // Each comes at a higher position than the one before: equal keys keep their order.
        if (!read->ordered || (previous && order.compare(previous, rows.images.data()) > 0))
            return false;
        previous = rows.images.data() + (rows.size() - 1) * size;
    }
    return true;
}

// Big buffers are given back on a thread of their own: it takes a while.
template <typename T>
void freeAside(T scrap)
{
    std::thread([scrap = std::move(scrap)]() mutable { const T gone = std::move(scrap); }).detach();
}

const HeldRows kNoRows;

} // namespace

TableReread::TableReread(const drv::TableDef &def, int key, std::shared_ptr<const HeldRows> previous, ReadBasis basis,
                         std::function<void()> finished, PieceSizes pieces)
    : m_def(def), m_key(key), m_previous(std::move(previous)), m_basis(basis), m_pieceSizes(pieces),
      m_finished(std::move(finished))
{
    m_thread = std::jthread([this](std::stop_token stop) {
        run(stop);
        m_finished();
    });
}

TableReread::~TableReread()
{
    m_thread.request_stop();
}

bool TableReread::readSince(drv::KeyedFile &file, const KeyOrder &order, const std::stop_token &stop)
{
    const auto size = std::size_t(m_def.recordSize);
    drv::TableChanges changes(m_def);
    // Read again only the records added and those rewritten since the
    // basis, all of one state of the file with its own figures; a writer
    // that commits in between may leave them apart: a few tries.
    bool inPieces = true;
    for (int attempt = 0; attempt < 3 && !stop.stop_requested(); ++attempt) {
        // Many records added are read in pieces side by side, on connections
        // of their own: all of one state when nothing was committed from
        // before the first read to after each piece began.
        const bool watched = inPieces && changes.forget();
        drv::RecordPosition highest = 0;
        const std::vector<drv::RecordPosition> starts =
            watched ? pieceStarts(file, m_basis.last, m_pieceSizes, highest) : std::vector<drv::RecordPosition>{};
        ReadBasis now;
        bool told = false;
        bool still = true;
        std::vector<drv::RecordPosition> rewritten;
        FileRead again;
        std::int64_t gone = 0;
        auto lookAt = [&](drv::KeyedFile &in) {
            told = look(in, now) && rereadRewritten(in, order, m_basis, now, rewritten, again, gone);
            return true;
        };
        // The file's figures are read beside the pieces, on a connection of their own.
        std::optional<PieceRead> pieces;
        if (!starts.empty())
            pieces.emplace(m_def, m_key, starts, highest, lookAt, stop);
        FileRead added;
        FileRange range{m_basis.last, false, starts.empty() ? 0 : starts.front(), 0};
        range.expected = std::size_t(std::max<drv::RecordPosition>((range.end ? range.end : highest) - range.from, 0));
        const bool read = readRange(file, order, range, stop, added, [&] {
            if (!pieces)
                return lookAt(file);
            pieces->waitBegun();
            still = !changes.changed();
            return true;
        });
        if (pieces && !read)
            pieces->cancel();
        const bool piecesRead = !pieces || pieces->finish();
        if (!read)
            return false;
        // A piece that could not begin where it was cut (its record removed meanwhile): again.
        if (!piecesRead)
            continue;
        if (!told)
            return false;
        std::vector<const FileRead *> reads{&added};
        std::int64_t records = added.records;
        drv::RecordPosition last = std::max(m_basis.last, added.last);
        if (pieces) {
            for (const FileRead &piece : pieces->pieces()) {
                reads.push_back(&piece);
                records += piece.records;
                last = std::max(last, piece.last);
            }
        }
        // A writer that commits again and again would keep the pieces apart: one piece then.
        inPieces = inPieces && still;
        // The records the file holds: those read at the basis, less those gone, and those after it.
        if (!still || now.records != m_basis.records - gone + records)
            continue;
        const HeldRows &earlier = m_previous ? *m_previous : kNoRows;
        std::size_t count = 0;
        for (const FileRead *r : reads)
            count += r->rows.size();
        std::vector<const HeldRows *> parts{&again.rows};
        for (const FileRead *r : reads)
            parts.push_back(&r->rows);
        if (rewritten.empty() && comeAfter(order, earlier, reads, size)) {
            parts.front() = &earlier;
            if (count > 0)
                m_outcome.rows = std::make_shared<HeldRows>(joined(parts, size));
        } else if (count > 0 || !rewritten.empty()) {
            // The rewritten first, by position, then those added: position order, as the sort keeps ties.
            const HeldRows rows = joined(parts, size);
            const std::vector<int> by = order.sort(rows.images.data(), int(rows.size()));
            m_outcome.rows = std::make_shared<HeldRows>(merged(order, earlier, rewritten, rows, by, size));
        }
        m_previous.reset();
        m_outcome.basis = {now.records, now.rewrites, last};
        m_outcome.partial = true;
        m_outcome.ok = true;
        freeAside(std::move(added));
        freeAside(std::move(again));
        if (pieces)
            freeAside(std::move(pieces->pieces()));
        return true;
    }
    return false;
}

void TableReread::run(const std::stop_token &stop)
{
    drv::KeyedSession session;
    std::vector<char> image(std::size_t(m_def.recordSize));
    drv::KeyedFile file(session, m_def, image.data());
    const KeyOrder order(m_def, m_key);
    const auto size = std::size_t(m_def.recordSize);
    if (!order.valid() || !file.open(drv::ReadOnly | drv::DenyNone))
        return;
    if (m_basis.valid() && readSince(file, order, stop))
        return;
    m_previous.reset();
    if (stop.stop_requested())
        return;
    ReadBasis now;
    bool looked = false;
    FileRead all;
    const bool read = readRange(file, order, {}, stop, all, [&] {
        // Room for every record at once: the file tells how many after the first is read.
        if ((looked = look(file, now))) {
            all.rows.images.reserve(std::size_t(now.records) * size);
            all.rows.positions.reserve(std::size_t(now.records));
        }
        return true;
    });
    if (!read)
        return;
    if (looked && now.records == all.records)
        m_outcome.basis = {now.records, now.rewrites, all.last};
    m_outcome.rows = std::make_shared<HeldRows>(sorted(order, all.rows, size));
    m_outcome.ok = true;
}

} // namespace fw
