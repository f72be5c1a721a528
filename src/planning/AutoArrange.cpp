#include "planning/AutoArrange.h"

#include "planning/ClassPlanStore.h"

#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace planning {

namespace {

const auto kStaff = QStringLiteral("select cTrName from teacher order by rowid");
const auto kAllTeachers = QStringLiteral("select cclasscode, csubject, cteacher from trclass order by rowid");
const auto kAllSlots = QStringLiteral("select cclasscode, itimew, itimen, csjname from classarray order by rowid");
const auto kTeachersOfClass =
    QStringLiteral("select csubject, cteacher from trclass where cclasscode = ? order by rowid");
const auto kSlotsOfClass =
    QStringLiteral("select itimew, itimen, csjname from classarray where cclasscode = ? order by rowid");
const auto kDeleteSlots = QStringLiteral("delete * from classarray where cclasscode = ?");
const auto kCopyInto = QStringLiteral("vacuum into ?");
const auto kInsertSlot =
    QStringLiteral("insert into classarray (cclasscode, itimew, itimen, csjname) values (?, ?, ?, ?)");

int slotOfRow(const db::Recordset &rs, int first)
{
    bool okW = false, okP = false;
    const int weekday = rs.value(first).toInt(&okW);
    const int period = rs.value(first + 1).toInt(&okP);
    if (!okW || !okP || weekday < 1 || weekday > kWeekdays || period < 1 || period > kPeriods)
        return -1;
    return slotOf(weekday, period);
}

// The week as the arrangement window loads it: the first row of each slot.
Week storedWeek(db::Connection &connection, const QString &code)
{
    Week week;
    std::bitset<kSlots> seen;
    db::Recordset rs = connection.Execute(kSlotsOfClass, {code});
    for (; !rs.eof(); rs.MoveNext()) {
        const int slot = slotOfRow(rs, 0);
        if (slot >= 0 && !seen.test(slot)) {
            seen.set(slot);
            week[slot] = rs.text(2);
        }
    }
    return week;
}

QHash<QString, QString> storedTeachers(db::Connection &connection, const QString &code)
{
    QHash<QString, QString> teachers;
    db::Recordset rs = connection.Execute(kTeachersOfClass, {code});
    for (; !rs.eof(); rs.MoveNext()) {
        const QString key = foldName(rs.text(0));
        if (!teachers.contains(key))
            teachers.insert(key, rs.text(1));
    }
    return teachers;
}

// 2.10 after 2.9, grade 10 after grade 9; anything else by its text.
bool classOrder(const QString &a, const QString &b)
{
    const auto parts = [](const QString &code) {
        const QStringList p = code.trimmed().split(QLatin1Char('.'));
        bool okG = false, okC = false;
        const int g = p.value(0).trimmed().toInt(&okG);
        const int c = p.value(1).trimmed().toInt(&okC);
        return std::tuple(okG ? g : INT_MAX, okC ? c : INT_MAX, foldName(code));
    };
    return parts(a) < parts(b);
}

} // namespace

StaleClass::StaleClass(const QString &classCode)
    : std::runtime_error("class changed since it was read")
    , m_classCode(classCode)
{
}

QString StaleClass::message() const
{
    return QStringLiteral("班级 %1 的课表在排课后已被修改，方案没有写入。请重新排课。").arg(m_classCode);
}

SolverInput readArrangement(db::Connection &connection, Scope scope, const QString &key)
{
    SolverInput input;
    const ClassPlanStore store(connection);
    const QHash<QString, QList<PlanEntry>> plans = store.allPlans();

    QStringList chosen;
    if (scope == Scope::Class) {
        chosen << key.trimmed();
    } else {
        for (const QString &code : store.plannedClasses()) {
            if (scope == Scope::School || ClassPlanStore::gradeOf(code).compare(key.trimmed(), Qt::CaseInsensitive) == 0)
                chosen << code.trimmed();
        }
        std::stable_sort(chosen.begin(), chosen.end(), classOrder);
    }
    QHash<QString, int> indexOf;
    for (const QString &code : chosen) {
        if (indexOf.contains(foldName(code)))
            continue;
        indexOf.insert(foldName(code), int(input.classes.size()));
        ClassInput cls;
        cls.code = code;
        cls.plan = plans.value(foldName(code));
        input.classes.append(cls);
    }

    {
        db::Recordset rs = connection.Execute(kStaff);
        for (; !rs.eof(); rs.MoveNext())
            input.staff << rs.text(0);
    }

    // Every teacher row: the chosen classes' first per subject, and for the
    // others all of them, since each one makes a lesson.
    QHash<QString, QStringList> teachersElsewhere; // folded class '\n' folded subject
    {
        db::Recordset rs = connection.Execute(kAllTeachers);
        for (; !rs.eof(); rs.MoveNext()) {
            const QString code = foldName(rs.text(0));
            const QString subject = foldName(rs.text(1));
            const QString teacher = rs.text(2);
            auto it = indexOf.constFind(code);
            if (it != indexOf.constEnd()) {
                ClassInput &cls = input.classes[it.value()];
                if (!cls.teacherOf.contains(subject))
                    cls.teacherOf.insert(subject, teacher);
            } else if (!foldName(teacher).isEmpty()) {
                teachersElsewhere[code + QLatin1Char('\n') + subject] << foldName(teacher);
            }
        }
    }
    {
        std::vector<std::bitset<kSlots>> seen(input.classes.size());
        db::Recordset rs = connection.Execute(kAllSlots);
        for (; !rs.eof(); rs.MoveNext()) {
            const int slot = slotOfRow(rs, 1);
            if (slot < 0)
                continue;
            const QString code = foldName(rs.text(0));
            auto it = indexOf.constFind(code);
            if (it != indexOf.constEnd()) {
                if (!seen[it.value()].test(slot)) {
                    seen[it.value()].set(slot);
                    input.classes[it.value()].week[slot] = rs.text(3);
                }
                continue;
            }
            const auto teachers = teachersElsewhere.constFind(code + QLatin1Char('\n') + foldName(rs.text(3)));
            if (teachers == teachersElsewhere.constEnd())
                continue;
            for (const QString &teacher : teachers.value())
                input.busyElsewhere[teacher].set(slot);
        }
    }
    return input;
}

void writeProposal(db::Connection &connection, const SolverInput &read, const QList<ClassProposal> &proposals)
{
    if (proposals.size() != read.classes.size())
        throw std::invalid_argument("one proposal per class read");
    for (int c = 0; c < proposals.size(); ++c) {
        if (foldName(proposals.at(c).code) != foldName(read.classes.at(c).code))
            throw std::invalid_argument("proposals in the order of the classes read");
    }

    db::Transaction transaction(connection);
    for (const ClassInput &cls : read.classes) {
        if (storedWeek(connection, cls.code) != cls.week || storedTeachers(connection, cls.code) != cls.teacherOf)
            throw StaleClass(cls.code);
    }
    for (int c = 0; c < proposals.size(); ++c) {
        const ClassProposal &proposal = proposals.at(c);
        if (proposal.placedCount() == 0)
            continue;
        const ClassInput &cls = read.classes.at(c);
        connection.Execute(kDeleteSlots, {cls.code});
        for (int s = 0; s < kSlots; ++s) {
            QString subject = cls.week[s].trimmed();
            if (subject.isEmpty())
                subject = proposal.filled[s].trimmed();
            if (!subject.isEmpty())
                connection.Execute(kInsertSlot, {cls.code, weekdayOfSlot(s), periodOfSlot(s), subject});
        }
    }
    transaction.commit();
}

QString backupBeforeWrite(db::Connection &connection)
{
    const QFileInfo source(connection.filePath());
    const QDir folder = source.absoluteDir();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target;
    for (int n = 1;; ++n) {
        target = folder.absoluteFilePath(QStringLiteral("%1 排课前 %2%3.%4")
                                             .arg(source.completeBaseName(), stamp,
                                                  n == 1 ? QString() : QStringLiteral("-%1").arg(n), source.suffix()));
        if (!QFileInfo::exists(target))
            break;
    }
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    try {
        connection.Execute(kCopyInto, {partial});
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        throw db::DbError(db::DbError::Kind::Statement, QStringLiteral("the copy could not be named %1").arg(target),
                          connection.filePath());
    }
    return target;
}

} // namespace planning
