#pragma once

#include <QString>
#include <QStringList>

// A school with every class fully arranged, for measuring the program on
// real sizes: grades × classes classes, ten subjects, a teacher for every
// subject of every class and all 50 slots filled, with a few real double
// bookings.
struct SchoolShape
{
    int grades = 12;
    int classesPerGrade = 20;
    int teachers = 300;
    // On: the weeks of classes sharing a teacher are turned apart, leaving a
    // few real double bookings. Off: they share their week too, so that
    // nearly every lesson is a double booking (the clash list's worst case).
    bool spreadWeeks = true;
};

struct School
{
    QStringList teachers;
    QStringList subjects;
    QStringList classCodes;
    QString busyTeacher;  // the teacher with the most lessons
    int doubleBookings = 0;
};

// Makes dataUse.mdb in the folder (which must hold none) and fills it.
School generateSchool(const QString &folder, const SchoolShape &shape);
