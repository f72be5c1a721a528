#include "planning/ClassPlanStore.h"

#include "data/AddedTables.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/ServerSeat.h"
#include "data/Transaction.h"

#include <QSet>

#include <algorithm>

namespace planning {

namespace {

const auto kTable = QStringLiteral("classplan");
const auto kPlanOfClass = QStringLiteral(
    "select csjname, nweekly, nperday from classplan where cclasscode = ? order by rowid");
const auto kAllPlans =
    QStringLiteral("select cclasscode, csjname, nweekly, nperday from classplan order by rowid");
const auto kDeletePlan = QStringLiteral("delete * from classplan where cclasscode = ?");
const auto kInsertPlan =
    QStringLiteral("insert into classplan (cclasscode, csjname, nweekly, nperday) values (?, ?, ?, ?)");
const auto kClassCodesOfTrclass = QStringLiteral("select cclasscode from trclass order by rowid");
const auto kClassCodesOfClassarray = QStringLiteral("select cclasscode from classarray order by rowid");

PlanEntry entryOf(const db::Recordset &rs, int first)
{
    PlanEntry entry;
    entry.subject = rs.text(first);
    entry.weekly = rs.value(first + 1).toInt();
    const QVariant perDay = rs.value(first + 2);
    entry.perDay = perDay.isNull() ? kDefaultPerDay : perDay.toInt();
    return entry;
}

} // namespace

ClassPlanStore::ClassPlanStore(db::Connection &connection)
    : m_connection(connection)
{
}

const QString &ClassPlanStore::tableName()
{
    return kTable;
}

bool ClassPlanStore::hasTable() const
{
    // Asked of the engine, not of SQLite's catalogue: a server seat has no
    // sqlite_master, and a school there without plans still arranges.
    return !m_connection.session().columnsOf(kTable).isEmpty();
}

void ClassPlanStore::createTable()
{
    // A server's rows keep their order (the plan's subjects as entered) in
    // an identity column, which the statements' rowid names there.
    const bool onServer = !db::serverOf(m_connection.connectionString()).isNull();
    db::Transaction transaction(m_connection);
    for (const QString &statement : db::createStatementsFor({kTable}, onServer))
        m_connection.Execute(statement);
    transaction.commit();
}

QList<PlanEntry> ClassPlanStore::planOf(const QString &typedCode) const
{
    const QString classCode = domain::normalizedCode(typedCode);
    QList<PlanEntry> plan;
    if (!hasTable())
        return plan;
    db::Recordset rs = m_connection.Execute(kPlanOfClass, {classCode.trimmed()});
    for (; !rs.eof(); rs.MoveNext())
        plan.append(entryOf(rs, 0));
    return plan;
}

QHash<QString, QList<PlanEntry>> ClassPlanStore::allPlans() const
{
    QHash<QString, QList<PlanEntry>> plans;
    if (!hasTable())
        return plans;
    db::Recordset rs = m_connection.Execute(kAllPlans);
    for (; !rs.eof(); rs.MoveNext())
        plans[foldName(rs.text(0))].append(entryOf(rs, 1));
    return plans;
}

QStringList ClassPlanStore::plannedClasses() const
{
    QStringList codes;
    if (!hasTable())
        return codes;
    QSet<QString> seen;
    db::Recordset rs = m_connection.Execute(kAllPlans);
    for (; !rs.eof(); rs.MoveNext()) {
        const QString code = rs.text(0);
        if (!seen.contains(foldName(code))) {
            seen.insert(foldName(code));
            codes << code;
        }
    }
    return codes;
}

void ClassPlanStore::validate(const QList<PlanEntry> &plan)
{
    QSet<QString> seen;
    for (const PlanEntry &entry : plan) {
        const QString subject = entry.subject.trimmed();
        if (subject.isEmpty())
            continue;
        if (entry.weekly < 0 || entry.weekly > kMaxWeekly)
            throw PlanError(QStringLiteral("%1：每周课时应在 0 到 %2 之间。").arg(subject).arg(kMaxWeekly));
        if (entry.perDay < 1 || entry.perDay > kPeriods)
            throw PlanError(QStringLiteral("%1：每天最多课时应在 1 到 %2 之间。").arg(subject).arg(kPeriods));
        if (seen.contains(foldName(subject)))
            throw PlanError(QStringLiteral("%1：同一科目只能出现一次。").arg(subject));
        seen.insert(foldName(subject));
    }
}

void ClassPlanStore::writePlan(const QString &classCode, const QList<PlanEntry> &plan)
{
    m_connection.Execute(kDeletePlan, {classCode});
    for (const PlanEntry &entry : plan) {
        const QString subject = entry.subject.trimmed();
        if (!subject.isEmpty())
            m_connection.Execute(kInsertPlan, {classCode, subject, entry.weekly, entry.perDay});
    }
}

void ClassPlanStore::savePlan(const QString &typedCode, const QList<PlanEntry> &plan)
{
    const QString classCode = domain::normalizedCode(typedCode);
    validate(plan);
    db::Transaction transaction(m_connection);
    writePlan(classCode.trimmed(), plan);
    transaction.commit();
}

QString ClassPlanStore::gradeOf(const QString &classCode)
{
    const QString code = classCode.trimmed();
    const qsizetype dot = code.indexOf(QLatin1Char('.'));
    return (dot < 0 ? code : code.left(dot)).trimmed();
}

QStringList ClassPlanStore::copyTargets(const QString &fromClassCode) const
{
    const QString from = domain::normalizedCode(fromClassCode);
    const QString grade = gradeOf(from);
    QStringList targets;
    QSet<QString> seen{foldName(from)};
    for (const QString &sql : {kClassCodesOfTrclass, kClassCodesOfClassarray}) {
        db::Recordset rs = m_connection.Execute(sql);
        for (; !rs.eof(); rs.MoveNext()) {
            const QString code = rs.text(0).trimmed();
            if (gradeOf(code).compare(grade, Qt::CaseInsensitive) != 0 || seen.contains(foldName(code)))
                continue;
            seen.insert(foldName(code));
            targets << code;
        }
    }
    std::stable_sort(targets.begin(), targets.end(), domain::classLess);
    return targets;
}

QStringList ClassPlanStore::copyPlanToGrade(const QString &fromClassCode)
{
    const QString from = domain::normalizedCode(fromClassCode);
    const QList<PlanEntry> plan = planOf(from);
    validate(plan);
    const QStringList targets = copyTargets(from);

    db::Transaction transaction(m_connection);
    for (const QString &code : targets)
        writePlan(code, plan);
    transaction.commit();
    return targets;
}

void ClassPlanStore::clearPlan(const QString &classCode)
{
    if (!hasTable())
        return;
    db::Transaction transaction(m_connection);
    m_connection.Execute(kDeletePlan, {classCode.trimmed()});
    transaction.commit();
}

QStringList ClassPlanStore::clearGradePlans(const QString &grade)
{
    QStringList cleared;
    if (!hasTable())
        return cleared;
    db::Transaction transaction(m_connection);
    for (const QString &code : plannedClasses()) {
        if (gradeOf(code).compare(grade.trimmed(), Qt::CaseInsensitive) == 0) {
            m_connection.Execute(kDeletePlan, {code});
            cleared << code;
        }
    }
    transaction.commit();
    return cleared;
}

} // namespace planning
