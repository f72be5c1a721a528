#include "data/Lessons.h"

#include "data/Engine.h"

namespace db {

namespace {

QString lessonsOrderedBy(const Dialect &dialect, const QString &order)
{
    const QString key = dialect.rowKey();
    return QStringLiteral(
               "select trclass.cclasscode, trclass.csubject, classarray.itimew, classarray.itimen "
               "from trclass inner join classarray "
               "on classarray.cclasscode = trclass.cclasscode and classarray.csjname = trclass.csubject "
               "where trclass.cteacher = ? "
               "and exists (select 1 from teacher where %1) "
               "order by ")
               .arg(dialect.caseBlind(dialect.trimmed(QStringLiteral("teacher.cTrName")) + QStringLiteral(" = ?")))
           + order.arg(key);
}

} // namespace

QString lessonsOfTeacherSql(const Dialect &dialect)
{
    return lessonsOrderedBy(dialect, QStringLiteral("trclass.%1, classarray.%1"));
}

QString lessonsOfTeacherByPeriodSql(const Dialect &dialect)
{
    return lessonsOrderedBy(dialect, QStringLiteral("classarray.itimen, classarray.%1, trclass.%1"));
}

const QString &lessonsOfTeacherSql()
{
    static const QString sql = lessonsOfTeacherSql(sqliteEngine().dialect());
    return sql;
}

const QString &lessonsOfTeacherByPeriodSql()
{
    static const QString sql = lessonsOfTeacherByPeriodSql(sqliteEngine().dialect());
    return sql;
}

} // namespace db
