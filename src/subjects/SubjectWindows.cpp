#include "subjects/SubjectWindows.h"

#include "shell/Forms.h"
#include "subjects/SubjectListWindow.h"

namespace subjects {

void registerSubjectWindows(shell::Forms &forms)
{
    forms.registerForm(QStringLiteral("Form4"), [] { return new SubjectListWindow; });
}

} // namespace subjects
