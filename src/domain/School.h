#pragma once

// The school's nouns, once for every library that speaks of them: the
// lesson, a subject and its teacher, a class's week of fifty slots, the
// name key ("the same name"), the class order, progress, and the error a
// save gets when another seat changed what it read.

#include "data/DbError.h"
#include "data/Week.h"
#include "domain/Lesson.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace domain {

// A class's week as the arrangement window shows it: the subject of each
// slot (week::slotOf), empty where nothing is placed.
using ClassWeek = std::array<QString, week::kSlots>;

// One teacher's week as plain values: the name as on the staff list,
// trimmed, and the lessons in the order the reader gives them.
// (domain::TeacherWeek is the reader of one teacher's lessons.)
struct TeacherLessons
{
    QString name;
    Lessons lessons;
};

// A subject of a class and the teacher who teaches it there.
struct SubjectTeacher
{
    QString subject;
    QString teacher;

    friend bool operator==(const SubjectTeacher &, const SubjectTeacher &) = default;
};

// What "the same name" means for teachers, subjects and class codes: the
// text normalised as on entry (normalizedCode), with A-Z taken as a-z and
// nothing else folded, exactly as both engines compare stored texts
// (SQLite's NOCASE; on the server, see PgDialect). "É" and "é" are two
// names there, as they always were in the file.
QString nameKey(const QString &name);

// A class code, a teacher's or a subject's name as the office means it:
// the compatibility forms an input method types (full-width digits and
// letters, a full-width full stop) folded to their plain ones (NFKC),
// invisible format characters removed, surrounding blanks trimmed.
// "３．２\u200B " is "3.2". Every place that takes a new class code, and
// the staff import, store it so; a name already stored is never rewritten.
QString normalizedCode(const QString &code);

// The one order of classes in every list: a code "grade.class" whose two
// parts are numbers sorts by grade, then class, as numbers ("1.2" before
// "1.10", "03.2" beside "3.2"); every other code comes after all of those,
// by its name key, then by its text ("1.2.1", "1.a", "3", "A.1", "初一.1").
// Equal codes keep their order in a stable sort.
bool classLess(const QString &a, const QString &b);

// Told how far a long read or write has come; returning false stops it.
using Progress = std::function<bool(int done, int total)>;

// A save or a proposal refused because another seat changed what it read
// (a class's week or teachers, or a teacher's lessons it relied on);
// nothing was written. userMessage() names the class, and the teacher
// when a teacher's lessons changed.
class StaleChange : public db::DbError
{
public:
    enum class Part { Week, Teachers, TeacherLessons, Rules };

    StaleChange(Part part, const QString &classCode, const QString &teacher, const QString &path);

    Part part() const { return m_part; }
    const QString &classCode() const { return m_classCode; }
    const QString &teacher() const { return m_teacher; }

private:
    Part m_part;
    QString m_classCode;
    QString m_teacher;
};

} // namespace domain
