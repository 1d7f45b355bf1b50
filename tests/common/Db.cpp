#include "common/Db.h"

#include "platform/drivers/sqlite/W1252Collation.h"

Db::Db(const QString &file, bool create, Collation collation)
{
    m_opened = sqlite3_open_v2(file.toUtf8().constData(), &db,
                               SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), nullptr)
        == SQLITE_OK;
    if (m_opened && collation == Collation::Ours)
        drv::registerNoCaseCollation(db);
}

Db::~Db()
{
    sqlite3_close(db);
}

bool Db::exec(const QByteArray &sql) const
{
    return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

QByteArray Db::text(const QByteArray &sql) const
{
    sqlite3_stmt *stmt = nullptr;
    QByteArray out;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        out = QByteArray(reinterpret_cast<const char *>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
    sqlite3_finalize(stmt);
    return out;
}

QStringList Db::rows(const QByteArray &sql) const
{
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
    db.waitWhenBusy(5000);
    return db.rows(sql.toUtf8());
}
