#pragma once

#include "platform/drivers/DriverTypes.h"
#include "platform/drivers/sqlite/Sqlite.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace drv {

// Records of a load held until one statement writes several: each
// statement's own work (its cursor opened, the end of the table sought) is
// then paid once for them all. The texts are copied, in UTF-8 without their
// padding, so the caller's images and texts need not outlive add().
class HeldRows {
public:
    explicit HeldRows(const TableDef &def);

    void add(const char *image);
    // texts[i]: field i as the file keeps it (a number's entry is not read).
    void add(const char *image, std::span<const std::string_view> texts);
    std::size_t size() const { return m_values.size() / m_fields; }
    bool empty() const { return m_values.empty(); }
    // Binds `count` rows from `first` to the parameters of stmt, from 1 on.
    void bind(sqlite3 *db, sqlite3_stmt *stmt, std::size_t first, std::size_t count) const;
    void clear();

private:
    struct Value {
        std::int64_t number;
        std::size_t offset, length; // of a text in m_bytes
    };
    const TableDef &m_def;
    std::size_t m_fields;
    std::string m_bytes;
    std::vector<Value> m_values; // m_fields a row
};

} // namespace drv
