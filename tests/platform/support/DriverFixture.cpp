/*
 * Builds table definitions and record images for a people file and hands them to the driver. An
 * image begins as blank() in the record size; putText() and putNumber() then overwrite the place
 * that Field() finds by column name, keeping the length. A finished image is copied into the
 * handle's buffer with load() before add(), which takes the record from that buffer. The
 * definitions are static and shared between calls.
 */
#include "platform/support/DriverFixture.h"

#include "common/TestStore.h"
#include "platform/drivers/KeyedFile.h"

#include <sqlite3.h>

#include <QFile>
#include <QtEndian>

#include <cstring>

using namespace drv;

namespace {
TableDef makePeople(const char *label, Journal journal)
{
    // The fields lie end to end, 4 + 30 + 30 + 1 = 65 bytes, so a changed size moves the offsets
    // after it and the record size. Keys name their fields by position in the list: 0 is ID, 2 is
    // LASTNAME.
    return TableDef{label,
                    "PEO",
                    "PEO",
                    65,
                    {{"PEO:ID", "ID", FieldType::Long, 0, 4},
                     {"PEO:FIRSTNAME", "FIRSTNAME", FieldType::String, 4, 30},
                     {"PEO:LASTNAME", "LASTNAME", FieldType::String, 34, 30},
                     {"PEO:GENDER", "GENDER", FieldType::String, 64, 1}},
                    {KeyDef{.label = "PEO:KeyId",
                            .name = "KeyId",
                            .fields = {0},
                            .unique = true,
                            .noCase = true,
                            .excludeEmpty = true,
                            .autoNumber = true},
                     KeyDef{.label = "PEO:KeyLastName", .name = "KeyLastName", .fields = {2}, .noCase = true}},
                    journal,
                    ""};
}
} // namespace

const TableDef &People(Journal journal)
{
    // The table tst_keyed_home keeps beside it.
    static const TableDef wal = [] {
        TableDef d = makePeople("people", Journal::Wal);
        d.guests = {"NOTAS"};
        return d;
    }();
    static const TableDef rollback = makePeople("people", Journal::Rollback);
    return journal == Journal::Wal ? wal : rollback;
}

const TableDef &AliasPeople()
{
    static const TableDef def = makePeople("A_PEOPLE", Journal::Wal);
    return def;
}

QByteArray blank(const TableDef &def, char fill)
{
    return QByteArray(def.recordSize, fill);
}

const FieldDef &Field(const TableDef &def, const char *column)
{
    for (const FieldDef &field : def.fields) {
        if (std::strcmp(field.column, column) == 0)
            return field;
    }
    qFatal("table %s has no column %s", def.label, column);
}

void putText(QByteArray &image, const FieldDef &field, const QByteArray &text)
{
    const char pad = field.type == FieldType::CString ? '\0' : ' ';
    // Ana in a field of 30 becomes Ana and 27 blanks; replacing 30 bytes by 30 leaves later
    // offsets where they were.
    image.replace(field.offset, field.size, text.left(field.size).leftJustified(field.size, pad));
}

void putNumber(QByteArray &image, const FieldDef &field, qint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    // Little-endian puts the low bytes first, so the first field.size bytes are the number itself:
    // 7 in 4 bytes is 07 00 00 00. The field may be at most 8 bytes.
    image.replace(field.offset, field.size, QByteArray(bytes, field.size));
}

QByteArray fieldBytes(const QByteArray &image, const FieldDef &field)
{
    return image.mid(field.offset, field.size);
}

QByteArray Person(qint32 id, const QByteArray &last, const QByteArray &first, char gender)
{
    const TableDef &def = People();
    QByteArray image = blank(def);
    putNumber(image, Field(def, "ID"), id);
    putText(image, Field(def, "FIRSTNAME"), first);
    putText(image, Field(def, "LASTNAME"), last);
    putText(image, Field(def, "GENDER"), QByteArray(1, gender));
    return image;
}

qint32 idOf(const char *image)
{
    return qFromLittleEndian<qint32>(image + Field(People(), "ID").offset);
}

void fill(const TableDef &def, const QList<QByteArray> &images)
{
    KeyedSession session;
    QByteArray record = blank(def);
    KeyedFile file(session, def, record.data());
    VERIFY_OK(file.create());
    VERIFY_OK(file.open());
    for (const QByteArray &image : images) {
        load(record, image);
        VERIFY_OK(file.add());
    }
}

QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void load(QByteArray &record, const QByteArray &image)
{
    // Copies as many bytes as the buffer has, so the image must be at least as long.
    std::memcpy(record.data(), image.constData(), static_cast<std::size_t>(record.size()));
}

bool isLockTimeout(const Result &r)
{
    if (teststore::onServer())
        return r.driverText.contains(QLatin1String("SQLSTATE 55P03"));
    // The low byte is SQLite's primary code; extended codes add a higher byte, as in
    // SQLITE_BUSY_SNAPSHOT, 517, where 517 & 0xFF = 5.
    return (r.driverCode & 0xFF) == SQLITE_BUSY;
}

QString describe(const Result &r)
{
    return QStringLiteral("code %1 (%2), driver %3: %4").arg(r.code).arg(r.text).arg(r.driverCode).arg(r.driverText);
}
