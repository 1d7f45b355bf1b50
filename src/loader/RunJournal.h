#pragma once

#include "core/LoadEntries.h"
#include "core/Records.h"
#include "platform/drivers/KeyedFile.h"
#include "platform/framework/files/FileManager.h"

#include <QString>

#include <cstdint>
#include <vector>

class Thread;

namespace loader {

// The journal row of a run of the loader window, written through the
// thread's managers: begun when the run begins, joined to every record the
// run stores (the people manager adds the record and the journal takes its
// identifier and digest in the one transaction, so a program killed at any
// moment leaves a journal that matches the table), and told how the run
// ended when it ends.
class RunJournal final : public fw::AddCompanion {
public:
    explicit RunJournal(Thread &t);
    ~RunJournal() override;
    RunJournal(const RunJournal &) = delete;
    RunJournal &operator=(const RunJournal &) = delete;

    // Writes the row of a run that begins, with nothing stored, and joins
    // the records the thread's people manager adds from now on. False when
    // the run is to store nothing: the people table cannot be written (the
    // managers have said why; the run goes on without a row, its records
    // being refused as they come), or the row could not be written
    // (reported too; the run is not to go on).
    bool begin(const QString &path, char separator, char mode, const std::vector<std::int16_t> &fields);
    bool active() const { return m_id != 0; }
    bool refused() const { return m_refused; }
    // One more line of the file read.
    void lineRead() { ++m_lines; }
    // Writes how the run ended and the lines it read; the records stay joined no more.
    void end(core::LoadEnd end);
    std::int32_t id() const { return m_id; }

    std::vector<drv::KeyedFile *> files() override;
    drv::Result added(const void *record) override;

private:
    void detach();

    Thread &m_t;
    std::int32_t m_id = 0;
    std::int32_t m_lines = 0;
    bool m_opened = false;
    bool m_refused = false;
};

} // namespace loader
