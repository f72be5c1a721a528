#pragma once

#include <QList>
#include <QString>

namespace domain {

// One lesson of the week: a class meets a subject on a weekday and period.
// Weekday and period are as stored; they may lie outside the week in a
// file another program wrote, and each reader decides what to do with them.
struct Lesson
{
    QString classCode;
    QString subject;
    int weekday = 0;
    int period = 0;

    friend bool operator==(const Lesson &, const Lesson &) = default;
};

using Lessons = QList<Lesson>;

} // namespace domain
