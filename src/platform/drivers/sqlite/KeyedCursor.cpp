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
    m_then.clear();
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

void KeyedCursor::bind(sqlite3_stmt *stmt, const codec::KeyValues &values, std::optional<RecordPosition> rowid)
{
    sqlite3_clear_bindings(stmt);
    codec::bindKey(m_db, stmt, 1, values);
    if (rowid)
        sql::check(m_db, sqlite3_bind_int64(stmt, static_cast<int>(values.size()) + 1, *rowid));
}

// What a read from a key's values goes on with once the run of records equal
// to them is over: the keys beyond. A key of one field that may hold NULL
// (another program's rows) needs more, since nothing compares with NULL:
// after the NULLs, which come first, every record from the least value on;
// before any other value, at the very end, the NULLs.
std::vector<KeyedCursor::Continuation> KeyedCursor::beyondEqualRun(bool forward) const
{
    using keyedsql::Read;
    constexpr RecordPosition first = std::numeric_limits<RecordPosition>::min();
    constexpr RecordPosition last = std::numeric_limits<RecordPosition>::max();
    const KeyDef &key = *keyDef();
    const bool nullable = key.fields.size() == 1 && !key.excludeEmpty;
    const bool fromNull = nullable && m_values.size() == 1 && std::holds_alternative<std::monostate>(m_values.front());
    if (!fromNull) {
        std::vector<Continuation> then{{forward ? Read::After : Read::Before, m_values, std::nullopt}};
        if (!forward && nullable)
            then.push_back({Read::EqualBefore, {codec::KeyValue{}}, last});
        return then;
    }
    if (!forward)
        return {};
    // The least value SQLite holds that is not NULL: text sorts after every number.
    const FieldDef &field = m_def.fields[static_cast<std::size_t>(key.fields.front())];
    const codec::KeyValue least =
        isText(field.type) ? codec::KeyValue(std::string()) : codec::KeyValue(-std::numeric_limits<double>::infinity());
    return {{Read::EqualAfter, {least}, first}, {Read::After, {least}, std::nullopt}};
}

bool KeyedCursor::startRead(bool forward)
{
    using keyedsql::Read;
    closeReadsWhenIdle();
    sqlite3_stmt *stmt = nullptr;
    std::vector<Continuation> then;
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
        stmt = statement(m_key,
                         m_key < 0 ? (forward ? Read::After : Read::Before)
                                   : (forward ? Read::EqualAfter : Read::EqualBefore));
        bind(stmt, m_values, forward ? m_afterRowid : m_beforeRowid);
        if (m_key >= 0)
            then = beyondEqualRun(forward);
        break;
    }
    m_live = stmt;
    m_liveForward = forward;
    m_then = std::move(then);
    m_onRow = false;
    return true;
}

bool KeyedCursor::step(bool forward, char *image, RecordPosition &position)
{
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
            if (m_then.empty())
                break;
            // The run of keys equal to the anchor is over: on to the keys beyond them.
            const Continuation next = std::move(m_then.front());
            m_then.erase(m_then.begin());
            sqlite3_reset(m_live);
            m_live = statement(m_key, next.read);
            bind(m_live, next.values, next.rowid);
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
