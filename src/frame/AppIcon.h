#pragma once

#include <QIcon>
#include <QImage>

// The program's icon, 16 x 16: a text file going down into a table.
QIcon appIcon();
// The same picture as an image, which needs no windowing system: the
// installed icons (SVG and PNG sizes) are made from it when the program is built.
QImage appIconImage();
