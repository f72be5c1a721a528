#pragma once

#include <QString>

namespace db {

// The windows keep their statements in the Jet dialect the office's files
// were written with; SQLite needs two things said differently.
//  - "delete * from T" becomes "delete from T".
//  - A select from one table with no ORDER BY gets "order by rowid", so that
//    rows come back in the order they were inserted, as Jet returned them.
QString toSqliteDialect(const QString &jetSql);

// For "select * from T [where ...]": the table T; otherwise empty. Row sets
// over such a statement can add, change and delete rows of T.
QString singleTableOfSelectAll(const QString &sql);

} // namespace db
