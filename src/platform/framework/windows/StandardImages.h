#pragma once

#include <QIcon>

namespace fw {

// The small built-in images that buttons carry, drawn here so that no icon
// theme is needed: the same image wherever the same action appears.
enum class StandardImage {
    Ok,    // a check mark: accept
    Close, // a red cross: close, cancel
    Zoom,  // a magnifier: zoom, look up
    Print, // a printer
};

QIcon standardIcon(StandardImage image);

} // namespace fw
