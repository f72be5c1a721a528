#pragma once

#include "data/Connection.h"
#include "data/Week.h"
#include "domain/ClassArrangement.h"
#include "domain/StaffStore.h"
#include "domain/SubjectList.h"
#include "shell/Form.h"
#include "shell/LineControl.h"

#include <QString>

#include <array>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace arrangement {


class ArrangementUndo;
class ClashMarks;
class ClassEdit;
class ShapeControl;

// Form2: for one class at a time, the teacher of each subject of the term
// and the subject of each of the 50 slots of the week. Opens folded; the
// timetable panel slides out below the upper panel on demand.
class ArrangementWindow : public shell::Form
{
    Q_OBJECT

public:
    // The name the window is registered, loaded and found by.
    static inline const QString kFormName = QStringLiteral("Form2");

    static constexpr int kSubjectRows = 10;
    static constexpr int kSlots = week::kSlots;
    static constexpr int kPeriods = week::kPeriods;
    static constexpr int kWeekdays = week::kWeekdays;
    static constexpr int kFrame3Height = 4815;
    static constexpr int kFoldMargin = 520;
    static constexpr int kFoldStep = 150;

    ArrangementWindow();
    ~ArrangementWindow() override;

    QFrame *Frame6 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QFrame *Frame7 = nullptr;
    std::array<QLabel *, 3> Label1{};
    std::array<QComboBox *, 2> Combo1{};
    // The command buttons cb(0)..cb(3).
    enum Command { View, Modify, Save, Cancel };
    std::array<QPushButton *, 4> cb{};
    QGroupBox *Frame2 = nullptr;
    std::array<QLabel *, kSubjectRows> Label2{};
    std::array<QComboBox *, kSubjectRows> Combo2{};
    QGroupBox *Frame3 = nullptr;
    QGroupBox *Frame5 = nullptr;
    std::array<QLabel *, 6> Label4{};
    std::array<shell::LineControl *, 5> Line1{};
    std::array<QGroupBox *, kPeriods> Frame4{};
    std::array<QLabel *, kPeriods> Label3{};
    std::array<QComboBox *, kSlots> Combo3{};
    std::array<shell::LineControl *, 2> Line2{};
    QPushButton *Command1 = nullptr;
    ShapeControl *Shape2 = nullptr;
    std::array<ShapeControl *, 2> Shape1{};
    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;

    // Clicks a command button, cb[index].
    void onCbClicked(int index);
    void onCombo2Changed(int index);
    void onCombo3Changed(int index);
    void onCommand1Clicked();
    void onTimer1Tick();
    void onTimer2Tick();

    // Reads the current class's teachers and timetable into the combos and
    // their remembered values. Throws db::DbError.
    void LoadClass();
    // Fills the selectors, subject labels, teacher lists and slot lists from
    // the rows read at load.
    void FillLists();
    void SetEditMode(bool editing);
    // A button added to the window goes after every original control, and
    // after the buttons added before it, in the Tab order.
    void appendToTabOrder(QWidget *added);

    bool teacherChanged() const;
    bool timetableChanged() const;
    const QString &currentClassCode() const { return m_currentClassCode; }
    int subjectCount() const { return m_subjectCount; }
    bool isEditing() const;
    bool hasUnsavedEdit() const override { return isEditing(); }
    // The texts last loaded from the database; Cancel puts them back.
    const QString &combo2Tag(int index) const;
    const QString &combo3Tag(int index) const;

    // What the window holds of its class: the boxes' texts, the change
    // flags, what Save stores.
    ClassEdit *classEdit() const { return m_edit; }

    // The clash marks of the class on show, and the undo of its edits.
    ClashMarks *clashMarks() const { return m_clashMarks; }
    ArrangementUndo *undo() const { return m_undo; }

    // Opens 年级课表 on the grade of the class chosen (or on show), that
    // class's row current.
    QPushButton *cmdGradeGrid = nullptr;
    void openGradeGrid();

    int foldedHeight() const { return m_foldedHeight; }
    int unfoldedHeight() const { return m_unfoldedHeight; }
    // The outer height in twips, kept exact: steps of 150 twips do not fall
    // on whole pixels, and reading the height back from the pixels would
    // make the fold drift.
    int heightTw() const override { return m_heightTw; }
    void setHeightTw(int height) override;

protected:
    void onFormLoad() override;
    void onFormUnload(bool &cancel) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildUpperPanel();
    void buildTimetable();
    // Loads the chosen class; false when no class is chosen.
    bool view();
    void save();
    void cancel();
    void placeFrame3();
    // Slots hidden behind the upper panel take no focus.
    void updateSlotFocus();
    // The window manager's frame is known only once the window is shown, and
    // may change; the heights are outer heights, so the inner one follows it.
    void followFrame();
    void setComboText(QComboBox *combo, const QString &text);
    QComboBox *boxOf(int box) const;
    void reportFailure(const db::DbError *error = nullptr);
    void showProposals();

    db::Connection m_connection;
    domain::ClassArrangement m_arrangement{m_connection};
    domain::StaffStore m_staff{m_connection};
    domain::SubjectList m_subjectList{m_connection};
    QStringList m_teacherNames;
    QStringList m_subjectNames;

    int m_subjectCount = 0;
    QString m_currentClassCode;
    ClassEdit *m_edit = nullptr;

    // The window's own text assignments (clearing, loading, Cancel) are not
    // edits: they leave the change flags as they are.
    int m_assigning = 0;

    std::array<QWidget *, kSlots> m_proposedMark{};
    QWidget *m_tabLast = nullptr;

    ClashMarks *m_clashMarks = nullptr;
    ArrangementUndo *m_undo = nullptr;

    int m_foldedHeight = 4090;
    int m_unfoldedHeight = 9000;
    int m_heightTw = 4090;
    int m_frameExtra = 0;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
};

} // namespace arrangement
