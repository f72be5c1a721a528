#include "data/Lessons.h"

#include "data/Engine.h"

#include <QHash>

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
