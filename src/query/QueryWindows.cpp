#include "query/QueryWindows.h"

#include "query/TeacherQueryWindow.h"
#include "shell/Forms.h"

namespace query {

void registerQueryWindows(shell::Forms &forms)
{
    forms.registerForm(TeacherQueryWindow::kFormName, [] { return new TeacherQueryWindow; });
}

} // namespace query
