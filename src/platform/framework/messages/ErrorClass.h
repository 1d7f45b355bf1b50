#pragma once

#include "platform/framework/messages/ErrorStatusClass.h"
#include "platform/framework/messages/Severity.h"

#include <QMutex>
#include <QString>

#include <span>
#include <vector>

namespace rt {
enum class Icon;
}

namespace fw {

// The process's message service. Every question, notice and failure goes
// through it: a caller raises a message by number, the service fills the
// placeholders from the calling thread's details, shows the box that the
// severity calls for and returns the result. A Fatal message ends the program.
//
// Operations that need the caller's details take its ErrorStatusClass; the
// per-thread handle Errors below passes it for every call.
class ErrorClass {
public:
    ErrorClass() = default;
    ~ErrorClass();
    ErrorClass(const ErrorClass &) = delete;
    ErrorClass &operator=(const ErrorClass &) = delete;

    // Creates the lists and loads the table; the status is the first thread's.
    void Init(ErrorStatusClass &status, std::span<const ErrorEntry> table);
    void AddErrors(std::span<const ErrorEntry> table);
    void Kill();
    bool isInitialised() const;

    void SetProcedureName(ErrorStatusClass &status, const QString &name);
    void SetProcedureName(ErrorStatusClass &status); // removes the thread's newest name
    QString procedureName(const ErrorStatusClass &status) const;

    void SetField(ErrorStatusClass &status, const QString &name);
    void SetFile(ErrorStatusClass &status, const QString &name);
    void SetKey(ErrorStatusClass &status, const QString &name);
    void SetMessageText(ErrorStatusClass &status, const QString &text);
    // Takes the runtime's and the driver's last error of the thread.
    void SetErrors(ErrorStatusClass &status);

    Level Throw(ErrorStatusClass &status, MessageId id);
    Level ThrowMessage(ErrorStatusClass &status, MessageId id, const QString &text);
    // Raises without taking the errors again: a manager that took them when
    // its operation failed raises later with the values of that operation.
    Level throwCaptured(ErrorStatusClass &status, MessageId id);
    // Asks with the caller's buttons and default; returns the button pressed.
    int Message(ErrorStatusClass &status, MessageId id, int buttons, int defaultButton);

    // The composed text of the thread's current entry.
    QString SubsString(const ErrorStatusClass &status) const;

    bool silent() const { return m_silent; }
    // Silent mode answers every box with its default button; this program
    // never turns it on.
    void setSilent(bool on);

private:
    const ErrorEntry *find(MessageId id) const;
    // A copy of the entry; an id that the table lacks ends the program.
    ErrorEntry lookup(MessageId id) const;
    [[noreturn]] void identifierNotFound(MessageId id) const;
    int present(const QString &text, const QString &caption, rt::Icon icon, int buttons, int defaultButton) const;
    Level takeError(ErrorStatusClass &status);
    void makeCurrent(ErrorStatusClass &status, const ErrorEntry &entry);

    struct ProcedureName {
        int thread;
        QString name;
    };

    mutable QMutex m_lock; // held only while lists or settings change, never while a box shows
    bool m_initialised = false;
    std::vector<ErrorEntry> m_entries;
    std::vector<ProcedureName> m_procedures;
    int m_historyThreshold = 0;
    int m_historyViewLevel = 3;
    bool m_historyResetOnView = false;
    bool m_logErrors = false;
    bool m_silent = false;
};

// The service as one thread sees it.
class Errors {
public:
    Errors() = default;
    Errors(ErrorClass &service, ErrorStatusClass &status) : m_service(&service), m_status(&status) { }
    explicit operator bool() const { return m_service && m_status; }

    ErrorClass &service() const { return *m_service; }
    ErrorStatusClass &status() const { return *m_status; }

    void SetProcedureName(const QString &name) { m_service->SetProcedureName(*m_status, name); }
    void SetProcedureName() { m_service->SetProcedureName(*m_status); }
    void SetField(const QString &name) { m_service->SetField(*m_status, name); }
    void SetFile(const QString &name) { m_service->SetFile(*m_status, name); }
    void SetKey(const QString &name) { m_service->SetKey(*m_status, name); }
    void SetErrors() { m_service->SetErrors(*m_status); }
    Level Throw(MessageId id) { return m_service->Throw(*m_status, id); }
    Level ThrowMessage(MessageId id, const QString &text) { return m_service->ThrowMessage(*m_status, id, text); }
    Level throwCaptured(MessageId id) { return m_service->throwCaptured(*m_status, id); }
    int Message(MessageId id, int buttons, int defaultButton)
    {
        return m_service->Message(*m_status, id, buttons, defaultButton);
    }

private:
    ErrorClass *m_service = nullptr;
    ErrorStatusClass *m_status = nullptr;
};

} // namespace fw
