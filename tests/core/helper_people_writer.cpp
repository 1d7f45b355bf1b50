// A second program on the same people file: "N" inserts N people through
// its own table manager; "hold [file]" keeps a table file locked for writing
// until killed; "hold <file> exclusive <ms>" keeps it locked for reading too,
// and lets go by itself after ms milliseconds.
#include "common/Fixture.h"

#include "core/TableManagers.h"

#include <QCoreApplication>
#include <QThread>

#include <sqlite3.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString arg = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (arg == QLatin1String("hold")) {
        const QByteArray file = argc > 2 ? QByteArray(argv[2]) : QByteArray("PEO.db");
        const bool exclusive = argc > 3 && QByteArray(argv[3]) == "exclusive";
        const unsigned long ms = argc > 4 ? QByteArray(argv[4]).toULong() : 120000;
        sqlite3 *db = nullptr;
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        if (sqlite3_exec(db, exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return 2;
        std::puts("holding");
        std::fflush(stdout);
        QThread::msleep(ms);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return 0;
    }
    initServices();
    auto t = newThread();
    t->Relate.people->open();
    for (int i = 0; i < arg.toInt(); ++i) {
        t->PEO.FIRSTNAME = "there";
        t->PEO.LASTNAME = "there";
        if (t->Access.people->insert() != fw::Benign)
            return 1;
    }
    t->Relate.people->close();
    return 0;
}
