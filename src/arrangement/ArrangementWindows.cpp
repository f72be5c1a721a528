#include "arrangement/ArrangementWindows.h"

#include "arrangement/ArrangementWindow.h"
#include "shell/Forms.h"

namespace arrangement {

void registerArrangementWindows(shell::Forms &forms)
{
    forms.registerForm(QStringLiteral("Form2"), [] { return new ArrangementWindow; });
}

} // namespace arrangement
