#pragma once

#include "platform/framework/lists/LocatorClass.h"

#include <QByteArray>

namespace fw {

// Keeps a search text of the characters typed (Backspace takes the last one
// off) and narrows the list to the records whose field contains it, without
// regard to case when so set; an empty text shows every record. The text is
// matched as data, never as an expression.
class FilterLocatorClass : public LocatorClass {
public:
    // The name of the list's filter that the locator sets.
    static constexpr const char *FilterName = "3 Locator";

    void Init(int fieldNumber, bool noCase = true, int maxLength = 255)
    {
        LocatorClass::Init(fieldNumber, noCase);
        m_maxLength = maxLength;
    }

    bool TakeKey(const QString &text) override;
    bool TakeBackspace() override;
    void Enter() override;
    void Leave() override;

    // Windows-1252 bytes, as typed.
    const QByteArray &searchText() const { return m_text; }
    void setSearchText(const QByteArray &text);

private:
    void applyFilter();

    QByteArray m_text;
    int m_maxLength = 255;
};

} // namespace fw
