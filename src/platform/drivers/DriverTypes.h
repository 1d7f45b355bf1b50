#pragma once

#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

namespace drv {

// Error codes of the runtime contract that the framework acts on.
enum Code : int {
    NoError = 0,
    FileNotFound = 2,    // create it
    AccessDenied = 5,    // retry read-only
    NoMoreRecords = 33,  // end of file
    RecordNotFound = 35, // get by key found nothing
    FileNotOpen = 37,
    DuplicateKey = 40,
    RecordHeld = 43,
    KeysInvalid = 46,              // rebuild the keys
    InvalidRecordDeclaration = 47, // the file is not one of ours
    TransactionFailed = 56,        // a transaction could not be started in time
    RecordChanged = 89,            // changed by another station since it was read
    DriverError = 90,              // the driver's own code and text tell more
};

// Access modes: low nibble what this open does, high nibble what it lets others do.
enum AccessMode : int {
    ReadOnly = 0x00,
    WriteOnly = 0x01,
    ReadWrite = 0x02,
    DenyAll = 0x10,
    DenyWrite = 0x20,
    DenyRead = 0x30,
    DenyNone = 0x40,
};

struct Result {
    int code = NoError;
    QString text;       // what the runtime says of the code
    int driverCode = 0; // the store's own code (SQLite's extended result code)
    QString driverText; // the store's own message

    bool ok() const { return code == NoError; }
    explicit operator bool() const { return ok(); }
};

// The text the runtime gives each code.
QString codeText(int code);
inline Result fail(int code)
{
    return Result{code, codeText(code), 0, {}};
}
// A failure of the driver's own, explained in the driver text.
Result fail(int code, std::string_view driverText);

enum class FieldType { Byte, Short, Long, String, CString };

// STRING and CSTRING hold text in the code page of the records; the others numbers.
inline bool isText(FieldType type)
{
    return type == FieldType::String || type == FieldType::CString;
}

struct FieldDef {
    const char *label;  // "PEO:ID": the name the user and the dictionary know
    const char *column; // "ID": the column in the table file
    FieldType type;
    int offset; // in the record image
    int size;   // bytes
};

struct KeyDef {
    const char *label;       // "PEO:KeyId"
    const char *name;        // "KeyId": the index is <table>_<name>
    std::vector<int> fields; // components, as indexes into TableDef::fields, all ascending
    bool unique = false;
    bool noCase = false;       // compares and orders as Windows-1252 upper case
    bool excludeEmpty = false; // no entry for a record whose key field is zero or blank
    bool primary = false;
    bool autoNumber = false;
};

enum class Journal { Wal, Rollback };

struct TableDef {
    const char *label;    // "people", "A_PEOPLE"
    const char *prefix;   // "PEO", "A_PEO"
    const char *diskName; // "PEO": file <diskName>.db holding table <diskName>
    int recordSize;
    std::vector<FieldDef> fields;
    std::vector<KeyDef> keys;
    Journal journal = Journal::Wal;
    // Files of one group share a connection per session, so one transaction
    // can span them atomically. Empty: the file is a group of its own.
    const char *group = "";
    // A table kept in the file of another table, beside it, rather than in a
    // file of its own: one file takes one transaction whatever its journal
    // mode, so the two are written together or not at all. (SQLite commits
    // several ATTACHed files atomically only with rollback journals, and the
    // home's readers keep WAL.) The table is of its home's group; its name
    // stays its own disk name. Null: a file of its own.
    const TableDef *home = nullptr;
    // The disk names of the tables whose home this one is: a file of ours
    // restored from a dump holds them beside this table.
    std::vector<const char *> guests = {};
};

// The table whose file holds def's table: its home, or def itself.
inline const TableDef &fileOwner(const TableDef &def)
{
    return def.home ? *def.home : def;
}

using RecordPosition = std::int64_t; // 0: no record

} // namespace drv
