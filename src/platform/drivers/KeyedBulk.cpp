/*
 * Carries out a bulk load by forwarding each step to the store's own insert object, and builds the
 * texts that one form of add() takes. StoredTexts appends every record's text fields to one byte
 * string and notes where each field ends; views into that string are made only once it has stopped
 * growing. Records are added first, then sealed, then handed on one by one through of().
 */
#include "platform/drivers/KeyedBulk.h"

#include "platform/drivers/KeyedFile.h"
#include "platform/drivers/RecordImage.h"
#include "platform/drivers/Store.h"
#include "platform/runtime/Cp1252.h"

namespace drv {

KeyedBulkInsert::KeyedBulkInsert(KeyedSession &session, KeyedFile &file) : d(session.d->newBulkInsert(*file.d)) { }

// A load still active here was never committed, so it is undone; the rollback's result is dropped
// because a destructor has no way to report it.
KeyedBulkInsert::~KeyedBulkInsert()
{
    if (d->active())
        d->rollback();
}

Result KeyedBulkInsert::begin(int timeoutMs, const std::vector<KeyedFile *> &alongside)
{
    std::vector<StoreFile *> files;
    // A null handle keeps its place in the list as a null StoreFile, so the store's begin() is
    // what decides about it.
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

Result KeyedBulkInsert::add(const void *image, std::span<const std::string_view> texts)
{
    return d->addConverted(image, texts);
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

StoredTexts::StoredTexts(StoredTexts &&other) noexcept : m_def(other.m_def)
{
    *this = std::move(other);
}

StoredTexts &StoredTexts::operator=(StoredTexts &&other) noexcept
{
    if (this == &other)
        return *this;
    // The buffer's address is noted before the move: if it differs afterwards, the moved views
    // still point into the old buffer.
    const char *before = other.m_bytes.data();
    m_def = other.m_def;
    m_bytes = std::move(other.m_bytes);
    m_ends = std::move(other.m_ends);
    m_views = std::move(other.m_views);
    // Short texts are moved, not handed over: their views are laid out again.
    if (!m_views.empty() && m_bytes.data() != before)
        seal();
    other.clear();
    return *this;
}

void StoredTexts::add(const void *image)
{
    // Appending may reallocate m_bytes and leave earlier views dangling, so they are dropped and
    // of() lays them out again.
    m_views.clear();
    const char *record = static_cast<const char *>(image);
    for (const FieldDef &field : m_def->fields) {
        if (isText(field.type))
            cp1252::appendUtf8(m_bytes, record + field.offset, textLength(field, record));
        // A number adds no bytes but still gets an end, which keeps the count at one per field: a
        // text "ab" followed by a number gives ends 2, 2.
        m_ends.push_back(m_bytes.size());
    }
}

// A table without fields counts as 0 records, which also avoids dividing by zero.
std::size_t StoredTexts::size() const
{
    return m_def->fields.empty() ? 0 : m_ends.size() / m_def->fields.size();
}

void StoredTexts::seal()
{
    m_views.resize(m_ends.size());
    std::size_t begin = 0;
    for (std::size_t i = 0; i < m_ends.size(); ++i) {
        m_views[i] = std::string_view(m_bytes.data() + begin, m_ends[i] - begin);
        begin = m_ends[i];
    }
}

std::span<const std::string_view> StoredTexts::of(std::size_t record)
{
    if (m_views.size() != m_ends.size())
        seal();
    // With 2 fields, record 1 is the views 2 and 3. The index is not checked, so record must be
    // below size().
    const std::size_t fields = m_def->fields.size();
    return std::span<const std::string_view>(m_views).subspan(record * fields, fields);
}

void StoredTexts::clear()
{
    m_bytes.clear();
    m_ends.clear();
    m_views.clear();
}

} // namespace drv
