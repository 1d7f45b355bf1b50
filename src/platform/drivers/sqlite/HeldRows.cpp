/*
 * Packs rows into two flat buffers, one of values and one of text bytes, and later binds a run of
 * them to a single statement. Both add() forms append one value per field in definition order, and
 * bind() relies on that order to find a row.
 */
#include "platform/drivers/sqlite/HeldRows.h"

#include "platform/drivers/RecordImage.h"
#include "platform/runtime/Cp1252.h"

namespace drv {

// At least 1, so that size() never divides by zero.
HeldRows::HeldRows(const TableDef &def) : m_def(def), m_fields(def.fields.empty() ? 1 : def.fields.size()) { }

void HeldRows::add(const char *image)
{
    for (const FieldDef &field : m_def.fields) {
        if (!isText(field.type)) {
            m_values.push_back({readNumber(field, image), 0, 0});
            continue;
        }
        // An offset rather than a pointer, since m_bytes may move as it grows.
        const std::size_t offset = m_bytes.size();
        cp1252::appendUtf8(m_bytes, image + field.offset, textLength(field, image));
        m_values.push_back({0, offset, m_bytes.size() - offset});
    }
}

void HeldRows::add(const char *image, std::span<const std::string_view> texts)
{
    for (std::size_t i = 0; i < m_def.fields.size(); ++i) {
        const FieldDef &field = m_def.fields[i];
        if (!isText(field.type)) {
            m_values.push_back({readNumber(field, image), 0, 0});
            continue;
        }
        m_values.push_back({0, m_bytes.size(), texts[i].size()});
        m_bytes.append(texts[i]);
    }
}

void HeldRows::bind(sqlite3 *db, sqlite3_stmt *stmt, std::size_t first, std::size_t count) const
{
    int param = 1;
    for (std::size_t row = first; row < first + count; ++row) {
        // With 3 fields a row, row 2 starts at m_values[6].
        const Value *value = &m_values[row * m_fields];
        for (const FieldDef &field : m_def.fields) {
            // SQLITE_STATIC makes SQLite use m_bytes in place: no add() or clear() until the
            // statement has run.
            if (isText(field.type))
                sql::check(db, sqlite3_bind_text64(stmt, param, m_bytes.data() + value->offset, value->length,
                                                   SQLITE_STATIC, SQLITE_UTF8));
            else
                sql::check(db, sqlite3_bind_int64(stmt, param, value->number));
            ++param;
            ++value;
        }
    }
}

void HeldRows::clear()
{
    m_bytes.clear();
    m_values.clear();
}

} // namespace drv
