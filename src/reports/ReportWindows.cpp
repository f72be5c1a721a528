#include "reports/ReportWindows.h"

#include "shell/Forms.h"

namespace reports {

void registerReportWindows(shell::Forms &forms)
{
    Q_UNUSED(forms)
}

} // namespace reports
