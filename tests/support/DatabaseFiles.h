#pragma once

#include <QString>
#include <QStringList>

// Looks into a database file from outside the program: each call opens a
// connection of its own and closes it again, so the file is left as found.

// Every row of the four working tables, in table order, as
// "table|value|value…" (nulls as "<null>"); with the integrity check's
// answer when asked for.
QStringList contentsOf(const QString &path, QString *integrity = nullptr);

// The integrity check's answer ("ok" for a sound file).
QString integrityOf(const QString &path);

// Runs one statement on the file; true when it opened and ran.
bool runOn(const QString &path, const QString &sql);

// True when the file system refuses us writing to path; false when we
// run with rights that ignore permissions (root), so that tests relying
// on a read-only folder can skip.
bool permissionsBindUs(const QString &path);
