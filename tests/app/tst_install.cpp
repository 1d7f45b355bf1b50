// The program installed as a desktop program: `cmake --install` into a
// scratch prefix, then what a desktop finds there — the menu entry and the
// command it starts, the icon in every size, the AppStream metadata — read
// as the desktop reads it and checked with the freedesktop validators; the
// manual pages and the collation extension as a user reaches them, the
// sqlite3 tool with that extension on a table the program made; and the
// Debian package built from the same tree, as lintian judges it.
#include "common/ScratchDir.h"
#include "core/Dictionary.h"
#include "core/Records.h"
#include "frame/AppIcon.h"
#include "platform/drivers/KeyedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <csignal>

namespace {

// The keys of the entry's [Desktop Entry] group, as written (no unescaping:
// the entry holds none).
QMap<QString, QString> readEntry(const QString &path)
{
    // A file that cannot be opened gives an empty map, which the comparisons of the tests then
    // report as missing values. The key ends at the first equals sign and the rest stays whole:
    // "Exec=a b=c" gives the key Exec with the value "a b=c".
    QMap<QString, QString> keys;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inGroup = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        // Each group header switches collecting on or off, so the Name or Exec of another group,
        // such as a desktop action, cannot replace that of the main one.
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QLatin1String("[Desktop Entry]");
        else if (inGroup && line.contains(QLatin1Char('=')))
            keys.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return keys;
}

// The SVG's squares painted into an image of its own size.
QImage paintSvg(const QString &path)
{
    // Reads just what a picture of plain squares needs: the size from the svg element and x, y,
    // width, height and fill from each rect. Numbers must be whole, as toInt gives 0 for "1.5",
    // and a viewBox or a transform has no effect. A missing file gives a null image.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&f);
    QImage image;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("svg")) {
            image = QImage(a.value(QLatin1String("width")).toInt(), a.value(QLatin1String("height")).toInt(),
                           QImage::Format_ARGB32);
            image.fill(Qt::transparent);
        } else if (xml.name() == QLatin1String("rect") && !image.isNull()) {
            QPainter p(&image);
            p.fillRect(a.value(QLatin1String("x")).toInt(), a.value(QLatin1String("y")).toInt(),
                       a.value(QLatin1String("width")).toInt(), a.value(QLatin1String("height")).toInt(),
                       QColor(a.value(QLatin1String("fill")).toString()));
        }
    }
    // A file that breaks off halfway has been partly painted by now; the null image keeps it from
    // being compared as if it were complete.
    return xml.hasError() ? QImage() : image;
}

} // namespace

// All tests share one installation: initTestCase fills the prefix and reads the entry once, and
// the tests after it read from them. Qt Test runs none of them when initTestCase fails, so they
// may rely on the entry being there. The prefix is a temporary directory and goes away with the
// test object.
class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void theEntryNamesTheProgramAndItsIcon();
    void theIconsAreTheProgramsPicture();
    void theEntryStartsTheProgramInTheUsersDataDirectory_data();
    void theEntryStartsTheProgramInTheUsersDataDirectory();
    void theValidatorsAcceptTheEntryAndTheMetadata_data();
    void theValidatorsAcceptTheEntryAndTheMetadata();
    void theManualPagesAreInstalledCompressed_data();
    void theManualPagesAreInstalledCompressed();
    void theSqliteToolWorksOnATableWithTheExtension();
    void theDebianPackagePassesLintian();

private:
    QString installed(const QString &path) const { return m_prefix.filePath(path); }

    QTemporaryDir m_prefix;
    QString m_entryFile;
    QMap<QString, QString> m_entry;
};

void TestInstall::initTestCase()
{
    QProcess install;
    // cmake's errors go to stderr; merged, they appear in the message of the failed check below.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(
        QStringLiteral(CMAKE_COMMAND_PATH),
        {QStringLiteral("--install"), QStringLiteral(TRASPASO_BUILD_DIR), QStringLiteral("--prefix"), m_prefix.path()});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitCode() == 0, install.readAll().constData());

    const QStringList entries =
        QDir(installed(QStringLiteral("share/applications"))).entryList({QStringLiteral("*.desktop")});
    // Must come before constFirst, which may not be called on an empty list.
    QCOMPARE(entries.size(), 1);
    m_entryFile = installed(QStringLiteral("share/applications/") + entries.constFirst());
    m_entry = readEntry(m_entryFile);
}

void TestInstall::theEntryNamesTheProgramAndItsIcon()
{
    QCOMPARE(m_entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    QCOMPARE(m_entry.value(QStringLiteral("Name")), QStringLiteral("Traspaso"));
    QVERIFY(!m_entry.value(QStringLiteral("GenericName")).isEmpty());
    QVERIFY(!m_entry.value(QStringLiteral("GenericName[es]")).isEmpty());
    // The two must differ, or the Spanish text would be a mere copy of the default one that a
    // desktop shows in other languages.
    QVERIFY(m_entry.value(QStringLiteral("GenericName")) != m_entry.value(QStringLiteral("GenericName[es]")));
    QCOMPARE(m_entry.value(QStringLiteral("Categories")), QStringLiteral("Office;Database;"));

    // The icon the entry names is installed, and the metadata names this entry.
    const QString icon = m_entry.value(QStringLiteral("Icon"));
    // Icon holds a name without folder or extension, which a desktop looks up in the hicolor
    // theme. The same name is expected for the metadata file further down.
    QVERIFY(QFileInfo::exists(installed(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(icon))));
    QVERIFY(QFileInfo::exists(installed(QStringLiteral("share/icons/hicolor/48x48/apps/%1.png").arg(icon))));
    QFile metainfo(installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(icon)));
    QVERIFY(metainfo.open(QIODevice::ReadOnly));
    const QByteArray xml = metainfo.readAll();
    // Compared as raw text, so the metadata has to keep this spelling and quoting. The id is the
    // entry's file name with its .desktop ending.
    QVERIFY(xml.contains("<launchable type=\"desktop-id\">" + QFileInfo(m_entryFile).fileName().toUtf8()
                         + "</launchable>"));
    // The version comes from the build, so raising it without adding a release to the metadata
    // fails here.
    QVERIFY(xml.contains("<release version=\"" TRASPASO_VERSION "\""));
}

void TestInstall::theIconsAreTheProgramsPicture()
{
    // QImage finds images of different formats unequal even where they show the same colours, so
    // every image compared here is brought to ARGB32.
    const QImage picture = appIconImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(picture.size(), QSize(16, 16));
    const QString icon = m_entry.value(QStringLiteral("Icon"));
    // The sizes are multiples of 16, so each pixel of the picture covers a square of whole pixels,
    // 3 by 3 in the case of 48.
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QImage png(installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(icon)));
        QCOMPARE(png.size(), QSize(size, size));
        // Each pixel of the picture a square of whole pixels, nothing blended.
        QImage squares(size, size, QImage::Format_ARGB32);
        // Whole-number division finds the source pixel. At size 48, x from 0 to 2 gives 0, x = 3
        // gives 48 / 48 = 1, and x = 47 gives 752 / 48 = 15, the last column.
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x)
                squares.setPixel(x, y, picture.pixel(x * 16 / size, y * 16 / size));
        }
        QCOMPARE(png.convertToFormat(QImage::Format_ARGB32), squares);
    }
    // Painted at its own size, which therefore has to be 16 by 16 for the two to be equal.
    QCOMPARE(paintSvg(installed(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(icon))), picture);
}

void TestInstall::theEntryStartsTheProgramInTheUsersDataDirectory_data()
{
    QTest::addColumn<QString>("xdgDataHome"); // null: not set; "~/" stands for the home directory
    QTest::addColumn<QString>("dataDir");     // relative to the home directory
    QTest::newRow("XDG_DATA_HOME set") << "~/xdg"
                                       << "xdg/traspaso";
    // A null string, which the test tells from an empty one with isNull, leaves the variable out
    // of the environment altogether.
    QTest::newRow("XDG_DATA_HOME not set") << QString() << ".local/share/traspaso";
    QTest::newRow("a relative XDG_DATA_HOME is not used") << "xdg"
                                                          << ".local/share/traspaso";
}

void TestInstall::theEntryStartsTheProgramInTheUsersDataDirectory()
{
    QFETCH(QString, xdgDataHome);
    QFETCH(QString, dataDir);
    const QString command = m_entry.value(QStringLiteral("Exec"));
    // The whole value has to be the path of an executable file, as it is started below without
    // being split; an argument or a field code such as %f in the entry would fail here.
    QVERIFY2(QFileInfo(command).isAbsolute() && QFileInfo(command).isExecutable(), qPrintable(command));
    // The entry has to carry the prefix it was installed to, or the test would start some other
    // installation.
    QVERIFY(command.startsWith(m_prefix.path()));

    QTemporaryDir home;
    QTemporaryDir sessionDir; // where a desktop session starts programs
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A home of its own keeps the started program away from the settings and data of whoever runs
    // the test.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    // The variable may be set in the session that runs the test, so it is removed first and put
    // back only for the rows that give it a value.
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    if (!xdgDataHome.isNull())
        env.insert(QStringLiteral("XDG_DATA_HOME"),
                   QString(xdgDataHome).replace(QStringLiteral("~/"), home.path() + '/'));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    const QString desktopSetting = home.filePath(QStringLiteral("config/traspaso-desktop.conf"));
    // Builds a new QSettings for each poll, so what the other process has written meanwhile is
    // seen. The default of 1 stands for "not borrowed yet" while the file or the key does not
    // exist, so the wait cannot end too early.
    const auto dragging = [&] {
        return QSettings(desktopSetting, QSettings::IniFormat).value(QStringLiteral("Desktop/DragFullWindows"), 1);
    };

    QProcess p;
    p.setWorkingDirectory(sessionDir.path());
    p.setProcessEnvironment(env);
    p.start(command, {});
    QVERIFY(p.waitForStarted());
    // Running with its windows: it has borrowed the desktop setting.
    QTRY_COMPARE_WITH_TIMEOUT(dragging().toInt(), 0, 30000);
    QVERIFY(QFileInfo(home.filePath(dataDir)).isDir());
    ::kill(pid_t(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(30000));
    // SIGTERM is 15, so this is 143, the code a shell reports for a program ended by that signal.
    // Here the started command has to return it as its own exit code.
    QCOMPARE(p.exitCode(), 128 + SIGTERM);
    // The program was started in this folder, so a file written relative to the current directory
    // and not to the data directory would show up.
    QCOMPARE(QDir(sessionDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestInstall::theValidatorsAcceptTheEntryAndTheMetadata_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
    // The last column names a folder, not a file; the test takes the single file it finds there.
    QTest::newRow("desktop-file-validate") << "desktop-file-validate" << QStringList() << "share/applications";
    QTest::newRow("appstreamcli validate") << "appstreamcli" << QStringList{"validate", "--no-net"} << "share/metainfo";
}

void TestInstall::theValidatorsAcceptTheEntryAndTheMetadata()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        QSKIP(qPrintable(tool
                         + QStringLiteral(" is not installed (Debian: desktop-file-utils, appstream); "
                                          "scripts/test installs it")));
    const QDir dir(installed(file));
    const QStringList files = dir.entryList(QDir::Files);
    // Guards constFirst below, and makes sure that no second file goes unvalidated.
    QCOMPARE(files.size(), 1);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args << dir.filePath(files.constFirst()));
    QVERIFY(p.waitForFinished(60000));
    const QByteArray said = p.readAll();
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, said.constData());
    // desktop-file-validate passes an entry with warnings; they are faults all the same.
    QVERIFY2(!said.contains("warning:") && !said.contains("error:"), said.constData());
}

void TestInstall::theManualPagesAreInstalledCompressed_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("said"); // in the page's source
    // The page has to give the full path of the extension under the scratch prefix. Reading
    // m_prefix here is fine because Qt Test runs initTestCase before it asks for the rows.
    const QString extension = installed(QStringLiteral(TRASPASO_COLLATION_DIR "/traspaso_collation.so"));
    // In the page's source a minus is written \-, which roff keeps as a real minus sign instead of
    // a hyphen, so that an option copied from the page works. The doubled backslashes here are C++
    // escapes.
    QTest::newRow("traspaso") << "traspaso"
                              << QStringList{"\\-\\-data\\-dir", "\\-\\-check",  ".SH EXIT STATUS", ".SH FILES",
                                             "PEO.db",           "traspaso.INI", extension};
    QTest::newRow("traspaso-launcher") << "traspaso-launcher"
                                       << QStringList{".SH EXIT STATUS", "XDG_DATA_HOME", "$XDG_DATA_HOME/traspaso"};
}

void TestInstall::theManualPagesAreInstalledCompressed()
{
    QFETCH(QString, page);
    QFETCH(QStringList, said);
    const QString file = installed(QStringLiteral("share/man/man1/%1.1.gz").arg(page));
    QProcess gunzip;
    // With -dc gzip writes the text to stdout and leaves the installed file as it is.
    gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), file});
    QVERIFY(gunzip.waitForFinished(30000));
    QCOMPARE(gunzip.exitCode(), 0);
    const QString source = QString::fromUtf8(gunzip.readAllStandardOutput());
    // The title is in capitals with its minus escaped: for traspaso-launcher the source must begin
    // with ".TH TRASPASO\-LAUNCHER 1 ".
    QVERIFY2(source.startsWith(QStringLiteral(".TH ") + page.toUpper().replace(QLatin1Char('-'), QStringLiteral("\\-"))
                               + QStringLiteral(" 1 ")),
             qPrintable(source.left(80)));
    for (const QString &text : said)
        QVERIFY2(source.contains(text), qPrintable(text));

    // As lintian reads it: man's own warnings are faults of the page.
    const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
    if (man.isEmpty())
        QSKIP("man is not installed (Debian: man-db)");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fixed locale and width keep the warnings from depending on the terminal and language of
    // whoever runs the test, since overlong lines are among what is warned about.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    p.setProcessEnvironment(env);
    p.start(man,
            {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"), QStringLiteral("-l"),
             QStringLiteral("-Tutf8"), QStringLiteral("-Z"), file});
    QVERIFY(p.waitForFinished(30000));
    const QByteArray warnings = p.readAllStandardError();
    QVERIFY2(p.exitCode() == 0 && warnings.isEmpty(), warnings.constData());
}

void TestInstall::theSqliteToolWorksOnATableWithTheExtension()
{
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty())
        QSKIP("the sqlite3 tool is not installed (Debian: sqlite3); scripts/test installs it");
    const ScratchDir data;
    {
        // The inner block ends the session and the file before the sqlite3 tool opens the same
        // table.
        drv::KeyedSession session;
        PEO::RECORD record;
        drv::KeyedFile file(session, Dct::people(), &record);
        QVERIFY(file.create());
        QVERIFY(file.open());
        int id = 0;
        for (const char *name : {"Zapata", "Álvarez", "Núñez"}) {
            record.ID = ++id;
            record.FIRSTNAME = QStringLiteral("Ana");
            record.LASTNAME = QString::fromUtf8(name);
            record.GENDER = "F";
            QVERIFY(file.add());
        }
    }
    QFile csv(QStringLiteral("more.csv"));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("4,Eva,Ñandú,F\n5,Leo,alvarez,M\n");
    // Closed at once because the tool, another process, reads the file while this object still
    // exists; unflushed text would be missing from the import.
    csv.close();

    // Given without .so, as SQLite adds the platform's suffix itself when the name alone does not
    // load.
    const QString extension = installed(QStringLiteral(TRASPASO_COLLATION_DIR "/traspaso_collation"));
    // The tool's commands as a user types them; what it prints.
    const auto tool = [&](const QString &file, const QByteArray &commands, bool load) {
        // The -cmd argument runs before the commands on stdin, so the collation is known by the
        // first statement. Closing the write channel gives the tool its end of input, without
        // which it would wait for more. Errors are merged into the result, so an unexpected one
        // spoils the comparison.
        QProcess p;
        p.setWorkingDirectory(data.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args{QStringLiteral("-batch")};
        if (load)
            args << QStringLiteral("-cmd") << QStringLiteral(".load ") + extension;
        p.start(sqlite3, args << file);
        p.write(commands);
        p.closeWriteChannel();
        if (!p.waitForFinished(60000))
            return QStringLiteral("<did not end>");
        return QString::fromUtf8(p.readAll()).trimmed();
    };
    // Shows that the table cannot be used without the extension, so the success of the next call
    // is due to it.
    QCOMPARE(tool(QStringLiteral("PEO.db"), "SELECT count(*) FROM PEO;", false),
             QStringLiteral("Parse error near line 1: no such collation sequence: W1252_ES_NOCASE"));
    // The output traced: 3 for the rows the program wrote, ok for the integrity check, nothing for
    // import, delete and vacuum, ok for the quick check. The two imported rows make 5, and
    // deleting Zapata (ID 1) leaves 4 names. In their order alvarez, imported last, precedes
    // Álvarez, so the collation itself and not the rowid separates them.
    QCOMPARE(tool(QStringLiteral("PEO.db"),
                  "SELECT count(*) FROM PEO;\n"
                  "PRAGMA integrity_check;\n"
                  ".import --csv more.csv PEO\n"
                  "DELETE FROM PEO WHERE ID = 1;\n"
                  "VACUUM;\n"
                  "PRAGMA quick_check;\n"
                  "SELECT group_concat(LASTNAME, ',') FROM "
                  "(SELECT LASTNAME FROM PEO ORDER BY LASTNAME COLLATE W1252_ES_NOCASE, rowid);\n",
                  true),
             QStringLiteral("3\nok\nok\nalvarez,Álvarez,Núñez,Ñandú"));

    // The program's check finds what the tool wrote sound, and takes the
    // table restored from the tool's dump.
    const QString program = installed(QStringLiteral("bin/traspaso"));
    // Returns the exit code and puts the first line of output, that of PEO.db, into its argument.
    // On a timeout it gives -1 and leaves the line as it was, so callers compare the code first.
    const auto check = [&](QString &line) {
        QProcess p;
        p.start(program, {QStringLiteral("--check"), QStringLiteral("--data-dir"), data.path()});
        if (!p.waitForFinished(60000))
            return -1;
        line = QString::fromUtf8(p.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
        return p.exitCode();
    };
    QString line;
    QCOMPARE(check(line), 0);
    QCOMPARE(line, QStringLiteral("PEO.db: correcto, 4 registros"));

    // Dumping works without the extension because it neither sorts by the collation nor uses the
    // index. Loading the dump does need it, since the index is built again.
    const QString dump = tool(QStringLiteral("PEO.db"), ".dump\n", false);
    // Moves the old table away, so the tool starts a new file and the dump's CREATE TABLE does not
    // meet an existing one.
    QVERIFY(QFile::rename(data.path() + QStringLiteral("/PEO.db"), data.path() + QStringLiteral("/PEO.old")));
    // With both streams merged, an empty result means that no statement of the dump failed.
    QCOMPARE(tool(QStringLiteral("PEO.db"), dump.toUtf8(), true), QString());
    QCOMPARE(check(line), 0);
    QCOMPARE(line,
             QStringLiteral("PEO.db: sin la marca del programa, como queda un volcado restaurado; se adopta... "
                            "hecho, 4 registros"));
}

void TestInstall::theDebianPackagePassesLintian()
{
    const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    if (lintian.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("dpkg-shlibdeps")).isEmpty())
        QSKIP("lintian or dpkg-shlibdeps is not installed (Debian: lintian, dpkg-dev); scripts/test installs them");
    const QTemporaryDir out;
    QProcess cpack;
    cpack.setProcessChannelMode(QProcess::MergedChannels);
    // cpack is taken from the folder of the cmake that configured the build, so the two belong to
    // the same installation. The package goes to a temporary folder and leaves the build tree's
    // own packages alone.
    cpack.start(QFileInfo(QStringLiteral(CMAKE_COMMAND_PATH)).absolutePath() + QStringLiteral("/cpack"),
                {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                 QStringLiteral(TRASPASO_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out.path()});
    QVERIFY(cpack.waitForFinished(240000));
    QVERIFY2(cpack.exitCode() == 0, cpack.readAll().constData());
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("*.deb")});
    QCOMPARE(debs.size(), 1);
    const QString deb = out.filePath(debs.constFirst());

    QProcess fields;
    // Asked for more than one field, dpkg-deb puts the name before each value; for a single field
    // it prints the bare value, and the search for "Recommends: " would find nothing.
    fields.start(QStringLiteral("dpkg-deb"),
                 {QStringLiteral("-f"), deb, QStringLiteral("Maintainer"), QStringLiteral("Recommends")});
    QVERIFY(fields.waitForFinished(30000));
    const QString said = QString::fromUtf8(fields.readAllStandardOutput());
    QVERIFY2(said.contains(QStringLiteral("Recommends: fonts-liberation, fonts-dejavu-core, qt6-wayland")),
             qPrintable(said));

    QProcess p;
    p.start(lintian, {QStringLiteral("--info"), deb});
    QVERIFY(p.waitForFinished(240000));
    const QString report = QString::fromUtf8(p.readAllStandardOutput());
    QStringList faults;
    // With --info lintian adds explanations on lines of their own that begin with N:. Errors (E:)
    // and warnings (W:) are gathered as faults, while tags of lesser weight are let through.
    for (const QString &tagLine : report.split(QLatin1Char('\n'))) {
        if (tagLine.startsWith(QStringLiteral("E: ")) || tagLine.startsWith(QStringLiteral("W: ")))
            faults << tagLine;
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    // lintian ends 0 unless it found an error; and it has read the package.
    QVERIFY2(p.exitCode() == 0, qPrintable(report + QString::fromUtf8(p.readAllStandardError())));
}

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
