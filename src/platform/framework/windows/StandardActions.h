#pragma once

#include <QString>

#include <functional>

class QMdiArea;
class QPrinter;
class QWidget;

namespace fw {

// The platform's standard actions that menus and buttons carry without code
// of their own: printer setup, the clipboard on the focused control, the
// arrangement of MDI children, help.
class StandardActions {
public:
    // The printer that printing uses, as the printer setup left it.
    static QPrinter &printer();
    // The system's print dialog for the printer; true when confirmed.
    static bool PrintSetup(QWidget *parent);
    // Tests answer the dialog instead: the handler gets the printer.
    using PrintSetupHandler = std::function<bool(QPrinter &)>;
    static void SetPrintSetupHandler(PrintSetupHandler handler);

    // On the control that has the focus; nothing when it holds no text.
    static void Cut();
    static void Copy();
    static void Paste();

    static void Tile(QMdiArea *area);
    static void Cascade(QMdiArea *area);
    // Lines the minimised children up along the bottom of the area.
    static void ArrangeIcons(QMdiArea *area);

    // No help file comes with the program: each help action says so.
    static void HelpContents();
    static void HelpSearch();
    static void HelpOnHelp();
    static void Help(const QString &topic);
    static QString NoHelpText();
};

} // namespace fw
