/*
 * Carries out the standard menu actions with Qt's own widgets and dialogs. The clipboard actions
 * share one routine that looks up the focused widget and calls the matching operation on it; the
 * help actions share one message. Printer setup works on a single printer, created at first use
 * and shared by every caller of printer(), so what the dialog changes is what later printing gets.
 */
#include "platform/framework/windows/StandardActions.h"

#include "platform/runtime/MessageBox.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextEdit>

#include <algorithm>

namespace fw {

namespace {

QPrinter *g_printer = nullptr;

// Clearing the pointer lets a later call of printer() create a new printer instead of returning a
// deleted one.
void deletePrinter()
{
    delete g_printer;
    g_printer = nullptr;
}

// The handler is a local static so that it exists at the first call, even one made while other
// statics are being set up.
StandardActions::PrintSetupHandler &printSetupHandler()
{
    static StandardActions::PrintSetupHandler h;
    return h;
}

enum class Clip { Cut, Copy, Paste };

void onFocused(Clip what)
{
    QWidget *w = QApplication::focusWidget();
    // An editable combo box keeps the focus itself, so the work is passed on to its line edit. One
    // without a line edit matches none of the cases below, and nothing happens, as with no focused
    // widget at all.
    if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit())
        w = combo->lineEdit();
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        what == Clip::Cut ? e->cut() : what == Clip::Copy ? e->copy() : e->paste();
    } else if (auto *t = qobject_cast<QTextEdit *>(w)) {
        what == Clip::Cut ? t->cut() : what == Clip::Copy ? t->copy() : t->paste();
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
        what == Clip::Cut ? p->cut() : what == Clip::Copy ? p->copy() : p->paste();
    } else if (qobject_cast<QAbstractSpinBox *>(w)) {
        // A spin box keeps its text to itself: it takes the keys of the clipboard.
        const QKeySequence keys(what == Clip::Cut        ? QKeySequence::Cut
                                    : what == Clip::Copy ? QKeySequence::Copy
                                                         : QKeySequence::Paste);
        // A platform may bind no key to the action; keys[0] below needs at least one.
        if (keys.isEmpty())
            return;
        const QKeyCombination k = keys[0];
        QKeyEvent press(QEvent::KeyPress, k.key(), k.keyboardModifiers());
        QKeyEvent release(QEvent::KeyRelease, k.key(), k.keyboardModifiers());
        QCoreApplication::sendEvent(w, &press);
        QCoreApplication::sendEvent(w, &release);
    }
}

void noHelp()
{
    rt::MessageBoxRequest r;
    r.caption = QStringLiteral("Ayuda");
    r.text = StandardActions::noHelpText();
    r.icon = rt::Icon::Asterisk;
    r.buttons = rt::BUTTON_OK;
    r.defaultButton = rt::BUTTON_OK;
    rt::Message(r);
}

} // namespace

QPrinter &StandardActions::printer()
{
    if (!g_printer) {
        g_printer = new QPrinter(QPrinter::HighResolution);
        // Qt calls the routine while the application object is being destroyed, so the printer
        // does not outlive it. It is registered once for each printer created.
        qAddPostRoutine(deletePrinter);
    }
    return *g_printer;
}

bool StandardActions::printSetup(QWidget *parent)
{
    // An installed handler's answer replaces the dialog's, and no dialog is built; setting an
    // empty handler brings the dialog back.
    if (printSetupHandler())
        return printSetupHandler()(printer());
    QPrintDialog dialog(&printer(), parent);
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    // setOptions replaces the whole set, so the dialog's default options are switched off here as
    // well.
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

void StandardActions::setPrintSetupHandler(PrintSetupHandler handler)
{
    printSetupHandler() = std::move(handler);
}

void StandardActions::cut()
{
    onFocused(Clip::Cut);
}

void StandardActions::copy()
{
    onFocused(Clip::Copy);
}

void StandardActions::paste()
{
    onFocused(Clip::Paste);
}

void StandardActions::Tile(QMdiArea *area)
{
    if (area)
        area->tileSubWindows();
}

void StandardActions::cascade(QMdiArea *area)
{
    if (area)
        area->cascadeSubWindows();
}

void StandardActions::arrangeIcons(QMdiArea *area)
{
    if (!area)
        return;
    const QSize room = area->viewport()->size();
    int x = 0;
    int bottom = room.height();
    int rowHeight = 0;
    for (QMdiSubWindow *sub : area->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized())
            continue;
        const QSize s = sub->size();
        // Rows fill from the left and stack upwards. In an area 500 wide and 300 high, icons of
        // 160 by 30 stand at x 0, 160 and 320; the fourth would reach 640, so it starts a row with
        // bottom 270 and is moved to (0, 240).
        if (x > 0 && x + s.width() > room.width()) {
            x = 0;
            bottom -= rowHeight;
            rowHeight = 0;
        }
        sub->move(x, bottom - s.height());
        x += s.width();
        // The tallest child of a row decides how far the next row moves up.
        rowHeight = std::max(rowHeight, s.height());
    }
}

QString StandardActions::noHelpText()
{
    return QStringLiteral("No hay ayuda instalada para esta aplicación.|"
                          "El programa no incluye un archivo de ayuda.");
}

void StandardActions::helpContents()
{
    noHelp();
}

void StandardActions::helpSearch()
{
    noHelp();
}

void StandardActions::helpOnHelp()
{
    noHelp();
}

void StandardActions::help(const QString &topic)
{
    (void)topic;
    noHelp();
}

} // namespace fw
