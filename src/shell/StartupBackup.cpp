#include "shell/StartupBackup.h"

#include "backup/Backup.h"
#include "shell/UiServices.h"

namespace shell {

namespace {

// Long enough for a school's database on an ordinary disk; a copy that takes
// longer is given up and tried again at the next start.
constexpr int kBudgetMs = 1500;

} // namespace

QString runDailyBackup(const QString &dbPath)
{
    backup::DailyOptions options;
    options.budgetMs = kBudgetMs;
    return backup::dailyBackup(dbPath, options).warning;
}

void warnAboutDailyBackup(QWidget *parent, const QString &warning)
{
    if (!warning.isEmpty())
        MsgBox(parent, warning, MsgButtons::Ok, MsgIcon::Warning, QStringLiteral("自动备份"));
}

} // namespace shell
