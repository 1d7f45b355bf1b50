/*
 * Raises messages from a table: the details held in a thread's status are put into the entry's
 * text, the box its severity calls for is shown, and the answer becomes a Level. A raise runs
 * through lookup, makeCurrent, SubsString and present, so the table must be loaded by Init or
 * AddErrors first. The table, the procedure names and the settings are shared between threads
 * under m_lock, while the other details live in the caller's ErrorStatusClass. The lock is
 * released before a box opens, so other threads can still raise messages while one waits for its
 * answer.
 */
#include "platform/framework/messages/ErrorClass.h"

#include "platform/runtime/Halt.h"
#include "platform/runtime/LogicalThread.h"
#include "platform/runtime/MessageBox.h"

#include <QMutexLocker>
#include <QtGlobal>

#include <algorithm>
#include <iterator>

namespace fw {

namespace {

constexpr qsizetype kDetailWidth = 255;
constexpr qsizetype kWorkSize = 2000;

// Shorter values come back whole; of 300 characters the first 255 stay.
QString clipped(const QString &value)
{
    return value.left(kDetailWidth);
}

struct Placeholder {
    QString name;
    QString value;
};

// Fills the placeholders in the given order. What was inserted is never read
// again, so a value that looks like a placeholder is shown as it is.
QString compose(const QString &text, std::span<const Placeholder> placeholders)
{
    QString work = text.left(kWorkSize);
    // One flag per character of work, true where a value was inserted. Both must keep the same
    // length, because positions found in work index the flags.
    std::vector<bool> inserted(std::size_t(work.size()), false);
    for (const Placeholder &p : placeholders) {
        if (p.value.compare(p.name, Qt::CaseInsensitive) == 0)
            continue;
        qsizetype from = 0;
        while ((from = work.indexOf(p.name, from, Qt::CaseInsensitive)) >= 0) {
            const auto begin = inserted.begin() + from;
            // A match that touches inserted text is rejected. With file name "%Key", the text
            // "%File: %Key" becomes "%Key: %Key" with its first four characters flagged, so %Key
            // is skipped at 0 and replaced at 6. The search moves on by one character only, as a
            // real placeholder may start inside the rejected match.
            if (std::find(begin, begin + p.name.size(), true) != begin + p.name.size()) {
                ++from;
                continue;
            }
            work.replace(from, p.name.size(), p.value);
            // The erase invalidates begin, so the new flags go in at the position it returns.
            const auto at = inserted.erase(begin, begin + p.name.size());
            inserted.insert(at, std::size_t(p.value.size()), true);
            from += p.value.size();
            // The text is composed in a buffer of fixed size.
            if (work.size() > kWorkSize) {
                // The search position may now lie past the end, where indexOf finds nothing and
                // the inner loop stops.
                work.truncate(kWorkSize);
                inserted.resize(std::size_t(kWorkSize));
            }
        }
    }
    return work;
}

} // namespace

ErrorClass::~ErrorClass()
{
    Kill();
}

// Every call names the status of its thread, so Init keeps none of its own.
void ErrorClass::Init(ErrorStatusClass &, std::span<const ErrorEntry> table)
{
    {
        // The lock covers this block only: AddErrors takes it again, and a QMutex cannot be locked
        // twice by its holder.
        QMutexLocker locker(&m_lock);
        m_entries.clear();
        m_procedures.clear();
        m_historyThreshold = 0;
        m_historyViewLevel = 3;
        m_historyResetOnView = false;
        m_logErrors = false;
        m_silent = false;
        m_initialised = true;
    }
    AddErrors(table);
}

// An entry whose id is already in the table replaces it.
void ErrorClass::AddErrors(std::span<const ErrorEntry> table)
{
    QMutexLocker locker(&m_lock);
    for (const ErrorEntry &entry : table) {
        // The search also sees rows added by this same call, so of two rows with one id the later
        // wins, in the earlier one's place.
        auto it =
            std::find_if(m_entries.begin(), m_entries.end(), [&](const ErrorEntry &e) { return e.id == entry.id; });
        if (it != m_entries.end())
            *it = entry;
        else
            m_entries.push_back(entry);
    }
}

// Can run more than once, as the destructor calls it again on lists that are already empty. A
// raise after it finds no entry and ends in identifierNotFound.
void ErrorClass::Kill()
{
    QMutexLocker locker(&m_lock);
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_procedures.clear();
    m_procedures.shrink_to_fit();
    m_initialised = false;
}

bool ErrorClass::isInitialised() const
{
    QMutexLocker locker(&m_lock);
    return m_initialised;
}

void ErrorClass::setSilent(bool on)
{
    QMutexLocker locker(&m_lock);
    m_silent = on;
}

// The names of all threads share one list, newest last, and the thread number tells them apart.
void ErrorClass::SetProcedureName(ErrorStatusClass &status, const QString &name)
{
    QMutexLocker locker(&m_lock);
    m_procedures.push_back({status.thread().number(), name});
}

void ErrorClass::SetProcedureName(ErrorStatusClass &status)
{
    const int thread = status.thread().number();
    QMutexLocker locker(&m_lock);
    // Searching from the back finds this thread's newest name even when other threads have added
    // theirs since. With A (thread 1), B (thread 2), C (thread 1), thread 1 removes C and then A.
    auto it = std::find_if(m_procedures.rbegin(), m_procedures.rend(),
                           [&](const ProcedureName &p) { return p.thread == thread; });
    // base() points one element past the one a reverse iterator names, hence the step forward
    // first. A thread without names changes nothing.
    if (it != m_procedures.rend())
        m_procedures.erase(std::next(it).base());
}

QString ErrorClass::procedureName(const ErrorStatusClass &status) const
{
    const int thread = status.thread().number();
    QMutexLocker locker(&m_lock);
    auto it = std::find_if(m_procedures.rbegin(), m_procedures.rend(),
                           [&](const ProcedureName &p) { return p.thread == thread; });
    return it != m_procedures.rend() ? it->name : QString();
}

void ErrorClass::SetField(ErrorStatusClass &status, const QString &name)
{
    status.fieldName = clipped(name);
}

void ErrorClass::SetFile(ErrorStatusClass &status, const QString &name)
{
    status.fileName = clipped(name);
}

void ErrorClass::SetKey(ErrorStatusClass &status, const QString &name)
{
    status.keyName = clipped(name);
}

void ErrorClass::SetMessageText(ErrorStatusClass &status, const QString &text)
{
    status.messageText = clipped(text);
}

void ErrorClass::SetErrors(ErrorStatusClass &status)
{
    const rt::RuntimeError &error = status.thread().lastError();
    status.errorCode = error.code;
    status.errorText = clipped(error.text);
    status.fileErrorCode = clipped(error.driverCode);
    status.fileError = clipped(error.driverText);
}

// Overwrites the error values already in the status; a caller that must keep earlier ones uses
// throwCaptured.
Level ErrorClass::Throw(ErrorStatusClass &status, MessageId id)
{
    SetErrors(status);
    return throwCaptured(status, id);
}

Level ErrorClass::ThrowMessage(ErrorStatusClass &status, MessageId id, const QString &text)
{
    SetMessageText(status, text);
    return Throw(status, id);
}

Level ErrorClass::throwCaptured(ErrorStatusClass &status, MessageId id)
{
    // lookup comes first and does not return for an unknown id, so current and previous change
    // only for an entry that exists.
    makeCurrent(status, lookup(id));
    return takeError(status);
}

// The entry's severity plays no part here. In silent mode the default is returned before the
// lookup, so the status keeps its current entry and the id is not checked.
int ErrorClass::Message(ErrorStatusClass &status, MessageId id, int buttons, int defaultButton)
{
    {
        QMutexLocker locker(&m_lock);
        if (m_silent)
            return defaultButton;
    }
    makeCurrent(status, lookup(id));
    const QString caption = status.current.title;
    return present(SubsString(status), caption, rt::Icon::Exclamation, buttons, defaultButton);
}

QString ErrorClass::SubsString(const ErrorStatusClass &status) const
{
    if (!status.hasCurrent)
        return {};
    QString previous;
    if (status.hasPrevious) {
        // Released at the end of this block, because procedureName below locks the same mutex.
        QMutexLocker locker(&m_lock);
        // The previous text goes in unfilled, with its own placeholders still visible. It stays
        // empty if the entry has left the table.
        if (const ErrorEntry *entry = find(status.previousId))
            previous = entry->text;
    }
    // Codes 90 and 100 pass on an error of the file driver itself.
    const bool driverError = status.errorCode == 90 || status.errorCode == 100;
    const QString text = driverError ? status.fileError : status.errorText;
    // Error 5 with the text "Denied" gives "Denied (5)" for %ErrorText; for 90 the driver's text
    // and code take their place.
    const QString code = driverError ? status.fileErrorCode : QString::number(status.errorCode);
    // A failure the driver found itself has a text but no code of the store's.
    const QString errorText = code.isEmpty() ? text : text + QStringLiteral(" (") + code + QLatin1Char(')');
    // Every name comes before the shorter names it begins with.
    const Placeholder placeholders[] = {
        {QStringLiteral("%FileErrorCode"), status.fileErrorCode},
        {QStringLiteral("%FileError"), status.fileError},
        {QStringLiteral("%File"), status.fileName},
        {QStringLiteral("%Key"), status.keyName},
        {QStringLiteral("%ErrorCode"), QString::number(status.errorCode)},
        {QStringLiteral("%ErrorText"), errorText},
        {QStringLiteral("%Error"), status.errorText},
        {QStringLiteral("%Message"), status.messageText},
        {QStringLiteral("%Field"), status.fieldName},
        {QStringLiteral("%Procedure"), procedureName(status)},
        {QStringLiteral("%Category"), QString()},
        {QStringLiteral("%Previous"), previous},
    };
    return compose(status.current.text, placeholders);
}

// The caller must hold m_lock and stop using the pointer once it is released, since AddErrors may
// move the entries. That is why lookup hands out a copy.
const ErrorEntry *ErrorClass::find(MessageId id) const
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const ErrorEntry &e) { return e.id == id; });
    return it != m_entries.end() ? &*it : nullptr;
}

ErrorEntry ErrorClass::lookup(MessageId id) const
{
    {
        QMutexLocker locker(&m_lock);
        if (const ErrorEntry *entry = find(id))
            return *entry;
    }
    identifierNotFound(id);
}

// Raising an id that the table lacks is a programming error: it is shown
// and ends the program like a Fatal message, so it cannot pass unnoticed.
void ErrorClass::identifierNotFound(MessageId id) const
{
    const QString caption = QStringLiteral("Programming error: message %1").arg(id);
    const QString text = QStringLiteral("Identifier not found.");
    qCritical("%s: %s", qUtf8Printable(caption), qUtf8Printable(text));
    // Goes straight to rt::Message instead of present, so silent mode does not hide it.
    rt::Message({text, caption, rt::Icon::Hand, rt::BUTTON_OK, rt::BUTTON_OK, 0});
    rt::halt(1, caption);
}

// In silent mode the default counts as the answer, so takeError gets Yes for a User or Cancel
// message and returns Benign.
int ErrorClass::present(const QString &text, const QString &caption, rt::Icon icon, int buttons,
                        int defaultButton) const
{
    {
        QMutexLocker locker(&m_lock);
        if (m_silent)
            return defaultButton;
    }
    return rt::Message({text, caption, icon, buttons, defaultButton, 0});
}

Level ErrorClass::takeError(ErrorStatusClass &status)
{
    // Copied, as another raise on this thread may replace the entry while the box shows.
    const ErrorEntry entry = status.current;
    switch (entry.severity) {
    case Benign:
        return Benign;
    case User:
    case Cancel: {
        const int answer = present(SubsString(status), entry.title, rt::Icon::Exclamation,
                                   rt::BUTTON_YES | rt::BUTTON_NO, rt::BUTTON_YES);
        // User and Cancel entries behave alike: an answer other than Yes becomes Cancel, and User
        // itself is never returned.
        return answer == rt::BUTTON_YES ? Benign : Cancel;
    }
    case Notify:
        present(SubsString(status), entry.title, rt::Icon::Asterisk, rt::BUTTON_OK, rt::BUTTON_OK);
        return Notify;
    case Program:
    case Fatal:
        break;
    }
    // Program, Fatal and any value the table does not know end the program.
    present(SubsString(status) + QStringLiteral("  Press OK to end this application"), entry.title, rt::Icon::Asterisk,
            rt::BUTTON_OK, rt::BUTTON_OK);
    // Reached in silent mode too, where present has shown nothing.
    rt::halt(1, entry.title);
}

void ErrorClass::makeCurrent(ErrorStatusClass &status, const ErrorEntry &entry)
{
    // The old id must be saved before current is overwritten. Raising 10 and then 20 leaves
    // previousId at 10; a first raise leaves hasPrevious false.
    if (status.hasCurrent) {
        status.previousId = status.current.id;
        status.hasPrevious = true;
    }
    status.current = entry;
    status.hasCurrent = true;
}

} // namespace fw
