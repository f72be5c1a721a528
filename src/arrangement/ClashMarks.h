#pragma once

#include "clashes/Clashes.h"
#include "planning/PlanTypes.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QWidget;

namespace db {
class Connection;
}

namespace arrangement {

class ClassEdit;

// Marks the slots of the class on show whose teacher (the teacher box of
// the slot's subject, as shown) teaches another class at that very time, by
// the stored rows of the other classes. A marked slot gets a colour of its
// own, a "!" badge beside its text (the text itself is what Save stores, so
// it stays the subject alone), and a tool tip and accessible description
// naming the teacher and the other lessons. A teacher box whose teacher
// clashes somewhere in the week says so in its tool tip. The marks follow
// every edit at once; the other classes' lessons are read once per teacher
// and load. A slot whose teacher does not teach then, by the office's
// stored rules (unavailable, or a subject group's blocked slots), is marked
// the same way with the reason; the rules are read once per load and save.
// Marks only inform: nothing here stops a Save.
class ClashMarks : public QObject
{
    Q_OBJECT

public:
    // Marks the boxes of the class the edit model holds: teacherBoxes[i] is
    // its teacher box i, slotBoxes[s] slot s; the note goes on notePanel.
    // The marks follow the model's edits; a load and a Cancel are followed
    // by the calls below.
    ClashMarks(QObject *owner, ClassEdit &edit, db::Connection &connection, const QList<QComboBox *> &teacherBoxes,
               const QList<QComboBox *> &slotBoxes, QWidget *notePanel);
    ~ClashMarks() override;

    // The colour of a clashing slot, unlike any of the window's own.
    static QColor markColour();

    // A class is about to load: its marks and the note go, and what was read.
    void startLoad(const QString &classCode);
    // Marks the week as the window shows it now.
    void refresh();
    // After a Save: reads the other classes again, marks, and notes how many
    // slots of this class clash.
    void saved();

    const QList<clashes::SlotClash> &current() const { return m_current; }
    // The clash of a slot, if it is marked.
    std::optional<clashes::SlotClash> clashAt(int slot) const;
    // Why the slot's teacher does not teach then, if the rules say so:
    // "周明远 星期三第5节不上课".
    QString closedAt(int slot) const;
    // The note after a Save; hidden while there is nothing to say.
    QLabel *note() const { return m_note; }
    // Teachers whose lessons elsewhere were read since the last load.
    int teachersRead() const;

private:
    struct Box;
    void mark(QComboBox *combo, const QString &tip, bool coloured);
    void unmark(QComboBox *combo);
    Box &boxOf(QComboBox *combo);

    void readRules();
    QString closedReason(int slot) const;

    ClassEdit &m_edit;
    db::Connection &m_connection;
    QHash<QString, planning::TeacherRules> m_rules; // by name key
    QList<planning::BlockedSlots> m_blocked;
    // Each teacher's subjects in the other classes, by name key, for the
    // groups' blocked slots (read only when there are groups).
    QHash<QString, QStringList> m_taughtElsewhere;
    std::array<QString, week::kSlots> m_closed;
    bool m_rulesRead = false;
    QList<QComboBox *> m_teacherBoxes;
    QList<QComboBox *> m_slotBoxes;
    clashes::Clashes m_clashes;
    std::optional<clashes::WeekCheck> m_check;
    QList<clashes::SlotClash> m_current;
    QHash<QComboBox *, Box *> m_boxes;
    QLabel *m_note = nullptr;
};

} // namespace arrangement
