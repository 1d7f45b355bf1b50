#pragma once

#include "platform/drivers/DriverTypes.h"
#include "platform/framework/lists/LocatorClass.h"

#include <QByteArray>

#include <array>
#include <cstdint>

namespace fw {

// Keeps a search text of the characters typed (Backspace takes the last one
// off) and narrows the list to the records whose field contains it, without
// regard to case when so set; an empty text shows every record. The text is
// matched as data, never as an expression: a list holding every record
// matches it in memory, one read page by page through a filter of its view.
class FilterLocatorClass : public LocatorClass {
public:
    // The name of the list's filter that the locator sets.
    static constexpr const char *kFilterName = "3 Locator";

    void Init(int fieldNumber, bool noCase = true, int maxLength = 255)
    {
        LocatorClass::Init(fieldNumber, noCase);
        m_maxLength = maxLength;
    }

    bool takeKey(const QString &text) override;
    bool takeBackspace() override;
    void enter() override;
    void leave() override;
    bool narrows() const override { return !m_text.isEmpty(); }
    bool shows(const char *record) const override;

    // Windows-1252 bytes, as typed.
    const QByteArray &searchText() const { return m_text; }
    void setSearchText(const QByteArray &text);

private:
    void applyFilter();
    bool contains(const unsigned char *value, std::size_t size) const;
    bool holdsFirst(const unsigned char *value, std::size_t size) const;

    QByteArray m_text;
    QByteArray m_needle; // the text as it is sought: upper case when case does not count
    std::array<unsigned char, 256> m_fold{};
    // The bytes that fold to the text's first one, eight times over (at most two of them).
    std::uint64_t m_first[2] = {};
    int m_firstCount = 0;
    const drv::FieldDef *m_def = nullptr; // the field sought in
    int m_maxLength = 255;
};

} // namespace fw
