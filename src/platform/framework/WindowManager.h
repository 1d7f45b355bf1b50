#pragma once

#include "ErrorClass.h"
#include "FileManager.h"
#include "RelationManager.h"
#include "Severity.h"
#include "WindowComponent.h"
#include "WindowEvent.h"
#include "runtime/Completion.h"
#include "runtime/LogicalThread.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

class QMdiSubWindow;
class QWidget;

namespace fw {

// The window manager of one procedure's window: an MDI child (or a plain
// window) whose events it takes one at a time, as a loop that runs until the
// window closes. A procedure derives ThisWindow from it and overrides what
// it needs, calling the parent's operation in each.
//
// The loop is a coroutine: a handler that calls another procedure awaits it,
// and while it waits the window takes no input and its events wait.
class WindowManager : public QObject {
    Q_OBJECT
public:
    WindowManager(rt::LogicalThread &thread, Errors errors);
    ~WindowManager() override;

    // Init, Ask and Kill; returns when the window has closed.
    QCoro::Task<Response> Run();
    // Runs update procedure `number` with `request` on this thread and
    // returns its response; procedures with update procedures override it.
    virtual QCoro::Task<Response> Run(int number, Request request);

    // Takes GlobalRequest and opens the window; Benign to go on.
    virtual Level Init();
    virtual QCoro::Task<> Ask();
    // Leaves GlobalResponse, closes the window.
    virtual Level Kill();

    virtual QCoro::Task<Level> TakeEvent();
    virtual QCoro::Task<Level> TakeAccepted();
    virtual QCoro::Task<Level> TakeWindowEvent();
    virtual QCoro::Task<Level> TakeFieldEvent();
    virtual QCoro::Task<Level> TakeCompleted();
    virtual QCoro::Task<Level> TakeCloseEvent();
    virtual void Reset(bool force = false);
    virtual void PrimeFields();
    virtual void SetAlerts();
    // Controls -> variables, for every component and bound control.
    virtual void Update();

    void AddItem(WindowComponent &component);
    // The control ends the window with the given response when accepted.
    void AddItem(QWidget *control, Response response);
    void AddUpdateFile(FileManager &file);
    void AddHistoryFile(void *historyRecord, const void *record, int size);
    void AddHistoryField(QWidget *control, int fieldNumber);

    // Puts an event into the window's queue.
    void Post(Event event, QWidget *control = nullptr);
    const WindowEvent &CurrentEvent() const { return m_event; }
    Event event() const { return m_event.event; }
    QWidget *field() const { return m_event.control; }

    rt::LogicalThread &thread() const { return m_thread; }
    Errors &errors() { return m_errors; }
    QWidget *window() const;          // the window's client area, where controls live
    QMdiSubWindow *subWindow() const; // null for a plain window

    // Request taken at Init; response left at Kill.
    Request OriginalRequest = NoRequest;
    Request request = NoRequest;
    Response response = RequestCancelled;
    bool Dead = false;

    // Form settings: the primary relation and the update file make the
    // window a form that writes its record on OK.
    RelationManager *Primary = nullptr;
    QWidget *OkControl = nullptr;
    QWidget *FirstField = nullptr;

signals:
    void closed();

private:
    struct Impl;
    Impl *d;
    rt::LogicalThread &m_thread;
    Errors m_errors;
    WindowEvent m_event;
};

} // namespace fw
