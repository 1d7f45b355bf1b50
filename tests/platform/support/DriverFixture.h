#pragma once

#include "common/Db.h"
#include "common/Holder.h"
#include "common/ScratchDir.h"

#include "platform/drivers/DriverTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTest>

// The people table as the dictionary declares it, for the driver's suites
// and helper programs. Handles keep their definition by reference, so these
// live as long as the program.
const drv::TableDef &People(drv::Journal journal = drv::Journal::Wal);
// The same file under the alias's label.
const drv::TableDef &AliasPeople();

// A record image of the table's size with every byte fill.
QByteArray blank(const drv::TableDef &def, char fill = ' ');
// The field of the table kept in that column.
const drv::FieldDef &Field(const drv::TableDef &def, const char *column);
// Text into a field, cut to its size and padded as the field type pads:
// blanks for STRING, zeros for CSTRING.
void putText(QByteArray &image, const drv::FieldDef &field, const QByteArray &text);
// A number into a field, little-endian in the field's size.
void putNumber(QByteArray &image, const drv::FieldDef &field, qint64 value);
// The bytes of a field as the image holds them.
QByteArray fieldBytes(const QByteArray &image, const drv::FieldDef &field);

// A person of People(): the id, the names, the gender.
QByteArray Person(qint32 id, const QByteArray &last, const QByteArray &first = "Ana", char gender = 'F');
// The id of the person in a People() image.
qint32 idOf(const char *image);
inline qint32 idOf(const QByteArray &image)
{
    return idOf(image.constData());
}

// A new file of the table holding the images, added in order, one
// transaction each.
void fill(const drv::TableDef &def, const QList<QByteArray> &images);

// The bytes of a file, or "<missing>".
QByteArray contents(const QString &file);

// Copies into the buffer that a handle reads into: assigning a QByteArray
// would hand the handle's buffer over and leave it pointing at freed memory.
void load(QByteArray &record, const QByteArray &image);

// Whether the store reported a lock held elsewhere past its wait: SQLite's
// SQLITE_BUSY, the server's lock_not_available.
bool isLockTimeout(const drv::Result &r);

// The result in words, for a failed check.
QString describe(const drv::Result &r);

#define VERIFY_OK(expr)                                                                                                \
    do {                                                                                                               \
        const drv::Result r_ = (expr);                                                                                 \
        QVERIFY2(r_.ok(), qPrintable(describe(r_)));                                                                   \
    } while (false)

#define COMPARE_CODE(expr, expected)                                                                                   \
    do {                                                                                                               \
        const drv::Result r_ = (expr);                                                                                 \
        QVERIFY2(r_.code == (expected), qPrintable(describe(r_)));                                                     \
    } while (false)
