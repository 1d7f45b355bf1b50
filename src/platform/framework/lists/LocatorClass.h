#pragma once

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
    virtual bool TakeKey(const QString &text) = 0;
    // Backspace; true when taken.
    virtual bool TakeBackspace() { return false; }
    // The locator's sort order becomes current, or stops being current.
    virtual void Enter() { }
    virtual void Leave() { }
    // A locator that narrows a list holding every record: whether it shows
    // the record (an image of the list's table). Such a list matches in
    // memory, without reading the table again.
    virtual bool narrows() const { return false; }
    virtual bool Shows(const char *record) const
    {
        (void)record;
        return true;
    }

    void setBrowse(BrowseClass *browse) { m_browse = browse; }
    BrowseClass *browse() const { return m_browse; }

private:
    BrowseClass *m_browse = nullptr;
    int m_field = 0;
    bool m_noCase = true;
};

} // namespace fw
