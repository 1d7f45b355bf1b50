/*
 * Forwards the operations of a table handle to the StoreFile that the session's store made for it,
 * so positions, reads and writes are the store's work. The exception is send(), which checks a
 * driver command against the known options first and refuses an unknown one before the store sees
 * it.
 */
#include "platform/drivers/KeyedFile.h"

#include "platform/drivers/Store.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace drv {

namespace {

// Both ends are given to std::equal, so texts of different lengths are unequal and a mere prefix
// does not match. The casts matter because std::tolower is undefined for a negative char.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The driver options the runtime knows: "Recover=<seconds>", "QUICKSCAN=on|off".
bool isDriverOption(std::string_view command)
{
    // The first '=' splits the command: "Recover=30" gives the name Recover and the value 30.
    // Without one, substr takes the whole command as the name and the value stays empty, which
    // both options refuse.
    const auto equals = command.find('=');
    const std::string_view name = command.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : command.substr(equals + 1);
    // The value must be digits alone, so "Recover=", "Recover=-1" and "Recover= 5" are all
    // refused. Its size is not limited here.
    if (equalsNoCase(name, "Recover"))
        return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    return equalsNoCase(name, "QUICKSCAN") && (equalsNoCase(value, "on") || equalsNoCase(value, "off"));
}

} // namespace

KeyedFile::KeyedFile(KeyedSession &session, const TableDef &def, void *record)
    : d(session.d->newFile(def, static_cast<char *>(record)))
{
}

KeyedFile::~KeyedFile() = default;

const TableDef &KeyedFile::def() const
{
    return d->def();
}

void *KeyedFile::record() const
{
    return d->record();
}

QString KeyedFile::fileName() const
{
    return d->fileName();
}

Result KeyedFile::open(int accessMode)
{
    return d->open(accessMode);
}

Result KeyedFile::create()
{
    return d->create();
}

void KeyedFile::close()
{
    d->close();
}

bool KeyedFile::isOpen() const
{
    return d->isOpen();
}

bool KeyedFile::isReadOnly() const
{
    return d->isReadOnly();
}

Result KeyedFile::rebuildKeys()
{
    return d->rebuildKeys();
}

Result KeyedFile::check(FileCheck &report)
{
    return d->check(report);
}

// A refused command fails with DriverError and its own text in the message, and leaves the handle
// as it was.
Result KeyedFile::send(std::string_view command)
{
    if (!isDriverOption(command))
        return fail(DriverError, "unknown driver command: " + std::string(command));
    return d->send(command);
}

void KeyedFile::set(int key)
{
    d->set(key);
}

void KeyedFile::setFrom(int key)
{
    d->setFrom(key);
}

void KeyedFile::setLast(int key)
{
    d->setLast(key);
}

Result KeyedFile::reset(int key, RecordPosition position)
{
    return d->reset(key, position);
}

Result KeyedFile::next()
{
    return d->next();
}

Result KeyedFile::previous()
{
    return d->previous();
}

Result KeyedFile::get(int key)
{
    return d->get(key);
}

Result KeyedFile::get(RecordPosition position)
{
    return d->get(position);
}

RecordPosition KeyedFile::position() const
{
    return d->position();
}

Result KeyedFile::records(std::int64_t &count)
{
    return d->records(count);
}

Result KeyedFile::add()
{
    return d->add();
}

Result KeyedFile::put()
{
    return d->put();
}

Result KeyedFile::remove()
{
    return d->remove();
}

} // namespace drv
