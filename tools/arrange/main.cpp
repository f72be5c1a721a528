// Proposes the classes' weeks and writes them into a folder's database,
// with the same reading, checks and writing as the 自动排课 window (for an
// overnight run, or on the server through the folder's connection setting).
//
//   tarnwell-arrange FOLDER --scope school|grade N|class G.C [--limit SECONDS]
//
// Prints the week's cost; exits 0 when a week was written (or nothing was
// left to fill), 1 when none was (saying why no week exists, or that the
// time ran out without showing it), 2 for a wrong command line.

#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/ServerSeat.h"
#include "planning/AutoArrange.h"
#include "planning/ClassPlanStore.h"
#include "planning/Solver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

void say(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

int fail(const QString &text)
{
    std::fprintf(stderr, "tarnwell-arrange: %s\n", qPrintable(text));
    return 1;
}

int usage()
{
    std::fprintf(stderr, "usage: tarnwell-arrange FOLDER --scope school|grade N|class G.C [--limit SECONDS]\n");
    return 2;
}

QString costText(const planning::WeekCost &cost)
{
    return QStringLiteral("空节 %1，第 8 节后的课 %2，教师空档 %3（一天最多 %4），教师连上最多 %5 节，"
                          "教师只上一节的日子 %6，同一节次三天以上 %7，主科第 6 节后 %8，连排 %9，"
                          "未满足的意愿 %10")
        .arg(cost.holes)
        .arg(cost.late)
        .arg(cost.teacherGaps)
        .arg(cost.maxGapsADay)
        .arg(cost.longestRun)
        .arg(cost.oneLessonDays)
        .arg(cost.stripes)
        .arg(cost.mainLate)
        .arg(cost.inARow)
        .arg(cost.wishesUnmet());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString folder;
    planning::Scope scope = planning::Scope::School;
    QString key;
    bool scoped = false;
    qint64 limitMs = 60'000;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--scope") && i + 1 < args.size()) {
            const QString what = args.at(++i);
            scoped = true;
            if (what == QLatin1String("school")) {
                scope = planning::Scope::School;
            } else if ((what == QLatin1String("grade") || what == QLatin1String("class")) && i + 1 < args.size()) {
                scope = what == QLatin1String("grade") ? planning::Scope::Grade : planning::Scope::Class;
                key = args.at(++i).trimmed();
            } else {
                return usage();
            }
        } else if (arg == QLatin1String("--limit") && i + 1 < args.size()) {
            bool ok = false;
            const double seconds = args.at(++i).toDouble(&ok);
            if (!ok || seconds <= 0)
                return usage();
            limitMs = qint64(seconds * 1000);
        } else if (!arg.startsWith(QLatin1Char('-')) && folder.isEmpty()) {
            folder = QDir(arg).absolutePath();
        } else {
            return usage();
        }
    }
    if (folder.isEmpty() || !scoped || (scope != planning::Scope::School && key.isEmpty()))
        return usage();

    // The database is never made here: without one (or a server setting)
    // there is nothing to arrange.
    if (db::serverDescriptionFor(folder).isEmpty() && db::databaseSpellings(folder).isEmpty())
        return fail(QStringLiteral("找不到数据库：%1").arg(QDir::toNativeSeparators(db::databaseFilePath(folder))));
    const QString unavailable = planning::solverUnavailable();
    if (!unavailable.isEmpty())
        return fail(unavailable);

    try {
        db::Connection connection;
        connection.Open(db::windowConnectionString(folder));
        planning::ClassPlanStore store(connection);
        if (!store.hasTable())
            return fail(QStringLiteral("数据库中还没有课时设置，没有排课。"));
        const planning::SolverInput input = planning::readArrangement(connection, scope, key);
        if (input.classes.isEmpty())
            return fail(QStringLiteral("没有要排的班级（没有课时设置），数据库没有改动。"));
        say(QStringLiteral("排课：%1 个班，时限 %2 秒").arg(input.classes.size()).arg(limitMs / 1000.0));
        planning::SolveOptions options;
        options.timeLimitMs = limitMs;
        const planning::SolveResult result = planning::solve(input, options);
        using Status = planning::SolveResult::Status;
        // Out of time is not the same as impossible: only a proof is called so.
        if (result.status == Status::TimedOut || result.status == Status::Cancelled)
            return fail(QStringLiteral("%1 秒内没有找到完整的方案，也没有查出排不下的原因（不一定排不下），"
                                       "数据库没有改动。可以用 --limit 放宽时限再试。")
                            .arg(limitMs / 1000.0));
        if (!result.proposed())
            return fail(QStringLiteral("课时计划排不下，数据库没有改动：\n") + result.unmetText());
        if (result.placedCount() == 0) {
            say(QStringLiteral("课时计划都已排满，没有要填的空位。"));
            return 0;
        }
        const planning::ProposalCheck check = planning::checkProposal(input, result.proposals);
        if (check.clashes != 0 || check.unmet != 0 || check.rulesBroken != 0)
            return fail(QStringLiteral("方案未通过检查（冲突 %1，未满足的计划 %2，违反的规则 %3），数据库没有改动。")
                            .arg(check.clashes)
                            .arg(check.unmet)
                            .arg(check.rulesBroken));
        const QString backup = input.classes.size() > 1 ? planning::backupBeforeWrite(connection) : QString();
        planning::writeProposal(connection, input, result.proposals);
        connection.Close();
        say(QStringLiteral("已写入 %1 个班的课表，共 %2 节课，用时 %3 秒。")
                .arg(input.classes.size())
                .arg(result.placedCount())
                .arg(result.elapsedMs / 1000.0, 0, 'f', 1));
        say(costText(result.cost));
        if (!backup.isEmpty())
            say(QStringLiteral("写入前的数据库已备份为：%1").arg(QDir::toNativeSeparators(backup)));
        return 0;
    } catch (const planning::StaleClass &stale) {
        return fail(stale.userMessage());
    } catch (const db::DbError &error) {
        return fail(error.userMessage() + QStringLiteral("\n数据库没有改动。"));
    }
}
