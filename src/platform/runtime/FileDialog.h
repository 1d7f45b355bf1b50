#pragma once

#include <QString>

#include <functional>

namespace rt {

// What the file-open dialog is asked to show.
struct FileDialogRequest {
    QString caption;
    // Description and pattern pairs: "Text files|*.Txt|All files|*.*".
    QString filter;
    QString directory; // where it opens
    QString file;      // the name it proposes
    bool save = false; // a name to write to: it need not exist, and an existing one is confirmed
};

// The modal file dialog (open, or save), shown like a message box (synchronous,
// application-modal). Returns the chosen file's path, empty when the user
// cancels. It never changes the working directory of the process.
QString chooseFile(const FileDialogRequest &request);

// Replaces the dialog (tests script the user's choice); an empty handler
// restores the real one.
using FileDialogHandler = std::function<QString(const FileDialogRequest &)>;
void setFileDialogHandler(FileDialogHandler handler);

// The filter as Qt's dialog takes it: "Text files (*.Txt)", "All files (*.*)".
QStringList fileDialogFilters(const QString &filter);

} // namespace rt
