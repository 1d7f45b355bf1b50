#pragma once

#include <optional>

namespace traspaso {

// The program's command line: traspaso [--data-dir DIR] [--server CONNINFO],
// traspaso --copy-to-server CONNINFO [--data-dir DIR], --help, --version,
// --check [--data-dir DIR] (core/TableCheck.h: its lines on stdout, 0 or 1).
// It is read before the windowing system starts, so each of these works
// without a display. Returns the exit code when the program ends here:
// 0 after --help or --version (printed on stdout); 2 after an option or an
// argument it does not know (the error and the usage on stderr), or a DIR
// that is empty, a dangling link, or cannot be made or written (one line on
// stderr), all worded in Spanish as the interface is. Otherwise returns
// nothing, and DIR, made if it was missing, is the current directory: the
// tables and traspaso.INI are relative names. Without --data-dir the
// program works in the directory where it was started. The store is chosen
// then (core/ServerChoice.h): a server that is refused or cannot be reached
// ends the program with 1; --copy-to-server ends it after the copy.
std::optional<int> takeCommandLine(int argc, char **argv);

} // namespace traspaso
