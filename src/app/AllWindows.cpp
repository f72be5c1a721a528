#include "app/AllWindows.h"

#include "arrangement/ArrangementWindows.h"
#include "batch/BatchWindows.h"
#include "clashlist/ClashListWindows.h"
#include "query/QueryWindows.h"
#include "reports/ReportWindows.h"
#include "shell/Forms.h"
#include "shell/ShellWindows.h"
#include "subjects/SubjectWindows.h"
#include "teachers/TeacherWindows.h"

void registerAllWindows(shell::Forms &forms)
{
    shell::registerShellWindows(forms);
    teachers::registerTeacherWindows(forms);
    subjects::registerSubjectWindows(forms);
    arrangement::registerArrangementWindows(forms);
    query::registerQueryWindows(forms);
    reports::registerReportWindows(forms);
    clashlist::registerClashListWindows(forms);
    batch::registerBatchWindows(forms);
}
