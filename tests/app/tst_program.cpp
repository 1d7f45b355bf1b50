// The program as a user or a desktop session starts it: the real executable
// in a process of its own, ended by what can end it from outside.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Runs the built executable with QProcess and judges it from outside: by its exit status and code,
// its two output streams, the files left in its working directory and the desktop setting on disk.
// Each test takes its rows from the _data slot of the same name and starts one process per row, in
// an environment built by environment() or noDisplay(). setDragging() and dragging() work on a
// settings file under m_config, which the child process gets as XDG_CONFIG_HOME, so both sides
// meet in that file. The tests that check the setting put it to 1 before the start.
class TestProgram : public QObject {
    Q_OBJECT

private slots:
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
    void aBadCommandLineIsRefusedBeforeAnyWindow_data();
    void aBadCommandLineIsRefusedBeforeAnyWindow();
    void aDisplayThatCannotBeReachedIsSaidInOneLine_data();
    void aDisplayThatCannotBeReachedIsSaidInOneLine();
    void aTerminationSignalGivesTheDraggingSettingBack_data();
    void aTerminationSignalGivesTheDraggingSettingBack();

private:
    QTemporaryDir m_work;   // the current directory of every run
    QTemporaryDir m_config; // XDG_CONFIG_HOME: the desktop setting lives here

    QProcessEnvironment environment() const;
    // Where a window would fail to start: a run that gets past the command
    // line says so with exit code 1.
    QProcessEnvironment noDisplay() const;
    // The desktop's full-window dragging, as the program finds it and leaves it.
    int dragging() const;
    void setDragging(int value) const;
};

QProcessEnvironment TestProgram::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    // D-Bus has no transport of this name, so connecting to the session bus fails instead of
    // reaching the desktop the tests run on.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    // Qt's own chatter is part of what the user would see.
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    return env;
}

QProcessEnvironment TestProgram::noDisplay() const
{
    QProcessEnvironment env = environment();
    // The xcb platform needs an X server, and without DISPLAY it has none to connect to. Help,
    // version and refusals must therefore be done before the program brings up its windows.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

int TestProgram::dragging() const
{
    // A new object on each call reads the file as it is now, which lets the signal test poll for
    // what the other process writes. A missing key reads as 1, the same as a stored 1.
    QSettings s(m_config.filePath(QStringLiteral("traspaso-desktop.conf")), QSettings::IniFormat);
    return s.value(QStringLiteral("Desktop/DragFullWindows"), 1).toInt();
}

void TestProgram::setDragging(int value) const
{
    QSettings s(m_config.filePath(QStringLiteral("traspaso-desktop.conf")), QSettings::IniFormat);
    // The change reaches the file when s is destroyed on return, so it is on disk before the
    // caller starts the program.
    s.setValue(QStringLiteral("Desktop/DragFullWindows"), value);
}

void TestProgram::helpAndVersionNeedNoDisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<bool>("only"); // nothing is said but that
    QTest::newRow("--help") << "--help"
                            << QStringList{"Uso: traspaso [opciones]", "--data-dir <dir>", "Muestra la versión",
                                           "--check"}
                            << false;
    QTest::newRow("-h") << "-h" << QStringList{"Uso: traspaso [opciones]"} << false;
    // The literals around the macro are joined at compile time: a version "1.2" would make the
    // whole expected output "traspaso 1.2" and a newline.
    QTest::newRow("--version") << "--version" << QStringList{"traspaso " TRASPASO_VERSION "\n"} << true;
}

void TestProgram::helpAndVersionNeedNoDisplay()
{
    QFETCH(QString, option);
    QFETCH(QStringList, said);
    QFETCH(bool, only);
    QProcess p;
    p.setWorkingDirectory(m_work.path());
    p.setProcessEnvironment(noDisplay());
    p.start(QStringLiteral(TRASPASO_PROGRAM), {option});
    // A run that hangs fails here after 30 seconds, and the destructor of p then kills the
    // process.
    QVERIFY(p.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    for (const QString &text : said)
        QVERIFY2(out.contains(text), qPrintable(out));
    // The version row must match to the last character; the help rows look for passages only, so
    // other help text can change freely.
    if (only)
        QCOMPARE(out, said.join(QString()));
    QCOMPARE(QString::fromLocal8Bit(p.readAllStandardError()), QString());
}

void TestProgram::aBadCommandLineIsRefusedBeforeAnyWindow_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    // Whether the usage text must follow the message; where it is false, the message has to be a
    // single line.
    QTest::addColumn<bool>("usage");
    QTest::newRow("an option it does not know") << QStringList{"--datadir", "x"} << "opción desconocida --datadir."
                                                << true;
    // Qt's own option, which the program does not take: named whole, not letter by letter.
    QTest::newRow("-platform offscreen")
        << QStringList{"-platform", "offscreen"} << "traspaso: opción desconocida -platform.\n" << true;
    QTest::newRow("an argument it does not take") << QStringList{"PEO.txt"} << "argumento que no se espera: PEO.txt."
                                                  << true;
    QTest::newRow("--data-dir without a value") << QStringList{"--data-dir"} << "a --data-dir le falta su valor <dir>."
                                                << true;
    QTest::newRow("an empty --data-dir") << QStringList{"--data-dir", ""} << "--data-dir está vacío" << false;
    QTest::newRow("an empty --data-dir=") << QStringList{"--data-dir="} << "--data-dir está vacío" << false;
    // The test makes enlace but never its target, so the link exists while what it points to does
    // not.
    QTest::newRow("a dangling symbolic link as the data directory")
        << QStringList{"--data-dir", "enlace"} << "enlace es un enlace simbólico a nada/aqui, que no existe." << false;
    QTest::newRow("a data directory under a file")
        << QStringList{"--data-dir", "notes.txt/datos"} << "notes.txt/datos no se puede crear" << false;
    QTest::newRow("a file as the data directory")
        << QStringList{"--data-dir", "notes.txt"} << "notes.txt no es un directorio" << false;
    // Even root cannot make a file there.
    QTest::newRow("a data directory nobody may write")
        << QStringList{"--data-dir", "/proc"} << "/proc no admite escritura" << false;
}

void TestProgram::aBadCommandLineIsRefusedBeforeAnyWindow()
{
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    QFETCH(bool, usage);
    // A fresh directory per row instead of m_work: the rows need the file and the link in it, and
    // the listing at the end must show nothing else.
    QTemporaryDir work;
    QFile notes(work.filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    QVERIFY(QFile::link(QStringLiteral("nada/aqui"), work.filePath(QStringLiteral("enlace"))));
    setDragging(1);

    QProcess p;
    p.setWorkingDirectory(work.path());
    p.setProcessEnvironment(noDisplay());
    p.start(QStringLiteral(TRASPASO_PROGRAM), args);
    QVERIFY(p.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // Code 2 tells a refused command line from the 1 of a run that went on to look for a display.
    QCOMPARE(p.exitCode(), 2);
    QVERIFY2(err.startsWith(QStringLiteral("traspaso: ")) && err.contains(said), qPrintable(err));
    // Compared both ways, so a row with usage false fails if the usage text does appear.
    QCOMPARE(err.contains(QStringLiteral("Uso: traspaso [opciones]")), usage);
    if (!usage)
        QCOMPARE(err.count(QLatin1Char('\n')), 1);
    QCOMPARE(QString::fromLocal8Bit(p.readAllStandardOutput()), QString());
    // QDir::System is needed for the dangling link to be listed. An exact match shows that the
    // refused run created nothing, not even a data directory.
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), (QStringList{"enlace", "notes.txt"}));
    QCOMPARE(dragging(), 1);
}

void TestProgram::aDisplayThatCannotBeReachedIsSaidInOneLine_data()
{
    QTest::addColumn<QString>("platform"); // empty: not set
    QTest::addColumn<QString>("display");  // empty: not set
    QTest::addColumn<QString>("said");
    // With no platform given, Qt chooses one itself and DISPLAY decides where it connects.
    QTest::newRow("DISPLAY names no server") << QString() << ":97"
                                             << ":97";
    QTest::newRow("xcb asked for, no DISPLAY") << "xcb" << QString() << "DISPLAY no está definida";
    QTest::newRow("a platform that is not installed") << "nosuchplatform" << QString() << "nosuchplatform";
    // A frame buffer nobody may have: linuxfb starts, but without a screen.
    QTest::newRow("linuxfb without a frame buffer")
        << "linuxfb:fb=/dev/traspaso-no-fb" << QString() << "linuxfb: Failed to initialize screen";
}

void TestProgram::aDisplayThatCannotBeReachedIsSaidInOneLine()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, said);
    QProcessEnvironment env = environment();
    // environment() has set offscreen, and the session running the tests may have set the other
    // two; all go, so that the row alone decides.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    setDragging(1);

    QProcess p;
    p.setWorkingDirectory(m_work.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TRASPASO_PROGRAM), {});
    QVERIFY(p.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    // When no platform plugin starts, Qt by itself aborts the process, which would show here as
    // CrashExit.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    // One newline in all also rules out Qt's own warnings next to the program's message.
    QCOMPARE(err.count(QLatin1Char('\n')), 1);
    QVERIFY2(err.startsWith(QStringLiteral("traspaso: no hay pantalla donde abrir las ventanas (")) && err.contains(said),
             qPrintable(err));
    QCOMPARE(dragging(), 1);
    // m_work is shared, so a file left there by an earlier test would fail this too. Qt Test runs
    // the slots in the order they are declared, which puts the signal test, where the program
    // really runs, after this one.
    QVERIFY(QDir(m_work.path()).entryList(QDir::Files).isEmpty());
}

void TestProgram::aTerminationSignalGivesTheDraggingSettingBack_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM, a logout") << int(SIGTERM);
    QTest::newRow("SIGINT, Ctrl+C") << int(SIGINT);
    QTest::newRow("SIGHUP, the terminal closed") << int(SIGHUP);
}

void TestProgram::aTerminationSignalGivesTheDraggingSettingBack()
{
    QFETCH(int, signal);
    // Starting from 1 means that the 0 waited for below can only come from the program.
    setDragging(1);

    QProcess p;
    p.setWorkingDirectory(m_work.path());
    p.setProcessEnvironment(environment());
    p.start(QStringLiteral(TRASPASO_PROGRAM), {});
    // This says only that the process exists. A signal sent now could come before the program is
    // ready for it, hence the wait for the setting to change.
    QVERIFY(p.waitForStarted());
    // Running: the program has borrowed the setting.
    QTRY_COMPARE_WITH_TIMEOUT(dragging(), 0, 30000);
    ::kill(pid_t(p.processId()), signal);
    QVERIFY(p.waitForFinished(30000));
    // NormalExit shows that the program handled the signal and exited by itself; being killed by
    // it would give CrashExit.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // The shell's convention: SIGTERM, 15, gives 143, SIGINT, 2, gives 130 and SIGHUP, 1, gives
    // 129.
    QCOMPARE(p.exitCode(), 128 + signal);
    QCOMPARE(dragging(), 1);
}

// The test itself runs on a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
