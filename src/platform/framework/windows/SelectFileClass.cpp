/*
 * Gathers a title, masks and a starting place into one request for rt::chooseFile, and remembers
 * the last name chosen so that a cancel can return it.
 */
#include "platform/framework/windows/SelectFileClass.h"

#include "platform/runtime/FileDialog.h"

namespace fw {

void SelectFileClass::Init()
{
    WindowTitle.clear();
    DefaultDirectory.clear();
    DefaultFile.clear();
    ClearOnCancel = false;
    ForSave = false;
    m_mask.clear();
    m_last.clear();
}

void SelectFileClass::SetMask(const QString &description, const QString &pattern)
{
    m_mask.clear();
    addMask(description, pattern);
}

void SelectFileClass::addMask(const QString &description, const QString &pattern)
{
    // The bar goes in front only from the second mask on: "Txt|*.txt" and then "All|*.*" give
    // "Txt|*.txt|All|*.*".
    if (!m_mask.isEmpty())
        m_mask += QLatin1Char('|');
    m_mask += description + QLatin1Char('|') + pattern;
}

QString SelectFileClass::Ask(bool keepDirectory)
{
    // The working directory never moves, so keeping it needs nothing more.
    (void)keepDirectory;
    const QString chosen = rt::chooseFile({WindowTitle, m_mask, DefaultDirectory, DefaultFile, ForSave});
    // An empty name counts as a cancel and leaves m_last untouched.
    if (chosen.isEmpty())
        return ClearOnCancel ? QString() : m_last;
    m_last = chosen;
    return chosen;
}

} // namespace fw
