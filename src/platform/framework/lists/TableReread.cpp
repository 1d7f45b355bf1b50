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

// No record up to the basis's last has been changed or removed since.
bool untouched(drv::KeyedFile &file, const ReadBasis &basis, const ReadBasis &now)
{
    if (now.rewrites == basis.rewrites)
        return true;
    drv::RecordPosition lowest = -1;
    return now.rewrites > basis.rewrites && file.rewrittenSince(basis.rewrites, lowest) && lowest > basis.last;
}

bool same(const ReadBasis &a, const ReadBasis &b)
{
    return a.records == b.records && a.rewrites == b.rewrites;
}

// The records after position after (all of them from 0).
bool readAfter(drv::KeyedFile &file, const KeyOrder &order, drv::RecordPosition after, const std::stop_token &stop,
               FileRead &out)
{
    if (after == 0)
        file.set(-1);
    else if (!file.reset(-1, after))
        return false;
    const auto *image = static_cast<const char *>(file.record());
    const auto size = std::size_t(file.def().recordSize);
    drv::Result r;
    while ((r = file.next())) {
        if (stop.stop_requested())
            return false;
        const drv::RecordPosition at = file.position();
        if (at == after)
            continue;
        ++out.records;
        out.last = std::max(out.last, at);
        if (!order.holds(image))
            continue;
        out.rows.images.insert(out.rows.images.end(), image, image + size);
        out.rows.positions.push_back(at);
    }
    return r.code == drv::NoMoreRecords;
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

// Two runs in the key's order into one; on equal keys the earlier rows, whose positions are lower, first.
HeldRows merged(const KeyOrder &order, const HeldRows &earlier, const HeldRows &added, std::size_t size)
{
    HeldRows out;
    out.images.resize(earlier.images.size() + added.images.size());
    out.positions.resize(earlier.size() + added.size());
    std::size_t a = 0;
    std::size_t b = 0;
    for (std::size_t i = 0; i < out.positions.size(); ++i) {
        const bool fromAdded = a == earlier.size()
            || (b < added.size()
                && order.compare(added.images.data() + b * size, earlier.images.data() + a * size) < 0);
        const HeldRows &from = fromAdded ? added : earlier;
        std::size_t &at = fromAdded ? b : a;
        std::memcpy(out.images.data() + i * size, from.images.data() + at * size, size);
        out.positions[i] = from.positions[at];
        ++at;
    }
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

    ReadBasis before;
    ReadBasis after;
    if (m_basis.valid() && look(file, before) && untouched(file, m_basis, before)
        && before.records >= m_basis.records) {
        FileRead added;
        // Nothing changed between the two looks, and the records after the
        // last one read make up the whole growth: the rest is as it was.
        if (readAfter(file, order, m_basis.last, stop, added) && look(file, after) && same(before, after)
            && before.records == m_basis.records + added.records) {
            if (added.rows.size() > 0)
                m_outcome.rows = std::make_shared<HeldRows>(
                    merged(order, m_previous ? *m_previous : HeldRows{}, sorted(order, added.rows, size), size));
            m_previous.reset();
            m_outcome.basis = {before.records, before.rewrites, std::max(m_basis.last, added.last)};
            m_outcome.addedOnly = true;
            m_outcome.ok = true;
            return;
        }
    }
    m_previous.reset();
    if (stop.stop_requested())
        return;
    const bool looked = look(file, before);
    FileRead all;
    if (!readAfter(file, order, 0, stop, all))
        return;
    if (looked && look(file, after) && same(before, after) && before.records == all.records)
        m_outcome.basis = {before.records, before.rewrites, all.last};
    m_outcome.rows = std::make_shared<HeldRows>(sorted(order, all.rows, size));
    m_outcome.ok = true;
}

} // namespace fw
