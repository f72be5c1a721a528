#pragma once

#include <QString>

class QWidget;

namespace shell {

// At each start: today's automatic copy of the database in backups/ beside
// it, the last fourteen days kept. Takes at most a moment and never stops
// the start; returns what the office should be told, empty when all is well.
QString runDailyBackup(const QString &dbPath);

// Once the menu is up: says that today's copy was not made, and why. The
// program is already usable behind the box.
void warnAboutDailyBackup(QWidget *parent, const QString &warning);

} // namespace shell
