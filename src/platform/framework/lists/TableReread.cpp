#include "platform/framework/lists/TableReread.h"

#include "platform/drivers/KeyedFile.h"
#include "platform/framework/lists/KeyOrder.h"

#include <algorithm>
#include <cstring>

namespace fw {

namespace {

// Records read in file order: those the key holds, how many were read in
// all, and the highest position among them.
struct FileRead {
    HeldRows rows;
    std::int64_t records = 0;
    drv::RecordPosition last = 0;
};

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
        if (order.holds(image)) {
            again.rows.images.insert(again.rows.images.end(), image, image + size);
            again.rows.positions.push_back(at);
        }
    }
    return true;
}

// The records after position after (all of them from 0), and what the file
// told of itself in the same burst of reads (at its start, or once it found
// none), through look.
bool readAfter(drv::KeyedFile &file, const KeyOrder &order, drv::RecordPosition after, const std::stop_token &stop,
               FileRead &out, const std::function<bool()> &look)
{
    if (after == 0)
        file.set(-1);
    else if (!file.reset(-1, after))
        return false;
    const auto *image = static_cast<const char *>(file.record());
    const auto size = std::size_t(file.def().recordSize);
    bool looked = false;
    drv::Result r;
    while ((r = file.next())) {
        if (stop.stop_requested())
            return false;
        const drv::RecordPosition at = file.position();
        if (at != after) {
            ++out.records;
            out.last = std::max(out.last, at);
            if (order.holds(image)) {
                out.rows.images.insert(out.rows.images.end(), image, image + size);
                out.rows.positions.push_back(at);
            }
        }
        // The look may read other records into the buffer: after the record is taken.
        if (!looked) {
            if (!look())
                return false;
            looked = true;
        }
    }
    return r.code == drv::NoMoreRecords && (looked || look());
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

// The earlier rows, but those at the positions dropped (ascending), with
// the added ones in the key's order among them; on equal keys by position.
// The earlier rows go across in blocks, between the places the added ones
// take among them.
HeldRows merged(const KeyOrder &order, const HeldRows &earlier, const std::vector<drv::RecordPosition> &dropped,
                const HeldRows &added, std::size_t size)
{
    std::size_t kept = earlier.size();
    if (!dropped.empty()) {
        kept = 0;
        for (const drv::RecordPosition at : earlier.positions)
            kept += std::binary_search(dropped.begin(), dropped.end(), at) ? 0 : 1;
    }
    HeldRows out;
    out.images.resize((kept + added.size()) * size);
    out.positions.resize(kept + added.size());
    char *images = out.images.data();
    drv::RecordPosition *positions = out.positions.data();
    std::size_t from = 0;
    auto copyEarlier = [&](std::size_t to) {
        if (dropped.empty()) {
            std::memcpy(images, earlier.images.data() + from * size, (to - from) * size);
            std::copy(earlier.positions.begin() + std::ptrdiff_t(from), earlier.positions.begin() + std::ptrdiff_t(to),
                      positions);
            images += (to - from) * size;
            positions += to - from;
        } else {
            for (std::size_t i = from; i < to; ++i) {
                if (std::binary_search(dropped.begin(), dropped.end(), earlier.positions[i]))
                    continue;
                std::memcpy(images, earlier.images.data() + i * size, size);
                *positions++ = earlier.positions[i];
                images += size;
            }
        }
        from = to;
    };
    for (std::size_t b = 0; b < added.size(); ++b) {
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
        std::memcpy(images, image, size);
        *positions++ = at;
        images += size;
    }
    copyEarlier(earlier.size());
    return out;
}

} // namespace

TableReread::TableReread(const drv::TableDef &def, int key, std::shared_ptr<const HeldRows> previous, ReadBasis basis,
                         std::function<void()> finished)
    : m_def(def), m_key(key), m_previous(std::move(previous)), m_basis(basis), m_finished(std::move(finished))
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

void TableReread::run(const std::stop_token &stop)
{
    drv::KeyedSession session;
    std::vector<char> image(std::size_t(m_def.recordSize));
    drv::KeyedFile file(session, m_def, image.data());
    const KeyOrder order(m_def, m_key);
    const auto size = std::size_t(m_def.recordSize);
    if (!order.valid() || !file.open(drv::ReadOnly | drv::DenyNone))
        return;

    // Read again only the records added and those rewritten since the
    // basis, all in one burst of reads with the file's own figures; a writer
    // that commits in between may leave them apart: a few tries.
    for (int attempt = 0; m_basis.valid() && attempt < 3 && !stop.stop_requested(); ++attempt) {
        ReadBasis now;
        bool told = false;
        std::vector<drv::RecordPosition> rewritten;
        FileRead again;
        std::int64_t gone = 0;
        FileRead added;
        const bool read = readAfter(file, order, m_basis.last, stop, added, [&] {
            told = look(file, now) && rereadRewritten(file, order, m_basis, now, rewritten, again, gone);
            return true;
        });
        if (!read || !told)
            break;
        // The records the file holds: those read at the basis, less those gone, and those after it.
        if (now.records != m_basis.records - gone + added.records)
            continue;
        // The rewritten first, by position, then those added: position order, as sorted() keeps ties.
        again.rows.images.insert(again.rows.images.end(), added.rows.images.begin(), added.rows.images.end());
        again.rows.positions.insert(again.rows.positions.end(), added.rows.positions.begin(),
                                    added.rows.positions.end());
        if (again.rows.size() > 0 || !rewritten.empty())
            m_outcome.rows = std::make_shared<HeldRows>(merged(order, m_previous ? *m_previous : HeldRows{},
                                                               rewritten, sorted(order, again.rows, size), size));
        m_previous.reset();
        m_outcome.basis = {now.records, now.rewrites, std::max(m_basis.last, added.last)};
        m_outcome.partial = true;
        m_outcome.ok = true;
        return;
    }
    m_previous.reset();
    if (stop.stop_requested())
        return;
    ReadBasis now;
    bool looked = false;
    FileRead all;
    if (!readAfter(file, order, 0, stop, all, [&] { return (looked = look(file, now)), true; }))
        return;
    if (looked && now.records == all.records)
        m_outcome.basis = {now.records, now.rewrites, all.last};
    m_outcome.rows = std::make_shared<HeldRows>(sorted(order, all.rows, size));
    m_outcome.ok = true;
}

} // namespace fw
