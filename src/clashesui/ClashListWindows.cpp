#include "clashesui/ClashListWindows.h"

#include "clashesui/ClashListWindow.h"
#include "clashesui/FreeTeachersWindow.h"
#include "shell/Forms.h"

namespace clashesui {

void registerClashListWindows(shell::Forms &forms)
{
    forms.registerForm(ClashListWindow::kFormName, [] { return new ClashListWindow; });
    forms.registerForm(FreeTeachersWindow::kFormName, [] { return new FreeTeachersWindow; });
}

} // namespace clashesui
