#pragma once

#include <QApplication>

#include <memory>

namespace rt {

// Starts the windowing system the program's windows need. When it cannot
// start (DISPLAY unset, a display that cannot be reached, a platform plugin
// that will not load, or one that starts without a screen, as linuxfb
// without a frame buffer), Qt would abort the process with a page of plugin
// text; instead this says why in one line on stderr and ends the process
// with exit code 1. Qt's messages of a start that succeeds are passed on.
// argc must outlive the application, as for QApplication itself.
std::unique_ptr<QApplication> startWindowingSystem(int &argc, char **argv);

} // namespace rt
