#pragma once

#include <QCoro/QCoroTask>

class Thread;
namespace fw {
class WindowManager;
}

// The people browse: an MDI child on a thread of its own.
QCoro::Task<> Browsepeople(Thread &t);

// Asks the window, when it is a people browse, to export the people it
// shows ("Exportar a Archivo..."); false when it is not one.
bool exportFromBrowse(fw::WindowManager *window);
