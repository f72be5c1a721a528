#include "planning/AutoArrange.h"

#include "planning/ClassPlanStore.h"
#include "planning/LessonLockStore.h"
#include "planning/RuleStore.h"

#include "backup/Backup.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Transaction.h"
#include "domain/ClassWeekWriter.h"
#include "domain/StaffStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace planning {

namespace {

const auto kAllTeachers = QStringLiteral("select cclasscode, csubject, cteacher from trclass order by rowid");
const auto kAllSlots = QStringLiteral("select cclasscode, itimew, itimen, csjname from classarray order by rowid");

using domain::ClassWeekWriter;

QString textOf(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// The week as the arrangement window loads it: the first row of each slot.
Week weekOfRows(const ClassWeekWriter::Rows &rows)
{
    Week week;
    std::bitset<kSlots> seen;
    for (const QVariantList &row : rows) {
        const int slot = week::slotOfStored(row.value(0), row.value(1));
        if (slot >= 0 && !seen.test(slot)) {
            seen.set(slot);
            week[slot] = textOf(row.value(2));
        }
    }
    return week;
}

QHash<QString, QString> teachersOfRows(const ClassWeekWriter::Rows &rows)
{
    QHash<QString, QString> teachers;
    for (const QVariantList &row : rows) {
        const QString key = foldName(textOf(row.value(0)));
        if (!teachers.contains(key))
            teachers.insert(key, textOf(row.value(1)));
    }
    return teachers;
}

// The lessons of the classes not being filled, by folded teacher: every
// teacher row of such a class meets that class's slots of its subject. The
// subjects each teacher has there go to subjectsTaught when asked for.
QHash<QString, domain::Lessons> lessonsOutside(db::Connection &connection, const QSet<QString> &filledClasses,
                                               QHash<QString, QSet<QString>> *subjectsTaught = nullptr)
{
    QHash<QString, QStringList> teachersOf; // folded class '\n' folded subject
    {
        db::Recordset rs = connection.Execute(kAllTeachers);
        for (; !rs.eof(); rs.MoveNext()) {
            const QString code = foldName(rs.text(0));
            const QString teacher = foldName(rs.text(2));
            if (filledClasses.contains(code) || teacher.isEmpty())
                continue;
            teachersOf[code + QLatin1Char('\n') + foldName(rs.text(1))] << teacher;
            if (subjectsTaught)
                (*subjectsTaught)[teacher].insert(foldName(rs.text(1)));
        }
    }
    QHash<QString, domain::Lessons> lessons;
    db::Recordset rs = connection.Execute(kAllSlots);
    for (; !rs.eof(); rs.MoveNext()) {
        const int slot = week::slotOfStored(rs.value(1), rs.value(2));
        if (slot < 0)
            continue;
        const QString code = foldName(rs.text(0));
        if (filledClasses.contains(code))
            continue;
        const auto teachers = teachersOf.constFind(code + QLatin1Char('\n') + foldName(rs.text(3)));
        if (teachers == teachersOf.constEnd())
            continue;
        for (const QString &teacher : teachers.value())
            lessons[teacher].append({rs.text(0), rs.text(3), weekdayOfSlot(slot), periodOfSlot(slot)});
    }
    return lessons;
}

QSet<QString> classKeys(const SolverInput &input)
{
    QSet<QString> keys;
    for (const ClassInput &cls : input.classes)
        keys.insert(foldName(cls.code));
    return keys;
}

// The first lesson in one list and not in the other: the class another
// seat changed.
const domain::Lesson *firstDifference(const domain::Lessons &a, const domain::Lessons &b)
{
    for (const domain::Lesson &lesson : a) {
        if (!b.contains(lesson))
            return &lesson;
    }
    for (const domain::Lesson &lesson : b) {
        if (!a.contains(lesson))
            return &lesson;
    }
    return nullptr;
}

} // namespace

static QString staleProposalMessage(const domain::StaleChange &stale)
{
    if (stale.part() == domain::StaleChange::Part::TeacherLessons)
        return QStringLiteral("%1 在 %2班 的课在排课后已被修改，方案没有写入。请重新排课。")
            .arg(stale.teacher(), stale.classCode());
    return QStringLiteral("班级 %1 的课表在排课后已被修改，方案没有写入。请重新排课。").arg(stale.classCode());
}

SolverInput readArrangement(db::Connection &connection, Scope scope, const QString &key, Placed placed)
{
    SolverInput input;
    const ClassPlanStore store(connection);
    const QHash<QString, QList<PlanEntry>> plans = store.allPlans();
    const QHash<QString, ClassLocks> locks = LessonLockStore(connection).all();

    QStringList chosen;
    if (scope == Scope::Class) {
        chosen << domain::normalizedCode(key);
    } else {
        for (const QString &code : store.plannedClasses()) {
            if (scope == Scope::School || foldName(ClassPlanStore::gradeOf(code)) == foldName(key))
                chosen << code.trimmed();
        }
        std::stable_sort(chosen.begin(), chosen.end(), domain::classLess);
    }
    QSet<QString> taken;
    for (const QString &code : chosen) {
        if (taken.contains(foldName(code)))
            continue;
        taken.insert(foldName(code));
        ClassInput cls;
        cls.code = code;
        cls.plan = plans.value(foldName(code));
        // The rows the one writer checks, and the week and teachers from them.
        cls.teacherRows = ClassWeekWriter::teacherRows(connection, code);
        cls.weekRows = ClassWeekWriter::weekRows(connection, code);
        cls.week = weekOfRows(cls.weekRows);
        cls.teacherOf = teachersOfRows(cls.teacherRows);
        cls.locked = LessonLockStore::lockedIn(locks.value(foldName(code)), cls.week);
        if (placed == Placed::LockedOnly) {
            QSet<QString> planned;
            for (const PlanEntry &entry : cls.plan)
                planned.insert(foldName(entry.subject));
            for (int s = 0; s < kSlots; ++s) {
                if (!cls.locked.test(s) && planned.contains(foldName(cls.week[s])))
                    cls.week[s].clear();
            }
        }
        input.classes.append(cls);
    }

    input.staff = domain::StaffStore(connection).names();

    // The office's rules where it keeps them; without the tables, none.
    const RuleStore rules(connection);
    input.teacherRules = rules.allTeacherRules();
    input.subjectRules = rules.allSubjectRules();
    input.blocked = rules.blockedGroups();
    const QSet<QString> noHoles = rules.noHolesClasses();
    for (ClassInput &cls : input.classes)
        cls.noHoles = noHoles.contains(foldName(cls.code));

    input.lessonsElsewhere = lessonsOutside(connection, taken, &input.subjectsElsewhere);
    for (auto it = input.lessonsElsewhere.cbegin(); it != input.lessonsElsewhere.cend(); ++it) {
        BusyWeek &busy = input.busyElsewhere[it.key()];
        for (const domain::Lesson &lesson : it.value())
            busy.set(slotOf(lesson.weekday, lesson.period));
    }
    return input;
}

void writeProposal(db::Connection &connection, const SolverInput &read, const QList<ClassProposal> &proposals)
{
    if (proposals.size() != read.classes.size())
        throw std::invalid_argument("one proposal per class read");
    QList<Week> weeks;
    for (int c = 0; c < proposals.size(); ++c) {
        const ClassProposal &proposal = proposals.at(c);
        const ClassInput &cls = read.classes.at(c);
        if (foldName(proposal.code) != foldName(cls.code))
            throw std::invalid_argument("proposals in the order of the classes read");
        Week week = cls.week;
        if (proposal.placedCount() > 0) {
            for (int s = 0; s < kSlots; ++s) {
                if (cls.week[s].trimmed().isEmpty())
                    week[s] = proposal.filled[s];
            }
        }
        weeks.append(week);
    }
    writeWeeks(connection, read, weeks);
}

QList<domain::ClassWeekWriter::Written> writeWeeks(db::Connection &connection, const SolverInput &read,
                                                   const QList<Week> &weeks)
{
    if (weeks.size() != read.classes.size())
        throw std::invalid_argument("one week per class read");

    // Every class read is checked; those whose week differs are rewritten.
    QList<ClassWeekWriter::ClassWrite> writes;
    QSet<QString> usedTeachers;
    for (int c = 0; c < weeks.size(); ++c) {
        const ClassInput &cls = read.classes.at(c);
        const Week &week = weeks.at(c);
        ClassWeekWriter::ClassWrite write;
        write.classCode = cls.code;
        write.teachersAsRead = cls.teacherRows;
        write.weekAsRead = cls.weekRows;
        if (week != cls.week) {
            for (int s = 0; s < kSlots; ++s) {
                if (!week[s].trimmed().isEmpty() && foldName(week[s]) != foldName(cls.week[s]))
                    usedTeachers.insert(foldName(cls.teacherOfSubject(week[s])));
            }
            write.week = week;
        }
        writes.append(write);
    }
    usedTeachers.remove(QString());

    // Under the teachers' locks: the lessons elsewhere of every teacher the
    // proposal places are still those it was solved against.
    const auto reliedOnUnchanged = [&] {
        if (usedTeachers.isEmpty())
            return;
        const QHash<QString, domain::Lessons> now = lessonsOutside(connection, classKeys(read));
        QStringList names(usedTeachers.cbegin(), usedTeachers.cend());
        names.sort();
        for (const QString &teacher : names) {
            const domain::Lessons before = read.lessonsElsewhere.value(teacher);
            const domain::Lessons after = now.value(teacher);
            if (before == after)
                continue;
            const domain::Lesson *changed = firstDifference(after, before);
            QString shown = teacher;
            for (const QString &name : read.staff) {
                if (foldName(name) == teacher) {
                    shown = name.trimmed();
                    break;
                }
            }
            throw domain::StaleChange(domain::StaleChange::Part::TeacherLessons,
                                      changed ? changed->classCode.trimmed() : QString(), shown, connection.filePath());
        }
    };
    try {
        return ClassWeekWriter(connection).write(writes, reliedOnUnchanged);
    } catch (domain::StaleChange &stale) {
        stale.setUserMessage(staleProposalMessage(stale));
        throw;
    }
}

QString backupBeforeWrite(db::Connection &connection)
{
    const QString live = connection.filePath();
    const auto refuse = [&live](const QString &why) {
        db::DbError error(db::DbError::Kind::Statement, why, live);
        error.setUserMessage(why);
        throw error;
    };
    // A server seat's school is not the file beside the program: copying
    // that would be a safety copy of the wrong school.
    if (!QFileInfo(live).isFile())
        refuse(QStringLiteral("这台电脑用的是服务器上的数据库，无法在这里先行备份。"));
    const QString folder = backup::backupsFolder(live);
    if (!QDir().mkpath(folder))
        refuse(QStringLiteral("无法建立备份文件夹 %1。").arg(QDir::toNativeSeparators(folder)));
    const QString target = backup::stampedCopyPath(live, QStringLiteral("before-arrange"), QDateTime::currentDateTime());
    const backup::Outcome outcome = backup::backupTo(live, target);
    if (!outcome.ok)
        refuse(outcome.error);
    return target;
}

} // namespace planning
