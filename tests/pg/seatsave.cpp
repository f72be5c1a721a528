// One seat of the program saving a class's week, for the test of two seats
// on different systems (twoseats.sh): it opens the school as a server seat
// does, reads the class as 课程安排's 查看 does, says what it read, waits to
// be told to go on, and saves the week with SUBJECT in Monday's first period.
//
//   tarnwell-seatsave CONNINFO CLASS SUBJECT FOLDER NAME
//
// FOLDER/NAME.read gets the subject read for that period; FOLDER/NAME.go,
// made by the test, lets the save go on; FOLDER/NAME.result then holds
// "saved", or "refused" and the message the user would see. Exit code 0 for
// either; 1 when the seat could not do its part at all.
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Week.h"
#include "data/pg/PgEngine.h"
#include "domain/ClassArrangement.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cstdio>

namespace {

bool writeText(const QString &path, const QString &text)
{
    // Written beside, then renamed: the test never reads half a file.
    QFile file(path + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        return false;
    file.close();
    QFile::remove(path);
    return QFile::rename(file.fileName(), path);
}

int fail(const QString &what)
{
    std::fprintf(stderr, "tarnwell-seatsave: %s\n", what.toUtf8().constData());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 5)
        return fail(QStringLiteral("usage: tarnwell-seatsave CONNINFO CLASS SUBJECT FOLDER NAME"));
    const QString &conninfo = args.at(0), &classCode = args.at(1), &subject = args.at(2);
    const QDir folder(args.at(3));
    const QString &name = args.at(4);
    const int firstPeriod = week::slotOf(1, 1);
    try {
        pg::installServerEngine();
        db::Connection connection;
        connection.Open(QStringLiteral("provider=PostgreSQL; server=") + conninfo);
        domain::ClassArrangement arrangement(connection);
        domain::ClassArrangement::Week cells = arrangement.weekOf(classCode);
        if (!writeText(folder.filePath(name + QStringLiteral(".read")), cells[firstPeriod]))
            return fail(QStringLiteral("cannot write in %1").arg(folder.path()));
        // The test decides when this seat saves; it gives up on a test gone.
        QDeadlineTimer wait(120000);
        while (!QFile::exists(folder.filePath(name + QStringLiteral(".go")))) {
            if (wait.hasExpired())
                return fail(QStringLiteral("never told to save"));
            QThread::msleep(20);
        }
        cells[firstPeriod] = subject;
        QString result;
        try {
            arrangement.saveTimetable(classCode, cells);
            result = QStringLiteral("saved");
        } catch (const db::DbError &e) {
            if (e.kind() != db::DbError::Kind::Stale)
                throw;
            result = QStringLiteral("refused ") + e.userMessage();
        }
        if (!writeText(folder.filePath(name + QStringLiteral(".result")), result))
            return fail(QStringLiteral("cannot write in %1").arg(folder.path()));
    } catch (const db::DbError &e) {
        return fail(e.userMessage());
    }
    return 0;
}
