/*
 * Ties the batch window's form name to a factory that news a BatchWindow.
 */
#include "batch/BatchWindows.h"

#include "batch/BatchWindow.h"
#include "shell/Forms.h"

namespace batch {

void registerBatchWindows(shell::Forms &forms)
{
    forms.registerForm(BatchWindow::kFormName, [] { return new BatchWindow; });
}

} // namespace batch
