#include "shell/ShellWindows.h"

#include "shell/AboutWindow.h"
#include "shell/Forms.h"
#include "shell/MainMenuWindow.h"
#include "shell/SplashWindow.h"

namespace shell {

void registerShellWindows(Forms &forms)
{
    forms.registerForm(SplashWindow::kFormName, [] { return new SplashWindow; });
    forms.registerForm(MainMenuWindow::kFormName, [] { return new MainMenuWindow; });
    forms.registerForm(AboutWindow::kFormName, [] { return new AboutWindow; });
}

} // namespace shell
