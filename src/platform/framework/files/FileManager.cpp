/*
 * Stands between a record buffer and the keyed file behind it: it opens the file when an operation
 * first needs it, reads by key or position, validates and writes, and turns driver results into
 * levels and messages. Reads and writes first go through UseFile, which reaches ensureOpen. They
 * share the one buffer of m_file, so code that reads for its own purposes saves the buffer and
 * restores it. Init with a session and a file has to come first, and open must announce the use
 * before an operation is let through. A record added by priming is remembered until insert or
 * cancelAutoInc settles it.
 */
#include "platform/framework/files/FileManager.h"

#include "platform/framework/files/Transaction.h"
#include "platform/framework/messages/FailureMessages.h"
#include "platform/framework/messages/MessageIds.h"
#include "platform/runtime/LogicalThread.h"

#include <algorithm>
#include <cstring>

namespace fw {

namespace {
// The attempts to number and add a record wait this long for other writers
// in all, as long as any transaction waits to start, before the user is asked.
constexpr int kAutoNumberTimeoutMs = 2000;
} // namespace

FileManager::~FileManager() = default;

void FileManager::Init() { }

// Keeps only the addresses of the session and the file, so both must outlive the manager's use of
// them. The key list is emptied because AddKey appends, and registering again after a second Init
// would list the keys twice.
void FileManager::Init(drv::KeyedSession &session, drv::KeyedFile &file, Errors errors)
{
    m_session = &session;
    m_file = &file;
    m_errors = errors;
    LazyOpen = true;
    m_initialised = true;
    // Not yet initialised for use: the first use registers the keys.
    m_usedOnce = false;
    m_keys.clear();
}

// Sets OpenMode, Create and LockRecover again, so a caller's own choice for them lasts only if it
// is made after this call.
void FileManager::initUse()
{
    OpenMode = drv::ReadWrite | drv::DenyNone;
    Create = true;
    LockRecover = 10;
    m_name = QString::fromLatin1(m_file->def().diskName);
    m_usedOnce = true;
}

// Closes the file whatever the count of announced uses, so open has to be called again before the
// next operation.
void FileManager::Kill()
{
    if (m_file && m_file->isOpen())
        m_file->close();
    m_opened = 0;
    m_initialised = false;
}

void FileManager::AddKey(int key, const QString &description, bool autoNumber)
{
    m_keys.push_back({key, description, autoNumber});
}

// The first key flagged for numbering wins; -1 tells callers that the table has none.
int FileManager::autoNumberKey() const
{
    for (const KeyInfo &k : m_keys) {
        if (k.autoNumber)
            return k.key;
    }
    return -1;
}

QString FileManager::keyDescription(int key) const
{
    for (const KeyInfo &k : m_keys) {
        if (k.key == key)
            return k.description;
    }
    return {};
}

Level FileManager::UseFile(UseType use)
{
    if (use == UseType::Initialize || use == UseType::Benign)
        return Benign;
    return ensureOpen();
}

// The base accepts every field; a table's override supplies the checks that validateFields runs.
Level FileManager::ValidateFieldServer(unsigned, bool)
{
    return Benign;
}

// With LazyOpen on, only the count goes up. It is raised before UseFile because ensureOpen refuses
// a table whose count is 0.
Level FileManager::open()
{
    ++m_opened;
    if (!LazyOpen)
        return UseFile(UseType::Uses);
    return Benign;
}

// Uses are counted: after two calls of open, the first close leaves 1 and the file open, the
// second reaches 0 and closes it. The test for above 0 keeps a surplus close from making the count
// negative.
Level FileManager::close()
{
    if (m_opened > 0 && --m_opened == 0 && m_file->isOpen())
        m_file->close();
    return Benign;
}

bool FileManager::isFileOpen() const
{
    return m_file && m_file->isOpen();
}

Level FileManager::ensureOpen()
{
    if (m_opened == 0) {
        SetErrors(drv::fail(drv::FileNotOpen));
        return Throw(Msg::TableNotOpen);
    }
    if (!m_file->isOpen())
        return openFile();
    return Benign;
}

// Each step answers one result code and opens again, so r carries the newest outcome down to the
// next step and one call can pass through several remedies. The read-only try comes after the
// others, and what still fails then is reported as TableOpenFailed.
Level FileManager::openFile()
{
    drv::Result r = m_file->open(OpenMode);
    if (r.code == drv::AccessDenied) {
        m_file->send("Recover=" + std::to_string(LockRecover));
        r = m_file->open(OpenMode);
    }
    if (r.code == drv::FileNotFound && Create) {
        if (drv::Result c = m_file->create(); !c) {
            SetErrors(c);
            return Throw(Msg::TableNotCreated);
        }
        r = m_file->open(OpenMode);
    }
    if (r.code == drv::KeysInvalid) {
        SetErrors(r);
        // The level that Throw returns is not used: the message is raised and the rebuild goes
        // ahead.
        Throw(Msg::KeyInvalid);
        if (drv::Result b = m_file->rebuildKeys(); !b) {
            SetErrors(b);
            return Throw(Msg::KeyNotRebuilt);
        }
        r = m_file->open(OpenMode);
    }
    if (r.code == drv::AccessDenied) {
        SetErrors(r);
        Throw(Msg::WriteDenied);
        r = m_file->open(drv::ReadOnly | drv::DenyNone);
    }
    if (!r) {
        SetErrors(r);
        return Throw(Msg::TableOpenFailed);
    }
    return Benign;
}

void FileManager::SetErrors(const drv::Result &result)
{
    // The last error must be in place before m_errors.SetErrors, which takes the message details
    // from it.
    m_errors.status().thread().lastError() = runtimeError(result);
    m_errors.SetErrors();
}

Level FileManager::Throw(MessageId id)
{
    m_errors.SetFile(m_name);
    return m_errors.throwCaptured(id);
}

Level FileManager::ThrowMessage(MessageId id, const QString &text)
{
    m_errors.SetFile(m_name);
    m_errors.status().messageText = text.left(255);
    return m_errors.throwCaptured(id);
}

// On every read: the copy is refilled in place rather than made anew.
void FileManager::keepAsRead()
{
    const int size = Table().recordSize;
    if (m_asRead.size() != size)
        m_asRead.resize(size);
    std::memcpy(m_asRead.data(), Buffer(), size);
}

// m_key is remembered even when the file does not open; in that case no position is set.
void FileManager::SetKey(int key)
{
    m_key = key;
    if (UseFile() == Benign)
        m_file->set(key);
}

void FileManager::setKeyFrom(int key)
{
    m_key = key;
    if (UseFile() == Benign)
        m_file->setFrom(key);
}

void FileManager::setKeyLast(int key)
{
    m_key = key;
    if (UseFile() == Benign)
        m_file->setLast(key);
}

// Running out of records or finding none is an ordinary outcome: it is kept as the thread's last
// error and raises no message, even with report set. Other failures raise one if report is set.
// The caller gets Notify either way, whatever Throw returned, and can tell the reasons apart only
// by the last error.
Level FileManager::readResult(const drv::Result &r, bool report)
{
    if (r) {
        keepAsRead();
        return Benign;
    }
    if (r.code == drv::NoMoreRecords || r.code == drv::RecordNotFound || !report) {
        m_errors.status().thread().lastError() = {r.code, r.text, {}, {}};
        return Notify;
    }
    SetErrors(r);
    Throw(failureMessage(TableOperation::Read, r));
    return Notify;
}

Level FileManager::Fetch(int key)
{
    return fetch(key, true);
}

Level FileManager::tryFetch(int key)
{
    return fetch(key, false);
}

Level FileManager::Fetch(drv::RecordPosition position)
{
    return fetchAt(position, true);
}

Level FileManager::tryFetch(drv::RecordPosition position)
{
    return fetchAt(position, false);
}

Level FileManager::next()
{
    return step(true, true);
}

Level FileManager::tryNext()
{
    return step(true, false);
}

Level FileManager::previous()
{
    return step(false, true);
}

Level FileManager::tryPrevious()
{
    return step(false, false);
}

Level FileManager::fetch(int key, bool report)
{
    if (Level l = UseFile(); l != Benign)
        return l;
    m_key = key;
    return readResult(m_file->get(key), report);
}

// Reads by position alone, so m_key still names the key of the last keyed call.
Level FileManager::fetchAt(drv::RecordPosition position, bool report)
{
    if (Level l = UseFile(); l != Benign)
        return l;
    return readResult(m_file->get(position), report);
}

Level FileManager::step(bool forward, bool report)
{
    if (Level l = UseFile(); l != Benign)
        return l;
    return readResult(forward ? m_file->next() : m_file->previous(), report);
}

drv::RecordPosition FileManager::position() const
{
    return m_file->position();
}

QByteArray FileManager::saveBuffer() const
{
    return QByteArray(static_cast<const char *>(Buffer()), Table().recordSize);
}

// An image whose length differs from the record size is ignored and leaves the buffer as it was.
void FileManager::restoreBuffer(const QByteArray &image)
{
    if (image.size() == Table().recordSize)
        std::memcpy(Buffer(), image.constData(), image.size());
}

bool FileManager::equalBuffer(const QByteArray &image) const
{
    return image.size() == Table().recordSize && std::memcmp(Buffer(), image.constData(), image.size()) == 0;
}

// Position 0 stands for none. A closed file is saved that way, so taking the state does not open
// it.
FileManager::State FileManager::SaveFile() const
{
    return State{saveBuffer(), m_asRead, m_key, m_file->isOpen() ? m_file->position() : 0};
}

void FileManager::RestoreFile(const State &state)
{
    // The step after reset reads into the shared buffer, so the saved record must be put back
    // after it, or the one read here would replace it.
    if (m_file->isOpen()) {
        if (state.position != 0 && m_file->reset(state.key, state.position))
            m_file->next();
        else
            m_file->set(state.key);
    }
    m_key = state.key;
    restoreBuffer(state.record);
    m_asRead = state.asRead;
}

// Stops at the first field that is not valid and returns its level, leaving later fields
// unchecked. When an aliased manager is set, its ValidateFieldServer decides instead of this
// one's.
Level FileManager::validateFields(unsigned first, unsigned last, bool handleErrors)
{
    for (unsigned id = first; id <= last; ++id) {
        const Level l =
            m_aliased ? m_aliased->ValidateFieldServer(id, handleErrors) : ValidateFieldServer(id, handleErrors);
        if (l != Benign)
            return l;
    }
    return Benign;
}

Level FileManager::validateRecord(bool handleErrors)
{
    return validateFields(1, unsigned(Table().fields.size()), handleErrors);
}

Level FileManager::primeRecord(bool suppressClear)
{
    // Clearing comes before priming because primeAutoInc adds the record as it then stands in the
    // buffer. With suppressClear, values already filled in are stored with it.
    if (!suppressClear) {
        for (int n = 1; n <= howManyFields(Table()); ++n)
            Field(n).clear();
    }
    return primeAutoInc();
}

Level FileManager::primeAutoInc()
{
    // The keys are known once the table is in use.
    if (Level l = UseFile(); l != Benign)
        return l;
    // While a primed record is pending, a further call ends here instead of adding a second one.
    if (autoNumberKey() < 0 || m_primedAdded)
        return Benign;
    const Level l = numberAndAdd(true);
    if (l == Benign) {
        m_primedAdded = true;
        // Later reads move the handle, so the position is kept for putPrimed and cancelAutoInc to
        // find the record again.
        m_primedPosition = m_file->position();
    }
    return l;
}

// Deletion acts on the record last read, so the primed one is fetched first. That overwrites the
// buffer, hence the copy put back at the end. The flag is dropped before the attempt, so a second
// call does nothing, whatever the outcome.
Level FileManager::cancelAutoInc()
{
    if (!m_primedAdded)
        return Benign;
    m_primedAdded = false;
    const QByteArray keep = saveBuffer();
    Level l = tryFetch(m_primedPosition);
    if (l == Benign)
        l = tryDeleteRecord();
    restoreBuffer(keep);
    return l;
}

// Looks up each unique key through a second handle with its own buffer, which leaves the manager's
// position and record undisturbed. A record found at own is the record itself and no duplicate;
// inserts pass 0. The result is -1 if no key collides or the second handle cannot be opened.
int FileManager::duplicatedKey(drv::RecordPosition own) const
{
    QByteArray scratch = saveBuffer();
    drv::KeyedFile probe(*m_session, Table(), scratch.data());
    if (!probe.open(drv::ReadOnly | drv::DenyNone))
        return -1;
    for (int k = 0; k < int(Table().keys.size()); ++k) {
        const drv::KeyDef &key = Table().keys[k];
        if (!key.unique)
            continue;
        // A successful get fills scratch with the record found, so each key has to start from the
        // buffer's values again.
        std::memcpy(scratch.data(), Buffer(), scratch.size());
        // Key fields count from 0 and whatField from 1, hence the + 1. Only the first field
        // decides whether the key counts as empty.
        if (key.excludeEmpty && whatField(scratch.data(), Table(), key.fields.front() + 1).isEmpty())
            continue;
        if (probe.get(k) && probe.position() != own)
            return k;
    }
    return -1;
}

Level FileManager::reportInsertFailure(const drv::Result &r)
{
    SetErrors(r);
    if (r.code == drv::DuplicateKey) {
        m_errors.SetKey(keyDescription(duplicatedKey(0)));
        m_errors.status().messageText = m_errors.status().keyName;
    }
    return Throw(failureMessage(TableOperation::Insert, r));
}

Level FileManager::reportUpdateFailure(const drv::Result &r)
{
    SetErrors(r);
    if (r.code == drv::DuplicateKey) {
        // The record's own position is passed, so that meeting itself under a unique key is not
        // taken for a duplicate.
        m_errors.SetKey(keyDescription(duplicatedKey(m_file->position())));
        m_errors.status().messageText = m_errors.status().keyName;
    }
    const Level l = Throw(failureMessage(TableOperation::Update, r));
    // The user goes on from the record as the other station left it.
    if (r.code == drv::RecordChanged)
        readResult(m_file->get(m_file->position()), false);
    return l;
}

// Gives the record the next number of its auto-numbered key and adds it,
// in one transaction so that no other station takes the same number.
Level FileManager::numberAndAdd(bool report)
{
    const int key = autoNumberKey();
    // Inside a caller's transaction none is begun or committed here, and the caller's decides
    // whether the add stands.
    const bool ownTransaction = !m_session->inTransaction();
    std::vector<drv::KeyedFile *> files{m_file};
    if (m_companion) {
        const std::vector<drv::KeyedFile *> more = m_companion->files();
        files.insert(files.end(), more.begin(), more.end());
    }
    // Without a numbered key, a transaction serves only to tie the companion's writes to the add;
    // with no companion the record is added directly.
    if (key < 0) {
        Transaction transaction(*m_session);
        drv::Result r;
        if (m_companion && ownTransaction)
            r = transaction.begin(files, kAutoNumberTimeoutMs);
        if (r)
            r = m_file->add();
        if (r && m_companion)
            r = m_companion->added(Buffer());
        if (r && transaction.active())
            r = transaction.commit();
        if (r) {
            keepAsRead();
            return Benign;
        }
        transaction.rollback();
        return report ? reportInsertFailure(r) : (SetErrors(r), Notify);
    }
    // Refers into the shared buffer, so after each read below it shows the number of the record
    // just read.
    FieldRef counter = whatField(Buffer(), Table(), Table().keys[key].fields.front() + 1);
    for (;;) {
        drv::Result r;
        for (int attempt = 0; attempt < AutoNumberAttempts; ++attempt) {
            Transaction transaction(*m_session);
            if (ownTransaction) {
                // The wait is divided among the attempts: with 3 of them, each begin may take 2000
                // / 3 = 666 ms.
                r = transaction.begin(files, kAutoNumberTimeoutMs / std::max(1, AutoNumberAttempts));
                if (!r)
                    continue;
            }
            // The search for the highest number reads other records into the buffer, so the new
            // record is set aside first.
            const QByteArray record = saveBuffer();
            m_file->setLast(key);
            drv::Result last = m_file->previous();
            // An identifier another program left that is no number reads
            // below 1 and sorts after every number: the next number
            // follows the highest above 0.
            while (last && counter.number() < 1)
                last = m_file->previous();
            // A highest number of 41 gives 42; with no number above 0 the count starts at 1. It is
            // worked out before the buffer is restored, which replaces the number read, and
            // assigned after it.
            const std::int64_t next = last ? counter.number() + 1 : 1;
            restoreBuffer(record);
            counter.assign(next);
            // Running out of records only means that numbering starts at 1. Any other failed read
            // must not pass for that, or 1 would be given although higher numbers may exist.
            if (!last && last.code != drv::NoMoreRecords) {
                r = last;
            } else {
                r = m_file->add();
                if (r && m_companion)
                    r = m_companion->added(Buffer());
                if (r && ownTransaction)
                    r = transaction.commit();
            }
            if (r) {
                keepAsRead();
                return Benign;
            }
            // Undone before the duplicated key is looked for, outside the transaction.
            transaction.rollback();
            // A duplicate in the numbered key means the number was taken, and the next attempt
            // finds a new one. A new number cannot cure a duplicate in another key, so that ends
            // the attempts.
            if (r.code == drv::DuplicateKey && duplicatedKey(0) != key)
                return report ? reportInsertFailure(r) : (SetErrors(r), Notify);
        }
        // The attempts are used up: a Benign answer starts a new round, while a call without
        // report gives up at once.
        SetErrors(r);
        if (!report || Throw(Msg::AutoNumberRetry) != Benign)
            return Cancel;
    }
}

// The primed record is written where priming added it, whatever the
// handle has read since.
drv::Result FileManager::putPrimed()
{
    if (m_file->position() != m_primedPosition) {
        // The read that moves the handle back also fills the buffer, so the edits are set aside
        // and laid over it again before put.
        const QByteArray edited = saveBuffer();
        const drv::Result r = m_file->get(m_primedPosition);
        restoreBuffer(edited);
        if (!r)
            return r;
    }
    return m_file->put();
}

Level FileManager::insert()
{
    return insert(true);
}

Level FileManager::tryInsert()
{
    return insert(false);
}

Level FileManager::update()
{
    return update(true);
}

Level FileManager::tryUpdate()
{
    return update(false);
}

Level FileManager::deleteRecord()
{
    return deleteRecord(true);
}

Level FileManager::tryDeleteRecord()
{
    return deleteRecord(false);
}

Level FileManager::insert(bool report)
{
    if (Level l = UseFile(); l != Benign)
        return l;
    if (Level l = validateRecord(report); l != Benign)
        return l;
    // A primed record is already in the file, so it is rewritten rather than added twice, and a
    // failure is reported as one of updating. The flag then stays set, so the insert can be
    // repeated or cancelled.
    if (m_primedAdded) {
        const drv::Result r = putPrimed();
        if (!r)
            return report ? reportUpdateFailure(r) : (SetErrors(r), Notify);
        m_primedAdded = false;
        keepAsRead();
        return Benign;
    }
    return numberAndAdd(report);
}

Level FileManager::update(bool report)
{
    if (Level l = UseFile(); l != Benign)
        return l;
    if (Level l = validateRecord(report); l != Benign)
        return l;
    const drv::Result r = m_file->put();
    if (!r)
        return report ? reportUpdateFailure(r) : (SetErrors(r), Notify);
    keepAsRead();
    return Benign;
}

// The buffer is not validated, since nothing from it is stored, and m_asRead keeps the deleted
// record's image.
Level FileManager::deleteRecord(bool report)
{
    if (Level l = UseFile(); l != Benign)
        return l;
    const drv::Result r = m_file->remove();
    if (!r) {
        SetErrors(r);
        return report ? Throw(failureMessage(TableOperation::Delete, r)) : Notify;
    }
    return Benign;
}

} // namespace fw
