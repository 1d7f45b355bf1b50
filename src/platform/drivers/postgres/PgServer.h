#pragma once

#include "platform/drivers/postgres/PgClient.h"

#include <string>
#include <string_view>

// Which server and schema the store works on, and how a connection is made.
namespace drv::pg {

inline constexpr char kDefaultSchema[] = "traspaso";
// The longest name the server keeps whole.
inline constexpr std::size_t kMaxName = 63;

struct Server {
    std::string conninfo; // as libpq takes it: the user's, without schema=
    std::string schema;
};

// A connection string as the user gave it: schema= taken out (the server's
// libpq refuses a keyword it does not know), and checked. error says what is
// wrong, in a line for the user (never quoting a password); empty when fine.
// A schema= in the string wins over schemaDefault, which wins over
// kDefaultSchema.
struct ParsedServer {
    Server server;
    std::string error;
};
ParsedServer parseServer(std::string_view text, std::string_view schemaDefault);

// A new connection, UTF-8 on the wire; null with error set when it fails.
ConnPtr connect(const Server &server, std::string &error);

} // namespace drv::pg
