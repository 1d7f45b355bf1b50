#pragma once

#include "platform/framework/windows/WindowManager.h"

#include <QLineEdit>
#include <QString>
#include <QWidget>

// Windows and controls found as the tests name them (the object names the
// user's windows are built with), and text typed as the user types it.

// The newest open window whose object name is name, or null.
fw::WindowManager *OpenWindow(const QString &name);

// The window's control of that object name, or null.
template <typename T = QWidget>
T *controlOf(fw::WindowManager *window, const char *name)
{
    return window && window->window() ? window->window()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

// Replaces the entry's text key by key, letters beyond ASCII included.
void type(QLineEdit *entry, const QString &text);
