#pragma once

#include "TempDatabase.h"

#include <QStringList>
#include <QtTest>

// Lessons for a test school, each "class|subject|teacher|weekday|period":
// a trclass row and a classarray row, as the arrangement window saves them.
inline bool plantLessons(TempDatabase &db, const QStringList &lessons)
{
    for (const QString &lesson : lessons) {
        const QStringList f = lesson.split(QLatin1Char('|'));
        if (f.size() != 5)
            return false;
        if (!db.exec(QStringLiteral("insert into trclass values (?, ?, ?)"), {f[0], f[1], f[2]})
            || !db.exec(QStringLiteral("insert into classarray values (?, ?, ?, ?)"),
                        {f[0], f[3].toInt(), f[4].toInt(), f[1]}))
            return false;
    }
    return true;
}

inline bool plantStaff(TempDatabase &db, const QStringList &names)
{
    for (const QString &name : names) {
        if (!db.exec(QStringLiteral("insert into teacher values (?, '40', '')"), {name}))
            return false;
    }
    return true;
}
