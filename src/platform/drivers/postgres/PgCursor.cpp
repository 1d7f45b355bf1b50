/*
 * Reads records in the order of a key or of the file, fetching them in pages. An anchor tells
 * where the next fetch begins: at either end, or at key values with or without a position. step()
 * hands out rows of the current page and calls fetch() when there is none left or the direction
 * turns; before a page is dropped halfway, the anchor moves to the last row given. Each row holds
 * the position, the version and then the fields.
 */
#include "platform/drivers/postgres/PgCursor.h"

#include "platform/drivers/Store.h"

#include <algorithm>

namespace drv {

namespace {

// The first page of a burst is small (most bursts are a few records: a
// look-up, the rows of a list), the next ones grow up to a bound.
constexpr int kFirstPage = 16;
// A burst asks for 16, 128, 1024 and then 4096 records at a time.
constexpr int kPageGrowth = 8;
constexpr int kLargestPage = 4096;

} // namespace

PgCursor::PgCursor(const TableDef &def) : m_def(def), m_scratch(static_cast<std::size_t>(def.recordSize), '\0') { }

void PgCursor::attach(pg::PgConnection *conn, const std::string &schema)
{
    detach();
    m_conn = conn;
    m_schema = schema;
    set(-1);
}

void PgCursor::detach()
{
    m_page.reset();
    // The texts name the schema, so they cannot outlast the attachment.
    m_statements.clear();
    m_conn = nullptr;
}

const std::string &PgCursor::statement(bool forward, pgsql::Bound bound, bool withRowid)
{
    // Per key: forward or not, the bound, with a position or not.
    const std::size_t per = 2 * 4 * 2;
    if (m_statements.size() != per * (m_def.keys.size() + 1))
        m_statements.assign(per * (m_def.keys.size() + 1), std::string());
    // File order has key -1, hence the + 1. Key 1, forward, a bound of value 2 and a rowid give 2
    // * 16 + 8 + 4 + 1 = 45.
    const std::size_t slot = static_cast<std::size_t>(m_key + 1) * per + (forward ? 8u : 0u)
        + static_cast<std::size_t>(bound) * 2u + (withRowid ? 1u : 0u);
    std::string &sql = m_statements[slot];
    if (sql.empty())
        sql = pgsql::select(m_def, m_schema, m_key, forward, bound, withRowid);
    return sql;
}

void PgCursor::set(int key)
{
    m_page.reset();
    m_key = key;
    m_anchor = Anchor::Start;
    m_values.clear();
}

void PgCursor::setLast(int key)
{
    m_page.reset();
    m_key = key;
    m_anchor = Anchor::End;
    m_values.clear();
}

void PgCursor::setFrom(int key, const char *image)
{
    // File order has no key values to start from, so reading begins at the start.
    if (key < 0) {
        set(key);
        return;
    }
    m_page.reset();
    m_key = key;
    m_anchor = Anchor::Values;
    m_values = pgcodec::keyFromImage(m_def, m_def.keys[static_cast<std::size_t>(key)], image);
    m_inclusive = true;
    m_withRowid = false; // every record whose key equals the values, in both directions
}

void PgCursor::resetTo(int key, pgcodec::KeyValues values, RecordPosition position)
{
    m_page.reset();
    m_key = key;
    m_anchor = Anchor::Values;
    m_values = std::move(values);
    m_rowid = position;
    m_inclusive = true;
    m_withRowid = pgsql::hasTies(m_def, key);
}

void PgCursor::anchorAtLastGiven()
{
    if (!m_page)
        return;
    // m_at is the next row to give, so the last one given lies just before it; if none was given,
    // the old anchor still holds.
    const int last = m_at - 1;
    if (last < 0)
        return;
    m_rowid = pg::intAt(m_page.get(), last, 0);
    if (m_key >= 0) {
        // The row is decoded again into a buffer of the cursor's own, which leaves the caller's
        // record alone.
        pgcodec::readRecord(m_page.get(), last, 2, m_def, m_scratch.data());
        m_values = pgcodec::keyFromImage(m_def, m_def.keys[static_cast<std::size_t>(m_key)], m_scratch.data());
    }
    m_anchor = Anchor::Values;
    m_inclusive = false;
    m_withRowid = pgsql::hasTies(m_def, m_key);
}

void PgCursor::closeRead()
{
    anchorAtLastGiven();
    m_page.reset();
    // Zero makes the next burst begin with the small first page again.
    m_pageSize = 0;
}

bool PgCursor::fetch(bool forward)
{
    using pgsql::Bound;
    closeReadsWhenIdle();
    pg::Params params;
    Bound bound = Bound::None;
    switch (m_anchor) {
    case Anchor::Start:
        if (!forward)
            return false;
        break;
    case Anchor::End:
        if (forward)
            return false;
        break;
    case Anchor::Values:
        bound = m_inclusive ? Bound::From : Bound::After;
        // The parameters must come in the order the statement numbers them: key values, position
        // if any, page size.
        pgcodec::bindKey(params, m_values);
        if (m_withRowid || m_key < 0)
            params.addInt(m_rowid);
        break;
    }
    m_pageSize = m_pageSize == 0 ? kFirstPage : std::min(m_pageSize * kPageGrowth, kLargestPage);
    params.addInt(m_pageSize);
    // m_withRowid can be left over from an earlier anchor, so it counts only for Anchor::Values.
    m_page = m_conn->run(statement(forward, bound, m_withRowid && m_anchor == Anchor::Values), params);
    m_at = 0;
    m_pageForward = forward;
    // Fewer rows than asked for means that none remain, which spares a further query at the end.
    m_pageLast = PQntuples(m_page.get()) < m_pageSize;
    return true;
}

bool PgCursor::step(bool forward, char *image, RecordPosition &position, std::string &version)
{
    if (!m_conn)
        return false;
    // After A, B and C were read forward, the anchor becomes C, exclusive, and the backward fetch
    // begins with B.
    if (m_page && m_pageForward != forward) {
        anchorAtLastGiven();
        m_page.reset();
    }
    if (m_page && m_at >= PQntuples(m_page.get())) {
        if (m_pageLast) {
            m_page.reset();
            // Running off the end leaves the cursor there: the same direction keeps giving false,
            // the other one begins with the outermost record.
            m_anchor = forward ? Anchor::End : Anchor::Start;
            m_values.clear();
            return false;
        }
        anchorAtLastGiven();
        m_page.reset();
    }
    if (!m_page) {
        if (!fetch(forward))
            return false;
        if (PQntuples(m_page.get()) == 0) {
            m_page.reset();
            m_anchor = forward ? Anchor::End : Anchor::Start;
            m_values.clear();
            return false;
        }
    }
    const int row = m_at++;
    position = pg::intAt(m_page.get(), row, 0);
    version.assign(pg::textAt(m_page.get(), row, 1));
    pgcodec::readRecord(m_page.get(), row, 2, m_def, image);
    return true;
}

} // namespace drv
