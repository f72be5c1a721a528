#pragma once

#include "reports/Report.h"

#include <functional>
#include <memory>

class QPrintPreviewDialog;

namespace shell {
class Form;
}

namespace reports {

// What showing a report does with it. The program opens the preview; a test
// installs its own viewer to look at what would have been shown.
using ReportViewer = std::function<void(std::shared_ptr<Report>)>;

// Installs a viewer; an empty one puts the preview window back.
void setReportViewer(ReportViewer viewer);

// Reads the rows of the layout's command from DataEnv at this moment and
// shows the report modelessly: it returns at once. Throws db::DbError when
// the rows cannot be read.
void showReport(const ReportLayout &layout, const ReportSubject &subject = {});

// The real viewer: a modeless print preview titled after the report, from
// which the user prints or saves a PDF. It lives until the user closes it.
QPrintPreviewDialog *openPreview(std::shared_ptr<Report> report);

// What a report chooser's OK does: fill its work table, close the chooser
// (whether the fill worked or not), and only then show the report. A
// failure is said in a warning naming the report ("班级课程报表"), and a
// fill that failed shows no report of stale rows.
void fillCloseAndShow(shell::Form *chooser, const QString &reportName, const std::function<void()> &fill,
                      const ReportLayout &layout, const ReportSubject &subject = {});

} // namespace reports
