// The collation as a SQLite loadable extension: a connection of another
// program, which knows nothing of the program's collation, loads it by its
// path as the sqlite3 tool's `.load` does, and can then count, check and
// write a table file, in the program's order and with the keys the program
// finds sound.

#include "platform/drivers/KeyedFile.h"
#include "platform/runtime/Cp1252.h"
#include "platform/support/DriverFixture.h"

#include <QTest>

#include <sqlite3.h>

using namespace drv;

namespace {

// The extension by the name a user gives `.load`: without ".so", which SQLite adds.
QByteArray extensionPath()
{
    QByteArray path = TRASPASO_COLLATION_EXTENSION;
    if (path.endsWith(".so"))
        path.chop(3);
    return path;
}

// A connection as another program opens the file: no collation of ours.
struct Plain {
    sqlite3 *db = nullptr;
    Plain() { sqlite3_open_v2("PEO.db", &db, SQLITE_OPEN_READWRITE, nullptr); }
    ~Plain() { sqlite3_close(db); }
    Plain(const Plain &) = delete;
    Plain &operator=(const Plain &) = delete;

    // What loading says: empty when it worked.
    QString load() const
    {
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
        char *error = nullptr;
        const int rc = sqlite3_load_extension(db, extensionPath().constData(), nullptr, &error);
        const QString said = rc == SQLITE_OK ? QString() : QString::fromUtf8(error ? error : "failed");
        sqlite3_free(error);
        return said;
    }

    // The statements run in turn; the first column of the last row the last
    // one gave, or "<error: …>" at the first that fails.
    QString run(const QByteArray &sql) const
    {
        QString last;
        const char *rest = sql.constData();
        while (rest && *rest) {
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(db, rest, -1, &stmt, &rest) != SQLITE_OK)
                return QStringLiteral("<error: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                last = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            sqlite3_finalize(stmt);
            if (rc != SQLITE_DONE && stmt)
                return QStringLiteral("<error: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
        }
        return last;
    }

    QStringList column(const QByteArray &sql) const
    {
        QStringList out;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
            return {QStringLiteral("<error: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)))};
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return out;
    }
};

const QStringList kNames = {"Zapata", "núñez", "Álvarez", "Nuñez", "alvarez", "Oca", "Ñandú", "Barrios"};

// The last names as the program lists them: the handle read by the last-name key.
QStringList programsOrder()
{
    KeyedSession session;
    QByteArray record = blank(People());
    KeyedFile file(session, People(), record.data());
    if (!file.open())
        return {QStringLiteral("<cannot open>")};
    QStringList out;
    file.set(1);
    while (file.next())
        out << cp1252::toQString(fieldBytes(record, Field(People(), "LASTNAME"))).trimmed();
    return out;
}

} // namespace

class TestCollationExtension : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScratchDir> m_dir;

private slots:
    void init()
    {
        m_dir = std::make_unique<ScratchDir>();
        QVERIFY(m_dir->isValid());
        QList<QByteArray> people;
        for (int i = 0; i < kNames.size(); ++i)
            people << Person(i + 1, cp1252::fromQString(kNames[i]));
        fill(People(), people);
    }
    void cleanup() { m_dir.reset(); }

    // What a user types into the sqlite3 tool: without the extension only
    // what never reaches a case-insensitive key works.
    void statementsWithAndWithoutTheExtension_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QString>("result");      // with the extension
        QTest::addColumn<bool>("needsExtension"); // without it: no such collation sequence
        QTest::newRow("every row") << QByteArray("SELECT count(ID) FROM (SELECT * FROM PEO)") << "8" << false;
        QTest::newRow("count") << QByteArray("SELECT count(*) FROM PEO") << "8" << true;
        QTest::newRow("integrity_check") << QByteArray("PRAGMA integrity_check") << "ok" << true;
        QTest::newRow("quick_check") << QByteArray("PRAGMA quick_check") << "ok" << true;
        QTest::newRow("insert") << QByteArray("INSERT INTO PEO VALUES(9, 'Eva', 'Échevarría', 'F');"
                                              "SELECT count(*) FROM PEO")
                                << "9" << true;
        QTest::newRow("delete") << QByteArray("DELETE FROM PEO WHERE ID = 1; SELECT count(*) FROM PEO") << "7" << true;
        QTest::newRow("vacuum") << QByteArray("VACUUM; PRAGMA integrity_check") << "ok" << true;
        QTest::newRow("a name by its key") << QByteArray("SELECT ID FROM PEO WHERE LASTNAME = 'NÚÑEZ' "
                                                         "COLLATE W1252_ES_NOCASE")
                                           << "2" << true;
    }

    void statementsWithAndWithoutTheExtension()
    {
        QFETCH(QByteArray, sql);
        QFETCH(QString, result);
        QFETCH(bool, needsExtension);
        {
            const Plain without;
            const QString said = without.run(sql);
            if (needsExtension)
                QCOMPARE(said, QStringLiteral("<error: no such collation sequence: W1252_ES_NOCASE>"));
            else
                QCOMPARE(said, result);
        }
        const Plain with;
        QCOMPARE(with.load(), QString());
        QCOMPARE(with.run(sql), result);
    }

    // Rows written through the extension land where the program's own
    // writes would: the program's list shows them in its order, the query's
    // order is the same, and the program's check of the file finds nothing.
    void writesAndOrderAreThePrograms()
    {
        {
            const Plain tool;
            QCOMPARE(tool.load(), QString());
            QCOMPARE(tool.run("INSERT INTO PEO VALUES(9, 'Eva', 'Ñu', 'F');"
                              "INSERT INTO PEO VALUES(10, 'Leo', 'ALVAREZ', 'M');"
                              "INSERT INTO PEO VALUES(11, 'Ada', 'Abad', 'F');"
                              "SELECT count(*) FROM PEO"),
                     QStringLiteral("11"));
            const QStringList expected = {"Abad",  "alvarez", "ALVAREZ", "Álvarez", "Barrios", "Nuñez",
                                          "núñez", "Ñandú",   "Ñu",      "Oca",     "Zapata"};
            QCOMPARE(tool.column("SELECT LASTNAME FROM PEO ORDER BY LASTNAME COLLATE W1252_ES_NOCASE, rowid"),
                     expected);
            QCOMPARE(programsOrder(), expected);
        }
        KeyedSession session;
        QByteArray record = blank(People());
        KeyedFile file(session, People(), record.data());
        FileCheck report;
        VERIFY_OK(file.check(report));
        QCOMPARE(int(report.state), int(FileCheck::State::Ours));
        QCOMPARE(report.findings.size(), std::size_t(0));
        QCOMPARE(report.records, 11);
    }

    // Both orders are there: a file whose keys were built under the earlier
    // one can be read with the tool until the program rebuilds them.
    void thePreviousOrderIsThereToo()
    {
        const Plain tool;
        QCOMPARE(tool.load(), QString());
        QCOMPARE(tool.column("SELECT LASTNAME FROM PEO WHERE ID IN (3, 8) ORDER BY LASTNAME COLLATE W1252_NOCASE"),
                 QStringList({"Barrios", "Álvarez"}));
    }
};

QTEST_GUILESS_MAIN(TestCollationExtension)
#include "tst_collation_extension.moc"
