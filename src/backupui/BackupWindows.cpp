/*
 * Registers the backup and restore windows under their form names, each with a factory that
 * creates a new window.
 */
#include "backupui/BackupWindows.h"

#include "backupui/BackupWindow.h"
#include "backupui/RestoreWindow.h"
#include "shell/Forms.h"

namespace backupui {

void registerBackupWindows(shell::Forms &forms)
{
    forms.registerForm(BackupWindow::kFormName, [] { return new BackupWindow; });
    forms.registerForm(RestoreWindow::kFormName, [] { return new RestoreWindow; });
}

} // namespace backupui
