#include "reports/ReportShow.h"

#include "reports/DataEnv.h"

#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>

namespace reports {

namespace {

ReportViewer &viewerSlot()
{
    static ReportViewer viewer;
    return viewer;
}

} // namespace

void setReportViewer(ReportViewer viewer)
{
    viewerSlot() = std::move(viewer);
}

void showReport(const ReportLayout &layout)
{
    db::Recordset &rows = DataEnv::instance().run(layout.dataMember);
    auto report = std::make_shared<Report>(layout, ReportData::fromRecordset(rows));
    if (viewerSlot())
        viewerSlot()(report);
    else
        openPreview(report);
}

QPrintPreviewDialog *openPreview(std::shared_ptr<Report> report)
{
    auto *dialog = new QPrintPreviewDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(report->layout().title);
    dialog->setWindowModality(Qt::NonModal);
    QPrinter *printer = dialog->printer();
    printer->setFullPage(true);
    printer->setPageLayout(report->pageLayout());
    printer->setDocName(report->layout().name);
    // The report lives as long as its preview does.
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [report](QPrinter *target) { report->render(*target); });
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        dialog->resize(area.width() * 3 / 4, area.height() * 3 / 4);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

} // namespace reports
