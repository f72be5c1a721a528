#pragma once

#include "data/Connection.h"
#include "data/Recordset.h"
#include "shell/Form.h"

#include <QString>

#include <array>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace arrangement {

class LineControl;
class ShapeControl;

// The week grid: slot i is weekday i mod 5 + 1 (1 = Monday) and period
// i div 5 + 1; five slots per period, in weekday order.
constexpr int weekdayOfSlot(int slot) { return slot % 5 + 1; }
constexpr int periodOfSlot(int slot) { return slot / 5 + 1; }
constexpr int slotOf(int weekday, int period) { return period * 5 + weekday - 6; }

// Form2: for one class at a time, the teacher of each subject of the term
// and the subject of each of the 50 slots of the week. Opens folded; the
// timetable panel slides out below the upper panel on demand.
class ArrangementWindow : public shell::Form
{
    Q_OBJECT

public:
    static constexpr int kSubjectRows = 10;
    static constexpr int kSlots = 50;
    static constexpr int kPeriods = 10;
    static constexpr int kWeekdays = 5;
    static constexpr int kFrame3Height = 4815;
    static constexpr int kFoldMargin = 520;
    static constexpr int kFoldStep = 150;

    // The statements behind View and Save, as the window runs them.
    struct Statements
    {
        QString teacherOfSubject, subjectOfSlot, deleteTeachers, insertTeacher, deleteSlots, insertSlot;
    };
    static const Statements &statements();

    ArrangementWindow();
    ~ArrangementWindow() override;

    QFrame *Frame6 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QFrame *Frame7 = nullptr;
    std::array<QLabel *, 3> Label1{};
    std::array<QComboBox *, 2> Combo1{};
    std::array<QPushButton *, 4> cb{};
    QGroupBox *Frame2 = nullptr;
    std::array<QLabel *, kSubjectRows> Label2{};
    std::array<QComboBox *, kSubjectRows> Combo2{};
    QGroupBox *Frame3 = nullptr;
    QGroupBox *Frame5 = nullptr;
    std::array<QLabel *, 6> Label4{};
    std::array<LineControl *, 5> Line1{};
    std::array<QGroupBox *, kPeriods> Frame4{};
    std::array<QLabel *, kPeriods> Label3{};
    std::array<QComboBox *, kSlots> Combo3{};
    std::array<LineControl *, 2> Line2{};
    QPushButton *Command1 = nullptr;
    ShapeControl *Shape2 = nullptr;
    std::array<ShapeControl *, 2> Shape1{};
    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;

    // 0 View, 1 Modify, 2 Save, 3 Cancel.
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

    bool teacherChanged() const { return m_teacherChanged; }
    bool timetableChanged() const { return m_timetableChanged; }
    const QString &currentClassCode() const { return m_currentClassCode; }
    int subjectCount() const { return m_subjectCount; }
    bool isEditing() const { return m_editing; }
    // The texts last loaded from the database; Cancel puts them back.
    const QString &combo2Tag(int index) const { return m_combo2Tag.at(index); }
    const QString &combo3Tag(int index) const { return m_combo3Tag.at(index); }

    int foldedHeight() const { return m_foldedHeight; }
    int unfoldedHeight() const { return m_unfoldedHeight; }
    // The outer height in twips, kept exact: steps of 150 twips do not fall
    // on whole pixels, and reading the height back from the pixels would
    // make the fold drift. These hide shell::Form's pixel-based pair.
    int heightTw() const { return m_heightTw; }
    void setHeightTw(int height);

    // The colour cycle's counters, for the next step.
    int cycleRed() const { return m_red; }
    int cycleGreen() const { return m_green; }
    int cycleBlue() const { return m_blue; }

protected:
    void onFormLoad() override;
    void onFormUnload(bool &cancel) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildUpperPanel();
    void buildTimetable();
    void view();
    void save();
    void cancel();
    void placeFrame3();
    // Slots hidden behind the upper panel take no focus.
    void updateSlotFocus();
    // The window manager's frame is known only once the window is shown, and
    // may change; the heights are outer heights, so the inner one follows it.
    void followFrame();
    void setComboText(QComboBox *combo, const QString &text);
    void reportFailure();

    db::Connection m_connection;
    db::Recordset m_teachers;
    db::Recordset m_subjects;
    db::Recordset m_teacherLookup;
    db::Recordset m_slotLookup;

    int m_subjectCount = 0;
    QString m_currentClassCode;
    bool m_teacherChanged = false;
    bool m_timetableChanged = false;
    bool m_editing = false;
    std::array<QString, kSubjectRows> m_combo2Tag;
    std::array<QString, kSlots> m_combo3Tag;
    // Boxes the user has changed since the last load: Save stores their
    // texts; every other box stores back the text loaded, exactly.
    std::array<bool, kSubjectRows> m_combo2Edited{};
    std::array<bool, kSlots> m_combo3Edited{};

    // The window's own text assignments (clearing, loading, Cancel) are not
    // edits: they leave the change flags as they are.
    int m_assigning = 0;
    // Modify runs View as a nested command: one hourglass for both, and the
    // outer command learns whether View went through.
    int m_commandDepth = 0;
    bool m_viewAccepted = false;

    int m_foldedHeight = 4090;
    int m_unfoldedHeight = 9000;
    int m_heightTw = 4090;
    int m_frameExtra = 0;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
};

} // namespace arrangement
