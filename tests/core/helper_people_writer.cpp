// A second program on the same people file: "N" inserts N people through
// its own table manager; "hold [file]" keeps a table file locked for writing until killed.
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
        sqlite3 *db = nullptr;
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return 2;
        std::puts("holding");
        std::fflush(stdout);
        QThread::sleep(120);
        return 0;
    }
    InitServices();
    auto t = NewThread();
    t->Relate.people->Open();
    for (int i = 0; i < arg.toInt(); ++i) {
        t->PEO.FIRSTNAME = "there";
        t->PEO.LASTNAME = "there";
        if (t->Access.people->Insert() != fw::Benign)
            return 1;
    }
    t->Relate.people->Close();
    return 0;
}
