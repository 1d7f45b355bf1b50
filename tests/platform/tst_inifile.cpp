// The INI file as it lands on disk: the program writes its own keys and
// leaves every other byte as the file had it, line ends included.
#include "common/ScratchDir.h"
#include "platform/framework/files/INIClass.h"

#include <QFile>
#include <QTest>

namespace {

using Step = void (*)(fw::INIClass &);

void startAndEnd(fw::INIClass &)
{
    // Init and Kill around it are all the program does at start and end.
}

void storePreviewPosition(fw::INIClass &ini)
{
    ini.update(QStringLiteral("_PreviewWindow_"), QStringLiteral("XPos"), QStringLiteral("20"));
}

void storePreviewMaximised(fw::INIClass &ini)
{
    ini.updateWindow(QStringLiteral("_PreviewWindow_"), {true, false, std::nullopt});
}

} // namespace

Q_DECLARE_METATYPE(Step)

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void keepsWhatItDoesNotOwn_data();
    void keepsWhatItDoesNotOwn();
};

void TestIniFile::keepsWhatItDoesNotOwn_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<Step>("step");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("LF file holding its keys, blank lines at the end")
        << QByteArray("[Mine]\nuser=ana\n\n[__Dont_Touch_Me__]\nSectors=0\n\n\n") << Step(startAndEnd)
        << QByteArray("[Mine]\nuser=ana\n\n[__Dont_Touch_Me__]\nSectors=0\n\n\n");
    QTest::newRow("LF file gets its section in LF, blank line at the end kept")
        << QByteArray("; mine\n[Mine]\nuser=ana\n\n") << Step(startAndEnd)
        << QByteArray("; mine\n[Mine]\nuser=ana\n\n[__Dont_Touch_Me__]\nSectors=0\n\n");
    QTest::newRow("CRLF file stays CRLF")
        << QByteArray("[Mine]\r\nuser=ana\r\n") << Step(startAndEnd)
        << QByteArray("[Mine]\r\nuser=ana\r\n\r\n[__Dont_Touch_Me__]\r\nSectors=0\r\n");
    QTest::newRow("no line end after the last line")
        << QByteArray("[Mine]\nuser=ana") << Step(startAndEnd)
        << QByteArray("[Mine]\nuser=ana\n\n[__Dont_Touch_Me__]\nSectors=0");
    QTest::newRow("mixed line ends: each line keeps its own")
        << QByteArray("[Mine]\r\nuser=ana\n[__Dont_Touch_Me__]\r\nSectors=0\n") << Step(startAndEnd)
        << QByteArray("[Mine]\r\nuser=ana\n[__Dont_Touch_Me__]\r\nSectors=0\n");
    QTest::newRow("a changed value keeps its line's end")
        << QByteArray("[_PreviewWindow_]\nXPos=1\nYPos=2\n\n[Other]\nx=1\n\n") << Step(storePreviewPosition)
        << QByteArray("[_PreviewWindow_]\nXPos=20\nYPos=2\n\n[Other]\nx=1\n\n[__Dont_Touch_Me__]\nSectors=0\n\n");
    QTest::newRow("position keys removed, the rest left as it was")
        << QByteArray("[_PreviewWindow_]\nMaximize=No\nMinimize=No\nXPos=1\nYPos=2\nWidth=3\nHeight=4\n\n"
                      "[__Dont_Touch_Me__]\nSectors=0\n")
        << Step(storePreviewMaximised)
        << QByteArray("[_PreviewWindow_]\nMaximize=Yes\nMinimize=No\n\n[__Dont_Touch_Me__]\nSectors=0\n");
    // A count alone once made a list of that many entries, read at the start
    // and written at the end: the program hung.
    QTest::newRow("a count of two thousand million without entries: no list")
        << QByteArray("[__Dont_Touch_Me__]\r\nSectors=2000000000\r\n") << Step(startAndEnd)
        << QByteArray("[__Dont_Touch_Me__]\r\nSectors=0\r\n");
    QTest::newRow("the entries up to the first missing one; later ones of that list go")
        << QByteArray("[__Dont_Touch_Me__]\nSectors=3\nSectors_1=a,b,c\nSectors_3=x,y,z\n[Mine]\nSectors_3=kept\n")
        << Step(startAndEnd) << QByteArray("[__Dont_Touch_Me__]\nSectors=1\nSectors_1=a,b,c\n[Mine]\nSectors_3=kept\n");
    QTest::newRow("the last line removed: the line before loses its line end")
        << QByteArray("[__Dont_Touch_Me__]\nSectors=2\n; mine\nSectors_2=a,b,c") << Step(startAndEnd)
        << QByteArray("[__Dont_Touch_Me__]\nSectors=0\n; mine");
    // A blank line once lost its line end there, and with it the line.
    QTest::newRow("the last line removed after a blank line: the blank line stays")
        << QByteArray("[__Dont_Touch_Me__]\nSectors=2\n; mine\n\nSectors_2=a,b,c") << Step(startAndEnd)
        << QByteArray("[__Dont_Touch_Me__]\nSectors=0\n; mine\n\n");
    // A part that ended in blanks or a carriage return once came back
    // without them: written before the line end, a CR joined it.
    QTest::newRow("the parts of an entry as they read: trimmed")
        << QByteArray("[__Dont_Touch_Me__]\nSectors=2\nSectors_1= a , b ,c \r,d\nSectors_2=x,y,z\r\t\n")
        << Step(startAndEnd) << QByteArray("[__Dont_Touch_Me__]\nSectors=2\nSectors_1=a,b,c\nSectors_2=x,y,z\n");
}

void TestIniFile::keepsWhatItDoesNotOwn()
{
    QFETCH(QByteArray, before);
    QFETCH(Step, step);
    QFETCH(QByteArray, after);
    ScratchDir dir;
    QFile file(QStringLiteral("traspaso.INI"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(before);
    file.close();

    fw::INIClass ini;
    ini.Init(QStringLiteral("./traspaso.INI"));
    step(ini);
    ini.Kill();

    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), after);
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
