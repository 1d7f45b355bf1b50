#pragma once

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>

class Thread;
namespace core {
class LoadMembers;
}
namespace fw {
class WindowManager;
}

// The people browse: an MDI child on a thread of its own.
QCoro::Task<> Browsepeople(Thread &t);

// The same browse, for viewing only, of the people that one load stored and
// that are still as it stored them (see core::LoadMembers).
QCoro::Task<> browseLoad(Thread &t, std::int32_t load, std::shared_ptr<const core::LoadMembers> members);

// Asks the window, when it is a people browse, to export the people it
// shows ("Exportar a Archivo..."); false when it is not one.
bool exportFromBrowse(fw::WindowManager *window);
