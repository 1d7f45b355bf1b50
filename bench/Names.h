#pragma once

// Names as a Spanish office has them, for the files and tables the benches
// load and list: many thousands of last names, a quarter of them with an
// accented letter or an Ñ, some of two words; first names of both kinds.
// All UTF-8, all made the same way on every run.

#include <QString>

#include <string>
#include <vector>

// At least 12,000 distinct last names, every fourth one accented.
const std::vector<std::string> &lastNames();
const std::vector<std::string> &firstNames();
// How many of the names hold a letter beyond ASCII.
std::size_t accentedCount(const std::vector<std::string> &names);

// A file of `lines` lines "id;first name;last name;gender", identifiers
// from firstId on, names drawn from the lists above (the same draw on
// every run).
void writePeopleFile(const QString &path, long lines, long firstId = 1);
