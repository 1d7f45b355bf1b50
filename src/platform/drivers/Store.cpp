/*
 * Holds the process's choice of store, with SQLite as the default, and a check of a table file
 * built from the handle's own close(), open() and records(). The check turns the code that open()
 * returns into a state in the report.
 */
#include "platform/drivers/Store.h"

#include "platform/drivers/KeyedFile.h"

#include <atomic>

namespace drv {

namespace {

std::atomic<Store *> g_chosen{nullptr};

} // namespace
Result StoreFile::check(FileCheck &report)
{
    report = FileCheck();
    close();
    // Opened read-only, because a read-write open may complete or adopt a file and a check must
    // change nothing.
    Result opened = open(ReadOnly | DenyNone);
    switch (opened.code) {
    case NoError:
        break;
    case FileNotFound:
        report.state = FileCheck::State::Missing;
        return {};
    case InvalidRecordDeclaration:
        report.state = FileCheck::State::NotOurs;
        report.why = opened.driverText.toStdString();
        return {};
    case KeysInvalid:
        // The keys are looked at only after the file was found to be this table.
        report.state = FileCheck::State::Ours;
        // The key is -1 because open() tells the fault only as text; the record count stays at -1
        // too.
        report.findings.push_back({FileCheck::Fault::KeyDiffers, -1, opened.driverText.toStdString()});
        return {};
    default:
        // Any other code means that the file could not be judged, so the check itself fails.
        return opened;
    }
    report.state = FileCheck::State::Ours;
    Result counted = records(report.records);
    close();
    return counted;
}

Store &currentStore()
{
    Store *chosen = g_chosen.load();
    return chosen ? *chosen : sqliteStore();
}

// Only the address is kept, so the store must outlive its use.
void chooseStore(Store &store)
{
    g_chosen.store(&store);
}

} // namespace drv
