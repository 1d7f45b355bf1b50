// A PEO.db whose rows another program wrote with plain SQLite: NULL,
// integers of any size, reals, text (well-formed UTF-8 or not) and blobs in
// every column. Input: up to six rows of four values, each a type byte
// (NULL, a small integer, an integer of eight bytes, a real of eight bytes,
// text, a blob) and its bytes; text and blobs start with their length.
//
// Holds: the driver reads every row in file order, by position and by each
// key, forwards and backwards, in one burst and with the reads closed
// between records, exactly as SQLite orders and holds them; each record is
// the value the README's rule gives; a row whose identifier is not a
// number is listed by the browse; the next identifier follows the highest
// number among the identifiers; the check finds the file sound and counts
// every row.

#include "FuzzSupport.h"
#include "Reference.h"

#include "common/Db.h"
#include "core/Dictionary.h"
#include "core/Records.h"
#include "platform/drivers/KeyedBulk.h"
#include "platform/drivers/KeyedFile.h"
#include "platform/framework/lists/KeyOrder.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// The type is SQLite's own type code and says which member counts: integer for SQLITE_INTEGER,
// real for SQLITE_FLOAT, bytes for text and blobs alike. The others keep their defaults, and NULL
// uses none of them.
struct Value {
    int type = SQLITE_NULL;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;
};

// Reading past the end is no error: byte() then gives 0 and bytes() gives what is left, so an
// input of any length decodes to rows. m_at never passes m_size, which keeps the subtraction in
// bytes() from wrapping.
class Input {
public:
    Input(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) { }
    bool more() const { return m_at < m_size; }
    std::uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::string bytes(std::size_t n)
    {
        n = std::min(n, m_size - m_at);
        std::string out(reinterpret_cast<const char *>(m_data + m_at), n);
        m_at += n;
        return out;
    }
    std::uint64_t word()
    {
        std::uint64_t w = 0;
        // With fewer than eight bytes left, only those are copied and the rest of the word stays
        // zero.
        const std::string b = bytes(8);
        std::memcpy(&w, b.data(), b.size());
        return w;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// The type byte is taken first, then what that type needs: the bytes 1 and 5 give small[5], the
// integer 255. At the end of the input the type byte reads as 0, so the value is NULL.
Value valueFrom(Input &in)
{
    // Many of these stand on either side of the limits of 16 and 32 bits, such as 2147483647 and
    // 2147483648, where clamped() starts to change the number.
    static constexpr std::int64_t small[16] = {0,
                                               1,
                                               -1,
                                               2,
                                               7,
                                               255,
                                               256,
                                               32767,
                                               32768,
                                               -32769,
                                               2147483647,
                                               2147483648LL,
                                               -2147483648LL,
                                               -2147483649LL,
                                               4294967296LL + 5,
                                               std::numeric_limits<std::int64_t>::max()};
    Value v;
    switch (in.byte() % 6) {
    case 0:
        break;
    case 1:
        v.type = SQLITE_INTEGER;
        v.integer = small[in.byte() % 16];
        break;
    case 2:
        v.type = SQLITE_INTEGER;
        v.integer = std::int64_t(in.word());
        break;
    case 3: {
        v.type = SQLITE_FLOAT;
        const std::uint64_t w = in.word();
        // Any bit pattern may come up, infinities and NaN included. SQLite stores a NaN as NULL,
        // one reason why the expected rows are read back from the file and not taken from here.
        std::memcpy(&v.real, &w, sizeof w);
        break;
    }
    case 4:
        v.type = SQLITE_TEXT;
        // The length byte is consumed before the text it measures. Lengths run from 0 to 39, so
        // some texts are longer than the 30 bytes of a name and have to be cut.
        v.bytes = in.bytes(in.byte() % 40);
        break;
    default:
        v.type = SQLITE_BLOB;
        v.bytes = in.bytes(in.byte() % 40);
        break;
    }
    return v;
}

// Parameters count from 1. An empty string still has a data pointer, so an empty text or blob is
// bound as such and not as NULL.
void bind(sqlite3_stmt *stmt, int param, const Value &v)
{
    switch (v.type) {
    case SQLITE_INTEGER:
        sqlite3_bind_int64(stmt, param, v.integer);
        break;
    case SQLITE_FLOAT:
        sqlite3_bind_double(stmt, param, v.real);
        break;
    case SQLITE_TEXT:
        // SQLITE_TRANSIENT makes SQLite take its own copy. The caller binds temporaries that are
        // gone before the statement is stepped, so a mere pointer to their bytes would dangle.
        sqlite3_bind_text64(stmt, param, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    case SQLITE_BLOB:
        sqlite3_bind_blob64(stmt, param, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT);
        break;
    default:
        sqlite3_bind_null(stmt, param);
        break;
    }
}

// A row as it stands in the file, read back through plain SQLite.
struct Row {
    // This is the number the driver reports as position(). The values after it follow the SELECT:
    // identifier, first name, last name, gender, so values[0] decides the record's ID.
    std::int64_t rowid = 0;
    Value values[4];
};

// The type is asked before the value is fetched, since SQLite leaves it undefined after a
// conversion. Text is fetched as a blob, so ill-formed UTF-8 arrives byte for byte.
Value columnValue(sqlite3_stmt *stmt, int column)
{
    Value v;
    v.type = sqlite3_column_type(stmt, column);
    if (v.type == SQLITE_INTEGER)
        v.integer = sqlite3_column_int64(stmt, column);
    else if (v.type == SQLITE_FLOAT)
        v.real = sqlite3_column_double(stmt, column);
    else if (v.type != SQLITE_NULL)
        v.bytes.assign(static_cast<const char *>(sqlite3_column_blob(stmt, column)),
                       std::size_t(sqlite3_column_bytes(stmt, column)));
    return v;
}

// Collects the first column of each row in the order the query gives, so the ORDER BY in the text
// is the order expected of the driver.
std::vector<std::int64_t> rowids(const Db &db, const char *sql)
{
    std::vector<std::int64_t> out;
    sqlite3_stmt *stmt = nullptr;
    // One of the queries sorts by the collation W1252_ES_NOCASE. SQLite refuses to prepare it on a
    // connection where that collation is not registered.
    fuzz::require(sqlite3_prepare_v2(db.db, sql, -1, &stmt, nullptr) == SQLITE_OK, "a plain query",
                  [&] { return sql; });
    while (sqlite3_step(stmt) == SQLITE_ROW)
        out.push_back(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    return out;
}

// A real as SQLite's integer of it: toward zero, the ends of the range beyond them.
std::int64_t integerOf(double d)
{
    // As a double this literal is 2 to the 63rd, one more than the largest integer, so the two
    // tests catch every real, infinities too, whose cast would be undefined. A NaN would pass
    // both, but none comes back out of SQLite.
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    // The cast drops the fraction: 2.9 becomes 2 and -2.9 becomes -2.
    return std::int64_t(d);
}

// Holds the number at the nearer end of 32 bits and does not wrap it: 4294967301 becomes
// 2147483647, where a plain cast would give 5.
std::int32_t clamped(std::int64_t v)
{
    return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

// The record the README's rule makes of a row.
PEO::RECORD expectedRecord(const Row &row)
{
    PEO::RECORD r;
    const Value &id = row.values[0];
    if (id.type == SQLITE_INTEGER) {
        r.ID = clamped(id.integer);
    } else if (id.type == SQLITE_FLOAT) {
        // Two steps: the real becomes a 64-bit integer, then is held to 32 bits. 1e300 so ends as
        // 2147483647.
        r.ID = clamped(integerOf(id.real));
    } else {
        // A row at rowid 3 whose identifier is NULL, text or a blob gets the ID -3.
        r.ID = -clamped(row.rowid); // not a number: minus its position
    }
    rt::String<30> *texts[2] = {&r.FIRSTNAME, &r.LASTNAME};
    for (int f = 1; f <= 3; ++f) {
        const Value &v = row.values[f];
        std::string text = v.type == SQLITE_TEXT || v.type == SQLITE_BLOB ? ref::toCp1252(v.bytes) : std::string();
        // The types are those the file holds, not those that were bound: numbers bound to these
        // columns must have become text when SQLite stored them.
        fuzz::require(v.type != SQLITE_INTEGER && v.type != SQLITE_FLOAT, "a text column holds no number");
        char *out = f < 3 ? texts[f - 1]->data : r.GENDER.data;
        const std::size_t width = f < 3 ? 30 : 1;
        // The cut comes after the conversion to code page 1252, so 30 counts characters of one
        // byte each. Cutting the UTF-8 first would lose part of a text with accents.
        text.resize(std::min(text.size(), width));
        // Blanks go in first, so "Ana" ends as three letters and 27 blanks, and NULL as blanks
        // alone. The comparisons go by memcmp, so the padding has to match too.
        std::memset(out, ' ', width);
        std::memcpy(out, text.data(), text.size());
    }
    return r;
}

std::string shownRecord(const PEO::RECORD &r)
{
    return std::to_string(r.ID) + " " + fuzz::shown({r.FIRSTNAME.data, 30}) + " " + fuzz::shown({r.LASTNAME.data, 30})
        + " " + fuzz::shown({r.GENDER.data, 1});
}

// The order of the members matters: file is built from session and the address of image, so both
// must exist before it. Records read through file are then found in image.
struct Handle {
    drv::KeyedSession session;
    PEO::RECORD image;
    drv::KeyedFile file{session, Dct::people(), &image};
};
// Both are made once in LLVMFuzzerInitialize and serve every input: handle is the driver under
// test, plain writes the rows and tells what SQLite holds.
Handle *handle;
Db *plain;

// Reads one order to its end, one burst or closing the reads between records.
std::vector<std::int64_t> readOrder(int key, bool forward, bool pauses, const std::vector<Row> &rows)
{
    drv::KeyedFile &file = handle->file;
    // The starting point is set once, and the steps below go on from it to the far end.
    if (forward)
        file.set(key);
    else
        file.setLast(key);
    std::vector<std::int64_t> seen;
    for (;;) {
        // The reads are closed before every step, the first included, so the driver has to find
        // its place again without an open read to go on from.
        if (pauses)
            drv::KeyedSession::closeAllReads();
        const drv::Result r = forward ? file.next() : file.previous();
        // A failed step is the only way out of the loop. Any code but NoMoreRecords is an error
        // and must not pass for the end.
        if (!r) {
            fuzz::require(r.code == drv::NoMoreRecords, "a read ends at the end",
                          [&] { return r.driverText.toStdString(); });
            break;
        }
        // Keeps a driver that goes round in circles from looping for ever. With two rows the
        // fourth record fails here; a single extra or repeated one is caught when the caller
        // compares the orders.
        fuzz::require(seen.size() <= rows.size(), "no row is read twice", [&] {
            return "key " + std::to_string(key) + (forward ? " forwards" : " backwards")
                + (pauses ? " with pauses" : "");
        });
        seen.push_back(file.position());
        // A position that matches no row is passed over here, as the caller's comparison of the
        // whole order shows it.
        for (const Row &row : rows) {
            if (row.rowid == file.position()) {
                const PEO::RECORD want = expectedRecord(row);
                fuzz::require(std::memcmp(&handle->image, &want, sizeof want) == 0, "a row reads as the rule says",
                              [&] { return shownRecord(handle->image) + "\nexpected\n" + shownRecord(want); });
            }
        }
    }
    // Turned round, a backward read can be held against the same list as a forward one. Rows with
    // equal keys must therefore come out exactly mirrored as well.
    if (!forward)
        std::reverse(seen.begin(), seen.end());
    return seen;
}

std::string shownIds(const std::vector<std::int64_t> &ids)
{
    std::string out;
    for (const std::int64_t id : ids)
        out += std::to_string(id) + " ";
    return out;
}

} // namespace

// The steps depend on their order: the scratch directory comes first because PEO.db is a relative
// name, and the plain connection last because the driver has to create the table it works on.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    fuzz::enterScratchDirectory("tablevalues");
    fuzz::refuseMessageBoxes();
    QFile::remove(QStringLiteral("PEO.db"));
    handle = new Handle;
    fuzz::require(handle->file.create().ok(), "PEO.db is made");
    fuzz::require(handle->file.open(drv::ReadWrite | drv::DenyNone).ok(), "PEO.db opens");
    plain = new Db(QStringLiteral("PEO.db"));
    return 0;
}

// Each input replaces all the rows through the plain connection, reads back what was stored and
// measures the driver against that. An empty input is a case too: the checks then run on an empty
// table.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Input in(data, size);
    // A read left open by the input before could hold up the commit below or go on seeing the old
    // rows.
    drv::KeyedSession::closeAllReads();
    fuzz::require(plain->exec("BEGIN; DELETE FROM PEO"), "the table is emptied");
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(plain->db, "INSERT INTO PEO(ID, FIRSTNAME, LASTNAME, GENDER) VALUES(?1, ?2, ?3, ?4)", -1,
                       &insert, nullptr);
    // A row once begun is always completed: when the bytes run out, its remaining values are NULL.
    // A single byte 0 thus gives one row of four NULLs.
    for (int n = 0; n < 6 && in.more(); ++n) {
        for (int f = 1; f <= 4; ++f)
            bind(insert, f, valueFrom(in));
        sqlite3_step(insert); // a repeated identifier is refused by its key; the row is left out
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    fuzz::require(plain->exec("COMMIT"), "the rows are written");

    std::vector<Row> rows;
    sqlite3_stmt *stmt = nullptr;
    // What was bound is not what is expected: SQLite may convert a value to suit its column, and a
    // refused row is not there at all.
    sqlite3_prepare_v2(plain->db, "SELECT rowid, ID, FIRSTNAME, LASTNAME, GENDER FROM PEO ORDER BY rowid", -1, &stmt,
                       nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        Row row;
        row.rowid = sqlite3_column_int64(stmt, 0);
        for (int f = 0; f < 4; ++f)
            row.values[f] = columnValue(stmt, f + 1);
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);

    // The order for a key stands at key + 1, so -1 is the file's own order. ID <> 0 leaves out
    // NULL as well as 0, since a comparison with NULL is not true. The rowid settles ties.
    const std::vector<std::int64_t> orders[3] = {
        rowids(*plain, "SELECT rowid FROM PEO ORDER BY rowid"),
        rowids(*plain, "SELECT rowid FROM PEO WHERE ID <> 0 ORDER BY ID, rowid"),
        rowids(*plain, "SELECT rowid FROM PEO ORDER BY LASTNAME COLLATE W1252_ES_NOCASE, rowid"),
    };
    // Three orders, two directions, with and without pauses: twelve passes over the same rows.
    for (int key = -1; key <= 1; ++key) {
        for (const bool forward : {true, false}) {
            for (const bool pauses : {false, true}) {
                const std::vector<std::int64_t> seen = readOrder(key, forward, pauses, rows);
                fuzz::require(seen == orders[key + 1], "every row the order holds is read once, in its place", [&] {
                    return "key " + std::to_string(key) + (forward ? " forwards" : " backwards")
                        + (pauses ? " with pauses: " : ": ") + shownIds(seen) + " expected "
                        + shownIds(orders[key + 1]);
                });
            }
        }
    }

    // Each by its position; the browse by identifier lists those whose
    // identifier is no number.
    const fw::KeyOrder byId(Dct::people(), PEO::KeyId);
    // The records lie end to end in rowid order, so record i starts at i * sizeof(PEO::RECORD),
    // which is how the sorted indexes are turned into addresses below.
    std::vector<char> images;
    for (const Row &row : rows) {
        fuzz::require(handle->file.get(row.rowid).ok(), "a row is found by its position");
        const PEO::RECORD want = expectedRecord(row);
        fuzz::require(std::memcmp(&handle->image, &want, sizeof want) == 0, "a row read by position reads as the rule");
        // The record no longer shows that its identifier was no number, only a negative ID, so the
        // type is taken from the row.
        const int idType = row.values[0].type;
        if (idType == SQLITE_NULL || idType == SQLITE_TEXT || idType == SQLITE_BLOB)
            fuzz::require(byId.holds(reinterpret_cast<const char *>(&handle->image)),
                          "the browse lists a row whose identifier is no number");
        const auto *bytes = reinterpret_cast<const char *>(&handle->image);
        images.insert(images.end(), bytes, bytes + sizeof(PEO::RECORD));
    }
    for (const int key : {PEO::KeyId, PEO::KeyLastName}) {
        const fw::KeyOrder order(Dct::people(), key);
        const std::vector<int> sorted = order.sort(images.data(), int(rows.size()));
        // Comparing neighbours is enough to prove the order. Equal keys are allowed, and with
        // fewer than two rows there is nothing to compare.
        for (std::size_t i = 1; i < sorted.size(); ++i)
            fuzz::require(order.compare(images.data() + std::size_t(sorted[i - 1]) * sizeof(PEO::RECORD),
                                        images.data() + std::size_t(sorted[i]) * sizeof(PEO::RECORD))
                              <= 0,
                          "the browse sorts the rows it holds");
    }

    // Stays empty when no identifier is above zero, and lastAutoNumber() must then be empty too:
    // the two are compared as optionals, so an empty one does not equal 0.
    std::optional<std::int64_t> highest;
    for (const Row &row : rows) {
        const Value &id = row.values[0];
        if (id.type != SQLITE_INTEGER && id.type != SQLITE_FLOAT)
            continue;
        // Reals count by their integer part: 41.7 counts as 41, and 0.5 becomes 0 and is left out.
        // The number is not held to 32 bits here, unlike the record's ID.
        const std::int64_t n = id.type == SQLITE_INTEGER ? id.integer : integerOf(id.real);
        if (n > 0 && (!highest || n > *highest))
            highest = n;
    }
    drv::KeyedBulkInsert bulk(handle->session, handle->file);
    fuzz::require(bulk.begin(1000).ok(), "a load can begin");
    fuzz::require(bulk.lastAutoNumber() == highest, "the next identifier follows the highest number", [&] {
        return std::to_string(bulk.lastAutoNumber().value_or(0)) + " expected " + std::to_string(highest.value_or(0));
    });
    // Undone before the check, which must find just the rows written above.
    fuzz::require(bulk.rollback().ok(), "the load is undone");

    // The check (--check) finds the table its own and sound: SQLite wrote
    // every index, whatever the values.
    drv::FileCheck report;
    fuzz::require(handle->file.check(report).ok(), "the file can be checked");
    fuzz::require(report.state == drv::FileCheck::State::Ours, "the check takes the file as the table", [&] {
        return report.why;
    });
    // front() needs a finding to exist, so it has to stay inside the lambda and not be worked out
    // beforehand.
    fuzz::require(report.findings.empty(), "the check finds nothing wrong", [&] {
        return report.findings.front().detail;
    });
    fuzz::require(report.records == std::int64_t(rows.size()), "the check counts every row");
    // The handle serves the next input as well, so it is left open in the same mode that
    // LLVMFuzzerInitialize chose.
    fuzz::require(handle->file.open(drv::ReadWrite | drv::DenyNone).ok(), "PEO.db opens again after the check");
    return 0;
}
