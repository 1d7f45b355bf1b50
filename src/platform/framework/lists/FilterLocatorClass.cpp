#include "platform/framework/lists/FilterLocatorClass.h"

#include "platform/framework/files/FieldRef.h"
#include "platform/framework/lists/BrowseClass.h"
#include "platform/runtime/Cp1252.h"

namespace fw {

bool FilterLocatorClass::TakeKey(const QString &text)
{
    if (!browse() || text.size() != 1 || !text.at(0).isPrint() || m_text.size() >= m_maxLength)
        return false;
    const QByteArray typed = cp1252::FromQString(text);
    if (typed == "?" && text != QLatin1String("?"))
        return false; // not a character of the code page
    m_text += typed;
    applyFilter();
    browse()->ResetQueue(BrowseClass::ResetMode::Top);
    return true;
}

bool FilterLocatorClass::TakeBackspace()
{
    if (!browse() || m_text.isEmpty())
        return false;
    m_text.chop(1);
    applyFilter();
    browse()->ResetQueue(BrowseClass::ResetMode::Top);
    return true;
}

void FilterLocatorClass::setSearchText(const QByteArray &text)
{
    m_text = text.left(m_maxLength);
    applyFilter();
}

void FilterLocatorClass::Enter()
{
    applyFilter();
}

void FilterLocatorClass::Leave()
{
    if (browse())
        browse()->SetFilter(QString::fromLatin1(FilterName), {});
}

// A text field is searched with its padding, as it is stored.
void FilterLocatorClass::applyFilter()
{
    BrowseClass *b = browse();
    if (!b)
        return;
    const QString name = QString::fromLatin1(FilterName);
    if (m_text.isEmpty()) {
        b->SetFilter(name, {});
        return;
    }
    const bool blind = noCase();
    const QByteArray needle = blind ? cp1252::Upper(m_text) : m_text;
    b->SetFilter(name, [b, number = field(), needle, blind] {
        const FieldRef f = b->File().Field(number);
        if (!f)
            return false;
        QByteArray value = f.def()->type == drv::FieldType::String ? QByteArray(f.data(), f.def()->size) : f.text();
        if (blind)
            value = cp1252::Upper(value);
        return value.contains(needle);
    });
}

} // namespace fw
