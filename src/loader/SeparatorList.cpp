/*
 * Places the separator drop-down on a window with its font and tip, and hands it the caller's
 * string, of which separatorOf reads only the first character.
 */
#include "loader/SeparatorList.h"

#include "platform/framework/windows/Controls.h"
#include "platform/framework/windows/DialogUnits.h"

#include <QComboBox>

namespace loader {

QComboBox *separatorList(fw::Controls &c, const QRect &du, rt::CString<20> &separator)
{
    QComboBox *list = c.dropList(QStringLiteral("?LOC:SEPARADOR"), du, QStringLiteral(":|#:|;|#;|_|#_"), separator);
    list->setFont(fw::windowFont(QStringLiteral("Arial"), 9, true));
    fw::Controls::setTip(list, QStringLiteral("separador"), QStringLiteral("Separador de campos del archivo"));
    return list;
}

} // namespace loader
