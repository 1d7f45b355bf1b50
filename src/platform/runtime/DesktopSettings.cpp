/*
 * Reads and writes one on/off desktop setting, through a system call on Windows and through an INI
 * file in the user's configuration directory elsewhere.
 */
#include "platform/runtime/DesktopSettings.h"

#ifdef Q_OS_WIN
#include <windows.h>

namespace rt {

bool dragFullWindows()
{
    BOOL on = FALSE;
    // `on` starts as FALSE, so a failed call reads as off.
    SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &on, 0);
    return on != FALSE;
}

void setDragFullWindows(bool on)
{
    SystemParametersInfoA(SPI_SETDRAGFULLWINDOWS, on ? 1 : 0, nullptr, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
}

} // namespace rt

#else

#include <QSettings>
#include <QStandardPaths>

namespace rt {

namespace {
// QSettings cannot be copied; returning the temporary directly builds it in the caller.
QSettings desktop()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QSettings(dir + QStringLiteral("/traspaso-desktop.conf"), QSettings::IniFormat);
}
} // namespace

bool dragFullWindows()
{
    // Windows ships with full-window dragging on.
    return desktop().value(QStringLiteral("Desktop/DragFullWindows"), 1).toInt() == 1;
}

void setDragFullWindows(bool on)
{
    QSettings s = desktop();
    s.setValue(QStringLiteral("Desktop/DragFullWindows"), on ? 1 : 0);
    s.sync();
}

} // namespace rt

#endif
