#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <string>

struct pg_conn;

// A plain connection to a table file, as the sqlite3 tool would have (with
// our collation, or without it as a tool that does not load it), to read
// back what landed on disk or to damage a file. On the server's run
// (common/TestStore.h) it is a connection to the case's schema, as psql
// would have, and the statements run there: the SQL both stores understand
// reads the same (table and column names in any case, a record's position
// as rowid).
struct Db {
    enum class Collation { Ours, None };
    sqlite3 *db = nullptr;
    explicit Db(const QString &file, bool create = false, Collation collation = Collation::Ours);
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    bool isOpen() const { return m_opened; }
    // Waits up to ms for a lock held elsewhere instead of failing at once.
    void waitWhenBusy(int ms)
    {
        if (db)
            sqlite3_busy_timeout(db, ms);
    }
    bool exec(const QByteArray &sql) const;
    // The first column of the first row.
    QByteArray text(const QByteArray &sql) const;
    // Every row, its columns joined by '|'; a statement that fails gives one "<error: …>" row.
    QStringList rows(const QByteArray &sql) const;
    // What EXPLAIN QUERY PLAN says of the statement.
    QStringList plan(const std::string &sql) const;

private:
    bool m_opened = false;
    pg_conn *m_server = nullptr;
};

// The rows of one statement on a table file, run as another program would
// through a connection of its own that waits for locks held elsewhere.
QStringList rawQuery(const QString &file, const QString &sql);
