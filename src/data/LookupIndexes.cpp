#include "data/LookupIndexes.h"

#include "data/Engine.h"

namespace db {

namespace {

struct LookupIndex
{
    const char *name;
    const char *table;
};

constexpr LookupIndex kTrimmedName{"teacher_by_trimmed_name", "teacher"};

} // namespace

QStringList lookupIndexSql(const Dialect &dialect)
{
    return {QStringLiteral("create index if not exists %1 on %2 (%3)")
                .arg(QLatin1String(kTrimmedName.name), QLatin1String(kTrimmedName.table),
                     dialect.caseBlind(dialect.trimmed(QStringLiteral("cTrName"))))};
}

void addMissingLookupIndexes(Session &session) noexcept
{
    try {
        // A read first: a file that has the index is never written to.
        Query &present = session.run(
            QStringLiteral("select count(*) from sqlite_master where type = 'index' and name = ?"),
            {QLatin1String(kTrimmedName.name)});
        const bool have = present.next() && present.value(0).toLongLong() > 0;
        present.finish();
        if (have)
            return;
        // Another seat writing must not hold up the opening: try once, and
        // leave it to a later opening.
        Query &wait = session.run(QStringLiteral("PRAGMA busy_timeout"));
        const int timeout = wait.next() ? wait.value(0).toInt() : 0;
        wait.finish();
        session.run(QStringLiteral("PRAGMA busy_timeout = 0")).finish();
        try {
            for (const QString &statement : lookupIndexSql(session.dialect()))
                session.run(statement).finish();
        } catch (...) {
            // The lookups still answer without it.
        }
        session.run(QStringLiteral("PRAGMA busy_timeout = %1").arg(timeout)).finish();
    } catch (...) {
        // As above: the index is a help, never a condition of opening.
    }
}

} // namespace db
