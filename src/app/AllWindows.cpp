#include "app/AllWindows.h"

#include "arrangement/ArrangementWindows.h"
#ifdef TARNWELL_WITH_SOLVER
#include "planningui/AutoArrangeWindows.h"
#endif
#include "backupui/BackupWindows.h"
#include "exportui/BatchWindows.h"
#include "clashesui/ClashListWindows.h"
#include "gradegridui/GradeGridWindows.h"
#include "coverui/CoverWindows.h"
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
#ifdef TARNWELL_WITH_SOLVER
    planningui::registerAutoArrangeWindows(forms);
#endif
    query::registerQueryWindows(forms);
    reports::registerReportWindows(forms);
    clashesui::registerClashListWindows(forms);
    staffimportui::registerStaffImportWindows(forms);
    backupui::registerBackupWindows(forms);
    exportui::registerBatchWindows(forms);
    gradegridui::registerGradeGridWindows(forms);
    coverui::registerCoverWindows(forms);
}
