/*
 * Puts a text before the user and, on the answer of an installed handler or else of the real box,
 * either returns to the caller or calls halt, which does not come back.
 */
#include "platform/runtime/StopDialog.h"

#include "platform/runtime/Halt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace rt {

namespace {
StopHandler &stopHandler()
{
    static StopHandler h;
    return h;
}

bool askReal(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    // A screen reader announces the box by its caption and reads its text with it.
    box.setAccessibleName(box.windowTitle());
    box.setAccessibleDescription(box.text());
    QPushButton *end =
        box.addButton(QStringLiteral("Terminar el programa"), QMessageBox::DestructiveRole);
    QPushButton *goOn = box.addButton(QStringLiteral("Continuar"), QMessageBox::AcceptRole);
    box.setDefaultButton(goOn);
    // Default and escape button are the same, so a stray Enter or Escape does not end the program.
    box.setEscapeButton(goOn);
    box.exec();
    // Only the end button gives false; even a null clicked button counts as going on.
    return box.clickedButton() != end;
}
} // namespace

void setStopHandler(StopHandler handler)
{
    stopHandler() = std::move(handler);
}

void stop(const QString &text)
{
    const bool goOn = stopHandler() ? stopHandler()(text) : askReal(text);
    if (!goOn)
        halt(1, text);
}

} // namespace rt
