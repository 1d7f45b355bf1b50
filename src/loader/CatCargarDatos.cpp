#include "loader/CatCargarDatos.h"

#include "core/Thread.h"
#include "platform/framework/windows/WindowManager.h"

namespace {

// The window as it opens; its viewer, field map and load run come with the loader itself.
class ThisWindow : public fw::WindowManager {
public:
    explicit ThisWindow(Thread &t) : WindowManager(t, t.Errors()) { ProcedureName = QStringLiteral("CatCargarDatos"); }

    fw::Level Init() override
    {
        if (const fw::Level l = WindowManager::Init(); l != fw::Benign)
            return l;
        fw::WindowSpec spec{QStringLiteral("ViewWindow"), QStringLiteral("Cargar Datos Desde Archivo"),
                            QSize(505, 326)};
        spec.position = QPoint(3, 7);
        spec.resizable = false;
        CreateWindow(spec);
        Open();
        return fw::Benign;
    }
};

} // namespace

QCoro::Task<> CatCargarDatos(Thread &t)
{
    ThisWindow window(t);
    co_await window.Run();
}
