/*
 * Takes one typed character as a locator key; true means the key was accepted, even when the list
 * stays where it is.
 */
#include "platform/framework/lists/StepLocatorClass.h"

#include "platform/framework/files/FieldRef.h"
#include "platform/framework/lists/BrowseClass.h"
#include "platform/runtime/Cp1252.h"

namespace fw {

bool StepLocatorClass::takeKey(const QString &text)
{
    BrowseClass *b = browse();
    const QByteArray typed = typedCharacter(text);
    if (!b || typed.isEmpty())
        return false;
    const FieldRef field = b->file().Field(this->field());
    if (!field)
        return false;
    const auto c = static_cast<unsigned char>(typed.at(0));
    if (field.isNumeric() && (c < '0' || c > '9'))
        return false;
    const QByteArray shown = b->highlightedText(this->field());
    auto same = [this](unsigned char a, unsigned char b2) {
        return noCase() ? cp1252::upper(a) == cp1252::upper(b2) : a == b2;
    };
    // With "Miller" highlighted, m moves nothing if noCase() holds, but goes on to locate() if it
    // does not. An empty text always goes on.
    if (!shown.isEmpty() && same(static_cast<unsigned char>(shown.at(0)), c))
        return true;
    b->locate(this->field(), typed);
    return true;
}

} // namespace fw
