#pragma once

#include <QString>

namespace pg {

// The program's statements, written in the Jet and SQLite spellings, said
// the way PostgreSQL understands them:
//  - "delete * from T" deletes every row; a one-table select without an
//    order reads in insertion order ("order by id");
//  - rowid, the storage order of a row, is the identity column id;
//  - "collate nocase" is the server's case-blind collation tarnwell_ci;
//  - trim(x, char(9, 10, ...)) is btrim(x, chr(9) || chr(10) || ...);
//  - every ? is a numbered parameter $1, $2, ...;
//  - an equality (=, <>, is [not] distinct from) on a text of the school's
//    tables is also said on both sides lowered under "C", and a group by
//    such a text groups by it lowered too ("select distinct" is said as
//    such a grouping), so that texts are equal exactly
//    when the file's NOCASE takes them as equal (A-Z folded, nothing else),
//    not when the collation does (which also folds "１" to "1", other
//    alphabets' case, and ignores invisible characters).
// Text inside quotes is never touched. Translating a translated statement
// changes nothing more, so a caller may translate before handing it on.
//
// What the server finally receives (serverSql) also lists a school table's
// own columns for "select * from T" and "select id, * from T", so that the
// id stays out of sight and positions 0, 1, 2... are the table's columns
// as in the file. translate() keeps the star, where a row set puts its row
// key in front of it.
class PgDialect
{
public:
    QString translate(const QString &sql) const;
    QString serverSql(const QString &sql) const;
    QString rowKey() const { return QStringLiteral("id"); }
    QString caseBlind(const QString &expression) const;
    QString trimmed(const QString &expression) const;
};

// The collation every text column of the school uses.
inline constexpr const char *kCaseBlindCollation = "tarnwell_ci";

// The spelling a column has in the school's tables (the server folds names
// to lower case); the name itself when it is not one of them.
QString canonicalColumnName(const QString &name);

// True for the six tables of a school (any letter case).
bool isSchoolTable(const QString &name);

} // namespace pg
