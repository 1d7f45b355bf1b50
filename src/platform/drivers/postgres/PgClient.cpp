/*
 * Wraps libpq's raw results in values the PostgreSQL store can use: failures become Error objects
 * with a SQLSTATE and a lost flag, names and texts are quoted for SQL, and Params keeps bound
 * values in the parallel arrays that libpq expects. intAt() and textAt() read cells of a result in
 * text format.
 */
#include "platform/drivers/postgres/PgClient.h"

#include <charconv>

namespace drv::pg {

Error::Error(std::string sqlState, std::string text, bool lost)
    : m_state(std::move(sqlState)), m_text(std::move(text)), m_lost(lost)
{
    while (!m_text.empty() && (m_text.back() == '\n' || m_text.back() == ' '))
        m_text.pop_back();
}

Error Error::fromResult(PGconn *conn, const PGresult *result)
{
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string text = result ? PQresultErrorMessage(result) : "";
    if (text.empty())
        text = PQerrorMessage(conn);
    const bool lost = PQstatus(conn) != CONNECTION_OK;
    std::string sqlState = state ? state : "";
    // libpq reports a connection that went away without a SQLSTATE.
    if (sqlState.empty() && lost)
        sqlState = "08006";
    // Class 08 covers connection failures, and 57P01 is sent when an administrator shuts the
    // session down, so both count as lost even if libpq still shows the connection as good.
    return Error(sqlState, text, lost || sqlState.rfind("08", 0) == 0 || sqlState == "57P01");
}

std::string quote(std::string_view identifier)
{
    std::string out = "\"";
    for (char c : identifier) {
        // A quote inside is doubled: a"b becomes "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string literal(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

void Params::add(std::string value, int format)
{
    m_storage.push_back(std::move(value));
    // The pointer is taken from the stored string, not from the argument. A deque does not move
    // its elements on push_back, so earlier pointers stay valid as parameters are added.
    const std::string &kept = m_storage.back();
    m_values.push_back(kept.data());
    m_lengths.push_back(static_cast<int>(kept.size()));
    m_formats.push_back(format);
}

void Params::addInt(std::int64_t value)
{
    add(std::to_string(value), 0);
}

void Params::addText(std::string_view utf8)
{
    add(std::string(utf8), 0);
}

void Params::addBinary(std::string_view bytes)
{
    add(std::string(bytes), 1);
}

void Params::clear()
{
    m_storage.clear();
    m_values.clear();
    m_lengths.clear();
    m_formats.clear();
}

std::int64_t intAt(const PGresult *result, int row, int column)
{
    const char *text = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    std::int64_t value = 0;
    // A null or non-numeric cell leaves the value at 0.
    std::from_chars(text, text + length, value);
    return value;
}

std::string_view textAt(const PGresult *result, int row, int column)
{
    // The view points into the result and is valid only until that is cleared.
    return {PQgetvalue(result, row, column), static_cast<std::size_t>(PQgetlength(result, row, column))};
}

} // namespace drv::pg
