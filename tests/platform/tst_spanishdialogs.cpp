// The dialogs the program does not word itself, opened as the program opens
// them once Qt's Spanish texts are loaded: their buttons speak Spanish.

#include "platform/runtime/FileDialog.h"
#include "platform/runtime/PrintDialog.h"
#include "platform/runtime/StopDialog.h"
#include "platform/runtime/Translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPrinter>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// The texts of the buttons of the modal dialog that opens while `open` runs;
// the dialog is then closed as its Cancel would.
QStringList buttonsOf(const std::function<void()> &open)
{
    QStringList texts;
    QTimer::singleShot(0, [&texts] {
        QDialog *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        for (const QAbstractButton *b : d->findChildren<QAbstractButton *>()) {
            if (b->isVisible() && !b->text().isEmpty())
                texts << b->text().remove(QLatin1Char('&'));
        }
        d->reject();
    });
    open();
    return texts;
}

} // namespace

class TestSpanishDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(rt::loadSpanishTranslations()); }
    void theDialogsOfQtSpeakSpanish_data();
    void theDialogsOfQtSpeakSpanish();
};

void TestSpanishDialogs::theDialogsOfQtSpeakSpanish_data()
{
    QTest::addColumn<std::function<void()>>("open");
    QTest::addColumn<QString>("button");
    QTest::newRow("the file chooser") << std::function<void()>([] {
        rt::chooseFile({QStringLiteral("Elija el archivo"), QStringLiteral("Txt file|*.txt"), QString(), QString()});
    }) << "Cancelar";
    QTest::newRow("the print dialog") << std::function<void()>([] {
        QPrinter printer;
        rt::askPrinter(printer, 3, nullptr);
    }) << "Imprimir";
    QTest::newRow("the stop dialog") << std::function<void()>([] { rt::stop(QStringLiteral("Un fallo")); })
                                     << "Terminar el programa";
    QTest::newRow("the stop dialog, going on")
        << std::function<void()>([] { rt::stop(QStringLiteral("Un fallo")); }) << "Continuar";
}

void TestSpanishDialogs::theDialogsOfQtSpeakSpanish()
{
    QFETCH(std::function<void()>, open);
    QFETCH(QString, button);
    const QStringList texts = buttonsOf(open);
    QVERIFY2(texts.contains(button), qPrintable(texts.join(QLatin1String(", "))));
}

QTEST_MAIN(TestSpanishDialogs)
#include "tst_spanishdialogs.moc"
