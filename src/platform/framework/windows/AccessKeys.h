#pragma once

#include <QObject>
#include <QPointer>

class QMainWindow;
class QWidget;

namespace fw {

// Access keys inside the frame. Alt and a letter reach the control of the
// active window that carries the letter ("&Editar", a prompt's "&First
// Name:", a tab's "&1) General"): a button is pressed, a prompt gives the
// focus to its control, a tab is chosen. When several controls of the window
// carry the letter, each press moves the focus to the next of them and
// presses nothing; when only disabled ones do, nothing happens. The frame's
// menus answer to the letters that no control of the active window carries,
// and F10 opens them always. Windows of their own (dialogs, the preview) are
// left to Qt, whose menus and controls share no window with the frame's.
class AccessKeys : public QObject {
    Q_OBJECT
public:
    // Watches the keys of the application for as long as the frame lives.
    explicit AccessKeys(QMainWindow *frame);
    ~AccessKeys() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *activeWindow() const;

    QPointer<QMainWindow> m_frame;
};

} // namespace fw
