#pragma once

#include "platform/drivers/AsciiFile.h"
#include "platform/framework/files/Variable.h"
#include "platform/framework/messages/Severity.h"
#include "platform/framework/windows/WindowEvent.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

class QDialog;
class QMenu;
class QTreeView;

namespace fw {

class AsciiViewerModel;
class WindowManager;

// Shows the lines of a text file in a list, read-only, through the same
// line driver as the loader's run, so that both see the same lines with the
// same decoding. The first page shows at once; the rest of the file is read
// in the event loop's idle turns, so a large file never holds the window.
//
// A right click on the list asks the window (an AlertKey event with
// kMouseRightKey for the list); the window hands the list's field events to
// TakeEvent, which opens the popup: find and print (disabled), the moves and
// the go-to dialog.
class AsciiViewerClass : public QObject {
    Q_OBJECT
public:
    // The key code of a right click on the list; it lies outside Qt's key codes.
    static constexpr int kMouseRightKey = 0x01FF0102;
    static const char *const PopupText;

    AsciiViewerClass();
    ~AsciiViewerClass() override;

    // Opens the file named by fileName (read-only, others allowed
    // everything) and shows it in the list. A blank name asks for a file
    // first ("Select an Ascii File"); the name chosen there goes into
    // fileName. False when nothing is shown: the dialog was cancelled, or
    // the file could not be opened, which is reported ("Error Carga Archivo").
    bool Init(drv::AsciiFile &file, char *line, Variable fileName, QTreeView *list, WindowManager &window);
    // An event of the window: Notify when the viewer took it fully.
    Level TakeEvent(const WindowEvent &event);
    void Kill();
    bool isActive() const { return m_file != nullptr; }

    // Lines read so far, and whether the whole file has been read.
    int Lines() const;
    bool finished() const { return m_finished; }
    // The highlighted line, from 1; 0 when the list is empty.
    int currentLine() const;
    // Moves the highlight, reading on as far as the move needs.
    void setLine(int line);
    void top();
    void pageUp();
    void pageDown();
    void bottom();
    // Opens the go-to dialog, without waiting for it.
    QDialog *askGoto();
    QMenu *popup() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readOn(int records);
    void readAll();
    void fitWidth();
    int pageRows() const;
    void openPopup(const QPoint &global);

    drv::AsciiFile *m_file = nullptr;
    char *m_line = nullptr;
    WindowManager *m_window = nullptr;
    QPointer<QTreeView> m_list;
    AsciiViewerModel *m_model = nullptr;
    QTimer m_reader;
    bool m_finished = true;
    int m_widthFor = -1; // the row whose text the column is wide enough for
    QPoint m_popupAt;
    QPointer<QMenu> m_popup;
    QPointer<QDialog> m_goto;
};

} // namespace fw
