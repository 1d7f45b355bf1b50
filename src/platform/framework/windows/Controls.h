#pragma once

#include "platform/framework/files/Variable.h"
#include "platform/framework/windows/DialogUnits.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace fw {

class WindowManager;

// Builds a window's controls at positions in dialog units of the window's
// font (left, top, width, height; a width or height of 0 takes the control's
// natural size), names them as the window's design names them, binds them to
// their variables and hands their signals to the window manager.
//
// Positions are always in the window's coordinates, also for a control that
// a tab holds; the window places those once its sheet has laid out its pages.
//
// Screen readers: every control a user can reach must have an accessible
// name, and these builders give it one. A control without text of its own
// (an entry, a list, a drop-down) is named by the prompt made just before
// it; a button, check box or prompt by its own text; a control still
// unnamed by its tooltip, else its status text (setTip, setStatusText).
// The tooltip, else the status text, is its description. What has none of
// these (a button that shows only an image) is named with name(). A window that builds a
// control by other means names it with name() too; unnamed() lists what a
// window still lacks, and the windows' tests check that it lists nothing.
class Controls {
public:
    explicit Controls(WindowManager &window);

    QPushButton *button(const QString &name, const QString &text, const QRect &du, const QIcon &icon = {},
                        QWidget *parent = nullptr);
    // The window's default button: Enter presses it.
    QPushButton *defaultButton(const QString &name, const QString &text, const QRect &du, const QIcon &icon = {},
                               QWidget *parent = nullptr);
    QLineEdit *entry(const QString &name, const QRect &du, Variable variable, const QString &picture,
                     QWidget *parent = nullptr);
    // A prompt: its access key selects the control made after it.
    QLabel *prompt(const QString &name, const QString &text, const QRect &du, QWidget *parent = nullptr);
    // A display-only text that shows a variable.
    QLabel *text(const QString &name, const QRect &du, Variable variable, const QString &picture,
                 QWidget *parent = nullptr);
    QTabWidget *sheet(const QString &name, const QRect &du, QWidget *parent = nullptr);
    QWidget *tab(QTabWidget *sheet, const QString &name, const QString &text);
    // A raised panel, and a plain box.
    QFrame *panel(const QString &name, const QRect &du, QWidget *parent = nullptr);
    QFrame *box(const QString &name, const QRect &du, QWidget *parent = nullptr);
    QGroupBox *group(const QString &name, const QString &text, const QRect &du, QWidget *parent = nullptr);
    // A drop-down list from its list text: "Manual|#M|Automatico|#A" gives
    // the entries Manual and Automatico with the values M and A.
    QComboBox *dropList(const QString &name, const QRect &du, const QString &from, Variable variable,
                        QWidget *parent = nullptr);
    QCheckBox *check(const QString &name, const QString &text, const QRect &du, Variable variable,
                     QWidget *parent = nullptr);
    // A number box that takes minimum to maximum.
    QSpinBox *spin(const QString &name, const QRect &du, int minimum, int maximum, QWidget *parent = nullptr);
    // Any other widget (a list) at its place, named and watched.
    QWidget *place(QWidget *widget, const QString &name, const QRect &du, QWidget *parent = nullptr);

    // Status text in the frame's first zone while the control has focus; tooltip on the pointer.
    static void setStatusText(QWidget *control, const QString &text);
    static void setTip(QWidget *control, const QString &statusText, const QString &toolTip);
    // The name a screen reader speaks for the control ("&" marks dropped).
    static void name(QWidget *control, const QString &spoken);
    // The controls of the window that a user can reach and a screen reader
    // could not name: visible, taking the focus or a click, without a name.
    static QList<QWidget *> unnamed(QWidget *window);

    const DialogUnits &units() const { return m_units; }

private:
    QWidget *container(QWidget *parent) const;

    WindowManager &m_window;
    DialogUnits m_units;
    std::vector<QPointer<QLabel>> m_pendingPrompts; // their access keys go to the next control that takes the focus
    QPointer<QLabel> m_lastPrompt;                  // names the next control that takes the focus
};

} // namespace fw
