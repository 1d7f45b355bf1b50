#pragma once

#include "platform/drivers/DriverTypes.h"

// The layouts of the tables as the driver and reflection see them: fields by
// number with their labels, types and offsets, and the keys in declaration order.
namespace Dct {

const drv::TableDef &people();
const drv::TableDef &A_PEOPLE();
const drv::TableDef &IDCAMPOS();
const drv::TableDef &MENUS();
const drv::TableDef &USUSU();
const drv::TableDef &USXMN();
// The journal of loads, kept in PEO's file.
const drv::TableDef &CARGAS();
const drv::TableDef &CARGASREG();

} // namespace Dct
