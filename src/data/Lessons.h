#pragma once

#include <QString>

namespace db {

class Dialect;

// The lessons of one teacher: columns cclasscode, csubject, itimew, itimen.
// Bind the teacher's name, trimmed, twice.
//
// A lesson is a trclass row (class, subject, teacher) meeting the classarray
// rows of the same class and subject. The teacher must be on the staff list,
// compared by the stored name trimmed of the very characters
// QString::trimmed() removes: the staff editor keeps names as typed, while
// the arrangement window stores them trimmed. Testing the staff list with
// EXISTS, rather than joining it, counts each lesson once even when a name
// is on the list twice; otherwise every lesson of that teacher would look
// double-booked. For the same reason a row stored twice over (a hand-edited
// or merged file) counts once: the first of identical trclass rows, and the
// first of identical classarray rows, stands for the lesson.
//
// trclass.cteacher = ? follows from the two equalities (stored trimmed name
// = cteacher, stored trimmed name = the entry) and lets the teacher index
// pick the rows; the trimmed comparison keeps the column's case-blind
// collation explicitly, since trim() drops it. The staff check is answered
// by the index on that very expression (LookupIndexes.h), not a scan of the
// names: the cost is the same for the first and the last teacher.

// In the order the rows were stored: by trclass row, then classarray row.
const QString &lessonsOfTeacherSql(const Dialect &dialect);
// By period; within a period, the lesson stored later comes later.
const QString &lessonsOfTeacherByPeriodSql(const Dialect &dialect);
// The same in SQLite's words.
const QString &lessonsOfTeacherSql();
const QString &lessonsOfTeacherByPeriodSql();

} // namespace db
