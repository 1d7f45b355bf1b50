// The file chooser of a window: what the dialog is asked to show, what the
// window gets back on a choice and on cancel, and the working directory,
// which no choice moves.

#include "platform/framework/windows/SelectFileClass.h"
#include "platform/runtime/FileDialog.h"

#include "platform/support/DriverFixture.h"

#include <QDir>
#include <QtTest>

class TestSelectFile : public QObject {
    Q_OBJECT
private slots:
    void askShowsTheSettings();
    void cancelGivesBlankOrTheLastChoice_data();
    void cancelGivesBlankOrTheLastChoice();
    void choiceNeverMovesTheWorkingDirectory();

private:
    QList<rt::FileDialogRequest> m_asked;
};

void TestSelectFile::askShowsTheSettings()
{
    rt::SetFileDialogHandler([this](const rt::FileDialogRequest &r) {
        m_asked.append(r);
        return QStringLiteral("/datos/gente.txt");
    });
    fw::SelectFileClass chooser;
    chooser.Init();
    chooser.ClearOnCancel = true;
    chooser.SetMask(QStringLiteral("Txt file"), QStringLiteral("*.txt"));
    chooser.WindowTitle = QStringLiteral("Elegir Archivo");
    QCOMPARE(chooser.Ask(true), QStringLiteral("/datos/gente.txt"));
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked[0].caption, QStringLiteral("Elegir Archivo"));
    QCOMPARE(m_asked[0].filter, QStringLiteral("Txt file|*.txt"));
    QCOMPARE(rt::FileDialogFilters(m_asked[0].filter), QStringList{QStringLiteral("Txt file (*.txt)")});
    // No preset folder or name: the dialog opens in the current directory.
    QCOMPARE(m_asked[0].directory, QString());
    QCOMPARE(m_asked[0].file, QString());
    // SetMask replaces; AddMask adds.
    chooser.SetMask(QStringLiteral("Csv"), QStringLiteral("*.csv"));
    chooser.AddMask(QStringLiteral("All files"), QStringLiteral("*.*"));
    QCOMPARE(chooser.mask(), QStringLiteral("Csv|*.csv|All files|*.*"));
    rt::SetFileDialogHandler({});
}

void TestSelectFile::cancelGivesBlankOrTheLastChoice_data()
{
    QTest::addColumn<bool>("clearOnCancel");
    QTest::addColumn<QString>("afterCancel");
    QTest::newRow("cleared on cancel") << true << QString();
    QTest::newRow("kept on cancel") << false << QStringLiteral("uno.txt");
}

void TestSelectFile::cancelGivesBlankOrTheLastChoice()
{
    QFETCH(bool, clearOnCancel);
    QFETCH(QString, afterCancel);
    QStringList answers{QStringLiteral("uno.txt"), QString()};
    rt::SetFileDialogHandler([&answers](const rt::FileDialogRequest &) { return answers.takeFirst(); });
    fw::SelectFileClass chooser;
    chooser.Init();
    chooser.ClearOnCancel = clearOnCancel;
    QCOMPARE(chooser.Ask(), QStringLiteral("uno.txt"));
    QCOMPARE(chooser.Ask(), afterCancel);
    rt::SetFileDialogHandler({});
}

// A dialog that moves into the folder it shows (as some platforms' do) leaves
// the program where it was: its table files are names relative to it.
void TestSelectFile::choiceNeverMovesTheWorkingDirectory()
{
    ScratchDir dir;
    QVERIFY(QDir().mkdir(QStringLiteral("otra")));
    const QString before = QDir::currentPath();
    rt::SetFileDialogHandler([](const rt::FileDialogRequest &) {
        QDir::setCurrent(QStringLiteral("otra"));
        return QDir::current().absoluteFilePath(QStringLiteral("gente.txt"));
    });
    fw::SelectFileClass chooser;
    chooser.Init();
    QCOMPARE(chooser.Ask(false), QDir(before).absoluteFilePath(QStringLiteral("otra/gente.txt")));
    QCOMPARE(QDir::currentPath(), before);
    rt::SetFileDialogHandler({});
}

QTEST_MAIN(TestSelectFile)
#include "tst_selectfile.moc"
