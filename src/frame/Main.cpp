/*
 * Runs the application frame as a window manager on the given thread. Init prepares the tables,
 * builds the AppFrame and puts its Browse entries and toolbar button under watch; TakeAccepted
 * then turns each accepted event into the start of the matching procedure. Main holds the window
 * object until Run has ended, and Kill withdraws the frame from the registry before the object
 * destroys it.
 */
#include "frame/Main.h"

#include "core/Procedure.h"
#include "core/TableManagers.h"
#include "core/Thread.h"
#include "frame/AppFrame.h"
#include "frame/AppIcon.h"
#include "loader/CatCargarDatos.h"
#include "loader/FastLoadWindow.h"
#include "people/Browsepeople.h"
#include "people/CargasRealizadas.h"
#include "people/ExportWindow.h"
#include "platform/framework/windows/FrameRegistry.h"
#include "platform/framework/windows/WindowManager.h"

#include <QApplication>
#include <QPushButton>

#include <memory>

namespace {

class ThisWindow : public fw::WindowManager {
public:
    explicit ThisWindow(Thread &t) : WindowManager(t, t.Errors()), m_t(t) { ProcedureName = QStringLiteral("Main"); }

    fw::Level Init() override
    {
        if (const fw::Level l = WindowManager::Init(); l != fw::Benign)
            return l;
        // The frame reads neither table; it only keeps them announced while it runs.
        m_t.Relate.MENUS->SetOpenRelated();
        openRelation(*m_t.Relate.MENUS);
        m_t.Access.USXMN->UseFile(fw::UseType::Benign);

        QApplication::setWindowIcon(appIcon());
        m_frame = std::make_unique<AppFrame>();
        // Registered before open(), so the registry knows the frame and its MDI area by the time
        // the window runs.
        fw::FrameRegistry::setFrame(m_frame.get(), m_frame->area());
        setWindow(m_frame.get());
        watch(m_frame->browsePeople());
        watch(m_frame->browseOtros());
        watch(m_frame->cargaRapida());
        watch(m_frame->cargasRealizadas());
        watch(m_frame->exportar());
        watch(m_frame->cargar());
        open();
        return fw::Benign;
    }

    fw::Level Kill() override
    {
        if (WindowManager::Kill() != fw::Benign)
            return fw::Notify;
        // The registry holds bare pointers, and the frame dies with this object soon after, so
        // they are cleared here. If the base Kill does not end benign, the registration stays.
        fw::FrameRegistry::clearFrame();
        return fw::Benign;
    }

    QCoro::Task<fw::Level> TakeAccepted() override
    {
        // The Browse menu's routine; the other menus carry standard actions only.
        const QAction *entry = CurrentEvent().action;
        // The action may be null, so each comparison checks it first.
        if (entry && entry == m_frame->browsePeople())
            Start(&Browsepeople, 50000);
        else if (entry && entry == m_frame->browseOtros())
            Start(&CatCargarDatos, 25000);
        else if (entry && entry == m_frame->cargaRapida())
            Start(&fastLoadWindow, 25000);
        else if (entry && entry == m_frame->cargasRealizadas())
            Start(&CargasRealizadas, 50000);
        // The people the active browse shows; without one, the whole table.
        else if (entry && entry == m_frame->exportar() && !exportFromBrowse(fw::WindowManager::active()))
            Start(&exportAllPeople, 25000);
        const fw::Level result = co_await WindowManager::TakeAccepted();
        // The button is a control and is recognised by field(), not by an action. It starts the
        // same loader as the browseOtros entry.
        if (field() && field() == m_frame->cargar())
            Start(&CatCargarDatos, 25000);
        co_return result;
    }

private:
    Thread &m_t;
    std::unique_ptr<AppFrame> m_frame;
};

} // namespace

QCoro::Task<> Main(Thread &t)
{
    // A local of the coroutine, so it survives each suspension of Run and is destroyed, frame
    // included, when Run is over.
    ThisWindow window(t);
    co_await window.Run();
}
