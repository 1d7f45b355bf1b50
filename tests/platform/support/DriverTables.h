#pragma once

#include "platform/drivers/DriverTypes.h"

#include <QByteArray>

// The people table as the dictionary declares it, for the driver's suites
// and helper programs. Handles keep their definition by reference, so these
// live as long as the program.
const drv::TableDef &People(drv::Journal journal = drv::Journal::Wal);
// The same file under the alias's label.
const drv::TableDef &AliasPeople();

// Copies into the buffer that a handle reads into: assigning a QByteArray
// would hand the handle's buffer over and leave it pointing at freed memory.
void Load(QByteArray &record, const QByteArray &image);
