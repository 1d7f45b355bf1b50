// Tables that permission bits keep from a user: a file he may not read, a
// folder in which he may not write. Root is bound by no bit, so the table is
// read by helper_unprivileged, which gives up root first.
#include "common/Fixture.h"

#include "core/TableManagers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <unistd.h>

class TestUnprivileged : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { initServices(); }
    void init();
    void cleanup();

    void unreadableFileIsDeniedNeverCreated();
    void walTableInAFolderThatCannotBeWritten_data();
    void walTableInAFolderThatCannotBeWritten();

private:
    struct Run {
        QStringList boxes; // "caption|text"
        QString outcome;   // "halted <code>" or "read: <first names>"
        QString skip;      // why the helper could not run unprivileged
    };
    Run readAsAnotherUser();
    void setFolderMode(QFile::Permissions mode);
    std::unique_ptr<ScratchDir> m_dir;
};

namespace {
const QFile::Permissions kReadAll = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
const QFile::Permissions kEnterAll = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
const QString kDenied = QStringLiteral("Acceso Denegado|No pudo obtener acceso de escritura en Tabla PEO");
} // namespace

void TestUnprivileged::init()
{
    m_dir = std::make_unique<ScratchDir>();
    auto t = newThread();
    t->Relate.people->open();
    for (const char *name : {"Ana", "Luis"}) {
        t->PEO.FIRSTNAME = name;
        t->PEO.LASTNAME = "Perez";
        QCOMPARE(t->Access.people->insert(), fw::Benign);
    }
    t->Relate.people->close();
    // The last connection gone, nothing but the table file is left.
    QCOMPARE(QDir().entryList(QDir::Files), QStringList{"PEO.db"});
}

void TestUnprivileged::cleanup()
{
    setFolderMode(kReadAll | kEnterAll | QFile::WriteOwner);
    QFile::setPermissions(QStringLiteral("PEO.db"), kReadAll | QFile::WriteOwner);
    m_dir.reset();
}

void TestUnprivileged::setFolderMode(QFile::Permissions mode)
{
    QVERIFY(QFile::setPermissions(m_dir->path(), mode));
}

TestUnprivileged::Run TestUnprivileged::readAsAnotherUser()
{
    QProcess p;
    p.setWorkingDirectory(m_dir->path());
    p.start(QStringLiteral(HELPER_DIR "/helper_unprivileged"), QStringList());
    if (!p.waitForFinished(60000))
        return {{}, QStringLiteral("did not finish"), {}};
    Run run;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("box: ")))
            run.boxes << line.mid(5);
        else if (line.startsWith(QLatin1String("skip: ")))
            run.skip = line.mid(6);
        else
            run.outcome = line;
    }
    if (p.exitCode() == 77 && run.skip.isEmpty())
        run.skip = QStringLiteral("no unprivileged user");
    return run;
}

// The file is there: it is never taken for missing and "created".
void TestUnprivileged::unreadableFileIsDeniedNeverCreated()
{
    QFile file(QStringLiteral("PEO.db"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    QVERIFY(QFile::setPermissions(QStringLiteral("PEO.db"), {}));
    setFolderMode(kReadAll | kEnterAll | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther);

    const Run run = readAsAnotherUser();
    if (!run.skip.isEmpty())
        QSKIP(qPrintable(run.skip));
    QVERIFY2(run.boxes.size() == 2, qPrintable(run.boxes.join(QLatin1String(" / "))));
    QCOMPARE(run.boxes[0], kDenied);
    QVERIFY2(run.boxes[1].startsWith(QStringLiteral("Error de Acceso|Archivo (PEO) no pudo ser abierto.")),
             qPrintable(run.boxes[1]));
    QCOMPARE(run.outcome, QStringLiteral("halted 1"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QDir().entryList(QDir::Files), QStringList{"PEO.db"});
}

void TestUnprivileged::walTableInAFolderThatCannotBeWritten_data()
{
    QTest::addColumn<bool>("ownerMayWrite");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("outcome");
    // Nobody can be writing there: the table is read as it stands.
    QTest::newRow("no one may write the folder")
        << false << QStringList{"Acceso Denegado"} << QStringLiteral("read: Ana,Luis");
    // Its owner could be writing it meanwhile: it is not read as if it could not change.
    QTest::newRow("the folder's owner may write it")
        << true << QStringList{"Acceso Denegado", "Error de Acceso"} << QStringLiteral("halted 1");
}

// SQLite reads a WAL file only through its -shm beside it, which a folder
// that cannot be written does not let it make.
void TestUnprivileged::walTableInAFolderThatCannotBeWritten()
{
    QFETCH(bool, ownerMayWrite);
    QFETCH(QStringList, captions);
    QFETCH(QString, outcome);
    if (ownerMayWrite && geteuid() != 0)
        QSKIP("needs a folder of another user's: run as root");
    QCOMPARE(rawQuery(QStringLiteral("PEO.db"), QStringLiteral("PRAGMA journal_mode")), QStringList{"wal"});
    QCOMPARE(QDir().entryList(QDir::Files), QStringList{"PEO.db"});
    QVERIFY(QFile::setPermissions(QStringLiteral("PEO.db"), kReadAll | QFile::WriteOwner));
    setFolderMode(kReadAll | kEnterAll | (ownerMayWrite ? QFile::WriteOwner : QFile::Permissions()));

    const Run run = readAsAnotherUser();
    if (!run.skip.isEmpty())
        QSKIP(qPrintable(run.skip));
    QStringList shown;
    for (const QString &box : run.boxes)
        shown << box.section(QLatin1Char('|'), 0, 0);
    QVERIFY2(shown == captions, qPrintable(run.boxes.join(QLatin1String(" / ")) + QLatin1String(" / ") + run.outcome));
    QCOMPARE(run.boxes[0], kDenied);
    QCOMPARE(run.outcome, outcome);
    QCOMPARE(QDir().entryList(QDir::Files), QStringList{"PEO.db"});
}

QTEST_GUILESS_MAIN(TestUnprivileged)
#include "tst_unprivileged.moc"
