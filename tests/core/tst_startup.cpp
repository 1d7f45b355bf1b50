// Start-up and shutdown of the real program body in a process of its own:
// the INI file it leaves and the desktop setting it borrows.
#include "platform/runtime/DesktopSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Starts the helper program as a child process in temporary directories, waits for it to end and
// judges the run by its exit code, its output and the files left behind. Most cases go through
// run(), which gives the child an offscreen platform and a configuration folder of its own; the
// case without a display builds its own process because it needs the opposite environment. Each
// case makes fresh directories, so none depends on another's files.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void firstRunLeavesTheIniFileAndNoTable();
    void draggingIsBorrowedAndGivenBack_data();
    void draggingIsBorrowedAndGivenBack();
    void noDisplayIsSaidInOneLine();
    void aDataDirectoryIsMadeAndWorkedIn();

private:
    struct Run {
        int exitCode;
        QString out;
    };
    Run run(const QTemporaryDir &dir, const QString &mode, const QString &configHome, const QStringList &args = {});
};

// The child inherits the test's environment except for three variables, so no real screen is
// needed. Only standard output is returned; a case that needs standard error has to run the
// process itself.
TestStartup::Run TestStartup::run(const QTemporaryDir &dir, const QString &mode, const QString &configHome,
                                  const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(HELPER_DIR "/helper_program"), QStringList{mode} + args);
    // A child that cannot start or has not ended after 30 seconds gives -1, an exit code no case
    // expects, so the caller's comparison fails.
    if (!p.waitForFinished(30000))
        return {-1, QString()};
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput())};
}

void TestStartup::firstRunLeavesTheIniFileAndNoTable()
{
    QTemporaryDir dir;
    QTemporaryDir config;
    const Run r = run(dir, QStringLiteral("normal"), config.path());
    QCOMPARE(r.exitCode, 0);
    QFile ini(dir.filePath(QStringLiteral("traspaso.INI")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // The file is opened without QIODevice::Text, so the CRLF line ends are compared as they stand
    // on disk.
    QCOMPARE(ini.readAll(), QByteArray("[__Dont_Touch_Me__]\r\nSectors=0\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"traspaso.INI"});

    // A QFile that is already open cannot be opened again, so each reopening needs a close first.
    ini.close();

    // A second run keeps what the file holds besides its own key.
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[_PreviewWindow_]\r\nMaximize=No\r\n\r\n[__Dont_Touch_Me__]\r\nSectors=0\r\n");
    ini.close();
    QCOMPARE(run(dir, QStringLiteral("normal"), config.path()).exitCode, 0);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QCOMPARE(ini.readAll(), QByteArray("[_PreviewWindow_]\r\nMaximize=No\r\n\r\n[__Dont_Touch_Me__]\r\nSectors=0\r\n"));
}

void TestStartup::draggingIsBorrowedAndGivenBack_data()
{
    QTest::addColumn<int>("atStart"); // -1: never set, the system's default (on)
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("whileRunning");
    QTest::addColumn<int>("afterwards");
    QTest::addColumn<QString>("box"); // the box that ends the run, if one does
    QTest::newRow("on") << 1 << "normal" << 0 << 0 << 1 << QString();
    QTest::newRow("off is not touched") << 0 << "normal" << 0 << 0 << 0 << QString();
    // With -1 no settings file is written beforehand. Afterwards the value is read with 1 as its
    // default, so an absent key counts as on.
    QTest::newRow("never set") << -1 << "normal" << 0 << 0 << 1 << QString();
    QTest::newRow("on, fatal end") << 1 << "fatal" << 1 << 0 << 1 << "Error de Acceso";
}

void TestStartup::draggingIsBorrowedAndGivenBack()
{
    QFETCH(int, atStart);
    QFETCH(QString, mode);
    QFETCH(int, exitCode);
    QFETCH(int, whileRunning);
    QFETCH(int, afterwards);
    QFETCH(QString, box);
    QTemporaryDir dir;
    QTemporaryDir config;
    const QString settingsFile = config.filePath(QStringLiteral("traspaso-desktop.conf"));
    if (atStart >= 0) {
        // The block ends the life of this QSettings, whose destructor writes the file. The child
        // must find it on disk, and the time taken below must be later than this write.
        QSettings s(settingsFile, QSettings::IniFormat);
        s.setValue(QStringLiteral("Desktop/DragFullWindows"), atStart);
    }
    const QDateTime untouched = QFileInfo(settingsFile).lastModified();

    const Run r = run(dir, mode, config.path());
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.out.contains(QStringLiteral("dragging while running: %1").arg(whileRunning)), qPrintable(r.out));
    if (!box.isEmpty())
        QVERIFY(r.out.contains(QStringLiteral("box: ") + box));
    QSettings s(settingsFile, QSettings::IniFormat);
    QCOMPARE(s.value(QStringLiteral("Desktop/DragFullWindows"), 1).toInt(), afterwards);
    // An equal value is not enough when dragging was already off: the unchanged time shows that
    // the file was not written again.
    if (atStart == 0)
        QCOMPARE(QFileInfo(settingsFile).lastModified(), untouched);
}

void TestStartup::noDisplayIsSaidInOneLine()
{
    QTemporaryDir dir;
    QProcess p;
    p.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(HELPER_DIR "/helper_program"), {QStringLiteral("normal")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    // trimmed() has removed the final line break, so any break still counted would mean a second
    // line.
    QCOMPARE(err.count(QLatin1Char('\n')), 0);
    QVERIFY2(err.startsWith(QStringLiteral("traspaso: no hay pantalla donde abrir las ventanas")), qPrintable(err));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

void TestStartup::aDataDirectoryIsMadeAndWorkedIn()
{
    QTemporaryDir dir;
    QTemporaryDir config;
    // Relative to where the program is started, two levels missing.
    const Run r = run(dir, QStringLiteral("normal"), config.path(), {"--data-dir", "datos/traspaso"});
    QCOMPARE(r.exitCode, 0);
    // AllEntries lists folders as well as files, so this also shows that no INI file was left in
    // the starting directory.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"datos"});
    QCOMPARE(QDir(dir.filePath(QStringLiteral("datos/traspaso"))).entryList(QDir::Files), QStringList{"traspaso.INI"});
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
