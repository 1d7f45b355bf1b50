#include "Main.h"

#include "core/Thread.h"
#include "runtime/Completion.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QMdiArea>

namespace {
class Frame : public QMainWindow {
public:
    rt::Completion closed;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        e->accept();
        closed.set();
    }
};
} // namespace

QCoro::Task<> Main(Thread &)
{
    Frame frame;
    frame.setWindowTitle(QStringLiteral("Application"));
    frame.setCentralWidget(new QMdiArea(&frame));
    frame.show();
    co_await frame.closed;
}
