/*
 * Settles at start which store the sessions work on, and copies the local table files to a
 * PostgreSQL server on request. Both entry points turn a connection string into a store through
 * serverStore, which adds the schema from the INI file and tells a refusal on stderr. An exit code
 * comes back when the program has to end, an empty optional when it goes on.
 */
#include "core/ServerChoice.h"

#include "core/Dictionary.h"
#include "platform/drivers/Store.h"
#include "platform/framework/files/INIClass.h"

#include <cstdio>
#include <vector>

namespace traspaso {

namespace {

const QString kSection = QStringLiteral("Database");

void say(std::FILE *to, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

// What the INI file says of the server, read without keeping the file.
QString fromIni(const QString &key)
{
    fw::INIClass ini;
    ini.Init(QStringLiteral("./traspaso.INI"));
    // Trimmed, so that a Server= holding blanks alone counts as no server.
    return ini.tryFetch(kSection, key).trimmed();
}

QString reason(const drv::Result &r)
{
    // The driver's own text is preferred; the general one stands in when the driver gave none.
    return r.driverText.isEmpty() ? r.text : r.driverText;
}

// The store of the string and the INI's schema; null after saying why.
drv::Store *serverStore(const QString &server)
{
    QString why;
    drv::Store *store = drv::postgresStore(server, fromIni(QStringLiteral("Schema")), why);
    if (!store)
        say(stderr, QStringLiteral("traspaso: %1.\n").arg(why));
    return store;
}

} // namespace

std::optional<int> chooseStoreAtStart(const QString &server)
{
    const QString chosen = server.isEmpty() ? fromIni(QStringLiteral("Server")) : server;
    if (chosen.isEmpty())
        return std::nullopt;
    drv::Store *store = serverStore(chosen);
    if (!store)
        return 1;
    // Checked before chooseStore, so that a server that cannot be reached never becomes the store
    // of the sessions.
    if (const drv::Result r = store->check(); !r) {
        say(stderr, QStringLiteral("traspaso: no se puede llegar al servidor: %1\n").arg(reason(r)));
        return 1;
    }
    drv::chooseStore(*store);
    return std::nullopt;
}

int copyToServer(const QString &server)
{
    drv::Store *store = serverStore(server);
    if (!store)
        return 1;
    // people and A_PEOPLE share one file.
    const std::vector<const drv::TableDef *> tables{&Dct::people(), &Dct::IDCAMPOS(), &Dct::MENUS(), &Dct::USUSU(),
                                                    &Dct::USXMN()};
    // Follows the order of tables: copied[i] is the row count told for tables[i].
    std::vector<std::int64_t> copied;
    if (const drv::Result r = drv::copyFilesToServer(*store, tables, copied); !r) {
        say(stderr, QStringLiteral("traspaso: no se copió nada: %1\n").arg(reason(r)));
        return 1;
    }
    for (std::size_t i = 0; i < tables.size(); ++i)
        say(stdout, QStringLiteral("%1: %2 filas copiadas\n").arg(QString::fromLatin1(tables[i]->diskName)).arg(copied[i]));
    return 0;
}

} // namespace traspaso
