#pragma once

#include "cover/Cover.h"
#include "cover/CoverSheet.h"
#include "data/Connection.h"
#include "shell/Form.h"

#include <optional>
#include <utility>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace coverui {

// 代课安排: an absent teacher's lessons listed by date and period, a
// substitute chosen from the ranked suggestions (or 自习/合班), the day's
// cover sheet printed, and the covers counted.
class CoverWindow : public shell::Form
{
    Q_OBJECT

public:
    static inline const QString kFormName = QStringLiteral("frmCover");
    static QString title() { return QStringLiteral("代课安排"); }

    CoverWindow();
    ~CoverWindow() override;

    QComboBox *cboTeacher;
    QDateEdit *dtFrom;
    QDateEdit *dtTo;
    QLineEdit *txtPeriods; // blank = the whole day; "1,2"
    QComboBox *cboReason;
    QPushButton *cmdAbsence;   // 登记请假
    QTreeWidget *lstOpen;      // 日期, 节次, 班级, 科目, 请假教师, 代课
    QTreeWidget *lstSuggest;   // 教师, 理由
    QPushButton *cmdAssign;    // 安排代课
    QPushButton *cmdStudy;     // 自习
    QPushButton *cmdMerge;     // 合班
    QPushButton *cmdUndo;      // 撤销上一次
    QComboBox *cboSwap;        // the lessons the chosen one can be swapped with
    QPushButton *cmdSwap;      // 调课
    QPushButton *cmdPreview;   // 打印代课单…
    QPushButton *cmdPdf;       // 导出 PDF…
    QPushButton *cmdExport;    // 导出表格…
    QLabel *lblCounts;
    QComboBox *cboCountRange;  // 所选日期, 本月, 本学期
    QPushButton *cmdCountsPreview; // 打印统计…
    QPushButton *cmdCountsExport;  // 导出统计…
    QTreeWidget *lstCounts;    // 教师, 代课, 被代课
    QLabel *lblNote;           // why the writing buttons are off, on a look-only seat

    void recordAbsence();
    void refresh();
    void assignChosen(cover::CoverKind kind);
    void swapChosen();
    void undoLast();
    void preview();
    void previewCounts();
    // Each writes to path (the sheet of the dates shown, or the counts of
    // the range chosen); false (told) on failure. A table is an Excel
    // workbook when the name ends in .xlsx, CSV otherwise.
    bool exportPdf(const QString &path);
    bool exportSheet(const QString &path);
    bool countsPdf(const QString &path);
    bool exportCounts(const QString &path);
    // The days the counts are of: the dates shown, the month of the first
    // date, or the term holding it (the month without a term).
    std::pair<QDate, QDate> countRange();

protected:
    void onFormLoad() override;
    void onFormUnload(bool &cancel) override;

private:
    bool ensureTables();
    void showSuggestions();
    // The writing buttons, by the seat and the lesson chosen.
    void enableButtons();
    int chosenRow() const;
    void refreshCounts();
    std::optional<cover::ListPages> sheetPages(const QString &failure);
    std::optional<cover::ListPages> countsPages(const QString &failure);
    void preview(std::optional<cover::ListPages> pages, const QString &objectName);
    bool tell(const exporting::ExportResult &result);
    void askAndWrite(const QString &caption, const QString &suggested, const QString &filters,
                     bool (CoverWindow::*write)(const QString &));
    void warn(const QString &what, const db::DbError &error);

    db::Connection m_connection;
    cover::CoverStore m_store{m_connection};
    QList<cover::OpenLesson> m_open;
    QList<std::optional<cover::Assignment>> m_covers; // of each open lesson, as read
    QList<cover::SwapOption> m_swaps; // of the open lesson chosen
    // The covers this window recorded, latest last: 撤销上一次 takes back
    // only its own.
    QList<cover::Assignment> m_made;
    bool m_ready = false;
    bool m_readOnly = false; // the seat may look, not change
};

} // namespace coverui
