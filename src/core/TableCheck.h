#pragma once

#include <cstdio>

namespace traspaso {

// `traspaso --check`: every table file of the dictionary in the current
// directory looked over through the driver (KeyedFile::check), one line
// each on out. A key found wrong is rebuilt after the line has said so, and
// a restored file without the program's mark is taken as a read-write open
// takes it; a file that is not one of the program's tables, or that is
// damaged, is named and left exactly as it was. Needs no display.
// Returns 0 when every file was sound (or not there yet), 1 otherwise.
int checkTables(std::FILE *out);

} // namespace traspaso
