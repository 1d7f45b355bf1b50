// Writes the people table file of the current directory through the driver,
// as a second program working on it at the same time as a test.
//   helper_keyed_writer add wal|rollback <firstId> <count> [busyMs]
//       adds count people (last name "W<id>"), one per transaction;
//       count 0: until its standard input closes, with a pause of 1 ms
//       between two people (SQLite's locks queue nobody: a writer that
//       never pauses starves the others). Creates a missing file.
//   helper_keyed_writer create wal|rollback <id>
//       create(), open(), add one person
//   helper_keyed_writer rename <id> <firstName>
//       reads the person by id and changes the first name (a WAL file)
// Exits 0 when everything succeeded; otherwise prints "failed <code>
// (SQLite <code>) <driver text>" and exits 1.

#include "platform/drivers/KeyedFile.h"
#include "common/TestStore.h"
#include "platform/support/DriverFixture.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace drv;

int failed(const Result &result, const char *step)
{
    std::printf("%s: ", step);
    std::printf("failed %d (SQLite %d) %s\n", result.code, result.driverCode, result.driverText.toUtf8().constData());
    return 1;
}

Result openOrCreate(KeyedFile &file)
{
    Result result = file.open();
    if (result.code == FileNotFound) {
        result = file.create();
        if (result)
            result = file.open();
    }
    return result;
}

bool stdinClosed()
{
    pollfd in{STDIN_FILENO, POLLIN, 0};
    char byte;
    return poll(&in, 1, 0) > 0 && read(STDIN_FILENO, &byte, 1) <= 0;
}

// The person this program adds: last name "W<id>".
QByteArray Person(const TableDef &def, int id)
{
    QByteArray image = blank(def);
    putNumber(image, Field(def, "ID"), id);
    putText(image, Field(def, "LASTNAME"), "W" + QByteArray::number(id));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    teststore::useTestStore();
    const std::string mode = argc > 1 ? argv[1] : "";
    const Journal journal = argc > 2 && std::strcmp(argv[2], "rollback") == 0 ? Journal::Rollback : Journal::Wal;
    const TableDef &def = People(journal);
    QByteArray record = blank(def);
    KeyedSession session;
    KeyedFile people(session, def, record.data());

    if (mode == "add" && argc >= 5) {
        if (argc >= 6)
            session.setTimeouts(1000, std::atoi(argv[5]));
        if (Result opened = openOrCreate(people); !opened)
            return failed(opened, "open");
        const int first = std::atoi(argv[3]);
        const int count = std::atoi(argv[4]);
        int added = 0;
        while (count > 0 ? added < count : !stdinClosed()) {
            load(record, Person(def, first + added));
            if (Result result = people.add(); !result)
                return failed(result, "add");
            ++added;
            if (count == 0)
                usleep(1000);
        }
        std::printf("added %d\n", added);
        return 0;
    }
    if (mode == "create" && argc >= 4) {
        if (Result created = people.create(); !created)
            return failed(created, "create");
        if (Result opened = people.open(); !opened)
            return failed(opened, "open");
        load(record, Person(def, std::atoi(argv[3])));
        if (Result added = people.add(); !added)
            return failed(added, "add");
        return 0;
    }
    if (mode == "rename" && argc >= 4) {
        if (Result opened = people.open(); !opened)
            return failed(opened, "open");
        load(record, blank(def));
        putNumber(record, Field(def, "ID"), std::atoi(argv[2]));
        if (Result found = people.get(0); !found)
            return failed(found, "get");
        putText(record, Field(def, "FIRSTNAME"), argv[3]);
        if (Result changed = people.put(); !changed)
            return failed(changed, "put");
        return 0;
    }
    std::fprintf(stderr, "usage: see the comment at the top of helper_keyed_writer.cpp\n");
    return 64;
}
