#include "shell/ShellWindows.h"

#include "shell/AboutWindow.h"
#include "shell/Forms.h"
#include "shell/MainMenuWindow.h"
#include "shell/SplashWindow.h"

namespace shell {

void registerShellWindows(Forms &forms)
{
    forms.registerForm(QStringLiteral("fmloading"), [] { return new SplashWindow; });
    forms.registerForm(QStringLiteral("fmStart"), [] { return new MainMenuWindow; });
    forms.registerForm(QStringLiteral("frmAbout"), [] { return new AboutWindow; });
}

} // namespace shell
