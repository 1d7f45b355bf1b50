/*
 * Builds the text of the statements that create, read, write and check a keyed table file; it
 * opens no connection and runs nothing. A read in key order is put together from the column list,
 * the key's filter for empty records, a bound and an order that ends in rowid, so a reader can go
 * on from any record by its key values and rowid. The filter and the collation are written the
 * same way in the index and in the reads, because SQLite uses an index only for a query that
 * agrees with it. The last functions keep and read a short log of rewritten positions.
 */
#include "platform/drivers/sqlite/KeyedSql.h"

#include "platform/drivers/sqlite/Sqlite.h"
#include "platform/drivers/sqlite/W1252Collation.h"

namespace drv::keyedsql {

namespace {

using sql::quote;

const FieldDef &FieldOf(const TableDef &def, int index)
{
    return def.fields[static_cast<std::size_t>(index)];
}

const KeyDef &keyOf(const TableDef &def, int key)
{
    return def.keys[static_cast<std::size_t>(key)];
}

// Only the text components of a noCase key compare by the collation; a number in the same key gets
// none. Index, bounds and order all ask here, so they cannot disagree.
bool collated(const TableDef &def, const KeyDef &key, int index)
{
    return key.noCase && isText(FieldOf(def, index).type);
}

// SQLite refuses to prepare a statement that names a collation its connection does not know, so
// the collation has to be registered before any text built with it is used.
std::string collation()
{
    return std::string(" COLLATE ") + kNoCaseCollation;
}

// The partial-index condition of a key that leaves out empty values: a
// record is left out when every component is zero or empty.
std::string emptyFilter(const TableDef &def, const KeyDef &key)
{
    std::string out;
    for (int index : key.fields) {
        const FieldDef &field = FieldOf(def, index);
        if (!out.empty())
            out += " OR ";
        // A number a and a text b give ("a" <> 0 OR "b" <> ''). NULL <> 0 is not true either, so a
        // record whose components are all NULL is left out as well.
        out += quote(field.column) + (isText(field.type) ? " <> ''" : " <> 0");
    }
    // AND binds tighter than OR: without the parentheses, a bound added by where() would apply to
    // the last component only.
    return key.fields.size() > 1 ? "(" + out + ")" : out;
}

std::string columnList(const TableDef &def)
{
    std::string out;
    for (const FieldDef &field : def.fields) {
        if (!out.empty())
            out += ", ";
        out += quote(field.column);
    }
    return out;
}

// The rowid makes the order total among equal keys, and it is also how SQLite orders equal entries
// in an index. Every column takes the same direction, so one index serves both ways: descending, a
// key of a and b gives "a" DESC, "b" DESC, rowid DESC. A key of -1 leaves the rowid alone.
std::string orderBy(const TableDef &def, int key, bool descending)
{
    const char *dir = descending ? " DESC" : "";
    std::string out = " ORDER BY ";
    if (key >= 0) {
        const KeyDef &k = keyOf(def, key);
        for (int index : k.fields) {
            out += quote(FieldOf(def, index).column);
            if (collated(def, k, index))
                out += collation();
            out += dir;
            out += ", ";
        }
    }
    out += "rowid";
    out += dir;
    return out;
}

// (c1, c2) op (?1 COLLATE X, ?2). The collation sits on the parameter side:
// SQLite then still matches the comparison to the index. The rowid is not
// part of the bound: SQLite would use only the key columns to seek, and walk
// every duplicate; a run of equal keys is read by EqualAfter / EqualBefore.
std::string keysetBound(const TableDef &def, int key, const char *op)
{
    if (key < 0)
        return std::string("rowid ") + op + " ?1";
    const KeyDef &k = keyOf(def, key);
    std::string left;
    std::string right;
    int param = 1;
    for (int index : k.fields) {
        if (param > 1) {
            left += ", ";
            right += ", ";
        }
        left += quote(FieldOf(def, index).column);
        right += "?" + std::to_string(param++);
        if (collated(def, k, index))
            right += collation();
    }
    if (k.fields.size() == 1)
        return left + " " + op + " " + right;
    // A row value compares from left to right: (2, 1) comes after (1, 9), which a comparison of
    // each column joined by AND would miss.
    return "(" + left + ") " + op + " (" + right + ")";
}

// IS for the runs of equal keys: a run of NULLs, which another program may
// have stored, is a run too. A lookup by a record's values, never NULL,
// keeps = and the index's promise of a single record.
std::string equalTo(const TableDef &def, int key, const char *op = " = ?")
{
    const KeyDef &k = keyOf(def, key);
    std::string out;
    int param = 1;
    for (int index : k.fields) {
        if (!out.empty())
            out += " AND ";
        // op has to end in its question mark, since the parameter's number is put right behind it:
        // " IS ?" becomes "a" IS ?1, then "b" IS ?2.
        out += quote(FieldOf(def, index).column) + op + std::to_string(param++);
        if (collated(def, k, index))
            out += collation();
    }
    return out;
}

std::string where(const std::string &filter, const std::string &bound)
{
    if (filter.empty() && bound.empty())
        return {};
    if (filter.empty())
        return " WHERE " + bound;
    if (bound.empty())
        return " WHERE " + filter;
    return " WHERE " + filter + " AND " + bound;
}

// Everything after the index name, shared by the creation and by the text
// that SQLite keeps, so that the two can be compared.
std::string indexBody(const TableDef &def, int key)
{
    // The table is named without its schema, as CREATE INDEX takes the schema on the index name
    // only. Even a change of spacing here alters the definition, and the indexes already in files
    // would no longer match it.
    const KeyDef &k = keyOf(def, key);
    std::string out = " ON " + quote(def.diskName) + "(";
    bool first = true;
    for (int index : k.fields) {
        if (!first)
            out += ", ";
        first = false;
        out += quote(FieldOf(def, index).column);
        if (collated(def, k, index))
            out += collation();
    }
    out += ")";
    if (k.excludeEmpty)
        out += " WHERE " + emptyFilter(def, k);
    return out;
}

} // namespace

std::string tableName(const TableDef &def, std::string_view schema)
{
    return quote(schema) + "." + quote(def.diskName);
}

// Returned unquoted, so whoever puts it into a statement quotes it: table ITEMS and key NAME give
// ITEMS_NAME.
std::string indexName(const TableDef &def, int key)
{
    return std::string(def.diskName) + "_" + keyOf(def, key).name;
}

// No field is declared as the primary key, so rowid stays apart from the fields. The columns have
// no NOT NULL and only a type affinity, which is why reads have to cope with NULL, reals and
// blobs.
std::string createTable(const TableDef &def, std::string_view schema)
{
    std::string out = "CREATE TABLE IF NOT EXISTS " + tableName(def, schema) + "(";
    bool first = true;
    for (const FieldDef &field : def.fields) {
        if (!first)
            out += ", ";
        first = false;
        out += quote(field.column) + (isText(field.type) ? " TEXT" : " INTEGER");
    }
    return out + ")";
}

// Differs from createIndex() by leaving out IF NOT EXISTS and the schema, which SQLite does not
// keep in the stored text.
std::string indexDefinition(const TableDef &def, int key)
{
    return std::string(keyOf(def, key).unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + quote(indexName(def, key))
        + indexBody(def, key);
}

std::string createIndex(const TableDef &def, std::string_view schema, int key)
{
    return std::string(keyOf(def, key).unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + "IF NOT EXISTS "
        + quote(schema) + "." + quote(indexName(def, key)) + indexBody(def, key);
}

std::string dropIndex(const TableDef &def, std::string_view schema, int key)
{
    return "DROP INDEX IF EXISTS " + quote(schema) + "." + quote(indexName(def, key));
}

// First, Last, After and Before take a key of -1 for file order; the three Equal reads need a real
// key, because equalTo() looks it up.
std::string select(const TableDef &def, std::string_view schema, int key, Read read)
{
    const std::string head = "SELECT rowid, " + columnList(def) + " FROM " + tableName(def, schema);
    // The key is tested before keyOf(), which would index out of range with -1. Repeating the
    // index's own condition is what lets SQLite use a partial index.
    const std::string filter =
        key >= 0 && keyOf(def, key).excludeEmpty ? emptyFilter(def, keyOf(def, key)) : std::string();
    switch (read) {
    case Read::First:
        return head + where(filter, {}) + orderBy(def, key, false);
    case Read::Last:
        return head + where(filter, {}) + orderBy(def, key, true);
    case Read::After:
        return head + where(filter, keysetBound(def, key, ">")) + orderBy(def, key, false);
    case Read::Before:
        // Descending, so that the first row returned is the nearest one before the bound.
        return head + where(filter, keysetBound(def, key, "<")) + orderBy(def, key, true);
    case Read::Equal:
        // Where the key allows duplicates, the order makes this the one with the lowest rowid.
        return head + where(filter, equalTo(def, key)) + orderBy(def, key, false) + " LIMIT 1";
    case Read::EqualAfter:
        // The rowid's parameter follows those of the key: with two components, "a" IS ?1 AND "b"
        // IS ?2 AND rowid > ?3.
        return head
            + where(filter,
                    equalTo(def, key, " IS ?") + " AND rowid > ?" + std::to_string(keyOf(def, key).fields.size() + 1))
            + orderBy(def, key, false);
    case Read::EqualBefore:
        return head
            + where(filter,
                    equalTo(def, key, " IS ?") + " AND rowid < ?" + std::to_string(keyOf(def, key).fields.size() + 1))
            + orderBy(def, key, true);
    }
    return head;
}

// INDEXED BY makes the statement fail to prepare when the index is absent or cannot serve it,
// instead of reading the table another way. A partial index therefore needs its filter repeated
// here.
std::string indexWalk(const TableDef &def, std::string_view schema, int key)
{
    const KeyDef &k = keyOf(def, key);
    std::string columns;
    for (int index : k.fields)
        columns += ", " + quote(FieldOf(def, index).column);
    const std::string filter = k.excludeEmpty ? emptyFilter(def, k) : std::string();
    return "SELECT rowid" + columns + " FROM " + tableName(def, schema) + " INDEXED BY " + quote(indexName(def, key))
        + where(filter, {}) + orderBy(def, key, false);
}

std::string selectByRowid(const TableDef &def, std::string_view schema)
{
    return "SELECT rowid, " + columnList(def) + " FROM " + tableName(def, schema) + " WHERE rowid = ?1";
}

// Counts every record of the table, also those that a key with excludeEmpty leaves out of its
// order.
std::string Count(const TableDef &def, std::string_view schema)
{
    return "SELECT count(*) FROM " + tableName(def, schema);
}

// Plain question marks number themselves on from row to row: with 3 fields, the second row starts
// at ?4. rows must be at least 1, as VALUES with nothing behind it is no statement.
std::string insert(const TableDef &def, std::string_view schema, std::size_t rows)
{
    std::string row = "(";
    for (std::size_t i = 0; i < def.fields.size(); ++i)
        row += i > 0 ? ", ?" : "?";
    row += ")";
    std::string out = "INSERT INTO " + tableName(def, schema) + "(" + columnList(def) + ") VALUES";
    for (std::size_t r = 0; r < rows; ++r)
        out += (r > 0 ? ", " : "") + row;
    return out;
}

std::string update(const TableDef &def, std::string_view schema)
{
    std::string out = "UPDATE " + tableName(def, schema) + " SET ";
    int param = 1;
    for (const FieldDef &field : def.fields) {
        if (param > 1)
            out += ", ";
        out += quote(field.column) + " = ?" + std::to_string(param++);
    }
    // param has moved one past the last field by now: 3 fields take ?1 to ?3 and the rowid ?4.
    return out + " WHERE rowid = ?" + std::to_string(param);
}

std::string deleteRow(const TableDef &def, std::string_view schema)
{
    return "DELETE FROM " + tableName(def, schema) + " WHERE rowid = ?1";
}

// WHERE 0 matches no record, so the row triggers do not fire and nothing enters the rewrites log.
std::string writeProbe(const TableDef &def, std::string_view schema)
{
    return "DELETE FROM " + tableName(def, schema) + " WHERE 0";
}

std::string rewritesTableName(const TableDef &def)
{
    return std::string(def.diskName) + "_rewrites";
}

// n is the table's rowid, which SQLite sets to the highest one plus 1. Trimming removes the oldest
// entries and keeps the highest, so the count goes on growing.
std::string createRewritesTable(const TableDef &def, std::string_view schema)
{
    return "CREATE TABLE IF NOT EXISTS " + quote(schema) + "." + quote(rewritesTableName(def))
        + "(n INTEGER PRIMARY KEY, position INTEGER NOT NULL)";
}

std::string createRewriteTrigger(const TableDef &def, std::string_view schema, bool onDelete)
{
    // A trigger's table and the tables of its body are those of its own schema, named bare.
    const std::string name = std::string(def.diskName) + (onDelete ? "_removed" : "_changed");
    const std::string log = quote(rewritesTableName(def));
    // Once the log is full, each new entry pushes out the oldest: entry 1025 deletes n <= 1 and
    // leaves 2 to 1025. The log is written in the transaction of the change itself, so a rollback
    // takes back both.
    return "CREATE TRIGGER IF NOT EXISTS " + quote(schema) + "." + quote(name) + " AFTER "
        + (onDelete ? "DELETE" : "UPDATE") + " ON " + quote(def.diskName) + " BEGIN INSERT INTO " + log
        + "(position) VALUES (OLD.rowid); DELETE FROM " + log + " WHERE n <= (SELECT max(n) FROM " + log + ") - "
        + std::to_string(kRewritesKept) + "; END";
}

// max() over an empty log is NULL, which coalesce turns into a count of 0.
std::string selectRewrites(const TableDef &def, std::string_view schema)
{
    return "SELECT coalesce(max(n), 0) FROM " + quote(schema) + "." + quote(rewritesTableName(def));
}

// With entries 5, 6 and 7 for positions 9, 3 and 9, ?1 = 5 gives (3, 6) and (9, 6). A first count
// above ?1 + 1 shows that entries in between were already trimmed.
std::string selectRewrittenSince(const TableDef &def, std::string_view schema)
{
    const std::string log = quote(schema) + "." + quote(rewritesTableName(def));
    return "SELECT position, (SELECT min(n) FROM " + log + " WHERE n > ?1) FROM " + log
        + " WHERE n > ?1 GROUP BY position ORDER BY position";
}

} // namespace drv::keyedsql
