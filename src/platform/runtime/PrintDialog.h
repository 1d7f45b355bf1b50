#pragma once

#include <functional>

class QPrinter;
class QWidget;

namespace rt {

// What the user chose in the print dialog.
struct PrintChoice {
    bool accepted = false;
    // The pages the dialog narrowed the job to, from 1; 0 and 0 for every page.
    int fromPage = 0;
    int toPage = 0;
};

// The system's print dialog for a document of lastPage pages: the user picks
// a printer (or a PDF file through print-to-file) and its settings, which
// the printer then holds.
PrintChoice askPrinter(QPrinter &printer, int lastPage, QWidget *parent);

// Replaces the dialog (tests print to a PDF file without one); an empty
// handler restores the real dialog.
using PrintDialogHandler = std::function<PrintChoice(QPrinter &printer, int lastPage)>;
void setPrintDialogHandler(PrintDialogHandler handler);

} // namespace rt
