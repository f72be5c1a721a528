#include "arrangement/ArrangementWindows.h"

#include "arrangement/ArrangementWindow.h"
#include "shell/Forms.h"

namespace arrangement {

void registerArrangementWindows(shell::Forms &forms)
{
    forms.registerForm(ArrangementWindow::kFormName, [] { return new ArrangementWindow; });
}

} // namespace arrangement
