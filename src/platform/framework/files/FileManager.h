#pragma once

#include "platform/drivers/KeyedFile.h"
#include "platform/framework/files/FieldRef.h"
#include "platform/framework/messages/ErrorClass.h"
#include "platform/framework/messages/Severity.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace fw {

enum class UseType { Initialize, Benign, Uses, Returns, Corrupts };

// Writes that go into the very transaction in which a manager adds a record
// (numbering it), so that the record and they are stored together or not at
// all: a load's journal of the records it stored.
class AddCompanion {
public:
    virtual ~AddCompanion() = default;
    // The files it writes, open, of the group of the manager's file.
    virtual std::vector<drv::KeyedFile *> files() = 0;
    // The record has been added and is in the buffer; a failure takes the add back.
    virtual drv::Result added(const void *record) = 0;
};

// The framework's table manager: opens its table on first use (creating a
// missing file, rebuilding damaged keys, retrying read-only), numbers new
// records, validates fields before every write and reports every failure
// through the message service. A derived class per table gives it its
// buffer, name and keys.
class FileManager {
public:
    FileManager() = default;
    virtual ~FileManager();
    FileManager(const FileManager &) = delete;
    FileManager &operator=(const FileManager &) = delete;

    // Overridden per table; each override calls the framework's.
    virtual void Init();
    virtual void Kill();
    virtual Level UseFile(UseType use = UseType::Uses);
    // Id is the field's number within the record. 0 valid, 5 invalid and
    // not reported, else the severity the message service returned.
    virtual Level ValidateFieldServer(unsigned id, bool handleErrors);

    // The framework's initialisation: lazy opening on.
    void Init(drv::KeyedSession &session, drv::KeyedFile &file, Errors errors);
    // The first use: the table is reported under its disk name from now on.
    void initUse();
    void AddKey(int key, const QString &description, bool autoNumber = false);
    void setName(const QString &name) { m_name = name; }
    QString getName() const { return m_name; }
    void setAliasedFile(FileManager *aliased) { m_aliased = aliased; }
    // From now on every record this manager adds takes the companion's
    // writes into its transaction; null ends it.
    void setAddCompanion(AddCompanion *companion) { m_companion = companion; }
    AddCompanion *addCompanion() const { return m_companion; }
    bool initialised() const { return m_initialised; }
    bool initialisedForUse() const { return m_usedOnce; }

    // Announces use (lazy: the file opens at the first operation that needs it).
    Level open();
    Level close();
    bool isOpened() const { return m_opened > 0; } // announced
    bool isFileOpen() const;                       // physically open

    // Reading into the buffer. The Try forms report nothing.
    void SetKey(int key);     // before the first record in key order (-1: file order)
    void setKeyFrom(int key); // at the buffer's key values
    void setKeyLast(int key);
    Level Fetch(int key); // the record with the buffer's key values
    Level tryFetch(int key);
    Level Fetch(drv::RecordPosition position);
    Level tryFetch(drv::RecordPosition position);
    Level next();
    Level tryNext();
    Level previous();
    Level tryPrevious();
    drv::RecordPosition position() const;
    int currentKey() const { return m_key; }

    // Writing from the buffer.
    Level primeRecord(bool suppressClear = false); // clears the buffer and numbers it
    Level primeAutoInc();
    Level cancelAutoInc(); // deletes again a record added while primed
    bool primedRecordAdded() const { return m_primedAdded; }
    Level insert();
    Level tryInsert();
    Level update();
    Level tryUpdate();
    Level deleteRecord(); // the record last read; reports on failure
    Level tryDeleteRecord();

    Level validateFields(unsigned first, unsigned last, bool handleErrors = true);
    Level validateRecord(bool handleErrors = true);

    // Current record and position, for a look-up that must leave them as they were.
    struct State {
        QByteArray record;
        QByteArray asRead;
        int key = -1;
        drv::RecordPosition position = 0;
    };
    State SaveFile() const;
    void RestoreFile(const State &state);
    QByteArray saveBuffer() const;
    void restoreBuffer(const QByteArray &image);
    bool equalBuffer(const QByteArray &image) const;
    // The record as it was last read or written.
    const QByteArray &asRead() const { return m_asRead; }

    drv::KeyedFile &file() const { return *m_file; }
    drv::KeyedSession &Session() const { return *m_session; }
    const drv::TableDef &Table() const { return m_file->def(); }
    void *Buffer() const { return m_file->record(); }
    Errors &errors() { return m_errors; }
    FieldRef Field(int number) const { return whatField(Buffer(), Table(), number); }
    int fieldNumber(const void *field) const { return fw::fieldNumber(Buffer(), Table(), field); }
    int autoNumberKey() const;
    QString keyDescription(int key) const;

    // Records the failed operation's result as the thread's last error and
    // takes it into the message details.
    void SetErrors(const drv::Result &result);
    Level Throw(MessageId id);
    Level ThrowMessage(MessageId id, const QString &text);

    // Settings.
    bool LazyOpen = true;
    int OpenMode = drv::ReadWrite | drv::DenyNone;
    bool Create = true;
    int LockRecover = 10;
    int AutoNumberAttempts = 3;

protected:
    // Makes the table ready for an operation: 42 when nobody opened it.
    Level ensureOpen();

private:
    struct KeyInfo {
        int key;
        QString description;
        bool autoNumber;
    };
    Level openFile();
    // The one path behind each pair of public operations: with report set a
    // failure reaches the user, without it it is only recorded.
    Level fetch(int key, bool report);
    Level fetchAt(drv::RecordPosition position, bool report);
    Level step(bool forward, bool report);
    Level insert(bool report);
    Level update(bool report);
    Level deleteRecord(bool report);
    drv::Result putPrimed();
    Level numberAndAdd(bool report);
    Level reportInsertFailure(const drv::Result &r);
    Level reportUpdateFailure(const drv::Result &r);
    Level readResult(const drv::Result &r, bool report);
    // The unique key that the buffer's record would duplicate, other than at position own.
    int duplicatedKey(drv::RecordPosition own) const;
    void keepAsRead();

    drv::KeyedSession *m_session = nullptr;
    drv::KeyedFile *m_file = nullptr;
    Errors m_errors;
    FileManager *m_aliased = nullptr;
    AddCompanion *m_companion = nullptr;
    QString m_name;
    std::vector<KeyInfo> m_keys;
    QByteArray m_asRead;
    int m_opened = 0;
    int m_key = -1;
    bool m_initialised = false;
    bool m_usedOnce = false;
    bool m_primedAdded = false;
    drv::RecordPosition m_primedPosition = 0;
};

} // namespace fw
