#include "data/Lessons.h"

namespace db {

namespace {

QString lessonsOrderedBy(const char *order)
{
    return QStringLiteral(
               "select trclass.cclasscode, trclass.csubject, classarray.itimew, classarray.itimen "
               "from trclass inner join classarray "
               "on classarray.cclasscode = trclass.cclasscode and classarray.csjname = trclass.csubject "
               "where trclass.cteacher = ? "
               "and exists (select 1 from teacher where trim(teacher.cTrName, "
               "char(9, 10, 11, 12, 13, 32, 133, 160, 5760, 8192, 8193, 8194, 8195, 8196, 8197, 8198, 8199, "
               "8200, 8201, 8202, 8232, 8233, 8239, 8287, 12288)) = ? collate nocase) "
               "and not exists (select 1 from trclass as earlier where earlier.cteacher = trclass.cteacher "
               "and earlier.cclasscode = trclass.cclasscode and earlier.csubject = trclass.csubject "
               "and earlier.rowid < trclass.rowid) "
               "and not exists (select 1 from classarray as earlier where earlier.cclasscode = classarray.cclasscode "
               "and earlier.itimew = classarray.itimew and earlier.itimen = classarray.itimen "
               "and earlier.csjname = classarray.csjname and earlier.rowid < classarray.rowid) "
               "order by ")
           + QLatin1String(order);
}

} // namespace

const QString &lessonsOfTeacherSql()
{
    static const QString sql = lessonsOrderedBy("trclass.rowid, classarray.rowid");
    return sql;
}

const QString &lessonsOfTeacherByPeriodSql()
{
    static const QString sql = lessonsOrderedBy("classarray.itimen, classarray.rowid, trclass.rowid");
    return sql;
}

} // namespace db
