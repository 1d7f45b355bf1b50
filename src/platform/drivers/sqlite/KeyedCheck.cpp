/*
 * Looks for damage in a table file by combining SQLite's integrity check with a walk of the keys'
 * indexes. findings() first collects the lines of integrity_check, then compares each key's index
 * with its definition, and walks only those that agree. The walk reads entries in stored order and
 * compares neighbours with the comparison written here, so it does not lean on the order SQLite
 * assumes.
 */
#include "platform/drivers/sqlite/KeyedCheck.h"

#include "platform/drivers/sqlite/KeyedSchema.h"
#include "platform/drivers/sqlite/KeyedSql.h"
#include "platform/drivers/sqlite/Sqlite.h"
#include "platform/runtime/Cp1252NoCase.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace drv::check {

namespace {

// One component of an index entry, kept while the next entry is read.
struct Value {
    int type = SQLITE_NULL;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes; // text or blob
};

// Copies the column out, because SQLite's own text and blob pointers do not survive the next step
// of the statement.
Value valueOf(sqlite3_stmt *stmt, int column)
{
    Value v;
    v.type = sqlite3_column_type(stmt, column);
    switch (v.type) {
    case SQLITE_INTEGER:
        v.integer = sqlite3_column_int64(stmt, column);
        break;
    case SQLITE_FLOAT:
        v.real = sqlite3_column_double(stmt, column);
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const void *data = v.type == SQLITE_TEXT ? static_cast<const void *>(sqlite3_column_text(stmt, column))
                                                 : sqlite3_column_blob(stmt, column);
        v.bytes.assign(static_cast<const char *>(data), static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
        break;
    }
    default:
        break;
    }
    return v;
}

// SQLite's order of storage classes: NULL, numbers, text, blobs.
int rank(int type)
{
    switch (type) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return 1;
    case SQLITE_TEXT:
        return 2;
    default:
        return 3;
    }
}

int compareBytes(const std::string &a, const std::string &b)
{
    // The shared length decides first and then the shorter string goes before: "ab" precedes
    // "abc".
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// As SQLite compares two values of an index column, text under the
// program's collation where the key has it, or byte by byte.
int compare(const Value &a, const Value &b, bool collated)
{
    if (rank(a.type) != rank(b.type))
        return rank(a.type) < rank(b.type) ? -1 : 1;
    switch (rank(a.type)) {
    case 0:
        return 0;
    case 1: {
        // Two integers are compared as they are, so no conversion can round them; only a pair with
        // a real in it goes through long double.
        if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER)
            return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
        const long double x = a.type == SQLITE_INTEGER ? static_cast<long double>(a.integer) : a.real;
        const long double y = b.type == SQLITE_INTEGER ? static_cast<long double>(b.integer) : b.real;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2:
        if (collated)
            return cp1252::compareNoCase(static_cast<int>(a.bytes.size()), a.bytes.data(),
                                         static_cast<int>(b.bytes.size()), b.bytes.data());
        return compareBytes(a.bytes, b.bytes);
    default:
        return compareBytes(a.bytes, b.bytes);
    }
}

// Writes an entry for a message, such as 12, 'abc', NULL. Reals and blobs appear as a question
// mark.
std::string shown(const std::vector<Value> &entry)
{
    std::string out;
    for (const Value &v : entry) {
        if (!out.empty())
            out += ", ";
        if (v.type == SQLITE_INTEGER)
            out += std::to_string(v.integer);
        else if (v.type == SQLITE_TEXT)
            out += "'" + v.bytes + "'";
        else if (v.type == SQLITE_NULL)
            out += "NULL";
        else
            out += "?";
    }
    return out;
}

// The key an integrity_check line is about: it names the index of one.
int keyNamed(const std::string &line, const TableDef &def)
{
    for (int key = 0; key < static_cast<int>(def.keys.size()); ++key) {
        const std::string name = "index " + keyedsql::indexName(def, key);
        const auto at = line.find(name);
        if (at != std::string::npos) {
            const std::size_t end = at + name.size();
            // The name must end here, or a key whose index name begins another's would claim its
            // line: "index t_a" is also found in "index t_ab".
            if (end == line.size() || !(std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
                return key;
        }
    }
    // No index of this definition is named, so the line is about something other than a key.
    return -1;
}

} // namespace

std::string keyOrderProblem(sqlite3 *db, std::string_view schema, const TableDef &def, int key)
{
    const KeyDef &k = def.keys[static_cast<std::size_t>(key)];
    // One flag per key component: the collation applies to text fields of a case-insensitive key,
    // and numbers never use it.
    std::vector<bool> collated;
    for (int index : k.fields)
        collated.push_back(k.noCase && isText(def.fields[static_cast<std::size_t>(index)].type));

    // Column 0 of the walk is the rowid, and the key's components follow from column 1.
    sql::StmtPtr walk = sql::prepare(db, keyedsql::indexWalk(def, schema, key));
    const int n = static_cast<int>(k.fields.size());
    std::vector<Value> before;
    std::int64_t rowidBefore = 0;
    bool first = true;
    while (sql::Step(db, walk.get())) {
        const std::int64_t rowid = sqlite3_column_int64(walk.get(), 0);
        std::vector<Value> entry;
        for (int c = 0; c < n; ++c)
            entry.push_back(valueOf(walk.get(), c + 1));
        if (!first) {
            int order = 0;
            // Stops at the first component that differs, as later ones count only between equals.
            for (int c = 0; c < n && order == 0; ++c)
                order = compare(before[static_cast<std::size_t>(c)], entry[static_cast<std::size_t>(c)],
                                collated[static_cast<std::size_t>(c)]);
            // Equal keys must have strictly rising rowids. If (5, 'A') of rowid 9 comes before (5,
            // 'A') of rowid 4, order is 0 and 9 >= 4, so the pair is reported; a repeated rowid is
            // reported too.
            if (order > 0 || (order == 0 && rowidBefore >= rowid))
                return "(" + shown(before) + ") of rowid " + std::to_string(rowidBefore) + " is stored before ("
                    + shown(entry) + ") of rowid " + std::to_string(rowid);
        }
        first = false;
        before = std::move(entry);
        rowidBefore = rowid;
    }
    // Also reached with no entries or just one, where there is no pair to compare.
    return {};
}

std::vector<FileCheck::Finding> findings(sqlite3 *db, std::string_view schema, const TableDef &def)
{
    std::vector<FileCheck::Finding> out;
    // Damage that stops a read is a finding too, not a failure of the check.
    const auto reading = [&](auto &&read) {
        try {
            read();
        } catch (const sql::Error &error) {
            // Only damage becomes a finding. Other errors, such as a busy database, say nothing
            // about the file's state and go on to the caller.
            if (error.code() != SQLITE_CORRUPT && error.code() != SQLITE_NOTADB)
                throw;
            out.push_back({FileCheck::Fault::Damage, -1, error.text()});
        }
    };
    // Guarded separately from the walks below, so damage that stops this read does not keep the
    // keys from being examined, and lines already collected stay in out.
    reading([&] {
        sql::StmtPtr integrity = sql::prepare(db, "PRAGMA " + sql::quote(schema) + ".integrity_check");
        while (sql::Step(db, integrity.get())) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(integrity.get(), 0));
            const std::string line = text ? text : "";
            // A file without problems gives the single row "ok", which is not a finding.
            if (line == "ok")
                continue;
            const int key = keyNamed(line, def);
            // A line that names a key's index is a fault of that key's entries; the rest count as
            // damage, with key -1.
            out.push_back({key >= 0 ? FileCheck::Fault::KeyEntries : FileCheck::Fault::Damage, key, line});
        }
    });
    for (int key = 0; key < static_cast<int>(def.keys.size()); ++key) {
        // The continue statements go on to the next key and skip the walk, which needs an index of
        // the expected columns and order. The break leaves only the switch and leads to the walk.
        switch (schema::keyIndex(db, schema, def, key)) {
        case schema::KeyIndex::Missing:
            out.push_back(
                {FileCheck::Fault::KeyMissing, key, "index " + keyedsql::indexName(def, key) + " is missing"});
            continue;
        case schema::KeyIndex::Differs:
            out.push_back({FileCheck::Fault::KeyDiffers, key,
                           "index " + keyedsql::indexName(def, key) + " differs from key "
                               + def.keys[static_cast<std::size_t>(key)].label});
            continue;
        case schema::KeyIndex::AsDefined:
            break;
        }
        reading([&] {
            if (std::string problem = keyOrderProblem(db, schema, def, key); !problem.empty())
                out.push_back({FileCheck::Fault::KeyOutOfOrder, key, problem});
        });
    }
    return out;
}

std::int64_t records(sqlite3 *db, std::string_view schema, const TableDef &def)
{
    try {
        // NOT INDEXED is needed because SQLite may otherwise count through a smaller index, whose
        // number of entries can differ from the table's in a damaged file.
        return sql::queryInt(db, "SELECT count(*) FROM " + keyedsql::tableName(def, schema) + " NOT INDEXED");
    } catch (const sql::Error &error) {
        if (error.code() != SQLITE_CORRUPT)
            throw;
        return -1;
    }
}

} // namespace drv::check
