// `traspaso --check` as a user runs it on a data folder, without a display:
// one line for each table file, what it found in words, an index written in
// another order found and rebuilt after the line said so, a restored dump
// taken, a file that is not the program's named and left byte for byte, and
// the exit code a script reads.
#include "common/Db.h"
#include "common/OtherTools.h"
#include "common/ScratchDir.h"
#include "core/Dictionary.h"
#include "core/Records.h"
#include "platform/drivers/KeyedFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <functional>

namespace {

// Every table file gets its own line whatever the check finds, and tests compare the number of
// lines with the size of this list, so a table file the check newly reports on has to be added
// here too.
const QStringList kTableFiles = {"PEO.db", "IDCAMPOS.db", "MENUS.db", "USUSU.db", "USXMN.db"};
// The place in this list gives the ID: Zapata is 1, Barrios 8. The order expected below puts
// alvarez (5) before Álvarez (3) and Nuñez (4) before núñez (2), so such pairs are told apart by
// the collation and not by the order of insertion. Ñandú comes after both of them and before Oca,
// since ñ is a letter of its own after n.
const QStringList kNames = {"Zapata", "núñez", "Álvarez", "Nuñez", "alvarez", "Oca", "Ñandú", "Barrios"};
const QStringList kProgramsOrder = {"alvarez", "Álvarez", "Barrios", "Nuñez", "núñez", "Ñandú", "Oca", "Zapata"};

// The exit code stays -1 and both streams stay empty when the program does not start, crashes or
// runs out of time, so a test that expects 0 or 1 fails instead of reading a half-finished run.
struct Run {
    int exitCode = -1;
    QStringList lines; // stdout
    QString err;

    QString said() const { return lines.join(QLatin1Char('\n')) + err; }

    // The line of one table file, without its name.
    QString about(const QString &file) const
    {
        // The colon and blank belong to the prefix, hence the 2: "PEO.db: correcto, 8 registros"
        // loses 6 + 2 characters and leaves "correcto, 8 registros".
        for (const QString &line : lines) {
            if (line.startsWith(file + QStringLiteral(": ")))
                return line.mid(file.size() + 2);
        }
        // Not an empty string, so a failed comparison names the file whose line is absent.
        return QStringLiteral("<no line for %1>").arg(file);
    }
};

// The program as a script starts it where no display could be reached.
Run check(const QString &dataDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The xcb plugin cannot start without DISPLAY, so a check that tried to start the windows
    // would fail here even on a developer's desktop.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess p;
    // The child would otherwise inherit the test's current folder, which is the folder under
    // check, and a program that ignored --data-dir would still pass.
    p.setWorkingDirectory(QDir::tempPath());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TRASPASO_PROGRAM), {QStringLiteral("--check"), QStringLiteral("--data-dir"), dataDir});
    Run run;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = p.exitCode();
    // Without SkipEmptyParts the text after the last newline would count as a further line and
    // upset the comparisons of lines.size().
    run.lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.err = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

// The people as the program writes them, into PEO.db of the current folder.
void addPeople(const QStringList &names)
{
    // The file refers to both the session and the record, so they are declared first and destroyed
    // after it. A failing QVERIFY returns from this helper alone: the test is marked as failed,
    // but its caller goes on.
    drv::KeyedSession session;
    PEO::RECORD record;
    drv::KeyedFile file(session, Dct::people(), &record);
    QVERIFY(file.create());
    QVERIFY(file.open());
    for (int i = 0; i < names.size(); ++i) {
        record.ID = i + 1;
        record.FIRSTNAME = QStringLiteral("Ana");
        record.LASTNAME = names[i];
        record.GENDER = "F";
        QVERIFY(file.add());
    }
}

// The people written by a database browser that filled in a stand-in for
// the collation it did not know.
void addPeopleWithAStandIn(const QStringList &names)
{
    addPeople({});
    Db tool(QStringLiteral("PEO.db"), false, Db::Collation::None);
    // Has to come before the inserts, because SQLite refuses to write to an index whose collation
    // the connection does not know.
    QVERIFY(giveCollation(tool.db, ToolCollation::StandIn));
    for (int i = 0; i < names.size(); ++i)
        QVERIFY(tool.exec("INSERT INTO PEO VALUES(" + QByteArray::number(i + 1) + ", 'Ana', '" + names[i].toUtf8()
                          + "', 'F')"));
}

// The last names as the program's list shows them.
QStringList byLastName()
{
    drv::KeyedSession session;
    PEO::RECORD record;
    drv::KeyedFile file(session, Dct::people(), &record);
    if (!file.open())
        return {QStringLiteral("<cannot open>")};
    QStringList out;
    // No sorting is done here: the names come out as the key delivers them, which is how a wrongly
    // ordered index shows.
    file.set(PEO::KeyLastName);
    while (file.next())
        out << record.LASTNAME.text();
    return out;
}

void write(const QString &name, const QByteArray &content)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray contents(const QString &name)
{
    // A function that returns a value cannot use QVERIFY, so a file that cannot be opened yields a
    // marker, which also tells it from an empty file.
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

using Prepare = std::function<void()>;

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template, which must be
// done at global scope.
Q_DECLARE_METATYPE(Prepare)

class TestCheck : public QObject {
    Q_OBJECT

private slots:
    void aFolderWithoutTablesIsSoundAndStaysEmpty();
    void soundTablesAreCountedAndLeftAsTheyWere();
    void anIndexWrittenInAnotherOrderIsFoundAndRebuilt();
    void aDroppedIndexIsRebuiltAfterTheLineSaysSo();
    void aRestoredDumpIsTaken();
    void aFileThatIsNotOursIsNamedAndLeftByteForByte_data();
    void aFileThatIsNotOursIsNamedAndLeftByteForByte();
};

void TestCheck::aFolderWithoutTablesIsSoundAndStaysEmpty()
{
    const ScratchDir dir;
    const Run run = check(dir.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.said()));
    QCOMPARE(run.err, QString());
    QCOMPARE(run.lines.size(), kTableFiles.size());
    for (const QString &file : kTableFiles)
        QCOMPARE(run.about(file), QStringLiteral("no existe todavía (se crea al usarla)"));
    // The check must not create the tables it reports as absent.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestCheck::soundTablesAreCountedAndLeftAsTheyWere()
{
    const ScratchDir dir;
    addPeople(kNames);
    const QByteArray before = contents(QStringLiteral("PEO.db"));
    const Run run = check(dir.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.said()));
    QCOMPARE(run.about(QStringLiteral("PEO.db")), QStringLiteral("correcto, 8 registros"));
    QCOMPARE(run.about(QStringLiteral("MENUS.db")), QStringLiteral("no existe todavía (se crea al usarla)"));
    QVERIFY(contents(QStringLiteral("PEO.db")) == before);
}

void TestCheck::anIndexWrittenInAnotherOrderIsFoundAndRebuilt()
{
    const ScratchDir dir;
    addPeopleWithAStandIn(kNames);
    // The program takes the file without a word, and lists it out of order.
    QVERIFY(byLastName() != kProgramsOrder);

    const Run run = check(dir.path());
    // The exit code is 1 although the repair succeeded, so that a script learns something was
    // wrong; the second run below gives 0.
    QVERIFY2(run.exitCode == 1, qPrintable(run.said()));
    const QString line = run.about(QStringLiteral("PEO.db"));
    QVERIFY2(line.startsWith(QStringLiteral("el índice de la clave PEO:KeyLastName no sigue el orden de la clave")),
             qPrintable(line));
    QVERIFY2(line.endsWith(QStringLiteral("; se reconstruyen las claves... hecho, 8 registros")), qPrintable(line));
    QCOMPARE(byLastName(), kProgramsOrder);

    const Run again = check(dir.path());
    QVERIFY2(again.exitCode == 0, qPrintable(again.said()));
    QCOMPARE(again.about(QStringLiteral("PEO.db")), QStringLiteral("correcto, 8 registros"));
}

void TestCheck::aDroppedIndexIsRebuiltAfterTheLineSaysSo()
{
    const ScratchDir dir;
    addPeople(kNames);
    // The Db is a temporary and is gone at the end of this statement, before the check opens the
    // file.
    QVERIFY(Db(QStringLiteral("PEO.db")).exec("DROP INDEX PEO_KeyId"));
    const Run run = check(dir.path());
    QVERIFY2(run.exitCode == 1, qPrintable(run.said()));
    QCOMPARE(run.about(QStringLiteral("PEO.db")),
             QStringLiteral("falta el índice de la clave PEO:KeyId; se reconstruyen las claves... hecho, 8 registros"));
    QCOMPARE(check(dir.path()).exitCode, 0);
}

void TestCheck::aRestoredDumpIsTaken()
{
    const ScratchDir dir;
    addPeople(kNames);
    QVERIFY(QFile::rename(QStringLiteral("PEO.db"), QStringLiteral("PEO.backup")));
    QVERIFY(restoreDump(QStringLiteral("PEO.backup"), QStringLiteral("PEO.db"), ToolCollation::Ours));
    const Run run = check(dir.path());
    // Adopting a restored dump is no fault and gives 0, unlike a rebuilt index. The last run no
    // longer mentions the mark, so adoption has written it.
    QVERIFY2(run.exitCode == 0, qPrintable(run.said()));
    QCOMPARE(run.about(QStringLiteral("PEO.db")),
             QStringLiteral("sin la marca del programa, como queda un volcado restaurado; se adopta... hecho, 8 "
                            "registros"));
    QCOMPARE(byLastName(), kProgramsOrder);
    QCOMPARE(check(dir.path()).about(QStringLiteral("PEO.db")), QStringLiteral("correcto, 8 registros"));
}

void TestCheck::aFileThatIsNotOursIsNamedAndLeftByteForByte_data()
{
    QTest::addColumn<QString>("file");
    // A function and not a finished file, because the rows are built before the test has made its
    // scratch folder.
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<QString>("said"); // the line begins so
    QTest::newRow("a text file under a table's name") << "MENUS.db" << Prepare([] {
        write(QStringLiteral("MENUS.db"), QByteArray("IDMENU;DESCRIPCION\n").repeated(200));
    }) << "no es una tabla de este programa (file is not a database); se deja como está";
    QTest::newRow("another program's tables")
        << "USUSU.db" << Prepare([] {
               QVERIFY(Db(QStringLiteral("USUSU.db"), true)
                           .exec("PRAGMA application_id = 305419896;"
                                 "CREATE TABLE USUSU(USUARIO TEXT, PASSWORD TEXT)"));
           })
        << "no es una tabla de este programa (the file belongs to another program (application_id 305419896)); se "
           "deja como está";
    // With both marks set to 0 the file looks like a restored dump, which would be adopted; the
    // fifth column, NOTE, is what has it refused.
    QTest::newRow("a restored dump with another column")
        << "PEO.db" << Prepare([] {
               addPeople(kNames);
               QVERIFY(Db(QStringLiteral("PEO.db"))
                           .exec("ALTER TABLE PEO ADD COLUMN NOTE TEXT;"
                                 "PRAGMA application_id = 0; PRAGMA user_version = 0"));
           })
        << "no es una tabla de este programa (the table has more columns than the record has fields); se deja como "
           "está";
    QTest::newRow("a damaged page") << "PEO.db" << Prepare([] {
        QStringList many;
        for (int i = 0; i < 400; ++i)
            many << QStringLiteral("Apellido%1").arg(i);
        addPeople(many);
        // Leaving WAL mode moves logged pages into the main file and removes the log, which could
        // otherwise hide the page overwritten below.
        QVERIFY(Db(QStringLiteral("PEO.db")).exec("PRAGMA journal_mode = DELETE"));
        QFile f(QStringLiteral("PEO.db"));
        QVERIFY(f.open(QIODevice::ReadWrite));
        // SQLite numbers pages from 1, so with pages of 4096 bytes this is page 3, bytes 8192 to
        // 12287. Page 1 with the header and schema stays whole, and 400 names make the file long
        // enough.
        QVERIFY(f.seek(4096 * 2));
        f.write(QByteArray(4096, '\xEE'));
    }) << "el archivo está dañado";
}

void TestCheck::aFileThatIsNotOursIsNamedAndLeftByteForByte()
{
    QFETCH(QString, file);
    QFETCH(Prepare, prepare);
    QFETCH(QString, said);
    const ScratchDir dir;
    prepare();
    // A QVERIFY that fails inside prepare leaves just the lambda, so the test has to stop itself.
    if (QTest::currentTestFailed())
        return;
    const QByteArray before = contents(file);
    // Compared again after the run, so that a journal or a copy left beside the file is noticed
    // too.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    const Run run = check(dir.path());
    QVERIFY2(run.exitCode == 1, qPrintable(run.said()));
    const QString line = run.about(file);
    QVERIFY2(line.startsWith(said), qPrintable(line));
    QVERIFY2(line.endsWith(QStringLiteral("; se deja como está")), qPrintable(line));
    QVERIFY(contents(file) == before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), files);
    // The others are checked all the same.
    QCOMPARE(run.lines.size(), kTableFiles.size());
}

QTEST_GUILESS_MAIN(TestCheck)
#include "tst_check.moc"
