#pragma once

#include <QString>

namespace fw {

// The file dialog of a window: its title, its masks, where it opens.
// The choice is returned; the working directory of the process never
// changes, whatever the keep-directory option says, since the table files
// and the INI file are names relative to it.
class SelectFileClass {
public:
    // The settings as a new chooser has them: no title, no mask, opening in
    // the current directory with no name proposed, the result kept on cancel.
    void Init();
    // Replaces the masks with one: its description and pattern ("Txt file", "*.txt").
    void SetMask(const QString &description, const QString &pattern);
    void addMask(const QString &description, const QString &pattern);
    // Shows the dialog; returns the chosen name, or on cancel a blank name
    // (ClearOnCancel) or the name chosen last.
    QString Ask(bool keepDirectory = false);

    QString WindowTitle;
    QString DefaultDirectory; // empty: the current directory
    QString DefaultFile;
    bool ClearOnCancel = false;
    // Asks for a file to write: it need not exist, and the dialog confirms replacing one that does.
    bool ForSave = false;

private:
    QString m_mask; // "description|pattern|description|pattern"
    QString m_last;
};

} // namespace fw
