#include "subjects/SubjectWindows.h"

#include "shell/Forms.h"
#include "subjects/SubjectListWindow.h"

namespace subjects {

void registerSubjectWindows(shell::Forms &forms)
{
    forms.registerForm(SubjectListWindow::kFormName, [] { return new SubjectListWindow; });
}

} // namespace subjects
