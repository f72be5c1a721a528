/*
 * Declares the call that registers this module's windows with shell::Forms.
 */
#pragma once

namespace shell {
class Forms;
}

namespace backupui {

void registerBackupWindows(shell::Forms &forms);

} // namespace backupui
