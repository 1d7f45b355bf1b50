#include "platform/drivers/sqlite/KeyedCursor.h"

#include "platform/drivers/Store.h"
#include "platform/drivers/sqlite/KeyedConnection.h"

#include <cstring>
#include <limits>

namespace drv {

KeyedCursor::KeyedCursor(const TableDef &def) : m_def(def), m_lastImage(static_cast<std::size_t>(def.recordSize), '\0')
{
}

KeyedCursor::~KeyedCursor()
{
    detach();
}

void KeyedCursor::attach(sqlite3 *db, const std::string &schema)
{
    detach();
    m_db = db;
    m_schema = schema;
    m_statements.resize(m_def.keys.size() + 1);
    set(-1);
}

void KeyedCursor::detach()
{
    stopLive();
    m_statements.clear();
    m_db = nullptr;
}

const KeyDef *KeyedCursor::keyDef() const
{
    return m_key >= 0 ? &m_def.keys[static_cast<std::size_t>(m_key)] : nullptr;
}

sqlite3_stmt *KeyedCursor::statement(int key, keyedsql::Read read)
{
    sql::StmtPtr &slot = m_statements[static_cast<std::size_t>(key + 1)][static_cast<std::size_t>(read)];
    if (!slot)
        slot = sql::prepare(m_db, keyedsql::select(m_def, m_schema, key, read), true);
    return slot.get();
}

void KeyedCursor::stopLive()
{
    if (m_live)
        sqlite3_reset(m_live);
    m_live = nullptr;
    m_onRow = false;
}

void KeyedCursor::set(int key)
{
    stopLive();
    m_key = key;
    m_anchor = Anchor::Start;
    m_values.clear();
}

void KeyedCursor::setLast(int key)
{
    stopLive();
    m_key = key;
    m_anchor = Anchor::End;
    m_values.clear();
}

void KeyedCursor::setFrom(int key, const char *image)
{
    if (key < 0) {
        set(key);
        return;
    }
    stopLive();
    m_key = key;
    m_anchor = Anchor::Values;
    m_values = codec::keyFromImage(m_def, m_def.keys[static_cast<std::size_t>(key)], image);
    // Every record whose key equals the values, in both directions.
    m_afterRowid = std::numeric_limits<RecordPosition>::min();
    m_beforeRowid = std::numeric_limits<RecordPosition>::max();
}

void KeyedCursor::resetTo(int key, codec::KeyValues values, RecordPosition position)
{
    stopLive();
    m_key = key;
    m_anchor = Anchor::Values;
    m_values = std::move(values);
    m_afterRowid = position - 1;
    m_beforeRowid = position == std::numeric_limits<RecordPosition>::max() ? position : position + 1;
}

void KeyedCursor::closeRead()
{
    if (!m_live)
        return;
    if (m_onRow) {
        if (const KeyDef *key = keyDef())
            m_values = codec::keyFromRow(m_live, 1, *key);
        m_afterRowid = m_beforeRowid = sqlite3_column_int64(m_live, 0);
        m_anchor = Anchor::Values;
    }
    stopLive();
}

void KeyedCursor::bindValues(sqlite3_stmt *stmt, bool withRowid, bool forward)
{
    sqlite3_clear_bindings(stmt);
    codec::bindKey(m_db, stmt, 1, m_values);
    if (withRowid)
        sql::check(
            m_db,
            sqlite3_bind_int64(stmt, static_cast<int>(m_values.size()) + 1, forward ? m_afterRowid : m_beforeRowid));
}

bool KeyedCursor::startRead(bool forward)
{
    using keyedsql::Read;
    closeReadsWhenIdle();
    sqlite3_stmt *stmt = nullptr;
    bool equalRun = false;
    switch (m_anchor) {
    case Anchor::Start:
        if (!forward)
            return false;
        stmt = statement(m_key, Read::First);
        break;
    case Anchor::End:
        if (forward)
            return false;
        stmt = statement(m_key, Read::Last);
        break;
    case Anchor::Values:
        // A key first reads the rest of the run of records whose keys equal
        // the anchor's, by rowid, then the keys beyond.
        equalRun = m_key >= 0;
        stmt = statement(m_key,
                         m_key < 0 ? (forward ? Read::After : Read::Before)
                                   : (forward ? Read::EqualAfter : Read::EqualBefore));
        bindValues(stmt, true, forward);
        break;
    }
    m_live = stmt;
    m_liveForward = forward;
    m_liveInEqualRun = equalRun;
    m_onRow = false;
    return true;
}

bool KeyedCursor::step(bool forward, char *image, RecordPosition &position)
{
    using keyedsql::Read;
    if (m_live && m_liveForward != forward)
        closeRead();
    if (!m_live && !startRead(forward))
        return false;
    try {
        for (;;) {
            if (sql::Step(m_db, m_live)) {
                m_onRow = true;
                position = sqlite3_column_int64(m_live, 0);
                codec::readFields(m_live, 1, m_def, image);
                std::memcpy(m_lastImage.data(), image, m_lastImage.size());
                m_lastRowid = position;
                return true;
            }
            if (!m_liveInEqualRun)
                break;
            // The run of keys equal to the anchor is over: on to the keys
            // beyond them, which the same values bound.
            sqlite3_reset(m_live);
            m_live = statement(m_key, forward ? Read::After : Read::Before);
            m_liveInEqualRun = false;
            bindValues(m_live, false, forward);
        }
    } catch (const sql::Error &) {
        // The statement is reset and its row gone: seek again from the copy.
        const bool hadRow = m_onRow;
        m_live = nullptr;
        m_onRow = false;
        if (hadRow) {
            if (const KeyDef *key = keyDef())
                m_values = codec::keyFromImage(m_def, *key, m_lastImage.data());
            m_afterRowid = m_beforeRowid = m_lastRowid;
            m_anchor = Anchor::Values;
        }
        throw;
    }
    stopLive();
    m_anchor = forward ? Anchor::End : Anchor::Start;
    m_values.clear();
    return false;
}

} // namespace drv
