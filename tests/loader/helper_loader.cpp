// A second program for the loader's tests: loads the file automatically
// through the loader window in the current directory, as a user would, and
// runs until it is killed.
//   helper_loader load <file>

#include "loader/support/LoaderFixture.h"

#include "platform/runtime/MessageBox.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

int load(int argc, char **argv, const char *file)
{
    QApplication app(argc, argv);
    initServices();
    rt::setMessageBoxHandler([](const rt::MessageBoxRequest &r) { return r.defaultButton; });
    std::unique_ptr<Thread> t = newThread();
    RunningLoader loader(*t);
    loader.setFileName(QString::fromLocal8Bit(file));
    loader.choose("?GLO:OPERACION", QStringLiteral("A"));
    loader.press("?BPROCESAR");
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "load") == 0)
        return load(argc, argv, argv[2]);
    std::fprintf(stderr, "usage: %s load <file>\n", argv[0]);
    return 64;
}
