/*
 * Gives tests a controlled environment: message boxes are recorded and answered from a queue,
 * halts become exceptions, and the working directory is a temporary one. InitServices sets up the
 * error service and the halt handler, while NewThread supplies a thread whose managers exist.
 * RawQuery reads a table file over a separate SQLite connection.
 */
#include "Fixture.h"

#include "core/DefaultErrors.h"
#include "core/Globals.h"
#include "platform/drivers/W1252Collation.h"
#include "platform/runtime/Halt.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>
#include <QTest>

#include <sqlite3.h>

bool WaitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    // done() is tested before the deadline, so a condition met during the last wait still counts.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

BoxScript::BoxScript()
{
    rt::SetMessageBoxHandler([this](const rt::MessageBoxRequest &r) {
        m_shown.append({r.caption, rt::BoxText(r.text), r.icon, r.buttons, r.defaultButton});
        // With 6 queued and a default of 1, two boxes get 6, then 1.
        if (m_answers.empty())
            return r.defaultButton;
        const int a = m_answers.front();
        m_answers.pop_front();
        return a;
    });
}

BoxScript::~BoxScript()
{
    // The handler captured this, so it must not outlive the object.
    rt::SetMessageBoxHandler({});
}

QStringList BoxScript::captions() const
{
    QStringList c;
    for (const ShownBox &b : m_shown)
        c << b.caption;
    return c;
}

void InitServices()
{
    QStandardPaths::setTestModeEnabled(true);
    // Static, so the thread whose status goes to Init outlives this call.
    static std::unique_ptr<Thread> owner;
    if (!GlobalErrors.isInitialised()) {
        // The message service needs a status of the first thread; the tests' threads bring their own.
        owner = std::make_unique<Thread>(0);
        GlobalErrors.Init(owner->GlobalErrorStatus, traspaso::DefaultErrors());
    }
    rt::SetHaltHandler([](int code, const QString &message) { throw Halted{code, message}; });
}

TempCwd::TempCwd() : m_previous(QDir::currentPath())
{
    QDir::setCurrent(m_dir.path());
}

TempCwd::~TempCwd()
{
    // Runs before m_dir is destroyed, as some platforms cannot remove the current directory.
    QDir::setCurrent(m_previous);
}

std::unique_ptr<Thread> NewThread()
{
    auto t = std::make_unique<Thread>(0);
    if (!t->managers)
        DctInit(*t);
    return t;
}

QStringList RawQuery(const QString &file, const QString &sql)
{
    QStringList rows;
    sqlite3 *db = nullptr;
    // Without the create flag, a missing file yields the marker row instead of a new empty
    // database.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("<cannot open>")};
    }
    sqlite3_busy_timeout(db, 5000);
    drv::RegisterNoCaseCollation(db);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        rows << QStringLiteral("<error: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    } else {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cols;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                cols << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
            rows << cols.join(QLatin1Char('|'));
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}
