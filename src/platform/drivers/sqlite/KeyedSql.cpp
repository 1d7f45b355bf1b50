#include "platform/drivers/sqlite/KeyedSql.h"

#include "platform/drivers/sqlite/Sqlite.h"
#include "platform/drivers/sqlite/W1252Collation.h"

namespace drv::keyedsql {

namespace {

using sql::Quote;

const FieldDef &FieldOf(const TableDef &def, int index)
{
    return def.fields[static_cast<std::size_t>(index)];
}

const KeyDef &KeyOf(const TableDef &def, int key)
{
    return def.keys[static_cast<std::size_t>(key)];
}

bool Collated(const TableDef &def, const KeyDef &key, int index)
{
    return key.noCase && IsText(FieldOf(def, index).type);
}

std::string Collation()
{
    return std::string(" COLLATE ") + kNoCaseCollation;
}

// The partial-index condition of a key that leaves out empty values: a
// record is left out when every component is zero or empty.
std::string EmptyFilter(const TableDef &def, const KeyDef &key)
{
    std::string out;
    for (int index : key.fields) {
        const FieldDef &field = FieldOf(def, index);
        if (!out.empty())
            out += " OR ";
        out += Quote(field.column) + (IsText(field.type) ? " <> ''" : " <> 0");
    }
    return key.fields.size() > 1 ? "(" + out + ")" : out;
}

std::string ColumnList(const TableDef &def)
{
    std::string out;
    for (const FieldDef &field : def.fields) {
        if (!out.empty())
            out += ", ";
        out += Quote(field.column);
    }
    return out;
}

std::string OrderBy(const TableDef &def, int key, bool descending)
{
    const char *dir = descending ? " DESC" : "";
    std::string out = " ORDER BY ";
    if (key >= 0) {
        const KeyDef &k = KeyOf(def, key);
        for (int index : k.fields) {
            out += Quote(FieldOf(def, index).column);
            if (Collated(def, k, index))
                out += Collation();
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
std::string KeysetBound(const TableDef &def, int key, const char *op)
{
    if (key < 0)
        return std::string("rowid ") + op + " ?1";
    const KeyDef &k = KeyOf(def, key);
    std::string left;
    std::string right;
    int param = 1;
    for (int index : k.fields) {
        if (param > 1) {
            left += ", ";
            right += ", ";
        }
        left += Quote(FieldOf(def, index).column);
        right += "?" + std::to_string(param++);
        if (Collated(def, k, index))
            right += Collation();
    }
    if (k.fields.size() == 1)
        return left + " " + op + " " + right;
    return "(" + left + ") " + op + " (" + right + ")";
}

std::string EqualTo(const TableDef &def, int key)
{
    const KeyDef &k = KeyOf(def, key);
    std::string out;
    int param = 1;
    for (int index : k.fields) {
        if (!out.empty())
            out += " AND ";
        out += Quote(FieldOf(def, index).column) + " = ?" + std::to_string(param++);
        if (Collated(def, k, index))
            out += Collation();
    }
    return out;
}

std::string Where(const std::string &filter, const std::string &bound)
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
std::string IndexBody(const TableDef &def, int key)
{
    const KeyDef &k = KeyOf(def, key);
    std::string out = " ON " + Quote(def.diskName) + "(";
    bool first = true;
    for (int index : k.fields) {
        if (!first)
            out += ", ";
        first = false;
        out += Quote(FieldOf(def, index).column);
        if (Collated(def, k, index))
            out += Collation();
    }
    out += ")";
    if (k.excludeEmpty)
        out += " WHERE " + EmptyFilter(def, k);
    return out;
}

} // namespace

std::string TableName(const TableDef &def, std::string_view schema)
{
    return Quote(schema) + "." + Quote(def.diskName);
}

std::string IndexName(const TableDef &def, int key)
{
    return std::string(def.diskName) + "_" + KeyOf(def, key).name;
}

std::string CreateTable(const TableDef &def, std::string_view schema)
{
    std::string out = "CREATE TABLE IF NOT EXISTS " + TableName(def, schema) + "(";
    bool first = true;
    for (const FieldDef &field : def.fields) {
        if (!first)
            out += ", ";
        first = false;
        out += Quote(field.column) + (IsText(field.type) ? " TEXT" : " INTEGER");
    }
    return out + ")";
}

std::string IndexDefinition(const TableDef &def, int key)
{
    return std::string(KeyOf(def, key).unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + Quote(IndexName(def, key))
        + IndexBody(def, key);
}

std::string CreateIndex(const TableDef &def, std::string_view schema, int key)
{
    return std::string(KeyOf(def, key).unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + "IF NOT EXISTS "
        + Quote(schema) + "." + Quote(IndexName(def, key)) + IndexBody(def, key);
}

std::string DropIndex(const TableDef &def, std::string_view schema, int key)
{
    return "DROP INDEX IF EXISTS " + Quote(schema) + "." + Quote(IndexName(def, key));
}

std::string Select(const TableDef &def, std::string_view schema, int key, Read read)
{
    const std::string head = "SELECT rowid, " + ColumnList(def) + " FROM " + TableName(def, schema);
    const std::string filter =
        key >= 0 && KeyOf(def, key).excludeEmpty ? EmptyFilter(def, KeyOf(def, key)) : std::string();
    switch (read) {
    case Read::First:
        return head + Where(filter, {}) + OrderBy(def, key, false);
    case Read::Last:
        return head + Where(filter, {}) + OrderBy(def, key, true);
    case Read::After:
        return head + Where(filter, KeysetBound(def, key, ">")) + OrderBy(def, key, false);
    case Read::Before:
        return head + Where(filter, KeysetBound(def, key, "<")) + OrderBy(def, key, true);
    case Read::Equal:
        return head + Where(filter, EqualTo(def, key)) + OrderBy(def, key, false) + " LIMIT 1";
    case Read::EqualAfter:
        return head
            + Where(filter, EqualTo(def, key) + " AND rowid > ?" + std::to_string(KeyOf(def, key).fields.size() + 1))
            + OrderBy(def, key, false);
    case Read::EqualBefore:
        return head
            + Where(filter, EqualTo(def, key) + " AND rowid < ?" + std::to_string(KeyOf(def, key).fields.size() + 1))
            + OrderBy(def, key, true);
    }
    return head;
}

std::string SelectByRowid(const TableDef &def, std::string_view schema)
{
    return "SELECT rowid, " + ColumnList(def) + " FROM " + TableName(def, schema) + " WHERE rowid = ?1";
}

std::string Count(const TableDef &def, std::string_view schema)
{
    return "SELECT count(*) FROM " + TableName(def, schema);
}

std::string Insert(const TableDef &def, std::string_view schema)
{
    std::string params;
    for (std::size_t i = 1; i <= def.fields.size(); ++i)
        params += (i > 1 ? ", ?" : "?") + std::to_string(i);
    return "INSERT INTO " + TableName(def, schema) + "(" + ColumnList(def) + ") VALUES(" + params + ")";
}

std::string Update(const TableDef &def, std::string_view schema)
{
    std::string out = "UPDATE " + TableName(def, schema) + " SET ";
    int param = 1;
    for (const FieldDef &field : def.fields) {
        if (param > 1)
            out += ", ";
        out += Quote(field.column) + " = ?" + std::to_string(param++);
    }
    return out + " WHERE rowid = ?" + std::to_string(param);
}

std::string Delete(const TableDef &def, std::string_view schema)
{
    return "DELETE FROM " + TableName(def, schema) + " WHERE rowid = ?1";
}

std::string WriteProbe(const TableDef &def, std::string_view schema)
{
    return "DELETE FROM " + TableName(def, schema) + " WHERE 0";
}

} // namespace drv::keyedsql
