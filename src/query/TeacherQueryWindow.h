#pragma once

#include "data/Connection.h"
#include "domain/StaffStore.h"
#include "domain/TeacherWeek.h"
#include "shell/Form.h"
#include "shell/LineControl.h"

#include <QString>

#include <array>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace query {



// Form3: the teaching week of one staff member. Each occupied slot shows
// the class taught there or, by choice, the subject; a slot in which the
// teacher is booked more than once is coloured and warns.
class TeacherQueryWindow : public shell::Form
{
    Q_OBJECT

public:
    // The name the window is registered, loaded and found by.
    static inline const QString kFormName = QStringLiteral("Form3");

    TeacherQueryWindow();
    ~TeacherQueryWindow() override;

    // The lessons of one teacher: class code, subject, weekday, period.
    static const QString &lessonsOfTeacherSql();
    static const QString &staffNamesSql();

    QGroupBox *Frame1;
    QLabel *Label1;
    QComboBox *Combo1;
    QPushButton *Command1;
    std::array<QRadioButton *, 2> Opn{};
    QGroupBox *Frame3;
    QFrame *Frame5;
    std::array<QLabel *, 6> Label4{};
    std::array<shell::LineControl *, 5> Line1{};
    std::array<QFrame *, 10> Frame4{};
    std::array<QLabel *, 10> Label3{};
    std::array<QComboBox *, 50> Combo3{};
    std::array<shell::LineControl *, 2> Line2{};

    void onCommand1Clicked();
    void onOpnClicked(int index);
    void ResetGrid();

    // 0 shows the class taught in a cell, 1 the subject.
    int shownItem() const { return m_shownItem; }

protected:
    void onFormLoad() override;
    void onFormUnload(bool &cancel) override;

private:
    void runQuery();

    db::Connection m_connection;
    domain::StaffStore m_staff{m_connection};
    domain::TeacherWeek m_week{m_connection};
    int m_shownItem = 0;
};

} // namespace query
