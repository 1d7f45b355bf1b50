#pragma once

#include <QString>

#include <functional>

namespace rt {

// Button values, as the box returns them; a set of buttons is their sum.
enum Button : int { BUTTON_OK = 1, BUTTON_YES = 2, BUTTON_NO = 4, BUTTON_CANCEL = 64 };

enum class Icon { None, Exclamation, Asterisk, Hand, Question };

struct MessageBoxRequest {
    QString text; // a vertical bar starts a new line
    QString caption;
    Icon icon = Icon::None;
    int buttons = BUTTON_OK;
    int defaultButton = BUTTON_OK;
    int style = 0;
};

// The modal message box. Returns the value of the button pressed.
int Message(const MessageBoxRequest &request);

// Replaces the box (tests script the user's answers); an empty handler
// restores the real QMessageBox.
using MessageBoxHandler = std::function<int(const MessageBoxRequest &)>;
void setMessageBoxHandler(MessageBoxHandler handler);

// The text as the box shows it: "|" becomes a line break.
QString boxText(const QString &text);

} // namespace rt
