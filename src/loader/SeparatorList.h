#pragma once

#include "platform/runtime/FixedString.h"

#include <QRect>

class QComboBox;

namespace fw {
class Controls;
}

namespace loader {

// The drop-down of the character between the values of a line, made alike
// in both loader windows so that both split a file the same way.
QComboBox *separatorList(fw::Controls &c, const QRect &du, rt::CString<20> &separator);

// The character a line is split at: the one chosen, ';' while none is.
inline char separatorOf(const rt::CString<20> &separator)
{
    return separator.isEmpty() ? ';' : separator.data[0];
}

} // namespace loader
