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
    // A longer text keeps only some of the records shown now.
    browse()->FilterChanged(true);
    return true;
}

bool FilterLocatorClass::TakeBackspace()
{
    if (!browse() || m_text.isEmpty())
        return false;
    m_text.chop(1);
    applyFilter();
    browse()->FilterChanged(false);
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

// The field is searched as it is stored: a STRING with its padding.
bool FilterLocatorClass::Shows(const char *record) const
{
    if (m_needle.isEmpty() || !browse())
        return true;
    const FieldRef f = WhatField(const_cast<char *>(record), browse()->File().Table(), field());
    if (!f)
        return false;
    if (f.def()->type == drv::FieldType::String)
        return contains(reinterpret_cast<const unsigned char *>(f.data()), std::size_t(f.def()->size));
    const QByteArray value = f.text();
    return contains(reinterpret_cast<const unsigned char *>(value.constData()), std::size_t(value.size()));
}

bool FilterLocatorClass::contains(const unsigned char *value, std::size_t size) const
{
    const auto *needle = reinterpret_cast<const unsigned char *>(m_needle.constData());
    const auto n = std::size_t(m_needle.size());
    if (n > size)
        return false;
    for (std::size_t i = 0; i + n <= size; ++i) {
        if (m_fold[value[i]] != needle[0])
            continue;
        std::size_t k = 1;
        while (k < n && m_fold[value[i + k]] == needle[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

void FilterLocatorClass::applyFilter()
{
    const bool blind = noCase();
    m_needle = blind ? cp1252::Upper(m_text) : m_text;
    for (int b = 0; b < 256; ++b)
        m_fold[std::size_t(b)] = blind ? cp1252::Upper(static_cast<unsigned char>(b)) : static_cast<unsigned char>(b);
    BrowseClass *b = browse();
    if (!b)
        return;
    const QString name = QString::fromLatin1(FilterName);
    // A list holding every record asks Shows() itself, over the rows it holds.
    if (m_text.isEmpty() || b->FileLoaded) {
        b->SetFilter(name, {});
        return;
    }
    b->SetFilter(name, [this, b] { return Shows(static_cast<const char *>(b->File().Buffer())); });
}

} // namespace fw
