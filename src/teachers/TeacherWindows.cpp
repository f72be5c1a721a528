/*
 * Enters the teacher record window in the forms registry, paired with a creating callback.
 */
#include "teachers/TeacherWindows.h"

#include "shell/Forms.h"
#include "teachers/TeacherRecordWindow.h"

namespace teachers {

void registerTeacherWindows(shell::Forms &forms)
{
    forms.registerForm(TeacherRecordWindow::kFormName, [] { return new TeacherRecordWindow; });
}

} // namespace teachers
