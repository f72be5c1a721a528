#include "query/QueryWindows.h"

#include "shell/Forms.h"

namespace query {

void registerQueryWindows(shell::Forms &forms)
{
    Q_UNUSED(forms)
}

} // namespace query
