#pragma once

#include <QString>

class QWidget;

namespace fw {

class INIClass;

// A top-level window's placement kept in a section of the INI file, in
// dialog units of the window's font.
namespace WindowPlacement {

// Before the window shows: where and how large it was when it last closed,
// maximised again if it was. A window closed minimised opens normally: it
// would otherwise open out of sight while its caller waits for it.
void restore(QWidget *window, const INIClass *ini, const QString &section, bool resizable = true);
// As the window closes.
void Store(const QWidget *window, INIClass *ini, const QString &section);

} // namespace WindowPlacement

} // namespace fw
