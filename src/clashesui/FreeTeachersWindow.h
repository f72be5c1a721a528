#pragma once

#include "clashes/Clashes.h"
#include "data/Connection.h"
#include "shell/Form.h"


class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace clashesui {

// 空闲教师查询: who has no lesson at a weekday and period (or all that
// weekday), for finding cover when a colleague is away.
class FreeTeachersWindow : public shell::Form
{
    Q_OBJECT

public:
    static inline const QString kFormName = QStringLiteral("frmFreeTeachers");

    FreeTeachersWindow();
    ~FreeTeachersWindow() override;

    QLabel *Label1;
    QComboBox *Combo1; // 星期一..星期五
    QLabel *Label2;
    QComboBox *Combo2; // 全天, 1..10
    QPushButton *Command1; // 查询
    QLabel *Label3;     // the count
    QTreeWidget *List1; // 教师, 当天课时, 本周课时, 在本班任教, 任教科目; sortable
    QLabel *Label4;     // 班级：
    QComboBox *Combo3;  // the class cover is sought for, or none

    void onCommand1Clicked();

    // The choice as numbers: weekday 1..5, period 1..10 or 0 for the day.
    int chosenWeekday() const;
    int chosenPeriod() const;
    // The class chosen in Combo3, or empty.
    QString chosenClass() const;

    enum Column { TeacherColumn, DayColumn, WeekColumn, ThisClassColumn, SubjectsColumn };

protected:
    void onFormLoad() override;
    void onFormUnload(bool &cancel) override;

private:
    void listClasses(const QHash<QString, QList<clashes::Assignment>> &assignments);

    db::Connection m_connection;
    clashes::Clashes m_clashes{m_connection};
};

} // namespace clashesui
