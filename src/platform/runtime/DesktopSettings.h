#pragma once

namespace rt {

// The desktop's full-window dragging setting (on while a window is dragged
// its contents move with it). On Windows this is SystemParametersInfoA;
// Linux has no system-wide equivalent, so the setting is kept in the user's
// configuration directory, where it survives the program.
bool dragFullWindows();
void setDragFullWindows(bool on);

} // namespace rt
