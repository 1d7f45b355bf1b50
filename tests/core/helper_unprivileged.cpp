// Reads the people table of the current directory as a user whom permission
// bits bind: started as root, it first becomes the user "nobody", since root
// reads and writes whatever the bits say.
//   helper_unprivileged
// Prints one line per message box shown ("box: <caption>|<text>"), then
// "halted <exit code>" when a fatal message ended the run, or "read: " and
// the first names read in identifier order, joined by commas. Exits 77,
// saying why, when no unprivileged user can be had.

#include "common/Fixture.h"

#include "core/TableManagers.h"

#include <QCoreApplication>
#include <QStringList>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>

namespace {

bool becomeUnprivileged(QString &why)
{
    if (geteuid() != 0)
        return true;
    const passwd *nobody = getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
        why = QStringLiteral("cannot become the user nobody");
        return false;
    }
    if (setuid(0) == 0) {
        why = QStringLiteral("root could be taken back");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString why;
    if (!becomeUnprivileged(why)) {
        std::printf("skip: %s\n", qPrintable(why));
        return 77;
    }
    if (access(".", X_OK) != 0) {
        std::printf("skip: the user %u cannot enter the test's folder\n", unsigned(getuid()));
        return 77;
    }
    initServices();
    auto t = newThread();
    BoxScript boxes;
    QStringList names;
    bool halted = false;
    int exitCode = 0;
    try {
        t->Relate.people->open();
        t->Access.people->SetKey(PEO::KeyId);
        while (t->Access.people->next() == fw::Benign)
            names << t->PEO.FIRSTNAME.text().trimmed();
        t->Relate.people->close();
    } catch (const Halted &h) {
        halted = true;
        exitCode = h.exitCode;
    }
    for (const ShownBox &box : boxes.shown())
        std::printf("box: %s|%s\n", qPrintable(box.caption), qPrintable(box.text));
    if (halted)
        std::printf("halted %d\n", exitCode);
    else
        std::printf("read: %s\n", qPrintable(names.join(QLatin1Char(','))));
    std::fflush(stdout);
    return 0;
}
