// The program installed as a desktop program: `cmake --install` into a
// scratch prefix, then what a desktop finds there — the menu entry and the
// command it starts, the icon in every size, the AppStream metadata — read
// as the desktop reads it and checked with the freedesktop validators.
#include "frame/AppIcon.h"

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
    QMap<QString, QString> keys;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inGroup = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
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
    return xml.hasError() ? QImage() : image;
}

} // namespace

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

private:
    QString installed(const QString &path) const { return m_prefix.filePath(path); }

    QTemporaryDir m_prefix;
    QString m_entryFile;
    QMap<QString, QString> m_entry;
};

void TestInstall::initTestCase()
{
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(
        QStringLiteral(CMAKE_COMMAND_PATH),
        {QStringLiteral("--install"), QStringLiteral(TRASPASO_BUILD_DIR), QStringLiteral("--prefix"), m_prefix.path()});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitCode() == 0, install.readAll().constData());

    const QStringList entries =
        QDir(installed(QStringLiteral("share/applications"))).entryList({QStringLiteral("*.desktop")});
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
    QVERIFY(m_entry.value(QStringLiteral("GenericName")) != m_entry.value(QStringLiteral("GenericName[es]")));
    QCOMPARE(m_entry.value(QStringLiteral("Categories")), QStringLiteral("Office;Database;"));

    // The icon the entry names is installed, and the metadata names this entry.
    const QString icon = m_entry.value(QStringLiteral("Icon"));
    QVERIFY(QFileInfo::exists(installed(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(icon))));
    QVERIFY(QFileInfo::exists(installed(QStringLiteral("share/icons/hicolor/48x48/apps/%1.png").arg(icon))));
    QFile metainfo(installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(icon)));
    QVERIFY(metainfo.open(QIODevice::ReadOnly));
    const QByteArray xml = metainfo.readAll();
    QVERIFY(xml.contains("<launchable type=\"desktop-id\">" + QFileInfo(m_entryFile).fileName().toUtf8()
                         + "</launchable>"));
    QVERIFY(xml.contains("<release version=\"" TRASPASO_VERSION "\""));
}

void TestInstall::theIconsAreTheProgramsPicture()
{
    const QImage picture = appIconImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(picture.size(), QSize(16, 16));
    const QString icon = m_entry.value(QStringLiteral("Icon"));
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QImage png(installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(icon)));
        QCOMPARE(png.size(), QSize(size, size));
        // Each pixel of the picture a square of whole pixels, nothing blended.
        QImage squares(size, size, QImage::Format_ARGB32);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x)
                squares.setPixel(x, y, picture.pixel(x * 16 / size, y * 16 / size));
        }
        QCOMPARE(png.convertToFormat(QImage::Format_ARGB32), squares);
    }
    QCOMPARE(paintSvg(installed(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(icon))), picture);
}

void TestInstall::theEntryStartsTheProgramInTheUsersDataDirectory_data()
{
    QTest::addColumn<QString>("xdgDataHome"); // null: not set; "~/" stands for the home directory
    QTest::addColumn<QString>("dataDir");     // relative to the home directory
    QTest::newRow("XDG_DATA_HOME set") << "~/xdg"
                                       << "xdg/traspaso";
    QTest::newRow("XDG_DATA_HOME not set") << QString() << ".local/share/traspaso";
    QTest::newRow("a relative XDG_DATA_HOME is not used") << "xdg"
                                                          << ".local/share/traspaso";
}

void TestInstall::theEntryStartsTheProgramInTheUsersDataDirectory()
{
    QFETCH(QString, xdgDataHome);
    QFETCH(QString, dataDir);
    const QString command = m_entry.value(QStringLiteral("Exec"));
    QVERIFY2(QFileInfo(command).isAbsolute() && QFileInfo(command).isExecutable(), qPrintable(command));
    QVERIFY(command.startsWith(m_prefix.path()));

    QTemporaryDir home;
    QTemporaryDir sessionDir; // where a desktop session starts programs
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    if (!xdgDataHome.isNull())
        env.insert(QStringLiteral("XDG_DATA_HOME"),
                   QString(xdgDataHome).replace(QStringLiteral("~/"), home.path() + '/'));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    const QString desktopSetting = home.filePath(QStringLiteral("config/traspaso-desktop.conf"));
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
    QCOMPARE(p.exitCode(), 128 + SIGTERM);
    QCOMPARE(QDir(sessionDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestInstall::theValidatorsAcceptTheEntryAndTheMetadata_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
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

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
