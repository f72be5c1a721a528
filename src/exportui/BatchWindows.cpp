/*
 * Registers BatchWindow under its form name, with a factory that makes a new one per call.
 */
#include "exportui/BatchWindows.h"

#include "exportui/BatchWindow.h"
#include "shell/Forms.h"

namespace exportui {

void registerBatchWindows(shell::Forms &forms)
{
    forms.registerForm(BatchWindow::kFormName, [] { return new BatchWindow; });
}

} // namespace exportui
