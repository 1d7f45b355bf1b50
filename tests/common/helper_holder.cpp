// Holds a lock on a file until its standard input closes (at most a minute),
// so that a test can meet a file held by another program.
//   helper_holder sqlite <file> immediate|exclusive
//   helper_holder ascii <file>            (open with DenyWrite)
//   helper_holder postgres <table> immediate|exclusive   (the test server's)
// Prints "held" once the lock is taken; exits 2 when it cannot take it.

#include "common/TestStore.h"
#include "platform/drivers/AsciiFile.h"

#include <libpq-fe.h>

#include <sqlite3.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void waitForStdinToClose()
{
    pollfd in{STDIN_FILENO, POLLIN, 0};
    char buffer[64];
    while (poll(&in, 1, 60000) > 0) {
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            return;
    }
}

int holdSqlite(const char *file, const std::string &mode)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::printf("error: %s\n", sqlite3_errmsg(db));
        return 2;
    }
    sqlite3_busy_timeout(db, 5000);
    const std::string begin = mode == "exclusive" ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
    if (sqlite3_exec(db, begin.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::printf("error: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 2;
    }
    std::printf("held\n");
    std::fflush(stdout);
    waitForStdinToClose();
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

int holdAscii(const char *file)
{
    drv::AsciiFile text;
    text.setName(QString::fromLocal8Bit(file));
    const drv::Result result = text.open(drv::ReadWrite | drv::DenyWrite);
    if (!result) {
        std::printf("error: %d\n", result.code);
        return 2;
    }
    std::printf("held\n");
    std::fflush(stdout);
    waitForStdinToClose();
    return 0;
}

// The table of the current case's schema on the test server, locked in a
// transaction left open.
int holdPostgres(const char *table, const std::string &mode)
{
    PGconn *conn = PQconnectdb(teststore::server().toUtf8().constData());
    const std::string name = "\"" + teststore::schema().toStdString() + "\".\"" + table + "\"";
    const std::string lock = "BEGIN; LOCK TABLE " + name
        + (mode == "exclusive" ? " IN ACCESS EXCLUSIVE MODE" : " IN SHARE ROW EXCLUSIVE MODE");
    PGresult *result = PQexec(conn, lock.c_str());
    if (PQresultStatus(result) != PGRES_COMMAND_OK) {
        std::printf("error: %s\n", PQerrorMessage(conn));
        PQclear(result);
        PQfinish(conn);
        return 2;
    }
    PQclear(result);
    std::printf("held\n");
    std::fflush(stdout);
    waitForStdinToClose();
    // The lock goes with the transaction, answered before this program ends:
    // a connection that only closes leaves its server process to let go of
    // it a moment later, after the test has gone on.
    PQclear(PQexec(conn, "ROLLBACK"));
    PQfinish(conn);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "postgres") == 0)
        return holdPostgres(argv[2], argv[3]);
    if (argc >= 4 && std::strcmp(argv[1], "sqlite") == 0)
        return holdSqlite(argv[2], argv[3]);
    if (argc >= 3 && std::strcmp(argv[1], "ascii") == 0)
        return holdAscii(argv[2]);
    std::fprintf(stderr, "usage: %s sqlite <file> immediate|exclusive | ascii <file>\n", argv[0]);
    return 64;
}
