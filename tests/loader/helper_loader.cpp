// A second program for the loader's tests.
//   helper_loader hold-text <file>   holds the text file open with writing denied
//   helper_loader hold-table <file>  holds a write lock on a table file
// Each prints "held" once it holds, and lets go when its standard input closes
// (at most a minute); it exits 2 when it cannot take the hold.

#include "platform/drivers/AsciiFile.h"

#include <sqlite3.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

void WaitForStdinToClose()
{
    pollfd in{STDIN_FILENO, POLLIN, 0};
    char buffer[64];
    while (poll(&in, 1, 60000) > 0) {
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            return;
    }
}

void Held()
{
    std::printf("held\n");
    std::fflush(stdout);
}

int HoldText(const char *file)
{
    drv::AsciiFile text;
    text.setName(QString::fromLocal8Bit(file));
    if (const drv::Result r = text.open(drv::ReadWrite | drv::DenyWrite); !r) {
        std::printf("error: %d\n", r.code);
        return 2;
    }
    Held();
    WaitForStdinToClose();
    return 0;
}

int HoldTable(const char *file)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::printf("error: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 2;
    }
    Held();
    WaitForStdinToClose();
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "hold-text") == 0)
        return HoldText(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "hold-table") == 0)
        return HoldTable(argv[2]);
    std::fprintf(stderr, "usage: %s hold-text|hold-table <file>\n", argv[0]);
    return 64;
}
