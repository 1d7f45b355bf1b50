// Opens the people picker in the current directory, printing every message
// box it raises and the halt that ends the process, if any.
#include "common/Fixture.h"

#include "core/Thread.h"
#include "people/SeleccionarPeople.h"
#include "platform/runtime/Halt.h"
#include "platform/runtime/MessageBox.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

void print(const char *key, const QString &value)
{
    std::printf("%s=%s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

QCoro::Task<> pick(Thread &t)
{
    co_await SeleccionarPeople(t);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const std::unique_ptr<Thread> first = newFirstThread();
    rt::setMessageBoxHandler([](const rt::MessageBoxRequest &r) {
        print("caption", r.caption);
        return r.defaultButton;
    });
    rt::setHaltHandler([](int exitCode, const QString &) { print("halt", QString::number(exitCode)); });
    auto t = std::make_unique<Thread>(0);
    pick(*t);
    // A picker that opened shows its list; then it is closed as the user would.
    QTimer::singleShot(200, [] {
        print("opened", QStringLiteral("yes"));
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                w->close();
        }
    });
    return app.exec();
}
