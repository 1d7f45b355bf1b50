/*
 * Asks for print settings, through an installed handler or else through Qt's dialog, which writes
 * the user's settings into the caller's printer; only acceptance and the page range come back in
 * the result.
 */
#include "platform/runtime/PrintDialog.h"

#include <QPrintDialog>
#include <QPrinter>

namespace rt {

namespace {

PrintDialogHandler &handler()
{
    static PrintDialogHandler h;
    return h;
}

PrintChoice showReal(QPrinter &printer, int lastPage, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinMax(1, lastPage);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    PrintChoice choice;
    // Cancelling returns the untouched choice, with accepted still false.
    if (dialog.exec() != QDialog::Accepted)
        return choice;
    choice.accepted = true;
    // Page numbers are copied only for an explicit range; otherwise both stay 0.
    if (printer.printRange() == QPrinter::PageRange) {
        choice.fromPage = printer.fromPage();
        choice.toPage = printer.toPage();
    }
    return choice;
}

} // namespace

PrintChoice askPrinter(QPrinter &printer, int lastPage, QWidget *parent)
{
    if (handler())
        return handler()(printer, lastPage);
    return showReal(printer, lastPage, parent);
}

void setPrintDialogHandler(PrintDialogHandler h)
{
    handler() = std::move(h);
}

} // namespace rt
