#include "reports/ReportWindows.h"

#include "reports/ClassReportWindow.h"
#include "reports/TeacherReportWindow.h"
#include "shell/Forms.h"

namespace reports {

void registerReportWindows(shell::Forms &forms)
{
    forms.registerForm(QStringLiteral("Form5"), [] { return new Form5; });
    forms.registerForm(QStringLiteral("Form6"), [] { return new Form6; });
}

} // namespace reports
