#include "frame/AppIcon.h"

#include <QPixmap>

namespace {

// 16 x 16 pixels, a 256-colour image, one row of the picture a line.
// clang-format off
const char *const kIcon[] = {
    "16 16 9 1",
    ". c None",
    "b c #0000C0",
    "c c #40C0C0",
    "e c #008080",
    "g c #808080",
    "k c #000000",
    "s c #C0C0C0",
    "t c #004040",
    "w c #FFFFFF",
    "kkkkkk.....bb...",
    "kwwwwkk....bb...",
    "kwggwksk...bb...",
    "kwwwwkkkk..bb...",
    "kwggggggk..bb...",
    "kwwwwwwwkbbbbbb.",
    "kwgggggwk.bbbb..",
    "kwwwwwwwk..bb...",
    "kwggggwwtttttt..",
    "kwwwwwwtcccccct.",
    "kwggggtcccccccct",
    "kwwwwwttcccccctt",
    "kkkkkktettttttet",
    "......teeeeeeeet",
    "......teeeeeeeet",
    ".......tttttttt.",
};
// clang-format on

} // namespace

QImage appIconImage()
{
    return QImage(kIcon);
}

QIcon appIcon()
{
    return QIcon(QPixmap::fromImage(appIconImage()));
}
