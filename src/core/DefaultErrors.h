#pragma once

#include "platform/framework/messages/ErrorStatusClass.h"

#include <span>

namespace traspaso {

// The program's message table, loaded into GlobalErrors at start-up: every
// entry by id with its severity, Spanish title and text. Texts are kept
// character for character, typos and trailing blanks included, because they
// are what the user has always been shown.
std::span<const fw::ErrorEntry> DefaultErrors();

} // namespace traspaso
