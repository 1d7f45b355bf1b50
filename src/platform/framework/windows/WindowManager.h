#pragma once

#include "platform/framework/files/Variable.h"
#include "platform/framework/messages/ErrorClass.h"
#include "platform/framework/messages/Severity.h"
#include "platform/framework/windows/DialogUnits.h"
#include "platform/framework/windows/WindowComponent.h"
#include "platform/framework/windows/WindowEvent.h"
#include "platform/framework/windows/WindowForm.h"
#include "platform/runtime/LogicalThread.h"

#include <QCoro/QCoroTask>
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMdiSubWindow;
class QWidget;

namespace fw {

// How a window opens: sizes and positions in dialog units of its font.
struct WindowSpec {
    WindowSpec(const QString &name_ = {}, const QString &caption_ = {}, QSize size_ = {})
        : name(name_), caption(caption_), size(size_)
    {
    }
    QString name; // the window's object name ("QuickWindow")
    QString caption;
    QSize size;                     // dialog units
    std::optional<QPoint> position; // dialog units in the frame; the default position when empty
    QFont font = windowFont(QStringLiteral("MS Sans Serif"), 8);
    bool mdiChild = true; // a child of the frame (a plain window while no frame is open)
    bool resizable = true;
};

// The window manager of one procedure's window: an MDI child (or a plain
// window) whose events it takes one at a time, in a loop that runs until the
// window closes. A procedure derives ThisWindow from it and overrides what
// it needs, calling the parent's operation in each.
//
// The loop is a coroutine. Qt's signals only put events into the window's
// queue; the loop takes them. A handler that calls another procedure awaits
// it: meanwhile the window takes no input and its events wait in the queue.
//
// A window with a primary relation is a form (see WindowForm): its settings
// are the window manager's own.
//
// A derived class that overrides Run(int, Request) hides Run(): add
// `using fw::WindowManager::Run;` to it.
class WindowManager : public QObject, public WindowForm {
    Q_OBJECT
public:
    WindowManager(rt::LogicalThread &thread, Errors errors);
    ~WindowManager() override;

    // Init, Ask and Kill; returns the response when the window has closed.
    QCoro::Task<Response> Run();
    // Runs update procedure `number` with `request` on this thread and
    // returns its response; procedures with update procedures override it.
    virtual QCoro::Task<Response> Run(int number, Request request);

    // Registers the procedure name, takes GlobalRequest and clears
    // GlobalRequest and GlobalResponse. Benign to go on to Ask.
    virtual Level Init();
    virtual QCoro::Task<> Ask();
    // Leaves GlobalResponse and closes the window.
    virtual Level Kill();

    virtual QCoro::Task<Level> TakeEvent();
    virtual QCoro::Task<Level> TakeAccepted();
    virtual QCoro::Task<Level> TakeWindowEvent();
    virtual QCoro::Task<Level> TakeFieldEvent();
    virtual QCoro::Task<Level> takeCompleted();
    virtual QCoro::Task<Level> takeCloseEvent();
    // Components reset, variables shown again.
    virtual void Reset(bool force = false);
    // Fills the fields of a new record; called for the insert request.
    virtual void PrimeFields();
    virtual void setAlerts();
    // Controls -> variables, for every component and bound control.
    virtual void update();

    // The window. CreateWindow builds it (not yet shown); SetWindow takes a
    // top-level window the procedure built itself (the frame). Open shows it:
    // from then on it is the thread's newest window and the only one of the
    // thread that takes input.
    QWidget *createWindow(const WindowSpec &layout);
    void setWindow(QWidget *topLevel);
    void open();
    bool isOpen() const;
    // The window is to close: a close of its own or of the frame waits in its
    // queue, or it is closing already. Long work in a handler stops here.
    bool closeRequested() const;
    void setCaption(const QString &caption);
    // A timer event every so many hundredths of a second; 0 stops it.
    void setTimer(int hundredths);
    DialogUnits units() const;

    // Controls. A bound control shows its variable (display) and gives it
    // back (Update); the picture ("@S30", "@n-7") formats and limits it.
    void bind(QWidget *control, Variable variable, const QString &picture = {});
    // The control's signals become events of this window: a button's click,
    // an entry left with a changed value, a drop-down choice -> Accepted;
    // a sheet's tab change -> NewSelection. Lists post their own events.
    void watch(QWidget *control);
    void watch(QAction *action);
    void display();
    void display(QWidget *control);
    void update(QWidget *control);
    // Gives the control the focus (a prompt or panel passes it to the next
    // control that takes it) and stops an accept-all pass in progress.
    void select(QWidget *control);
    // Checked when the control is accepted; false refuses and selects it.
    void addValidation(QWidget *control, std::function<bool()> valid);

    void AddItem(WindowComponent &component);
    // The control ends the window with the given response when accepted.
    void AddItem(QWidget *control, Response response);
    // Opens a table's relation manager for as long as the window lives: it
    // is closed once the window has ended, however the window ends.
    void openRelation(RelationManager &relation);

    // Forms: prepares the request after Primary is set. Insert: PrimeFields
    // and a copy of the record for the cancel check; change: the copy;
    // delete: the delete itself. Notify when the window is not to open.
    Level primeUpdate();
    // As a press of OK: the accept-all pass, then the record is written.
    void postCompleted();

    // Puts an event into the window's queue; a timer event waits at most once.
    void post(Event event, QWidget *control = nullptr);
    void post(Event event, QAction *action);
    void postKey(QWidget *control, int key);
    const WindowEvent &CurrentEvent() const { return m_event; }
    // The event being taken. Qt's own event handler keeps its name beside it.
    Event event() const { return m_event.event; }
    using QObject::event;
    QWidget *field() const { return m_event.control; }

    rt::LogicalThread &thread() const { return m_thread; }
    Errors &errors() { return m_errors; }
    QWidget *window() const;          // the window's client area, where controls live
    QMdiSubWindow *subWindow() const; // null for a plain window
    QWidget *topLevel() const;        // the sub-window, or the plain window itself

    // Every window of the process that is open, oldest first; the one the
    // user works in; the one a widget belongs to.
    static std::vector<WindowManager *> openWindows();
    static WindowManager *active();
    static WindowManager *of(const QWidget *widget);

    QString ProcedureName; // registered from Init until the window has closed
    // Request taken at Init; response left at Kill.
    Request OriginalRequest = NoRequest;
    Request request = NoRequest;
    Response response = RequestCancelled;
    bool Dead = false;
    // Where the focus goes when the window opens and after a form's write.
    QWidget *FirstField = nullptr;

signals:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Impl;
    struct NextEvent;
    class CloseDown;
    class RunEnd;
    QCoro::Task<Level> componentsTakeEvent();
    QCoro::Task<Level> acceptAll();
    QCoro::Task<Level> closeOthers();
    Level deleteRecord();
    Level cancelForm();
    void endWindow();
    bool escape();
    void closeRelations();
    void giveUserToCaller();
    void forgetProcedure();
    void selectFirstField();
    void wake();

    std::unique_ptr<Impl> d;
    rt::LogicalThread &m_thread;
    Errors m_errors;
    WindowEvent m_event;
};

} // namespace fw
