#pragma once

#include "core/FieldMap.h"

// The loader reads the field map through core, where the export reads it too.
namespace loader {

using traspaso::fieldNumbers;
using traspaso::MapRow;
using traspaso::readFieldMap;
using traspaso::walkFieldMap;

} // namespace loader
