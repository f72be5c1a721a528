#pragma once

#include "planning/ClassPlanStore.h"
#include "planning/Solver.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;

namespace db {
class Connection;
}

namespace planningui {

class RulesDialog;
class SolveProgressDialog;

// 课时设置: the periods per week and the daily maximum of each shown subject
// for one class, saved as the class's plan and copied to its grade; and, on
// its second page, a proposal that fills the empty slots of every planned
// class of the grade or of the school, written only when confirmed.
class ClassPlanDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDefaultTimeLimitSeconds = 60;

    ClassPlanDialog(db::Connection &connection, const QString &classCode, const QStringList &subjects,
                    QWidget *parent = nullptr);
    ~ClassPlanDialog() override;

    QTabWidget *Tabs = nullptr;
    QLabel *LabelClass = nullptr;
    QList<QLabel *> LabelSubject;   // "Label1(i)"
    QList<QSpinBox *> SpinWeekly;   // "Spin1(i)", 0–10
    QList<QSpinBox *> SpinPerDay;   // "Spin2(i)", 1–10
    QLabel *LabelTotal = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdCopy = nullptr;
    QPushButton *cmdClear = nullptr;      // this class's plan
    QPushButton *cmdClearGrade = nullptr; // every plan of the grade
    QPushButton *cmdRules = nullptr;      // 排课规则: teachers', subjects' and this class's rules
    QPushButton *cmdClose = nullptr;
    QRadioButton *OptGrade = nullptr;
    QRadioButton *OptSchool = nullptr;
    QSpinBox *SpinTimeLimit = nullptr; // seconds
    QPushButton *cmdPropose = nullptr;

    const QString &classCode() const { return m_classCode; }
    // The progress of a proposal being searched, or nullptr.
    SolveProgressDialog *progressDialog() const { return m_progress; }
    bool isSolving() const { return m_progress != nullptr; }

    // Saves the plan as shown; false (and said why) when it cannot be.
    bool savePlan();
    void copyToGrade();
    void clearPlan();
    void clearGradePlans();
    // Opens 排课规则 for this class and its subjects; nullptr when the office
    // would not add the rule tables.
    RulesDialog *openRules();
    // Starts the proposal for the chosen grade or the school; the search runs
    // on a thread of its own behind the progress dialog.
    void startProposal();

    QSize sizeHint() const override;

signals:
    // The classes whose timetables a confirmed proposal rewrote.
    void proposalWritten(const QStringList &classCodes);

protected:
    void reject() override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void loadPlan();
    void updateTotal();
    void setStatus(const QString &status);
    QList<planning::PlanEntry> shownPlan() const;
    void solveFinished(const planning::SolveResult &result);
    void offerProposal(const planning::SolveResult &result);
    void endSearch();
    int frameAllowance() const;

    db::Connection &m_connection;
    planning::ClassPlanStore m_store;
    QString m_classCode;
    QStringList m_subjects;
    QList<planning::PlanEntry> m_otherEntries; // saved subjects not shown
    QString m_status; // after the total: what the last save or clear did
    SolveProgressDialog *m_progress = nullptr;
    planning::SolverInput m_input;
    bool m_cancelled = false;
    QScrollArea *m_rowsView = nullptr;
};

} // namespace planningui
