/*
 * Decides whether a database file is ours, and makes, takes over or repairs a table and its key
 * indexes in it. inspect() only reads, and derives a state from the file's application_id,
 * user_version, objects and columns. create() and adopt() call it again inside their own write
 * transaction and change the file only in the states meant for them, so they act on what is there
 * now and not on an earlier look. Both write the two marks last, in the same commit as the tables
 * or indexes.
 */
#include "platform/drivers/sqlite/KeyedSchema.h"

#include "platform/drivers/sqlite/KeyedCheck.h"
#include "platform/drivers/sqlite/KeyedSql.h"
#include "platform/drivers/sqlite/Sqlite.h"

#include <strings.h>

#include <vector>

namespace drv::schema {

namespace {

using sql::quote;

long long pragma(sqlite3 *db, std::string_view schema, const char *name)
{
    return sql::queryInt(db, "PRAGMA " + quote(schema) + "." + name);
}

long long schemaObjects(sqlite3 *db, std::string_view schema)
{
    return sql::queryInt(db, "SELECT count(*) FROM " + quote(schema) + ".sqlite_schema");
}

std::string columnText(sqlite3_stmt *stmt, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    // SQLite gives a null pointer for NULL, from which no std::string may be made. The text is
    // copied because the next step of the statement ends its life.
    return text ? std::string(text) : std::string();
}

bool hasTable(sqlite3 *db, std::string_view schema, const TableDef &def)
{
    sql::StmtPtr table =
        sql::prepare(db, "SELECT count(*) FROM " + quote(schema) + ".sqlite_schema WHERE type = 'table' AND name = ?1");
    sql::check(db, sqlite3_bind_text(table.get(), 1, def.diskName, -1, SQLITE_STATIC));
    return sql::Step(db, table.get()) && sqlite3_column_int(table.get(), 0) != 0;
}

// Empty when the table exists with exactly the fields' columns, in order.
std::string columnProblem(sqlite3 *db, std::string_view schema, const TableDef &def)
{
    if (!hasTable(db, schema, def))
        return std::string("the file holds no table ") + def.diskName;

    // table_xinfo also lists hidden and generated columns, which table_info leaves out, so an
    // additional column of that kind is noticed too.
    sql::StmtPtr columns = sql::prepare(db, "SELECT name, type FROM pragma_table_xinfo(?1, ?2) ORDER BY cid");
    sql::check(db, sqlite3_bind_text(columns.get(), 1, def.diskName, -1, SQLITE_STATIC));
    sql::check(db, sqlite3_bind_text(columns.get(), 2, schema.data(), static_cast<int>(schema.size()), SQLITE_STATIC));
    std::size_t n = 0;
    while (sql::Step(db, columns.get())) {
        if (n >= def.fields.size())
            return "the table has more columns than the record has fields";
        // n moves on here, so the message below counts from 1: a wrong first column is "column 1".
        // Names must match exactly, while types may differ in case, as "text" for TEXT.
        const FieldDef &field = def.fields[n++];
        const std::string name = columnText(columns.get(), 0);
        const std::string type = columnText(columns.get(), 1);
        const char *expected = isText(field.type) ? "TEXT" : "INTEGER";
        if (name != field.column || strcasecmp(type.c_str(), expected) != 0)
            return "column " + std::to_string(n) + " is " + name + " " + type + ", not " + field.column + " "
                + expected;
    }
    if (n != def.fields.size())
        return "the table has fewer columns than the record has fields";
    return {};
}

void makeTable(sqlite3 *db, std::string_view schema, const TableDef &def)
{
    // Opens no transaction: create() holds one around this, so a table never stays behind without
    // its indexes.
    sql::exec(db, keyedsql::createTable(def, schema));
    for (int key = 0; key < static_cast<int>(def.keys.size()); ++key)
        sql::exec(db, keyedsql::createIndex(def, schema, key));
}

bool isGuest(const TableDef &def, const std::string &table)
{
    for (const char *guest : def.guests) {
        if (table == guest)
            return true;
    }
    return false;
}

// Empty when the schema holds nothing but the table and an index of each of
// its keys, by their names (SQLite's own objects aside), and the tables kept
// beside it with their indexes.
std::string objectProblem(sqlite3 *db, std::string_view schema, const TableDef &def)
{
    // The underscore is escaped because LIKE takes it for any one character: without that, an
    // object named sqliteX would be passed over as well.
    sql::StmtPtr objects = sql::prepare(db,
                                        "SELECT type, name, tbl_name FROM " + quote(schema)
                                            + ".sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    std::vector<bool> found(def.keys.size(), false);
    while (sql::Step(db, objects.get())) {
        const std::string type = columnText(objects.get(), 0);
        const std::string name = columnText(objects.get(), 1);
        const std::string table = columnText(objects.get(), 2);
        if (type == "table" && name == def.diskName)
            continue;
        // For an index, tbl_name is the table it belongs to, so one test admits a guest's table
        // and its indexes. A view or trigger is not admitted.
        if ((type == "table" || type == "index") && isGuest(def, table))
            continue;
        bool isKey = false;
        for (std::size_t key = 0; key < def.keys.size(); ++key) {
            if (type == "index" && table == def.diskName && name == keyedsql::indexName(def, static_cast<int>(key)))
                found[key] = isKey = true;
        }
        if (!isKey)
            return "the file has no mark of ours and holds " + type + " " + name + " besides the table and its keys";
    }
    // The loop above refuses what is too much, this one what is missing. Only names count here;
    // adopt() compares the definitions.
    for (std::size_t key = 0; key < def.keys.size(); ++key) {
        if (!found[key])
            return std::string("the file has no mark of ours and no index of key ") + def.keys[key].label;
    }
    return {};
}

} // namespace

Inspection inspect(sqlite3 *db, std::string_view schema, const TableDef &def)
{
    // The marks belong to the file, so the home is judged first and any state but Ours is returned
    // as it is. Missing therefore means that the file is ours and lacks just this table.
    if (def.home) {
        // Beside its home's table, in a file that the home makes ours.
        const Inspection home = inspect(db, schema, *def.home);
        if (home.state != State::Ours)
            return home;
        if (!hasTable(db, schema, def))
            return {State::Missing, {}};
        std::string problem = columnProblem(db, schema, def);
        if (!problem.empty())
            return {State::Foreign, problem};
        return {State::Ours, {}};
    }
    const long long application = pragma(db, schema, "application_id");
    const long long version = pragma(db, schema, "user_version");
    const long long objects = schemaObjects(db, schema);
    // A file without objects still counts as Empty when it carries our application_id. With a
    // foreign id it goes on to the tests below.
    if (objects == 0 && (application == 0 || application == kApplicationId))
        return {State::Empty, {}};
    // Both numbers are 0 in a file where nobody set them, so the contents must decide. A
    // user_version other than 0 rules this case out.
    if (application == 0 && version == 0) {
        std::string problem = columnProblem(db, schema, def);
        if (problem.empty())
            problem = objectProblem(db, schema, def);
        if (!problem.empty())
            return {State::Foreign, problem};
        return {State::Unmarked, {}};
    }
    if (application != kApplicationId)
        return {State::Foreign,
                "the file belongs to another program (application_id " + std::to_string(application) + ")"};
    // An older version passes here if its columns fit. Indexes of a marked file are not looked at;
    // invalidKey() does that.
    if (version > kFormatVersion)
        return {State::Foreign, "the file was written in a newer layout (version " + std::to_string(version) + ")"};
    std::string problem = columnProblem(db, schema, def);
    if (!problem.empty())
        return {State::Foreign, problem};
    return {State::Ours, {}};
}

// Returns the state that was found: Missing or Empty mean that the table has now been made, any
// other state that nothing was changed.
Inspection create(sqlite3 *db, std::string_view schema, const TableDef &def)
{
    {
        // BEGIN IMMEDIATE: two programs creating the same file at once take
        // turns, and the second finds the first one's table.
        sql::Transaction transaction(db, sql::Transaction::Mode::Immediate);
        const Inspection found = inspect(db, schema, def);
        if (found.state == State::Missing) {
            makeTable(db, schema, def);
            transaction.commit();
            return found;
        }
        if (found.state != State::Empty)
            return found;
        // For a table with a home, Empty is the home's state, so the home's table does not exist
        // either. Without it the next inspect() would find the home's columns wrong.
        if (def.home)
            makeTable(db, schema, *def.home);
        makeTable(db, schema, def);
        sql::exec(db, "PRAGMA " + quote(schema) + ".application_id = " + std::to_string(kApplicationId));
        sql::exec(db, "PRAGMA " + quote(schema) + ".user_version = " + std::to_string(kFormatVersion));
        transaction.commit();
    }
    // SQLite cannot switch to or from WAL inside a transaction, so this waits until the block
    // above has ended it.
    setJournalMode(db, schema, def);
    return {State::Empty, {}};
}

KeyIndex keyIndex(sqlite3 *db, std::string_view schema, const TableDef &def, int key)
{
    sql::StmtPtr stmt = sql::prepare(
        db, "SELECT sql FROM " + quote(schema) + ".sqlite_schema WHERE type = 'index' AND name = ?1 AND tbl_name = ?2");
    const std::string name = keyedsql::indexName(def, key);
    sql::check(db, sqlite3_bind_text(stmt.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT));
    sql::check(db, sqlite3_bind_text(stmt.get(), 2, def.diskName, -1, SQLITE_STATIC));
    if (!sql::Step(db, stmt.get()))
        return KeyIndex::Missing;
    // The stored text is compared as a whole, so even an index that differs only in spacing counts
    // as Differs.
    return columnText(stmt.get(), 0) == keyedsql::indexDefinition(def, key) ? KeyIndex::AsDefined : KeyIndex::Differs;
}

// Reports the first bad key only. It compares definitions and does not check the order of the
// entries inside an index.
std::string invalidKey(sqlite3 *db, std::string_view schema, const TableDef &def)
{
    for (int key = 0; key < static_cast<int>(def.keys.size()); ++key) {
        const std::string name = keyedsql::indexName(def, key);
        switch (keyIndex(db, schema, def, key)) {
        case KeyIndex::AsDefined:
            break;
        case KeyIndex::Missing:
            return "index " + name + " is missing";
        case KeyIndex::Differs:
            return "index " + name + " differs from key " + def.keys[static_cast<std::size_t>(key)].label;
        }
    }
    return {};
}

Inspection adopt(sqlite3 *db, std::string_view schema, const TableDef &def)
{
    sql::WriteScope scope(db);
    const Inspection found = inspect(db, schema, def);
    if (found.state != State::Unmarked)
        return found;
    // One bad key is enough, since all are then dropped and built again. The order is checked too,
    // because an index can have the right definition and still hold entries sorted by another
    // program's version of the collation. That check runs only on an index whose definition fits.
    bool rebuild = false;
    for (int key = 0; key < static_cast<int>(def.keys.size()) && !rebuild; ++key)
        rebuild = keyIndex(db, schema, def, key) != KeyIndex::AsDefined
            || !check::keyOrderProblem(db, schema, def, key).empty();
    if (rebuild) {
        dropKeys(db, schema, def);
        buildKeys(db, schema, def);
    }
    // Reached only when the keys are right or rebuilt: if building fails, the exception leaves
    // before the marks are written.
    sql::exec(db, "PRAGMA " + quote(schema) + ".application_id = " + std::to_string(kApplicationId));
    sql::exec(db, "PRAGMA " + quote(schema) + ".user_version = " + std::to_string(kFormatVersion));
    scope.commit();
    return {State::Ours, {}};
}

void buildKeys(sqlite3 *db, std::string_view schema, const TableDef &def)
{
    for (int key = 0; key < static_cast<int>(def.keys.size()); ++key) {
        try {
            sql::exec(db, keyedsql::createIndex(def, schema, key));
        } catch (const sql::Error &error) {
            // The extended code is kept so that fromSqlite() still sees the cause: records with
            // equal values under a unique key give DuplicateKey, now with the key's label in the
            // text.
            throw sql::Error(error.extendedCode(),
                             "key " + std::string(def.keys[static_cast<std::size_t>(key)].label)
                                 + " cannot be built: " + error.text());
        }
    }
}

void dropKeys(sqlite3 *db, std::string_view schema, const TableDef &def)
{
    for (int key = 0; key < static_cast<int>(def.keys.size()); ++key)
        sql::exec(db, keyedsql::dropIndex(def, schema, key));
}

void rebuildKeys(sqlite3 *db, std::string_view schema, const TableDef &def)
{
    // Dropping and building share one commit, so a key that cannot be built does not leave the
    // table committed without its indexes.
    sql::WriteScope scope(db);
    dropKeys(db, schema, def);
    buildKeys(db, schema, def);
    scope.commit();
}

bool isWal(sqlite3 *db, std::string_view schema)
{
    return strcasecmp(sql::queryText(db, "PRAGMA " + quote(schema) + ".journal_mode").c_str(), "wal") == 0;
}

void configureConnection(sqlite3 *db, std::string_view schema)
{
    // SQLite does not store this setting in the file; it holds for one schema of one connection,
    // so each newly attached file needs it again.
    sql::exec(db, "PRAGMA " + quote(schema) + ".synchronous = FULL");
}

void setJournalMode(sqlite3 *db, std::string_view schema, const TableDef &def)
{
    // A file found in the other mode (made by hand, or by an older build) is
    // switched when it can be.
    const bool wantWal = fileOwner(def).journal == Journal::Wal;
    // The result is ignored because the switch fails while another connection uses the file; the
    // file then stays in its old mode, which isWal() reports.
    if (isWal(db, schema) != wantWal)
        sqlite3_exec(db, ("PRAGMA " + quote(schema) + ".journal_mode = " + (wantWal ? "WAL" : "DELETE")).c_str(),
                     nullptr, nullptr, nullptr);
}

} // namespace drv::schema
