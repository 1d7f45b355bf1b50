#include "platform/drivers/postgres/PgServer.h"

#include <cctype>
#include <optional>
#include <vector>

namespace drv::pg {

namespace {

constexpr char kPasswordHere[] =
    "la cadena de conexión del servidor lleva una contraseña; la contraseña va en ~/.pgpass, en el "
    "archivo que indique PGPASSFILE o en un servicio de pg_service.conf (service=traspaso), nunca en "
    "la línea de órdenes ni en traspaso.INI";

bool isUri(std::string_view text)
{
    return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// The URI without its schema parameters; the last one's value in schema.
std::optional<std::string> stripUri(std::string_view text, std::optional<std::string> &schema)
{
    const std::size_t question = text.find('?');
    if (question == std::string_view::npos)
        return std::string(text);
    std::string kept(text.substr(0, question));
    std::string_view query = text.substr(question + 1);
    std::string params;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view param = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const std::size_t equals = param.find('=');
        if (equals != std::string_view::npos && param.substr(0, equals) == "schema") {
            std::optional<std::string> value = percentDecoded(param.substr(equals + 1));
            if (!value)
                return std::nullopt;
            schema = std::move(*value);
            continue;
        }
        if (!params.empty())
            params += '&';
        params += param;
    }
    return params.empty() ? kept : kept + "?" + params;
}

// A keyword = value string without its schema pairs, read as libpq reads
// it: a value is a run of non-blanks or a quoted string, and a backslash
// takes the character after it as it is.
std::optional<std::string> stripKeywords(std::string_view text, std::optional<std::string> &schema)
{
    std::string kept;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && isSpace(text[i]))
            ++i;
        if (i >= n)
            break;
        const std::size_t start = i;
        while (i < n && !isSpace(text[i]) && text[i] != '=')
            ++i;
        const std::string_view keyword = text.substr(start, i - start);
        while (i < n && isSpace(text[i]))
            ++i;
        if (i >= n || text[i] != '=')
            return std::nullopt;
        ++i;
        while (i < n && isSpace(text[i]))
            ++i;
        std::string value;
        if (i < n && text[i] == '\'') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == '\\' && i + 1 < n) {
                    value += text[i + 1];
                    i += 2;
                } else if (text[i] == '\'') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    value += text[i++];
                }
            }
            if (!closed)
                return std::nullopt;
        } else {
            while (i < n && !isSpace(text[i])) {
                if (text[i] == '\\' && i + 1 < n)
                    ++i;
                value += text[i++];
            }
        }
        if (keyword == "schema") {
            schema = std::move(value);
            continue;
        }
        if (!kept.empty())
            kept += ' ';
        kept += text.substr(start, i - start);
    }
    return kept;
}

} // namespace

ParsedServer parseServer(std::string_view text, std::string_view schemaDefault)
{
    ParsedServer parsed;
    std::optional<std::string> schema;
    const std::optional<std::string> stripped = isUri(text) ? stripUri(text, schema) : stripKeywords(text, schema);
    if (!stripped) {
        parsed.error = "la cadena de conexión del servidor no se puede leer (un valor sin cerrar o un \"=\" que falta)";
        return parsed;
    }
    char *why = nullptr;
    PQconninfoOption *options = PQconninfoParse(stripped->c_str(), &why);
    if (!options) {
        std::string reason = why ? why : "out of memory";
        PQfreemem(why);
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
            reason.pop_back();
        parsed.error = "la cadena de conexión del servidor no se puede leer: " + reason;
        return parsed;
    }
    bool password = false;
    for (const PQconninfoOption *o = options; o->keyword; ++o) {
        if (std::string_view(o->keyword) == "password" && o->val && *o->val)
            password = true;
    }
    PQconninfoFree(options);
    if (password) {
        parsed.error = kPasswordHere;
        return parsed;
    }
    parsed.server.conninfo = *stripped;
    parsed.server.schema = schema ? *schema : !schemaDefault.empty() ? std::string(schemaDefault) : kDefaultSchema;
    if (parsed.server.schema.empty())
        parsed.error = "el esquema del servidor no tiene nombre";
    else if (parsed.server.schema.size() > kMaxName)
        parsed.error = "el nombre del esquema del servidor pasa de los 63 bytes que admite un nombre allí";
    else if (parsed.server.schema.find('\0') != std::string::npos)
        parsed.error = "el nombre del esquema del servidor lleva un byte NUL";
    return parsed;
}

ConnPtr connect(const Server &server, std::string &error)
{
    // The user's own settings win over ours but the encoding: every text
    // travels as UTF-8. A server that is gone is noticed: TCP keepalives,
    // and a wait for the connection that ends.
    const char *keywords[] = {"connect_timeout", "application_name", "keepalives_idle", "keepalives_interval",
                              "keepalives_count", "dbname", "client_encoding", nullptr};
    const char *values[] = {"10", "traspaso", "30", "10", "3", server.conninfo.c_str(), "UTF8", nullptr};
    ConnPtr conn(PQconnectdbParams(keywords, values, 1));
    if (!conn) {
        error = "out of memory";
        return nullptr;
    }
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        error = PQerrorMessage(conn.get());
        while (!error.empty() && (error.back() == '\n' || error.back() == ' '))
            error.pop_back();
        // libpq may end its message with a line for each address it tried.
        for (char &c : error) {
            if (c == '\n')
                c = ' ';
        }
        return nullptr;
    }
    // Notices (an identifier cut short, a table that is already there) are
    // the driver's business, never the user's terminal.
    PQsetNoticeProcessor(
        conn.get(), [](void *, const char *) {}, nullptr);
    return conn;
}

} // namespace drv::pg
