#pragma once
// The shell's own dialogs as parts of the main window: the first-run chooser, the
// new-database wizard, the application settings dialog and the About box. Each part
// creates its dialog with the window as owner, runs it and destroys it; the chooser
// downloads through the window's downloadFromCloud part, the settings dialog links
// through the window's sync channel and its cloudLogin and dropboxAuthorisation parts.
#include "shell/MainForm.h"

// Sets firstRunChooser, newDatabaseWizard, applicationSettings and about.
void AddShellDialogs(TMainFormParts& parts);
