#include "staffimportui/StaffImportWindows.h"

#include "shell/Forms.h"
#include "staffimportui/StaffImportWindow.h"

namespace staffimportui {

void registerStaffImportWindows(shell::Forms &forms)
{
    forms.registerForm(StaffImportWindow::kFormName, [] { return new StaffImportWindow; });
}

} // namespace staffimportui
