#pragma once

#include "data/Connection.h"

#include <QObject>
#include <QStringList>

namespace arrangement {
class ArrangementWindow;
}

namespace planning {
struct SolverInput;
}

namespace autoarrange {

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

    // What the window shows of its class, over the stored rows: its slots
    // and the teachers of its shown subjects.
    static void putShownInto(const arrangement::ArrangementWindow &window, planning::SolverInput &input);

private:
    // False (and said so) when the database cannot be opened.
    bool ensureOpen();
    QString chosenClass() const;
    QStringList shownSubjects() const;
    void proposalWritten(const QStringList &classCodes);

    arrangement::ArrangementWindow &m_window;
    db::Connection m_connection;
};

} // namespace autoarrange
