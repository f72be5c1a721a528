#pragma once

#include "planning/PlanTypes.h"
#include "planning/RuleStore.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace db {
class Connection;
}

namespace planningui {

class AvailabilityGrid;

// 排课规则: what the office arranges by, beyond the plans: a teacher's week
// (可上课, 尽量不排, 不上课) with the most periods and gaps a day; a
// subject's part of the day, doubles and spread; a class's holes; a subject
// group's blocked slots (教研活动). Each page saves on its own, through the
// one store of the rules.
class RulesDialog : public QDialog
{
    Q_OBJECT

public:
    // The states of a teacher's slot, in the order a click moves through them.
    enum SlotState { Free, RatherNot, Never };

    // classCode empty: no class page. teacher: the one shown first.
    RulesDialog(db::Connection &connection, const QStringList &staff, const QStringList &subjects,
                const QString &classCode, const QString &teacher, QWidget *parent = nullptr);
    ~RulesDialog() override;

    // Made, shown and brought to the front over its parent, gone when closed:
    // the keys go to the rules, not to the window under them.
    static RulesDialog *openOver(QWidget *parent, db::Connection &connection, const QStringList &staff,
                                 const QStringList &subjects, const QString &classCode, const QString &teacher);

    // Asks once, before the first rule, to add the tables; false when the
    // office said No or they could not be made (and said why).
    static bool ensureTables(QWidget *parent, db::Connection &connection);

    QTabWidget *Tabs = nullptr;
    QComboBox *ComboTeacher = nullptr;
    AvailabilityGrid *GridTeacher = nullptr;
    QSpinBox *SpinMaxDay = nullptr;   // 0: no limit
    QSpinBox *SpinMaxGaps = nullptr;  // -1: no limit
    QPushButton *cmdSaveTeacher = nullptr;
    QComboBox *ComboSubject = nullptr;
    QComboBox *ComboPart = nullptr;   // 不限, 上午, 下午
    QSpinBox *SpinDoubles = nullptr;
    QCheckBox *CheckApart = nullptr;
    QPushButton *cmdSaveSubject = nullptr;
    QComboBox *ComboHoles = nullptr;  // 尽量不留空节, 不许留空节
    QPushButton *cmdSaveClass = nullptr;
    QComboBox *ComboGroup = nullptr;  // editable: a new group's name typed
    QListWidget *ListGroupSubjects = nullptr;
    AvailabilityGrid *GridGroup = nullptr;
    QPushButton *cmdSaveGroup = nullptr;
    QPushButton *cmdRemoveGroup = nullptr;
    QPushButton *cmdClose = nullptr;

    bool saveTeacher();
    bool saveSubject();
    bool saveClass();
    bool saveGroup();
    bool removeGroup();

    // Asks before the edits of a page go unsaved (another teacher or subject
    // chosen, or 关闭): 是 saves them (a refused save keeps them on show),
    // 否 drops them.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    planning::TeacherRules shownTeacherRules() const;
    planning::SubjectRules shownSubjectRules() const;
    bool keepEdits(const QString &name, bool changed, const std::function<bool()> &save);
    void teacherChosen();
    void subjectChosen();
    void showTeacher();
    void showSubject();
    void showGroup();
    void fillGroups(const QString &current);
    bool report(const std::exception &error);

    db::Connection &m_connection;
    planning::RuleStore m_store;
    QString m_classCode;
    QString m_teacherShown, m_subjectShown;
    planning::TeacherRules m_teacherRead;
    planning::SubjectRules m_subjectRead;
    bool m_holesRead = false;
    std::optional<planning::BlockedSlots> m_groupRead;
};

} // namespace planningui
