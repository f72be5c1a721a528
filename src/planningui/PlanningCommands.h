#pragma once

#include "data/Connection.h"

#include <QObject>
#include <QStringList>

class QPushButton;

namespace arrangement {
class ArrangementWindow;
class ClassEdit;
}

namespace gradegridui {
class GradeGridWindow;
}

namespace planning {
struct SolverInput;
struct SolveResult;
}

namespace planningui {

class ClassPlanDialog;

// The arrangement window's 课时设置 and 自动排课. Lives as the window's child,
// with a connection of its own opened when first needed.
class PlanningCommands : public QObject
{
    Q_OBJECT

public:
    explicit PlanningCommands(arrangement::ArrangementWindow &window);
    ~PlanningCommands() override;

    static PlanningCommands *of(arrangement::ArrangementWindow &window);

    // 课时设置: the plan dialog of the class chosen in the window. Without the
    // plan table, asks whether to add it first. Returns the dialog shown, or
    // nullptr.
    ClassPlanDialog *openPlanDialog();
    // 自动排课: fills the window's empty slots of its class to meet the plan,
    // as edits not yet saved; or says why the plan cannot be met.
    void proposeForClass();

    // The buttons, 课时设置 and 自动排课.
    QPushButton *planButton() const { return m_planButton; }
    QPushButton *autoButton() const { return m_autoButton; }

    // A copy of the whole database as it is now, made before a proposal for
    // several classes is written: in backups/ beside the database, named as
    // the other kept copies are, so 恢复数据库 finds it with them. Returns
    // its path. Throws db::DbError, nothing written.
    static QString safetyCopyBeforeProposal(db::Connection &connection);

    // A grade's or the school's proposal, shown in 年级课表 before anything
    // is written, to be looked at, changed by hand, written or thrown away
    // there; 课程安排 then shows what was written. from: the window that
    // asked. False (and said so) when it could not be shown.
    static bool reviewProposal(QWidget *from, const planning::SolverInput &input, const planning::SolveResult &result);

    // 年级课表's 重新排课: the planned classes of the grade shown (or of the
    // school) planned again around their locked lessons, the search shown
    // with its progress, the proposal then opened in the grid.
    static void replanInGrid(gradegridui::GradeGridWindow &grid, const QString &grade);

    // What the window shows of its class, over the stored rows: its slots
    // and the teachers of its shown subjects.
    static void putShownInto(const arrangement::ClassEdit &edit, planning::SolverInput &input);

private:
    // False (and said so) when the database cannot be opened.
    bool ensureOpen();
    QString chosenClass() const;
    QStringList shownSubjects() const;
    void proposalWritten(const QStringList &classCodes);

    arrangement::ArrangementWindow &m_window;
    db::Connection m_connection;
    QPushButton *m_planButton = nullptr;
    QPushButton *m_autoButton = nullptr;
};

} // namespace planningui
