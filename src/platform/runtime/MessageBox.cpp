/*
 * Shows a modal message box and translates between the program's button values and Qt's buttons.
 * Message hands the request to an installed handler, or else to showReal, which adds the requested
 * buttons, picks the one that Escape stands for, runs the box and maps the clicked button back to
 * its value. A handler gets the text as requested; only the real box turns bars into line breaks.
 */
#include "platform/runtime/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace rt {

namespace {

MessageBoxHandler &handler()
{
    static MessageBoxHandler h;
    return h;
}

QMessageBox::Icon toQt(Icon icon)
{
    switch (icon) {
    case Icon::Exclamation:
        return QMessageBox::Warning;
    case Icon::Asterisk:
        return QMessageBox::Information;
    case Icon::Hand:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

int showReal(const MessageBoxRequest &r)
{
    QMessageBox box(toQt(r.icon), r.caption, boxText(r.text), QMessageBox::NoButton, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    // A screen reader announces the box by its caption and reads its text with it.
    box.setAccessibleName(box.windowTitle());
    box.setAccessibleDescription(box.text());
    struct Choice {
        int value;
        QMessageBox::StandardButton qt;
    };
    const Choice choices[] = {{BUTTON_OK, QMessageBox::Ok},
                              {BUTTON_YES, QMessageBox::Yes},
                              {BUTTON_NO, QMessageBox::No},
                              {BUTTON_CANCEL, QMessageBox::Cancel}};
    // A request for no buttons (0) still gets OK, so the box can be answered.
    int buttons = r.buttons ? r.buttons : int(BUTTON_OK);
    for (const Choice &c : choices) {
        if (buttons & c.value) {
            QPushButton *b = box.addButton(c.qt);
            if (c.value == r.defaultButton)
                box.setDefaultButton(b);
        }
    }
    // Closing the box answers with the mildest way out that it offers.
    for (int escape : {int(BUTTON_CANCEL), int(BUTTON_NO), int(BUTTON_OK)}) {
        // Yes + No is 6: 6 & 64 is 0 but 6 & 4 is not, so No becomes the escape button and the
        // search stops.
        if (buttons & escape) {
            for (const Choice &c : choices) {
                if (c.value == escape)
                    box.setEscapeButton(box.button(c.qt));
            }
            break;
        }
    }
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    for (const Choice &c : choices) {
        // button() gives null for a button that was not added, so without the first test a null
        // `clicked` would match an absent one.
        if (clicked && clicked == box.button(c.qt))
            return c.value;
    }
    return (buttons & BUTTON_CANCEL) ? int(BUTTON_CANCEL) : (buttons & BUTTON_NO) ? int(BUTTON_NO) : int(BUTTON_OK);
}

} // namespace

QString boxText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('|'), QLatin1Char('\n'));
    return t;
}

int Message(const MessageBoxRequest &request)
{
    if (handler())
        return handler()(request);
    return showReal(request);
}

void setMessageBoxHandler(MessageBoxHandler h)
{
    handler() = std::move(h);
}

} // namespace rt
