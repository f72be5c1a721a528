#include "teachers/TeacherWindows.h"

#include "shell/Forms.h"

namespace teachers {

void registerTeacherWindows(shell::Forms &forms)
{
    Q_UNUSED(forms)
}

} // namespace teachers
