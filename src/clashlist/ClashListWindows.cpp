#include "clashlist/ClashListWindows.h"

#include "clashlist/ClashListWindow.h"
#include "clashlist/FreeTeachersWindow.h"
#include "shell/Forms.h"

namespace clashlist {

void registerClashListWindows(shell::Forms &forms)
{
    forms.registerForm(ClashListWindow::kFormName, [] { return new ClashListWindow; });
    forms.registerForm(FreeTeachersWindow::kFormName, [] { return new FreeTeachersWindow; });
}

} // namespace clashlist
