#pragma once

namespace rt {

// Qt's own Spanish texts (the file chooser, the print dialog, the standard
// buttons), so that the dialogs the program does not word itself speak the
// interface's language whatever the system's locale. Loaded once, before the
// first window; returns false when the translations are not installed.
bool loadSpanishTranslations();

} // namespace rt
