/*
 * Registers a factory for each report chooser under the window's own kFormName; every call of a
 * factory makes a new window.
 */
#include "reports/ReportWindows.h"

#include "reports/ClassReportWindow.h"
#include "reports/TeacherReportWindow.h"
#include "shell/Forms.h"

namespace reports {

void registerReportWindows(shell::Forms &forms)
{
    forms.registerForm(ClassReportWindow::kFormName, [] { return new ClassReportWindow; });
    forms.registerForm(TeacherReportWindow::kFormName, [] { return new TeacherReportWindow; });
}

} // namespace reports
