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
    static bool printSetup(QWidget *parent);
    // Tests answer the dialog instead: the handler gets the printer.
    using PrintSetupHandler = std::function<bool(QPrinter &)>;
    static void setPrintSetupHandler(PrintSetupHandler handler);

    // On the control that has the focus; nothing when it holds no text.
    static void cut();
    static void copy();
    static void paste();

    static void Tile(QMdiArea *area);
    static void cascade(QMdiArea *area);
    // Lines the minimised children up along the bottom of the area.
    static void arrangeIcons(QMdiArea *area);

    // No help file comes with the program: each help action says so.
    static void helpContents();
    static void helpSearch();
    static void helpOnHelp();
    static void help(const QString &topic);
    static QString noHelpText();
};

} // namespace fw
