#pragma once

#include "planning/PlanTypes.h"

namespace planning {

// One thing the office asks of a week, as a unit that can be left out when
// looking for why no week exists: a class's plan of a subject, a teacher's
// unavailable periods, and so on.
struct Requirement
{
    enum class Kind {
        Plan,          // classCode gets count periods of subject, taught by teacher
        SubjectPerDay, // classCode has at most count periods of subject a day
        Unavailable,   // teacher never teaches in when
        MostADay,      // teacher teaches at most count periods a day
        Blocked,       // teacher, teaching a subject of block, never teaches in when
        NoHoles,       // classCode's days run on from period 1 without a free period
        Placed,        // classCode's placed lessons in when (subject) are taught by teacher
        Elsewhere,     // teacher's count lessons (subject) in classes not being filled, in when;
                       // in classCode when known
    };

    Kind kind = Kind::Plan;
    QString classCode;
    QString subject;
    QString teacher;
    QString block;
    int count = 0;
    BusyWeek when;
    QString where;   // Elsewhere: the class those lessons are in, when known

    friend bool operator==(const Requirement &, const Requirement &) = default;
};

// What was found to be impossible: requirements that cannot all hold in one
// week, none of which can be left out for that to stay so (as far as the
// checks can tell), and the sentence that says it with the counts.
struct Conflict
{
    QList<Requirement> requirements;
    QString sentence;
};

// "星期三第5-8节、星期五第1节" for the slots set; a whole day by its name.
QString describeSlots(const BusyWeek &when);

} // namespace planning
