// A second program on the same people file: "N" inserts N people through
// its own table manager; "hold [file]" keeps a table file locked for writing
// until killed; "hold <file> exclusive <ms>" keeps it locked for reading too,
// and lets go by itself after ms milliseconds.
#include "common/Fixture.h"
#include "common/TestStore.h"

#include "core/TableManagers.h"
#include "platform/runtime/MessageBox.h"

#include <QCoreApplication>
#include <QThread>

#include <QFileInfo>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    teststore::useTestStore();
    const QString arg = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (arg == QLatin1String("hold")) {
        const QByteArray file = argc > 2 ? QByteArray(argv[2]) : QByteArray("PEO.db");
        const bool exclusive = argc > 3 && QByteArray(argv[3]) == "exclusive";
        const unsigned long ms = argc > 4 ? QByteArray(argv[4]).toULong() : 120000;
        if (teststore::onServer()) {
            // The file's table, locked as a load locks it, or whole.
            PGconn *conn = PQconnectdb(teststore::server().toUtf8().constData());
            const QByteArray table = QFileInfo(QString::fromLocal8Bit(file)).completeBaseName().toLower().toUtf8();
            const QByteArray lock = "BEGIN; LOCK TABLE \"" + teststore::schema().toUtf8() + "\".\"" + table + "\""
                + (exclusive ? " IN ACCESS EXCLUSIVE MODE" : " IN SHARE ROW EXCLUSIVE MODE");
            PGresult *result = PQexec(conn, lock.constData());
            if (PQresultStatus(result) != PGRES_COMMAND_OK)
                return 2;
            PQclear(result);
            std::puts("holding");
            std::fflush(stdout);
            QThread::msleep(ms);
            PQfinish(conn);
            return 0;
        }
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
    // A message means the writing failed: it is told on stderr, and the program ends with 1.
    rt::setMessageBoxHandler([](const rt::MessageBoxRequest &r) -> int {
        std::fprintf(stderr, "%s: %s\n", qPrintable(r.caption), qPrintable(r.text));
        std::exit(1);
    });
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
