#pragma once

class QMenu;
class QWidget;

namespace fw {

// A list's popup menu opens as a window of its own, which Qt leaves out of
// what a screen reader can walk: the application lists its windows but no
// popup, and only a menu bar leads to its menus. Once installed, the
// application lists the open popups that belong to no menu beside its
// windows, each with its entries, as the frame's menus are read.
void installPopupAccessibility();

// A popup menu for the list (or any control) it belongs to: a window of its
// own that the application lists, closed and deleted when it is closed or
// when its control goes.
QMenu *newPopup(QWidget *control);

} // namespace fw
