#include "query/QueryWindows.h"

#include "query/TeacherQueryWindow.h"
#include "shell/Forms.h"

namespace query {

void registerQueryWindows(shell::Forms &forms)
{
    forms.registerForm(QStringLiteral("Form3"), [] { return new TeacherQueryWindow; });
}

} // namespace query
