#pragma once

#include "data/AddedTables.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <utility>

namespace pgtest {

// Rows for every table the office may add, in the program's spelling (the
// server's dialect says them its way): odd values that are easy to lose on
// the way (no value, quotes, several lines, keys with gaps, an order that
// is not alphabetical).
inline QList<std::pair<QString, QVariantList>> addedRows()
{
    const auto plan = QStringLiteral("insert into classplan (cclasscode, csjname, nweekly, nperday) values (?, ?, ?, ?)");
    const auto lock = QStringLiteral("insert into lessonlock (cclasscode, itimew, itimen, csjname) values (?, ?, ?, ?)");
    return {
        {plan, {"1.1", "语文", 6, 2}},
        {plan, {"1.1", "数学", 5, QVariant()}},
        {plan, {"1.1", "Art", 1, 1}},
        {lock, {"1.1", 1, 1, "语文"}},
        {lock, {"1.1", 3, 7, "数学"}},
        {"insert into teacherrule (cteacher, cweek, nmaxday, nmaxgaps) values (?, ?, ?, ?)", {"张伟", "0011", 4, QVariant()}},
        {"insert into teacherrule (cteacher, cweek, nmaxday, nmaxgaps) values (?, ?, ?, ?)", {"李娜", QVariant(), 5, 2}},
        {"insert into subjectrule (csjname, ipart, ndoubles, lapart) values (?, ?, ?, ?)", {"语文", 1, 2, 0}},
        {"insert into classrule (cclasscode, lnoholes) values (?, ?)", {"1.1", 2}},
        {"insert into blockrule (cgroup, csjname, cweek) values (?, ?, ?)", {"教研活动", "数学", "000111"}},
        {"insert into calterm (dfirst, dlast, lalternate) values (?, ?, ?)", {"2027-02-22", "2027-07-09", 1}},
        {"insert into calbell (itimen, cstart, cend) values (?, ?, ?)", {2, "08:55", "09:40"}},
        {"insert into calbell (itimen, cstart, cend) values (?, ?, ?)", {1, "08:00", "08:45"}},
        {"insert into calday (ddate, iweekday, cnote) values (?, ?, ?)", {"2027-04-05", 0, "清明节"}},
        {"insert into calday (ddate, iweekday, cnote) values (?, ?, ?)", {"2027-04-10", 1, "补 \"周一\"\n的课"}},
        {"insert into coverabsence (iid, cteacher, dfrom, dto, cperiods, creason) values (?, ?, ?, ?, ?, ?)",
         {7, "张伟", "2027-03-01", "2027-03-02", "1,2", "病假"}},
        {"insert into coverabsence (iid, cteacher, dfrom, dto, cperiods, creason) values (?, ?, ?, ?, ?, ?)",
         {9, "O'Neil", "2027-03-03", "2027-03-03", "", "事假"}},
        {"insert into coverassign (iid, ddate, itimew, itimen, cclasscode, csjname, cabsent, ikind, ccover, cnote) "
         "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {4, "2027-03-01", 1, 1, "1.1", "语文", "张伟", 0, "李娜", QVariant()}},
    };
}

} // namespace pgtest
