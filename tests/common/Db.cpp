/*
 * Gives the tests direct SQL access to the store, either a SQLite file or the PostgreSQL test
 * server. The constructor chooses by teststore::onServer(); from then on a non-null m_server sends
 * exec, text and rows through libpq, and otherwise they use db. Results come back as text in the
 * same form from both. plan works on db alone.
 */
#include "common/Db.h"

#include "common/TestStore.h"
#include "platform/drivers/sqlite/W1252Collation.h"

#include <libpq-fe.h>

namespace {

// The rows of a statement on the server, as Db::rows gives them.
QStringList serverRows(PGconn *conn, const QByteArray &sql)
{
    // A command without a result set, such as SET, has no tuples and gives an empty list, which
    // exec takes as success.
    QStringList rows;
    PGresult *result = PQexec(conn, sql.constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        rows << QStringLiteral("<error: %1>").arg(QString::fromUtf8(PQresultErrorMessage(result)).trimmed());
    } else {
        for (int row = 0; row < PQntuples(result); ++row) {
            QStringList cols;
            // A NULL comes as an empty string of length 0, so it reads like empty text, as it does
            // in rows() on SQLite.
            for (int i = 0; i < PQnfields(result); ++i)
                cols << QString::fromUtf8(PQgetvalue(result, row, i), PQgetlength(result, row, i));
            rows << cols.join(QLatin1Char('|'));
        }
    }
    PQclear(result);
    return rows;
}

} // namespace

Db::Db(const QString &file, bool create, Collation collation)
{
    if (teststore::onServer()) {
        Q_UNUSED(file);
        Q_UNUSED(create);
        Q_UNUSED(collation);
        m_server = PQconnectdb(teststore::server().toUtf8().constData());
        // A failed connection still leaves an object in m_server for the destructor to free, so
        // m_opened, not the pointer, tells whether it worked.
        m_opened = PQstatus(m_server) == CONNECTION_OK;
        // By default libpq prints the server's notices to standard error; this drops them.
        PQsetNoticeProcessor(
            m_server, [](void *, const char *) {}, nullptr);
        const QString schema = teststore::schema();
        if (m_opened)
            serverRows(m_server, "SET search_path = \"" + schema.toUtf8() + "\"");
        return;
    }
    // Without create, a missing file is a failure to open and no empty database appears in its
    // place.
    m_opened = sqlite3_open_v2(file.toUtf8().constData(), &db,
                               SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), nullptr)
        == SQLITE_OK;
    if (m_opened && collation == Collation::Ours)
        drv::registerNoCaseCollation(db);
}

Db::~Db()
{
    // On the server's run db is null, which sqlite3_close accepts as nothing to do.
    sqlite3_close(db);
    if (m_server)
        PQfinish(m_server);
}

bool Db::exec(const QByteArray &sql) const
{
    if (m_server)
        return !serverRows(m_server, sql).value(0).startsWith(QLatin1String("<error"));
    return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Gives the value's bytes undecoded. A failed statement, no row, a NULL and an empty value all
// give an empty array; use rows() to see an error.
QByteArray Db::text(const QByteArray &sql) const
{
    if (m_server) {
        PGresult *result = PQexec(m_server, sql.constData());
        QByteArray value;
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0)
            value = QByteArray(PQgetvalue(result, 0, 0), PQgetlength(result, 0, 0));
        PQclear(result);
        return value;
    }
    sqlite3_stmt *stmt = nullptr;
    QByteArray out;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        out = QByteArray(reinterpret_cast<const char *>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
    sqlite3_finalize(stmt);
    return out;
}

QStringList Db::rows(const QByteArray &sql) const
{
    if (m_server)
        return serverRows(m_server, sql);
    QStringList rows;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        rows << QStringLiteral("<error: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    } else {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList cols;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                cols << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
            rows << cols.join(QLatin1Char('|'));
        }
    }
    sqlite3_finalize(stmt);
    return rows;
}

QStringList Db::plan(const std::string &sql) const
{
    QStringList details;
    sqlite3_stmt *stmt = nullptr;
    const std::string explain = "EXPLAIN QUERY PLAN " + sql;
    if (sqlite3_prepare_v2(db, explain.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return {QStringLiteral("cannot prepare: ") + QString::fromUtf8(sqlite3_errmsg(db))};
    // Column 3 of EXPLAIN QUERY PLAN holds the readable detail; the ones before it are numbers.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        details << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)));
    sqlite3_finalize(stmt);
    return details;
}

QStringList rawQuery(const QString &file, const QString &sql)
{
    Db db(file);
    if (!db.isOpen())
        return {QStringLiteral("<cannot open>")};
    if (!db.db)
        return db.rows(sql.toUtf8());
    db.waitWhenBusy(5000);
    return db.rows(sql.toUtf8());
}
