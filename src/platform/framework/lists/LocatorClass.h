#pragma once

#include "platform/runtime/Cp1252.h"

#include <QByteArray>
#include <QString>

namespace fw {

class BrowseClass;

// A locator of a list's sort order: takes the keys typed while the list has
// focus and moves or narrows the list. It has no entry control: what is
// typed is not shown.
class LocatorClass {
public:
    virtual ~LocatorClass() = default;

    // The field, by number in the list's table, and whether case counts.
    void Init(int fieldNumber, bool noCase = true)
    {
        m_field = fieldNumber;
        m_noCase = noCase;
    }
    int field() const { return m_field; }
    bool noCase() const { return m_noCase; }

    // A printable character (or a blank) typed; true when the locator took it.
    virtual bool takeKey(const QString &text) = 0;
    // Backspace; true when taken.
    virtual bool takeBackspace() { return false; }
    // The locator's sort order becomes current, or stops being current.
    virtual void enter() { }
    virtual void leave() { }
    // A locator that narrows a list holding every record: whether it shows
    // the record (an image of the list's table). Such a list matches in
    // memory, without reading the table again.
    virtual bool narrows() const { return false; }
    virtual bool shows(const char *record) const
    {
        (void)record;
        return true;
    }

    void setBrowse(BrowseClass *browse) { m_browse = browse; }
    BrowseClass *browse() const { return m_browse; }

protected:
    // The one printable character typed, as the byte the records hold it
    // as; empty when it is none, or not a character of their code page.
    static QByteArray typedCharacter(const QString &text)
    {
        if (text.size() != 1 || !text.at(0).isPrint())
            return {};
        const QByteArray typed = cp1252::fromQString(text);
        return typed == "?" && text != QLatin1String("?") ? QByteArray() : typed;
    }

private:
    BrowseClass *m_browse = nullptr;
    int m_field = 0;
    bool m_noCase = true;
};

} // namespace fw
