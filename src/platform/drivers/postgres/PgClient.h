#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Thin ownership and error layer over libpq, private to the PostgreSQL store.
namespace drv::pg {

struct ConnCloser {
    void operator()(PGconn *conn) const { PQfinish(conn); }
};
using ConnPtr = std::unique_ptr<PGconn, ConnCloser>;

struct ResultClearer {
    void operator()(PGresult *result) const { PQclear(result); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultClearer>;

// What the server or libpq said when a call failed: the SQLSTATE (empty when
// libpq had none), the message, and whether the connection is gone.
class Error : public std::exception {
public:
    Error(std::string sqlState, std::string text, bool lost = false);
    static Error fromResult(PGconn *conn, const PGresult *result);

    const std::string &sqlState() const { return m_state; }
    const std::string &text() const { return m_text; }
    bool connectionLost() const { return m_lost; }
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_state;
    std::string m_text;
    bool m_lost;
};

// "name" with embedded quotes doubled: a schema from the user and names from
// the table definitions go into SQL only so.
std::string quote(std::string_view identifier);
// 'text' with embedded quotes doubled, for the few places where SQL takes no
// parameter (a function body, SET): values are otherwise always bound.
std::string literal(std::string_view text);

// Parameters of one statement, text or binary, kept alive until it has run.
class Params {
public:
    void addInt(std::int64_t value);
    void addText(std::string_view utf8);
    void addBinary(std::string_view bytes);
    int count() const { return static_cast<int>(m_values.size()); }
    const char *const *values() const { return m_values.data(); }
    const int *lengths() const { return m_lengths.data(); }
    const int *formats() const { return m_formats.data(); }
    void clear();

private:
    void add(std::string value, int format);
    std::deque<std::string> m_storage;
    std::vector<const char *> m_values;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
};

// A value of a text-format result.
std::int64_t intAt(const PGresult *result, int row, int column);
std::string_view textAt(const PGresult *result, int row, int column);

} // namespace drv::pg
