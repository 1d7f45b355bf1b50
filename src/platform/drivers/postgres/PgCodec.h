#pragma once

#include "platform/drivers/DriverTypes.h"
#include "platform/drivers/postgres/PgClient.h"

#include <cstdint>
#include <string>
#include <vector>

// Between the record image (Windows-1252 bytes, little-endian numbers) and
// the columns of a table on the server (UTF-8 text, integers, sort keys).
namespace drv::pgcodec {

// A key component as the server compares it: a number, a text in UTF-8
// byte order, or the sort key of a case-insensitive text.
struct KeyValue {
    enum class Kind { Number, Text, SortKey } kind = Kind::Number;
    std::int64_t number = 0;
    std::string bytes;
};
using KeyValues = std::vector<KeyValue>;

// The fields of the image, then the sort keys the table keeps. Throws
// pg::Error when a text holds a NUL byte, which the server cannot store.
void bindRecord(pg::Params &params, const TableDef &def, const char *image);
// Columns firstColumn, firstColumn + 1, ... of a text-format row into the image.
void readRecord(const PGresult *result, int row, int firstColumn, const TableDef &def, char *image);

KeyValues keyFromImage(const TableDef &def, const KeyDef &key, const char *image);
void bindKey(pg::Params &params, const KeyValues &values);

// COPY's binary format: the header, one record (with its position first
// when rowid is not 0 or withRowid), the trailer.
void appendCopyHeader(std::string &out);
void appendCopyRecord(std::string &out, const TableDef &def, const char *image, bool withRowid = false,
                      std::int64_t rowid = 0);
void appendCopyTrailer(std::string &out);

} // namespace drv::pgcodec
