/*
 * Prepares what a bench needs before it measures: a platform for the windows, a first thread and
 * tables with rows in them. fillPeople has the driver make the table but writes the rows through
 * SQLite itself, while writeNamesMap adds its rows through the thread's record buffer and the
 * driver. PEO.db is opened by a relative name, so the current directory must be set first.
 */
#include "BenchSupport.h"

#include "core/DefaultErrors.h"
#include "core/Globals.h"
#include "core/TableManagers.h"
#include "platform/drivers/sqlite/W1252Collation.h"

#include <QApplication>
#include <QKeyEvent>

#include <sqlite3.h>

#include <cstdlib>
#include <string>

void offscreenWithoutDisplay()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

std::unique_ptr<Thread> startFirstThread()
{
    auto first = std::make_unique<Thread>(0);
    GlobalErrors.Init(first->GlobalErrorStatus, traspaso::DefaultErrors());
    DctInit(*first);
    return first;
}

void fillPeople(Thread &t, long count, const std::function<std::string_view(long id)> &lastName)
{
    drv::KeyedFile &file = t.Files.people;
    if (!file.create() || !file.open())
        std::abort();
    // The driver lets go of the file before a second connection writes to it.
    file.close();
    sqlite3 *db = nullptr;
    sqlite3_open_v2("PEO.db", &db, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite keeps collations per connection, so this one needs its own registration before an
    // insert touches an index sorted by it.
    drv::registerNoCaseCollation(db);
    // Without this each insert would be a transaction of its own.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO PEO(ID, FIRSTNAME, LASTNAME, GENDER) VALUES(?, ?, ?, ?)", -1, &st, nullptr);
    for (long i = 1; i <= count; ++i) {
        const std::string first = "Nombre " + std::to_string(i);
        const std::string_view last = lastName(i);
        sqlite3_bind_int64(st, 1, i);
        // SQLite must copy the text, as the string is gone when this pass ends.
        sqlite3_bind_text(st, 2, first.c_str(), int(first.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, last.data(), int(last.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, i % 2 ? "F" : "M", 1, SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void writeNamesMap(Thread &t)
{
    drv::KeyedFile &file = t.Files.IDCAMPOS;
    if (!file.create() || !file.open())
        std::abort();
    const struct {
        std::int16_t orden, idcampo;
        const char *campo;
    } rows[] = {{1, 2, "PEO:FIRSTNAME"}, {2, 3, "PEO:LASTNAME"}, {3, 4, "PEO:GENDER"}};
    for (const auto &r : rows) {
        t.IDCAMPOS.TABLA = "PEO";
        t.IDCAMPOS.ORDEN = r.orden;
        t.IDCAMPOS.IDCAMPO = r.idcampo;
        t.IDCAMPOS.CAMPO = r.campo;
        if (!file.add())
            std::abort();
    }
    file.close();
    // Leaves the buffer blank instead of holding the third row.
    t.IDCAMPOS = IDCAMPOS::RECORD();
}

void pressKey(QWidget *widget, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent returns only after the widget has handled the key, so a caller can time the call.
    QApplication::sendEvent(widget, &press);
}
