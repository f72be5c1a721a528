#pragma once

#include "data/Connection.h"
#include "export/ChooserLists.h"
#include "export/ExportFile.h"
#include "export/SchoolTimetable.h"
#include "shell/Form.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace exporting {
class SchoolTimetable;
}

namespace exportui {

class BatchDocument;

// 批量打印与导出: every class's or one grade's timetables, every teacher's
// or a chosen few, as one document to preview, print or save as one PDF;
// the whole-school sheet; and the school's timetable as CSV, XLSX, one
// teacher's week as a calendar, or a folder of web pages.
class BatchWindow : public shell::Form
{
    Q_OBJECT

public:
    static inline const QString kFormName = QStringLiteral("frmBatchOutput");
    static QString title() { return QStringLiteral("批量打印与导出"); }

    BatchWindow();
    ~BatchWindow() override;

    // The timetables.
    QGroupBox *grpReports;
    QCheckBox *chkClasses;
    QRadioButton *optAllClasses;
    QRadioButton *optGrade;
    QComboBox *cboGrade;
    QCheckBox *chkClassTeachers; // class pages name each subject's teacher
    QCheckBox *chkTeachers;
    QRadioButton *optAllTeachers;
    QRadioButton *optChosenTeachers;
    QListWidget *lstTeachers; // checkable, in staff order
    QPushButton *cmdPreview;
    QPushButton *cmdPrint;
    QPushButton *cmdSavePdf;
    // The whole-school sheet.
    QGroupBox *grpSheet;
    QComboBox *cboPaper; // A3, A4, landscape either way
    QCheckBox *chkSheetTeachers;
    QPushButton *cmdSheetPreview;
    QPushButton *cmdSheetPrint;
    QPushButton *cmdSheetPdf;
    // The exports.
    QGroupBox *grpExport;
    QPushButton *cmdCsv;
    QPushButton *cmdXlsx;
    QComboBox *cboIcsTeacher;
    QPushButton *cmdIcs;
    QLabel *lblStatus;
    QPushButton *cmdReload; // 刷新
    // After the controls above, also in Tab order: the school's timetables
    // as a folder of web pages.
    QPushButton *cmdWebPages;

    // Reads the classes and the staff with lessons again. A cancelled read
    // leaves the lists empty, saying so, until 刷新.
    void reload();

    // The teachers ticked (all of them when all are asked for), in staff order.
    QStringList chosenTeachers() const;

    void onPreview();
    void onPrint();
    void onSavePdf();
    void onSheetPreview();
    void onSheetPrint();
    void onSheetPdf();
    void onCsv();
    void onXlsx();
    void onIcs();
    void onWebPages();

signals:
    // Told as a long run goes on (for the progress dialog's watchers).
    void progressed(int done, int total);

protected:
    void onFormLoad() override;
    void onFormUnload(bool &cancel) override;

private:
    bool ensureOpen();
    std::optional<exporting::SchoolTimetable> readSchool();
    // The class codes and the staff with lessons only, without the week,
    // with a progress dialog when it takes long; empty when it failed (said
    // to the user) or was cancelled (*cancelled set).
    std::optional<exporting::ChooserLists> readLists(bool *cancelled = nullptr);
    // The document of the current choice; empty (said to the user) when it
    // would have no page.
    std::unique_ptr<BatchDocument> chosenDocument();
    // A file name from the save dialog, a replacement already agreed; empty
    // when the user gave none.
    QString askSavePath(const QString &caption, const QString &suggested, const QString &filter,
                        const QString &suffix);
    // Runs work with a cancellable progress dialog.
    exporting::ExportResult withProgress(const QString &label,
                                         const std::function<exporting::ExportResult(const exporting::Progress &)> &work);
    void tellResult(const exporting::ExportResult &result, const QString &what);
    void updateEnabled();

    db::Connection m_connection;
};

// Asks for the term's first and last day, and whether to keep them.
struct TermDates
{
    QDate start;
    QDate end;
    bool keep = true;
};
std::optional<TermDates> askTermDates(QWidget *parent);

} // namespace exportui
