#pragma once

#include <QIcon>

// The program's icon, 16 x 16: a text file going down into a table.
QIcon AppIcon();
