#pragma once

#include "clashes/Clashes.h"
#include "data/Connection.h"
#include "shell/Form.h"

#include <QDate>
#include <QList>

#include <memory>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace reports {
class Report;
}

namespace clashesui {

// 全校重课一览: every double booking of the school, one row per teacher,
// weekday and period, with the lessons under it. Opening a row shows that
// class in the arrangement window.
class ClashListWindow : public shell::Form
{
    Q_OBJECT

public:
    static inline const QString kFormName = QStringLiteral("frmClashList");

    ClashListWindow();
    ~ClashListWindow() override;

    QLabel *Label1;     // the count, or "没有重课"
    QTreeWidget *List1; // 教师, 星期, 节次, 班级与科目
    QPushButton *Command1; // 刷新
    QPushButton *Command2; // 打印

    // Reads the clashes again.
    void onCommand1Clicked();
    // The print preview, from which the list is printed or saved as PDF.
    void onCommand2Clicked();
    // Shows the row's class (a lesson's own, or the first of a clash) in the
    // arrangement window, viewed.
    void onList1Activated(QTreeWidgetItem *item);

    const QList<clashes::SchoolClash> &clashRows() const { return m_rows; }
    // The list as a printable report, dated as given.
    std::shared_ptr<reports::Report> makeReport(const QDate &date = QDate::currentDate()) const;

    static QString weekdayName(int weekday);

protected:
    void onFormLoad() override;
    void onFormUnload(bool &cancel) override;

private:
    void reload();
    void openClass(const QString &classCode);

    db::Connection m_connection;
    clashes::Clashes m_clashes{m_connection};
    QList<clashes::SchoolClash> m_rows;
};

} // namespace clashesui
