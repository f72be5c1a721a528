#include "arrangement/ArrangementWindows.h"

#include "shell/Forms.h"

namespace arrangement {

void registerArrangementWindows(shell::Forms &forms)
{
    Q_UNUSED(forms)
}

} // namespace arrangement
