#include "people/Browsepeople.h"

#include "core/Thread.h"
#include "platform/framework/windows/WindowManager.h"

namespace {

// The window as it opens; its list and buttons come with the browse itself.
class ThisWindow : public fw::WindowManager {
public:
    explicit ThisWindow(Thread &t) : WindowManager(t, t.Errors()) { ProcedureName = QStringLiteral("Browsepeople"); }

    fw::Level Init() override
    {
        if (const fw::Level l = WindowManager::Init(); l != fw::Benign)
            return l;
        CreateWindow({QStringLiteral("QuickWindow"), QStringLiteral("Browse the people File"), QSize(263, 207)});
        Open();
        return fw::Benign;
    }
};

} // namespace

QCoro::Task<> Browsepeople(Thread &t)
{
    ThisWindow window(t);
    co_await window.Run();
}
