#pragma once

#include "common/Fixture.h"

#include "core/Thread.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The map of "PEO" that most loads use: first name, last name, gender.
void AddNamesMap(Thread &t);

// The people as stored in PEO.db, "id|first|last|gender" each, in identifier order.
QStringList StoredPeople();

// Writes the bytes as a file in the current directory; returns its name.
QString WriteFile(const QString &name, const QByteArray &bytes);
