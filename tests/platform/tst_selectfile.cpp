// The file chooser of a window: what the dialog is asked to show, what the
// window gets back on a choice and on cancel, and the working directory,
// which no choice moves.

#include "platform/framework/windows/SelectFileClass.h"
#include "platform/runtime/FileDialog.h"

#include "common/FileChooserScript.h"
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
};

void TestSelectFile::askShowsTheSettings()
{
    FileChooserScript user;
    user.choose(QStringLiteral("/datos/gente.txt"));
    fw::SelectFileClass chooser;
    chooser.Init();
    chooser.ClearOnCancel = true;
    chooser.SetMask(QStringLiteral("Txt file"), QStringLiteral("*.txt"));
    chooser.WindowTitle = QStringLiteral("Elegir Archivo");
    QCOMPARE(chooser.Ask(true), QStringLiteral("/datos/gente.txt"));
    QCOMPARE(user.asked().size(), 1);
    const rt::FileDialogRequest &asked = user.asked()[0];
    QCOMPARE(asked.caption, QStringLiteral("Elegir Archivo"));
    QCOMPARE(asked.filter, QStringLiteral("Txt file|*.txt"));
    QCOMPARE(rt::fileDialogFilters(asked.filter), QStringList{QStringLiteral("Txt file (*.txt)")});
    // No preset folder or name: the dialog opens in the current directory.
    QCOMPARE(asked.directory, QString());
    QCOMPARE(asked.file, QString());
    // SetMask replaces; AddMask adds.
    chooser.SetMask(QStringLiteral("Csv"), QStringLiteral("*.csv"));
    chooser.addMask(QStringLiteral("All files"), QStringLiteral("*.*"));
    chooser.Ask(true);
    QCOMPARE(user.asked().size(), 2);
    QCOMPARE(user.asked()[1].filter, QStringLiteral("Csv|*.csv|All files|*.*"));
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
    FileChooserScript user;
    user.choose(QStringLiteral("uno.txt")); // then cancels
    fw::SelectFileClass chooser;
    chooser.Init();
    chooser.ClearOnCancel = clearOnCancel;
    QCOMPARE(chooser.Ask(), QStringLiteral("uno.txt"));
    QCOMPARE(chooser.Ask(), afterCancel);
    QCOMPARE(user.asked().size(), 2);
}

// A dialog that moves into the folder it shows (as some platforms' do) leaves
// the program where it was: its table files are names relative to it.
void TestSelectFile::choiceNeverMovesTheWorkingDirectory()
{
    ScratchDir dir;
    QVERIFY(QDir().mkdir(QStringLiteral("otra")));
    const QString before = QDir::currentPath();
    rt::setFileDialogHandler([](const rt::FileDialogRequest &) {
        QDir::setCurrent(QStringLiteral("otra"));
        return QDir::current().absoluteFilePath(QStringLiteral("gente.txt"));
    });
    fw::SelectFileClass chooser;
    chooser.Init();
    QCOMPARE(chooser.Ask(false), QDir(before).absoluteFilePath(QStringLiteral("otra/gente.txt")));
    QCOMPARE(QDir::currentPath(), before);
    rt::setFileDialogHandler({});
}

QTEST_MAIN(TestSelectFile)
#include "tst_selectfile.moc"
