/*
 * Directs the tests to the SQLite files or to a PostgreSQL schema, depending on whether the
 * server's environment variable is set. On the server, beginCase makes and chooses a new schema,
 * and endCase drops it and returns to the SQLite store. The schema's name is kept in g_schema for
 * this process and in a second environment variable for the programs it starts. The SQL issued
 * here goes over short-lived libpq connections, each opened and closed by the function that needs
 * it.
 */
#include "common/TestStore.h"

#include "platform/drivers/Store.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <libpq-fe.h>

#include <atomic>

namespace teststore {

namespace {

constexpr char kServer[] = "TRASPASO_TEST_SERVER";
constexpr char kSchema[] = "TRASPASO_TEST_SCHEMA";

// Empty outside a case; schema() then reads the environment, which is how a started program learns
// the schema.
QString g_schema;

// A statement on the run's database, outside any schema.
QString runOnServer(const QByteArray &sql)
{
    // libpq gives a connection object even when connecting fails: the reason is read from it, and
    // it still needs PQfinish.
    PGconn *conn = PQconnectdb(server().toUtf8().constData());
    // Swallows notices, such as those a DROP with CASCADE sends, which libpq would otherwise print
    // on stderr.
    PQsetNoticeProcessor(
        conn, [](void *, const char *) {}, nullptr);
    QString error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    } else {
        PGresult *result = PQexec(conn, sql.constData());
        // Several statements in one string run as a single transaction and stop at the first
        // error, so this one status answers for all of them.
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
    }
    PQfinish(conn);
    return error;
}

void choose(const QString &schema)
{
    QString why;
    drv::Store *store = drv::postgresStore(server(), schema, why);
    // Going on without the store would run the case on whichever one was chosen before, so the
    // process ends here.
    if (!store)
        qFatal("the test server is refused: %s", qPrintable(why));
    drv::chooseStore(*store);
}

} // namespace

bool onServer()
{
    return !qEnvironmentVariableIsEmpty(kServer);
}

QString server()
{
    return qEnvironmentVariable(kServer);
}

QString schema()
{
    return g_schema.isEmpty() ? qEnvironmentVariable(kSchema) : g_schema;
}

QString unavailable()
{
    if (!onServer())
        return {};
    // The server is tried once per process; later calls repeat that first answer.
    static const QString why = [] {
        const QString error = runOnServer("SELECT 1");
        return error.isEmpty() ? QString()
                               : QStringLiteral("no PostgreSQL server for the tests (%1): the server's cases are "
                                                "skipped; scripts/test installs one")
                                     .arg(error);
    }();
    return why;
}

QString fileName(const char *diskName)
{
    if (!onServer())
        return QString::fromLatin1(diskName) + QStringLiteral(".db");
    // With schema t812_3, "PEO" gives "t812_3.peo".
    return schema() + QLatin1Char('.') + QString::fromLatin1(diskName).toLower();
}

// The first column of every row of a statement on the case's schema.
QStringList serverValues(const QByteArray &sql)
{
    QStringList values;
    PGconn *conn = PQconnectdb(server().toUtf8().constData());
    PGresult *result = PQexec(conn, sql.constData());
    // A failed statement gives an empty list, just as one without rows does.
    if (PQresultStatus(result) == PGRES_TUPLES_OK) {
        for (int row = 0; row < PQntuples(result); ++row)
            values << QString::fromUtf8(PQgetvalue(result, row, 0));
    }
    PQclear(result);
    PQfinish(conn);
    return values;
}

bool tableExists(const char *diskName)
{
    if (!onServer())
        return QFileInfo::exists(QString::fromLatin1(diskName) + QStringLiteral(".db"));
    // Upper-cased to match serverTables(), which turns the server's lower-case "peo" into
    // "PEO.db".
    return serverTables().contains(QString::fromLatin1(diskName).toUpper() + QStringLiteral(".db"));
}

QStringList serverTables()
{
    QStringList tables;
    if (!onServer())
        return tables;
    for (const QString &name : serverValues("SELECT tablename FROM pg_tables WHERE schemaname = '"
                                            + schema().toUtf8() + "' AND tablename <> 'traspaso_tables' ORDER BY 1"))
        tables << name.toUpper() + QStringLiteral(".db");
    return tables;
}

void useTestStore()
{
    if (onServer() && !schema().isEmpty())
        choose(schema());
}

void beginCase()
{
    // Without a reachable server no schema is named, so the matching endCase() has nothing to undo
    // either.
    if (!onServer() || !unavailable().isEmpty())
        return;
    static std::atomic<int> cases{0};
    // The third case of process 812 gets t812_3: the process id keeps suites running side by side
    // apart, the counter the cases within one.
    g_schema = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++cases);
    // Programs the case starts inherit this variable, and useTestStore() finds the schema through
    // it.
    qputenv(kSchema, g_schema.toUtf8());
    const QByteArray quoted = "\"" + g_schema.toUtf8() + "\"";
    // The helper functions are made inside the schema, so they go with it when it is dropped. In
    // group_concat the state starts as NULL, the first value becomes the state, and NULL values
    // are passed over: 'a', NULL, 'b' gives 'a,b'. The one-argument form calls the other step with
    // a comma.
    const QString error = runOnServer(
        "CREATE SCHEMA " + quoted + ";"
        "CREATE FUNCTION " + quoted + ".hex(t text) RETURNS text LANGUAGE sql IMMUTABLE AS "
        "$$ SELECT upper(encode(convert_to(t, 'UTF8'), 'hex')) $$;"
        "CREATE FUNCTION " + quoted + ".ifnull(a anyelement, b anyelement) RETURNS anyelement LANGUAGE sql "
        "IMMUTABLE AS $$ SELECT coalesce(a, b) $$;"
        "CREATE FUNCTION " + quoted + ".typeof(v anyelement) RETURNS text LANGUAGE sql IMMUTABLE AS "
        "$$ SELECT pg_typeof(v)::text $$;"
        "CREATE FUNCTION " + quoted + ".group_concat_step(a text, v anynonarray, s text) RETURNS text "
        "LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN v IS NULL THEN a WHEN a IS NULL THEN v::text "
        "ELSE a || s || v::text END $$;"
        "CREATE FUNCTION " + quoted + ".group_concat_step(a text, v anynonarray) RETURNS text "
        "LANGUAGE sql IMMUTABLE AS $$ SELECT " + quoted + ".group_concat_step(a, v, ',') $$;"
        "CREATE AGGREGATE " + quoted + ".group_concat(anynonarray) (SFUNC = " + quoted
        + ".group_concat_step, STYPE = text);"
        "CREATE AGGREGATE " + quoted + ".group_concat(anynonarray, text) (SFUNC = " + quoted
        + ".group_concat_step, STYPE = text);");
    if (!error.isEmpty())
        qFatal("the case's schema cannot be made: %s", qPrintable(error));
    choose(g_schema);
}

void endCase()
{
    if (g_schema.isEmpty())
        return;
    // What a case left running (a session still open) does not hold the drop up.
    runOnServer("SET lock_timeout = 2000; DROP SCHEMA IF EXISTS \"" + g_schema.toUtf8() + "\" CASCADE");
    // Cleared only after the DROP, which needs the name; once it is empty, a second call returns
    // at the top.
    g_schema.clear();
    qunsetenv(kSchema);
    drv::chooseStore(drv::sqliteStore());
}

} // namespace teststore
