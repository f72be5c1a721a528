#include "autoarrange/AutoArrangeWindows.h"

#include "arrangement/ArrangementWindow.h"
#include "autoarrange/PlanningCommands.h"
#include "shell/Forms.h"

namespace autoarrange {

void registerAutoArrangeWindows(shell::Forms &forms)
{
    forms.registerForm(arrangement::ArrangementWindow::kFormName, [] {
        auto *window = new arrangement::ArrangementWindow;
        new PlanningCommands(*window);
        return window;
    });
}

} // namespace autoarrange
