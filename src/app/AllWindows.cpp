#include "app/AllWindows.h"

#include "arrangement/ArrangementWindows.h"
#include "autoarrange/AutoArrangeWindows.h"
#include "backupui/BackupWindows.h"
#include "batch/BatchWindows.h"
#include "clashlist/ClashListWindows.h"
#include "query/QueryWindows.h"
#include "reports/ReportWindows.h"
#include "shell/Forms.h"
#include "shell/ShellWindows.h"
#include "staffimportui/StaffImportWindows.h"
#include "subjects/SubjectWindows.h"
#include "teachers/TeacherWindows.h"

void registerAllWindows(shell::Forms &forms)
{
    shell::registerShellWindows(forms);
    teachers::registerTeacherWindows(forms);
    subjects::registerSubjectWindows(forms);
    arrangement::registerArrangementWindows(forms);
    autoarrange::registerAutoArrangeWindows(forms);
    query::registerQueryWindows(forms);
    reports::registerReportWindows(forms);
    clashlist::registerClashListWindows(forms);
    staffimportui::registerStaffImportWindows(forms);
    backupui::registerBackupWindows(forms);
    batch::registerBatchWindows(forms);
}
