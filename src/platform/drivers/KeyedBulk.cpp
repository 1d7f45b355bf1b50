#include "platform/drivers/KeyedBulk.h"

#include "platform/drivers/KeyedFile.h"
#include "platform/drivers/Store.h"

namespace drv {

KeyedBulkInsert::KeyedBulkInsert(KeyedSession &session, KeyedFile &file) : d(session.d->newBulkInsert(*file.d)) { }

KeyedBulkInsert::~KeyedBulkInsert()
{
    if (d->active())
        d->rollback();
}

Result KeyedBulkInsert::begin(int timeoutMs, const std::vector<KeyedFile *> &alongside)
{
    std::vector<StoreFile *> files;
    for (KeyedFile *file : alongside)
        files.push_back(file ? file->d.get() : nullptr);
    return d->begin(timeoutMs, files);
}

std::optional<std::int64_t> KeyedBulkInsert::lastAutoNumber() const
{
    return d->lastAutoNumber();
}

bool KeyedBulkInsert::tableWasEmpty() const
{
    return d->tableWasEmpty();
}

Result KeyedBulkInsert::add(const void *image)
{
    return d->add(image);
}

Result KeyedBulkInsert::commit()
{
    return d->commit();
}

Result KeyedBulkInsert::rollback()
{
    return d->rollback();
}

bool KeyedBulkInsert::active() const
{
    return d->active();
}

std::optional<std::int64_t> KeyedBulkInsert::refusedRecord() const
{
    return d->refusedRecord();
}

} // namespace drv
