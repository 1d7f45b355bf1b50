#include "DriverFixture.h"

#include "platform/drivers/W1252Collation.h"

#include <QDir>

#include <cstring>

using namespace drv;

namespace {
TableDef makePeople(const char *label, Journal journal)
{
    return TableDef{label,
                    "PEO",
                    "PEO",
                    65,
                    {{"PEO:ID", "ID", FieldType::Long, 0, 4},
                     {"PEO:FIRSTNAME", "FIRSTNAME", FieldType::String, 4, 30},
                     {"PEO:LASTNAME", "LASTNAME", FieldType::String, 34, 30},
                     {"PEO:GENDER", "GENDER", FieldType::String, 64, 1}},
                    {KeyDef{.label = "PEO:KeyId",
                            .name = "KeyId",
                            .fields = {0},
                            .unique = true,
                            .noCase = true,
                            .excludeEmpty = true,
                            .autoNumber = true},
                     KeyDef{.label = "PEO:KeyLastName", .name = "KeyLastName", .fields = {2}, .noCase = true}},
                    journal,
                    ""};
}
} // namespace

const TableDef &People(Journal journal)
{
    static const TableDef wal = makePeople("people", Journal::Wal);
    static const TableDef rollback = makePeople("people", Journal::Rollback);
    return journal == Journal::Wal ? wal : rollback;
}

const TableDef &AliasPeople()
{
    static const TableDef def = makePeople("A_PEOPLE", Journal::Wal);
    return def;
}

void Load(QByteArray &record, const QByteArray &image)
{
    std::memcpy(record.data(), image.constData(), static_cast<std::size_t>(record.size()));
}

QString Describe(const Result &r)
{
    return QStringLiteral("code %1 (%2), driver %3: %4").arg(r.code).arg(r.text).arg(r.driverCode).arg(r.driverText);
}

Holder::Holder(const QStringList &arguments)
{
    m_process.start(QStringLiteral(HELPER_DIR "/helper_keyed_holder"), arguments);
    m_held = m_process.waitForReadyRead(10000) && m_process.readLine().trimmed() == "held";
}

void Holder::release()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(1000);
}

Db::Db(const QString &file, bool create)
{
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), nullptr);
    RegisterNoCaseCollation(db);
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

ScratchDir::ScratchDir() : m_previous(QDir::currentPath())
{
    QDir::setCurrent(m_dir.path());
}

ScratchDir::~ScratchDir()
{
    QDir::setCurrent(m_previous);
}
