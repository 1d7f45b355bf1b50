#include "platform/drivers/postgres/PgSchema.h"

#include "platform/drivers/postgres/PgSql.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Cp1252NoCase.h"

#include <cstdio>
#include <map>

namespace drv::pgschema {

namespace {

using pg::quote;

bool isTrue(const PGresult *result, int row, int column)
{
    return pg::textAt(result, row, column) == "t";
}

// Empty when the table has exactly the columns of the definition, in order.
std::string columnProblem(pg::PgConnection &conn, const std::string &oid, const TableDef &def)
{
    struct Column {
        std::string name;
        std::string type;
        std::string collation;
    };
    std::vector<Column> expected;
    for (const FieldDef &field : def.fields)
        expected.push_back({pgsql::columnName(field), isText(field.type) ? "text" : "integer",
                            isText(field.type) ? "C" : ""});
    for (int index : pgsql::sortKeyFields(def))
        expected.push_back({pgsql::sortKeyName(def.fields[static_cast<std::size_t>(index)]), "bytea", ""});
    expected.push_back({"rowid", "bigint", ""});

    pg::Params params;
    params.addText(oid);
    const pg::ResultPtr result =
        conn.run("SELECT a.attname, format_type(a.atttypid, a.atttypmod), coalesce(co.collname, '') "
                 "FROM pg_catalog.pg_attribute a LEFT JOIN pg_catalog.pg_collation co ON co.oid = a.attcollation "
                 "WHERE a.attrelid = $1::oid AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
                 params);
    const int rows = PQntuples(result.get());
    for (int row = 0; row < rows; ++row) {
        if (row >= static_cast<int>(expected.size()))
            return "the table has more columns than the record has fields";
        const Column &want = expected[static_cast<std::size_t>(row)];
        const std::string name(pg::textAt(result.get(), row, 0));
        const std::string type(pg::textAt(result.get(), row, 1));
        const std::string collation(pg::textAt(result.get(), row, 2));
        const bool collationOk = want.collation.empty() || collation == want.collation;
        if (name != want.name || type != want.type || !collationOk)
            return "column " + std::to_string(row + 1) + " is " + name + " " + type + ", not " + want.name + " "
                + want.type + (want.collation.empty() ? "" : " COLLATE \"C\"");
    }
    if (rows != static_cast<int>(expected.size()))
        return "the table has fewer columns than the record has fields";
    return {};
}

// The first code point of UTF-8 text at p, p moved past it (the sort key's
// code points are below 0x800).
unsigned codePoint(const std::string &text, std::size_t &p)
{
    const auto b = static_cast<unsigned char>(text[p++]);
    if (b < 0x80)
        return b;
    return ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(text[p++]) & 0x3Fu);
}

std::string escaped(unsigned cp)
{
    char out[8];
    std::snprintf(out, sizeof out, "\\u%04X", cp);
    return out;
}

// nocase_key(text): cp1252::noCaseSortKey of a stored text, byte for byte,
// made by the server itself: for a row that another program writes without
// its sort keys, and for checks from psql. translate() maps every character
// of the code page to its primary and to its secondary, as the tables of
// the program's own key do.
std::string noCaseKeyFunction(std::string_view schema)
{
    std::string all;
    std::string primary;
    std::string secondary;
    for (int b = 1; b < 256; ++b) {
        // A letter after it, so that a blank is not taken for padding.
        const char pair[] = {static_cast<char>(b), 'A'};
        const std::string key = cp1252::noCaseSortKey(pair, 2);
        std::size_t p = 0;
        const unsigned first = codePoint(key, p);
        unsigned second = 1;
        const std::size_t split = key.find('\x01');
        if (split != std::string::npos) {
            std::size_t q = split + 1;
            second = codePoint(key, q);
        }
        all += escaped(cp1252::toUnicode(static_cast<unsigned char>(b)));
        primary += escaped(first);
        secondary += escaped(second);
    }
    return "CREATE OR REPLACE FUNCTION " + quote(schema)
        + ".nocase_key(t text) RETURNS bytea LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $key$ "
          "SELECT convert_to(translate(s, E'" + all + "', E'" + primary
        + "') || CASE WHEN x = '' THEN '' ELSE chr(1) || x END, 'UTF8') FROM (SELECT s, rtrim(translate(s, E'" + all
        + "', E'" + secondary + "'), chr(1)) AS x FROM (SELECT rtrim(t, ' ') AS s) a) b $key$";
}

// The sort keys of a row written without them, or whose text was changed
// without them, made by the server: the program's own writes always bring
// them, and the triggers' conditions pass those by without a call.
void createKeyTriggers(pg::PgConnection &conn, std::string_view schema, const TableDef &def)
{
    const std::vector<int> keyed = pgsql::sortKeyFields(def);
    if (keyed.empty())
        return;
    std::string onInsert;
    std::string onUpdate;
    std::string insertWhen;
    std::string updateWhen;
    for (int index : keyed) {
        const FieldDef &field = def.fields[static_cast<std::size_t>(index)];
        const std::string text = quote(pgsql::columnName(field));
        const std::string key = quote(pgsql::sortKeyName(field));
        onInsert += "IF NEW." + key + " IS NULL THEN NEW." + key + " := nocase_key(NEW." + text + "); END IF; ";
        const std::string stale =
            "NEW." + text + " IS DISTINCT FROM OLD." + text + " AND NEW." + key + " IS NOT DISTINCT FROM OLD." + key;
        onUpdate += "IF " + stale + " THEN NEW." + key + " := nocase_key(NEW." + text + "); END IF; ";
        insertWhen += (insertWhen.empty() ? "" : " OR ") + std::string("NEW.") + key + " IS NULL";
        updateWhen += (updateWhen.empty() ? "(" : " OR (") + stale + ")";
    }
    const std::string function = quote(schema) + "." + quote(pgsql::bareName(def) + "_keys");
    conn.exec("CREATE FUNCTION " + function + "() RETURNS trigger LANGUAGE plpgsql SET search_path = " + quote(schema)
              + " AS $body$ BEGIN IF TG_OP = 'INSERT' THEN " + onInsert + "ELSE " + onUpdate
              + "END IF; RETURN NEW; END $body$");
    const std::string table = pgsql::tableName(def, schema);
    conn.exec("CREATE TRIGGER " + quote(pgsql::bareName(def) + "_keys_insert") + " BEFORE INSERT ON " + table
              + " FOR EACH ROW WHEN (" + insertWhen + ") EXECUTE FUNCTION " + function + "()");
    conn.exec("CREATE TRIGGER " + quote(pgsql::bareName(def) + "_keys_update") + " BEFORE UPDATE ON " + table
              + " FOR EACH ROW WHEN (" + updateWhen + ") EXECUTE FUNCTION " + function + "()");
}

void createCatalogue(pg::PgConnection &conn, std::string_view schema)
{
    conn.exec(noCaseKeyFunction(schema));
    conn.exec("CREATE TABLE IF NOT EXISTS " + pgsql::catalogueName(schema)
              + " (name text PRIMARY KEY, application_id integer NOT NULL, layout integer NOT NULL)");
    // One channel per schema, the table in the payload: one LISTEN hears them all.
    conn.exec("CREATE OR REPLACE FUNCTION " + pgsql::changedFunction(schema)
              + "() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN "
                "PERFORM pg_notify(TG_TABLE_SCHEMA, TG_TABLE_NAME); RETURN NULL; END $body$");
}

} // namespace

bool schemaExists(pg::PgConnection &conn, std::string_view schema)
{
    pg::Params params;
    params.addText(schema);
    return PQntuples(conn.run("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = $1", params).get()) > 0;
}

void makeSchema(pg::PgConnection &conn, std::string_view schema)
{
    if (schemaExists(conn, schema))
        return;
    conn.begin();
    try {
        pg::Params params;
        params.addText(schema);
        conn.run("SELECT pg_advisory_xact_lock(" + std::to_string(kApplicationId) + ", hashtext($1))", params);
        conn.exec("CREATE SCHEMA IF NOT EXISTS " + quote(schema));
        createCatalogue(conn, schema);
        conn.commit();
    } catch (...) {
        conn.rollback();
        throw;
    }
}

Inspection inspect(pg::PgConnection &conn, std::string_view schema, const TableDef &def)
{
    Inspection out;
    pg::Params names;
    names.addText(pgsql::tableName(def, schema));
    names.addText(pgsql::catalogueName(schema));
    const pg::ResultPtr found = conn.run(
        "SELECT to_regclass($1)::oid, to_regclass($2)::oid, "
        "coalesce(has_table_privilege(to_regclass($1), 'SELECT'), false), "
        "coalesce(has_table_privilege(to_regclass($1), 'INSERT') AND has_table_privilege(to_regclass($1), 'UPDATE') "
        "AND has_table_privilege(to_regclass($1), 'DELETE'), false) "
        "AND NOT pg_is_in_recovery() AND current_setting('default_transaction_read_only') = 'off'",
        names);
    if (PQgetisnull(found.get(), 0, 0)) {
        out.state = State::Missing;
        return out;
    }
    out.oid = std::string(pg::textAt(found.get(), 0, 0));
    out.canRead = isTrue(found.get(), 0, 2);
    out.canWrite = isTrue(found.get(), 0, 3);
    if (PQgetisnull(found.get(), 0, 1)) {
        out.problem = "the schema holds a table " + pgsql::bareName(def) + " that this program did not make";
        return out;
    }
    pg::Params name;
    name.addText(pgsql::bareName(def));
    const pg::ResultPtr mark =
        conn.run("SELECT application_id, layout FROM " + pgsql::catalogueName(schema) + " WHERE name = $1", name);
    if (PQntuples(mark.get()) == 0) {
        out.problem = "the table " + pgsql::bareName(def) + " is not in the schema's catalogue of this program's tables";
        return out;
    }
    const std::int64_t application = pg::intAt(mark.get(), 0, 0);
    const std::int64_t layout = pg::intAt(mark.get(), 0, 1);
    if (application != kApplicationId) {
        out.problem = "the table belongs to another program (application_id " + std::to_string(application) + ")";
        return out;
    }
    if (layout > kFormatVersion) {
        out.problem = "the table was written in a newer layout (version " + std::to_string(layout) + ")";
        return out;
    }
    out.problem = columnProblem(conn, out.oid, def);
    if (out.problem.empty())
        out.state = State::Ours;
    return out;
}

Inspection make(pg::PgConnection &conn, std::string_view schema, const TableDef &def, bool withKeys)
{
    pg::Params params;
    params.addText(schema);
    // Two programs creating tables of one schema at once take turns.
    conn.run("SELECT pg_advisory_xact_lock(" + std::to_string(kApplicationId) + ", hashtext($1))", params);
    if (!schemaExists(conn, schema))
        conn.exec("CREATE SCHEMA " + quote(schema));
    createCatalogue(conn, schema);
    const Inspection found = inspect(conn, schema, def);
    if (found.state != State::Missing)
        return found;
    conn.exec(pgsql::createTable(def, schema));
    if (withKeys)
        buildKeys(conn, schema, def);
    conn.exec(pgsql::createTrigger(def, schema));
    createKeyTriggers(conn, schema, def);
    pg::Params entry;
    entry.addText(pgsql::bareName(def));
    entry.addInt(kApplicationId);
    entry.addInt(kFormatVersion);
    conn.run("INSERT INTO " + pgsql::catalogueName(schema) + " (name, application_id, layout) VALUES ($1, $2, $3)",
             entry);
    return found;
}

Inspection create(pg::PgConnection &conn, std::string_view schema, const TableDef &def)
{
    conn.begin();
    try {
        const Inspection found = make(conn, schema, def, true);
        if (found.state != State::Missing)
            conn.rollback();
        else
            conn.commit();
        return found;
    } catch (...) {
        conn.rollback();
        throw;
    }
}

std::string invalidKey(pg::PgConnection &conn, const std::string &oid, const TableDef &def)
{
    pg::Params params;
    params.addText(oid);
    const pg::ResultPtr result = conn.run(
        "SELECT c.relname, i.indisunique, i.indisvalid, i.indpred IS NOT NULL, "
        "array_to_string(ARRAY(SELECT a.attname FROM unnest(i.indkey::int2[]) WITH ORDINALITY AS k(n, o) "
        "JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.n ORDER BY k.o), ',') "
        "FROM pg_catalog.pg_index i JOIN pg_catalog.pg_class c ON c.oid = i.indexrelid WHERE i.indrelid = $1::oid",
        params);
    struct Found {
        bool unique;
        bool valid;
        bool partial;
        std::string columns;
    };
    std::map<std::string, Found> indexes;
    for (int row = 0; row < PQntuples(result.get()); ++row)
        indexes[std::string(pg::textAt(result.get(), row, 0))] = {
            isTrue(result.get(), row, 1), isTrue(result.get(), row, 2), isTrue(result.get(), row, 3),
            std::string(pg::textAt(result.get(), row, 4))};
    for (int key = 0; key < static_cast<int>(def.keys.size()); ++key) {
        const KeyDef &k = def.keys[static_cast<std::size_t>(key)];
        const std::string name = pgsql::indexName(def, key);
        const auto it = indexes.find(name);
        if (it == indexes.end())
            return "index " + name + " is missing";
        std::string columns;
        for (const std::string &column : pgsql::indexColumns(def, key))
            columns += (columns.empty() ? "" : ",") + column;
        const Found &f = it->second;
        if (!f.valid)
            return "index " + name + " is not valid";
        if (f.unique != k.unique || f.partial != k.excludeEmpty || f.columns != columns)
            return "index " + name + " differs from key " + k.label;
    }
    return {};
}

void dropKeys(pg::PgConnection &conn, std::string_view schema, const TableDef &def)
{
    for (int key = 0; key < static_cast<int>(def.keys.size()); ++key)
        conn.exec(pgsql::dropIndex(def, schema, key));
}

void buildKeys(pg::PgConnection &conn, std::string_view schema, const TableDef &def)
{
    for (int key = 0; key < static_cast<int>(def.keys.size()); ++key) {
        try {
            conn.exec(pgsql::createIndex(def, schema, key));
        } catch (const pg::Error &error) {
            throw pg::Error(error.sqlState(),
                            "key " + std::string(def.keys[static_cast<std::size_t>(key)].label)
                                + " cannot be built: " + error.text(),
                            error.connectionLost());
        }
    }
}

std::vector<std::string> ourTables(pg::PgConnection &conn, std::string_view schema)
{
    std::vector<std::string> out;
    pg::Params params;
    params.addText(pgsql::catalogueName(schema));
    const pg::ResultPtr catalogue = conn.run("SELECT to_regclass($1)::oid", params);
    if (PQgetisnull(catalogue.get(), 0, 0))
        return out;
    pg::Params prefix;
    prefix.addText(quote(schema) + ".");
    const pg::ResultPtr names = conn.run("SELECT c.name FROM " + pgsql::catalogueName(schema)
                                             + " c WHERE to_regclass($1 || quote_ident(c.name)) IS NOT NULL ORDER BY 1",
                                         prefix);
    for (int row = 0; row < PQntuples(names.get()); ++row)
        out.emplace_back(pg::textAt(names.get(), row, 0));
    return out;
}

} // namespace drv::pgschema
