#pragma once

#include "data/Connection.h"
#include "gradegrid/GradeGrid.h"
#include "planning/PlanTypes.h"
#include "shell/Form.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace exporting {
class SchoolTimetable;
}

namespace gradegridui {

// The grid's cells: a row per class, a column per period, Monday's ten
// first. While a lesson is picked up, the cells of its class are coloured
// by what dropping it there would do, the reason in the tool tip.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit GridModel(QObject *parent = nullptr);

    static int slotOfColumn(int column);
    static int columnOfSlot(int slot);

    // The colours of a target while a lesson is moved.
    static QColor colourOf(gradegrid::Verdict verdict);
    static QColor pickedColour();
    static QColor filterColour();
    static QColor lockedColour();
    static QColor proposedColour();

    void setGrid(gradegrid::GradeGrid *grid);
    gradegrid::GradeGrid *grid() const { return m_grid; }
    // Every cell is drawn again (after a move, undo, a grade chosen).
    void refresh();

    // The teacher whose lessons stand out; empty for none.
    void setTeacherFilter(const QString &teacher);
    int filterMatches() const;

    bool pickUp(const QModelIndex &index);
    bool isPicked() const { return m_pickRow >= 0; }
    int pickedRow() const { return m_pickRow; }
    int pickedSlot() const { return m_pickSlot; }
    // What dropping the picked lesson on index would do.
    gradegrid::MoveCheck targetOf(const QModelIndex &index) const;
    // Drops the picked lesson; false (and still picked) when the target
    // does not allow it. keepPicked false puts it down either way.
    bool drop(const QModelIndex &index, bool keepPickedOnRefusal);
    void cancelPick();

    // "1.1班 星期二 第3节 数学 周明远"
    QString cellName(const QModelIndex &index) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void picked(bool on);
    void moved();

private:
    gradegrid::GradeGrid *m_grid = nullptr;
    QString m_filterKey;
    int m_pickRow = -1;
    int m_pickSlot = -1;
    std::array<gradegrid::MoveCheck, week::kSlots> m_targets;
};

// The table the user drags on: press on a lesson and move to pick it up,
// release over another period of the class to drop it; Space or Enter
// picks up and drops at the current cell, the arrows move along the class,
// Escape puts it back.
class GridView : public QTableView
{
    Q_OBJECT

public:
    explicit GridView(GridModel *model, QWidget *parent = nullptr);

signals:
    // The target under the pointer or the current cell changed while a
    // lesson is picked up.
    void targetChanged(const QModelIndex &index);
    void refused(const QString &reason);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void dropAt(const QModelIndex &index, bool keyboard);

    GridModel *m_model;
    QPersistentModelIndex m_pressed;
    QPoint m_pressPos;
    bool m_dragging = false;
    QPersistentModelIndex m_hover;
};

// 年级课表: the classes of a grade, or of the whole school, and their
// weeks at a glance; lessons moved or swapped by dragging or by keyboard,
// every target marked first; saved class by class.
class GradeGridWindow : public shell::Form
{
    Q_OBJECT

public:
    static inline const QString kFormName = QStringLiteral("frmGradeGrid");

    GradeGridWindow();
    ~GradeGridWindow() override;

    QComboBox *Combo1;     // 年级, or 全校
    QComboBox *Combo2;     // 教师 filter
    QLabel *Label3;        // the filter's count
    GridView *Grid1;
    QLabel *Label4;        // what a move would do, what a save did
    QPushButton *Command1; // 锁定/解锁
    QPushButton *Command2; // 撤销
    QPushButton *Command3; // 重做
    QPushButton *Command4; // 保存
    QPushButton *Command5; // 关闭
    QPushButton *Command6; // 打印…
    QPushButton *Command7; // 刷新
    // Shown while an automatic arrangement's proposal is in the grid.
    QLabel *LabelProposal;     // what it placed and what it costs
    QPushButton *cmdAccept;    // 写入方案
    QPushButton *cmdDiscard;   // 放弃方案
    // 重新排课…: shown where the automatic arrangement is built.
    QPushButton *cmdReplan;

    // Plans the grade shown ("" for the school) again around its locked
    // lessons and opens the proposal here; the automatic arrangement sets it.
    using Replanner = std::function<void(GradeGridWindow &window, const QString &grade)>;
    static void setReplanner(Replanner replanner);
    void onReplanClicked();

    GridModel *gridModel() const { return m_model; }
    gradegrid::GradeGrid *grid() { return m_grid ? &*m_grid : nullptr; }

    bool hasUnsavedEdit() const override;

    // Shows the grade of the class (as typed, "3.2") with its row current.
    Q_INVOKABLE void showClass(const QString &classCode);

    // Shows the automatic arrangement's proposal for the classes of input
    // (read again first, so the teacher filter shows every class as it is
    // now) to be looked at, changed by hand, then written or thrown away.
    // Unsaved moves are thrown away first, after asking; false when the
    // office would rather keep them, or the weeks cannot be read.
    // note: a line the search adds ("有的科目不得不连排两节。"), or empty.
    bool openProposal(const planning::SolverInput &input, const QList<planning::ClassProposal> &proposals,
                      const QString &note = {});
    bool showsProposal() const { return m_grid && m_grid->hasProposal(); }
    // 写入方案: a safety copy of the database, then the proposal as shown,
    // with the checks of every proposal write. True when written.
    bool onAcceptClicked();
    // 放弃方案: nothing written.
    void onDiscardClicked();

    void onCommand1Clicked();
    void onCommand2Clicked();
    void onCommand3Clicked();
    // Saves; true when every changed class was written.
    bool onCommand4Clicked();
    // The print preview of the grid as shown, saved or not, in the
    // whole-school sheet's layout; printed or saved as PDF from there.
    void onCommand6Clicked();
    // Reads every week again, after asking when moves are not saved.
    void onCommand7Clicked();
    // The classes shown, with their weeks as they are in the grid.
    std::shared_ptr<exporting::SchoolTimetable> shownSchool() const;

signals:
    // The classes whose week a proposal accepted here wrote.
    void proposalWritten(const QStringList &classCodes);

protected:
    void onFormLoad() override;
    void onFormUnload(bool &cancel) override;

private:
    void showGrade();
    void applyFilter();
    void fitScreen();
    void readGrid();
    void updateButtons();
    void showTarget(const QModelIndex &index);
    void showProposalState();

    db::Connection m_connection;
    std::optional<gradegrid::GradeGrid> m_grid;
    GridModel *m_model;
    bool m_lockTableDeclined = false;
    QString m_proposalNote;
};

} // namespace gradegridui
