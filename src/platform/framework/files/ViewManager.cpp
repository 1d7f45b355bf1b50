/*
 * Walks the primary table in a chosen sort order, showing only records that lie in the order's
 * range and pass the filters. A Reset or resetToEnd() primes the key and sets the position, and
 * next() or previous() then reads from there through step(). Positioning and reading share the
 * file's one record buffer, so priming a range overwrites the fields held in it.
 */
#include "platform/framework/files/ViewManager.h"

#include "platform/runtime/Cp1252.h"

namespace fw {

ViewManager::~ViewManager() = default;

void ViewManager::Init(RelationManager &primary)
{
    m_primary = &primary;
}

void ViewManager::Kill()
{
    close();
    m_orders.clear();
    m_filters.clear();
}

int ViewManager::AddSortOrder(int key)
{
    m_orders.push_back({key, {}});
    // Orders are numbered from 1, and the new one becomes current, so the AddRange() calls that
    // follow apply to it.
    m_sort = int(m_orders.size());
    return m_sort;
}

void ViewManager::AddRange(int field, std::function<QByteArray()> value)
{
    // The value is kept as a function and called at each use, so the range follows its source as
    // that changes.
    if (!m_orders.empty())
        m_orders[m_sort - 1].ranges.push_back({field, std::move(value)});
}

void ViewManager::setFilter(const QString &name, std::function<bool()> predicate)
{
    if (predicate)
        m_filters[name] = std::move(predicate);
    else
        m_filters.erase(name);
}

bool ViewManager::setSort(int order)
{
    // False also means that the order was already current, so a true result tells the caller that
    // the order really changed.
    if (order < 1 || order > int(m_orders.size()) || order == m_sort)
        return false;
    m_sort = order;
    return true;
}

const ViewManager::SortOrder *ViewManager::sort() const
{
    if (m_sort < 1 || m_sort > int(m_orders.size()))
        return nullptr;
    return &m_orders[m_sort - 1];
}

int ViewManager::currentKey() const
{
    const SortOrder *s = sort();
    return s ? s->key : -1;
}

Level ViewManager::open()
{
    m_opened = true;
    return file().UseFile();
}

void ViewManager::close()
{
    m_opened = false;
}

bool ViewManager::inRange() const
{
    // Without a current order there are no ranges, and every record counts as in range.
    const SortOrder *s = sort();
    if (!s)
        return true;
    // A range compares as its key does: a case-insensitive key in upper case.
    const bool noCase = s->key >= 0 && file().Table().keys[s->key].noCase;
    for (const Range &r : s->ranges) {
        const QByteArray stored = file().Field(r.field).text();
        const QByteArray wanted = r.value();
        if (noCase ? cp1252::upper(stored) != cp1252::upper(wanted) : stored != wanted)
            return false;
    }
    return true;
}

bool ViewManager::passesFilters() const
{
    for (const auto &[name, predicate] : m_filters) {
        (void)name;
        if (!predicate())
            return false;
    }
    return true;
}

bool ViewManager::validateRecord() const
{
    return inRange() && passesFilters();
}

// The ranged fields take their values; the key fields after them their lowest
// (or highest) values, so that positioning lands on the first (or last) record.
void ViewManager::primeRangeFields(bool highest)
{
    const SortOrder *s = sort();
    if (!s || s->key < 0)
        return;
    const drv::KeyDef &key = file().Table().keys[s->key];
    for (int f : key.fields) {
        FieldRef ref = file().Field(f + 1);
        highest ? ref.setHighest() : ref.setLowest();
    }
    // Comes after the loop, which would otherwise overwrite the range values with the lowest or
    // highest ones.
    for (const Range &r : s->ranges)
        file().Field(r.field).assign(r.value());
}

void ViewManager::Reset()
{
    const SortOrder *s = sort();
    if (s && !s->ranges.empty()) {
        primeRangeFields(false);
        file().setKeyFrom(s->key);
    } else {
        file().SetKey(currentKey());
    }
}

bool ViewManager::Reset(drv::RecordPosition position)
{
    if (file().UseFile() != Benign)
        return false;
    // When the file cannot go back to this position, the key values in the buffer serve as the
    // starting point instead, and false tells the caller so.
    if (file().file().reset(currentKey(), position))
        return true;
    resetFromBuffer();
    return false;
}

void ViewManager::resetFromBuffer()
{
    file().setKeyFrom(currentKey());
}

void ViewManager::resetToEnd()
{
    const SortOrder *s = sort();
    if (s && !s->ranges.empty()) {
        // Just past the range: the record before it is the range's last.
        primeRangeFields(true);
        file().setKeyFrom(s->key);
        return;
    }
    file().setKeyLast(currentKey());
}

Level ViewManager::step(bool forward)
{
    for (;;) {
        const Level l = forward ? file().next() : file().previous();
        if (l != Benign)
            return l;
        // Leaving the range ends the walk, since the key keeps the range's records together. A
        // record that merely fails a filter is skipped, because matching ones may still follow.
        if (!inRange())
            return Notify;
        if (passesFilters())
            return Benign;
    }
}

Level ViewManager::next()
{
    return step(true);
}

Level ViewManager::previous()
{
    return step(false);
}

drv::RecordPosition ViewManager::position() const
{
    return file().position();
}

} // namespace fw
