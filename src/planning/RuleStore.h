#pragma once

#include "planning/PlanTypes.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace db {
class Connection;
}

namespace planning {

// The rules the office arranges by, beyond the plans, in four tables of
// their own:
//   teacherrule(cteacher, cweek, nmaxday, nmaxgaps)  one row per teacher
//   subjectrule(csjname, ipart, ndoubles, lapart)    one row per subject
//   classrule(cclasscode, lnoholes)                  one row per class
//   blockrule(cgroup, csjname, cweek)                a row per subject of a group
// A week is kept as fifty digits in slot order (week::slotOf): 0 free to
// teach, 1 rather not, 2 never. Like the plans, the tables come only with
// the office's consent or from the creator tool; without them every read
// answers "no rule" and the program works as before.
//
// Names are matched by the school's name key. Every change is one
// transaction under its rule's lock, and refuses (domain::StaleChange, part
// Rules) when the rule stored is no longer the one the caller read; a rule
// the office cannot mean throws PlanError. Throws db::DbError.
class RuleStore
{
public:
    explicit RuleStore(db::Connection &connection);

    static const QStringList &tableNames();

    bool hasTables() const;
    // Adds the missing tables; nothing else.
    void createTables();

    // A teacher's rules; the defaults (no limit, always free) when none are kept.
    TeacherRules teacherRules(const QString &teacher) const;
    // Every teacher's rules, by name key.
    QHash<QString, TeacherRules> allTeacherRules() const;
    void saveTeacherRules(const QString &teacher, const TeacherRules &asRead, const TeacherRules &rules);

    SubjectRules subjectRules(const QString &subject) const;
    QHash<QString, SubjectRules> allSubjectRules() const;
    void saveSubjectRules(const QString &subject, const SubjectRules &asRead, const SubjectRules &rules);

    // Whether a class's days must run on from period 1 without a free period
    // between lessons (hard); otherwise holes only cost.
    bool noHoles(const QString &classCode) const;
    // The name keys of the classes with the hard rule.
    QSet<QString> noHolesClasses() const;
    void saveNoHoles(const QString &classCode, bool asRead, bool noHoles);

    // The subject groups' blocked slots, by group name.
    QList<BlockedSlots> blockedGroups() const;
    // Replaces (or, with no group, removes) the group named; asRead is the
    // group as read, none if it was not there.
    void saveBlocked(const QString &name, const std::optional<BlockedSlots> &asRead,
                     const std::optional<BlockedSlots> &group);

    // The reason a teacher may not teach in a slot, in the office's words,
    // or empty: "周明远 星期三第5节不上课", "周明远 星期三第5节不上课（数学教研活动）".
    static QString closedReason(const QString &teacher, const QStringList &subjectsTaught, int slot,
                                const TeacherRules &rules, const QList<BlockedSlots> &blocked);

private:
    void requireTables() const;
    std::optional<BlockedSlots> groupNamed(const QString &name) const;

    db::Connection &m_connection;
    mutable bool m_hasTables = false;
};

} // namespace planning
