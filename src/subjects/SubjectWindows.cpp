#include "subjects/SubjectWindows.h"

#include "shell/Forms.h"

namespace subjects {

void registerSubjectWindows(shell::Forms &forms)
{
    Q_UNUSED(forms)
}

} // namespace subjects
