#pragma once

#include <QStringList>

namespace db {

class Dialect;
class Session;

// Indexes beyond the file's original ones that keep a lookup off a full
// scan; each is `create index if not exists`. The staff name trimmed and
// compared case-blind, as the lesson statement tests it, is one of them: the
// text must be the very expression that statement compares, so both are
// built from the dialect.
QStringList lookupIndexSql(const Dialect &dialect);

// Adds the ones a file lacks. Only an index, never a table, and only where
// the file can take it: a read-only, locked or full file is opened as it is,
// slower for the lookups but otherwise unchanged. Never throws.
void addMissingLookupIndexes(Session &session) noexcept;

} // namespace db
