/*
 * Builds the select statement that lists one teacher's lessons, in two orders, and keeps each
 * finished text per Dialect. Both orders come from one template, so the rules for what counts as a
 * lesson cannot drift apart; only the text after "order by" differs. The overloads without a
 * Dialect pass on SQLite's. Nothing is run here.
 */
#include "data/Lessons.h"

#include "data/Engine.h"

#include <QHash>

namespace db {

namespace {

QString lessonsOrderedBy(const Dialect &dialect, const QString &order)
{
    // The two-argument arg fills the template in one pass: %1 is the staff-list comparison, %2 the
    // row key. The order text uses %1 for the row key instead, so it is filled on its own and
    // appended afterwards. Of two equal rows with keys 3 and 7, the one with key 7 finds an
    // earlier twin and drops out.
    const QString key = dialect.rowKey();
    return QStringLiteral(
               "select trclass.cclasscode, trclass.csubject, classarray.itimew, classarray.itimen "
               "from trclass inner join classarray "
               "on classarray.cclasscode = trclass.cclasscode and classarray.csjname = trclass.csubject "
               "where trclass.cteacher = ? "
               "and exists (select 1 from teacher where %1) "
               // An identical row stored twice is one lesson, not a double
               // booking: only the first of equal rows takes part.
               "and not exists (select 1 from trclass as earlier where earlier.cteacher = trclass.cteacher "
               "and earlier.cclasscode = trclass.cclasscode and earlier.csubject = trclass.csubject "
               "and earlier.%2 < trclass.%2) "
               "and not exists (select 1 from classarray as earlier where earlier.cclasscode = classarray.cclasscode "
               "and earlier.itimew = classarray.itimew and earlier.itimen = classarray.itimen "
               "and earlier.csjname = classarray.csjname and earlier.%2 < classarray.%2) "
               "order by ")
               .arg(dialect.caseBlind(dialect.trimmed(QStringLiteral("teacher.cTrName")) + QStringLiteral(" = ?")), key)
           + order.arg(key);
}

} // namespace

const QString &lessonsOfTeacherSql(const Dialect &dialect)
{
    // Built once per engine: the text keys the session's prepared statements.
    static QHash<const Dialect *, QString> texts;
    auto it = texts.find(&dialect);
    if (it == texts.end())
        it = texts.insert(&dialect, lessonsOrderedBy(dialect, QStringLiteral("trclass.%1, classarray.%1")));
    return it.value();
}

const QString &lessonsOfTeacherByPeriodSql(const Dialect &dialect)
{
    static QHash<const Dialect *, QString> texts;
    auto it = texts.find(&dialect);
    if (it == texts.end())
        it = texts.insert(&dialect,
                          lessonsOrderedBy(dialect, QStringLiteral("classarray.itimen, classarray.%1, trclass.%1")));
    return it.value();
}

const QString &lessonsOfTeacherSql()
{
    return lessonsOfTeacherSql(sqliteEngine().dialect());
}

const QString &lessonsOfTeacherByPeriodSql()
{
    return lessonsOfTeacherByPeriodSql(sqliteEngine().dialect());
}

} // namespace db
