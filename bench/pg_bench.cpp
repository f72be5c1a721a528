// The program's operations on a PostgreSQL server beside the same statements
// sent straight through libpq (prepared, in the same transactions), over the
// loopback. Starts a throwaway cluster of its own unless --conninfo is given.
//
//   tarnwell-pg-bench [--rounds N] [--conninfo "host=127.0.0.1 port=... dbname=... user=..."]
#include "data/Connection.h"
#include "data/Lessons.h"
#include "data/Week.h"
#include "data/pg/PgDialect.h"
#include "data/pg/PgEngine.h"
#include "data/pg/PgSchema.h"
#include "data/pg/PgSession.h"
#include "domain/ClassArrangement.h"
#include "domain/TeacherWeek.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using domain::ClassArrangement;

const QStringList kSubjects{QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"), QStringLiteral("物理"),
                            QStringLiteral("化学"), QStringLiteral("生物"), QStringLiteral("历史"), QStringLiteral("地理"),
                            QStringLiteral("体育"), QStringLiteral("音乐")};

QString teacherName(int k)
{
    return QStringLiteral("教师%1").arg(k, 3, 10, QLatin1Char('0'));
}

QString classCode(int grade, int form)
{
    return QStringLiteral("%1.%2").arg(grade).arg(form);
}

ClassArrangement::Week weekOf(int seed)
{
    ClassArrangement::Week cells;
    for (int slot = 0; slot < week::kSlots; ++slot) {
        if ((slot + seed) % 7 != 0)
            cells[slot] = kSubjects.at((slot * 3 + seed) % kSubjects.size());
    }
    return cells;
}

// A full school: 12 grades of 20 classes, 400 teachers, each class's ten
// subjects taught and 43 periods a week filled.
void fillSchool(db::Connection &c)
{
    for (int k = 0; k < 400; ++k)
        c.Execute(QStringLiteral("insert into teacher (cTrName, cTrAge, cTrInfo) values (?, '40', '')"), {teacherName(k)});
    for (const QString &s : kSubjects)
        c.Execute(QStringLiteral("insert into subject (csjname) values (?)"), {s});
    ClassArrangement arrangement(c);
    int n = 0;
    for (int grade = 1; grade <= 12; ++grade) {
        for (int form = 1; form <= 20; ++form, ++n) {
            QStringList teachers;
            for (int s = 0; s < kSubjects.size(); ++s)
                teachers << teacherName((n * 7 + s * 13) % 400);
            arrangement.saveTeachers(classCode(grade, form), kSubjects, teachers);
            arrangement.saveTimetable(classCode(grade, form), weekOf(n));
        }
    }
}

// Raw libpq: each statement prepared once, then run with text values.
class Raw
{
public:
    explicit Raw(const QString &conninfo) : m_conn(PQconnectdb(conninfo.toUtf8().constData()))
    {
        if (PQstatus(m_conn) != CONNECTION_OK)
            qFatal("raw connection: %s", PQerrorMessage(m_conn));
    }
    ~Raw() { PQfinish(m_conn); }
    // Runs the prepared statement; returns the rows it gave.
    int run(const QString &sql, const QList<QByteArray> &values)
    {
        auto it = std::find(m_texts.begin(), m_texts.end(), sql);
        QByteArray name;
        if (it == m_texts.end()) {
            name = "r" + QByteArray::number(m_texts.size());
            PQclear(PQprepare(m_conn, name.constData(), sql.toUtf8().constData(), 0, nullptr));
            m_texts.push_back(sql);
        } else {
            name = "r" + QByteArray::number(int(it - m_texts.begin()));
        }
        std::vector<const char *> v;
        for (const QByteArray &b : values)
            v.push_back(b.constData());
        PGresult *r = PQexecPrepared(m_conn, name.constData(), int(v.size()), v.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
            qFatal("raw: %s", PQresultErrorMessage(r));
        const int rows = PQntuples(r);
        PQclear(r);
        return rows;
    }
    void exec(const char *sql) { PQclear(PQexec(m_conn, sql)); }

private:
    PGconn *m_conn;
    std::vector<QString> m_texts;
};

QString server(const QString &programSql)
{
    return pg::PgDialect().serverSql(programSql);
}

struct Figure
{
    double medianUs = 0;
};

Figure timeIt(int rounds, const std::function<void(int)> &step)
{
    std::vector<double> us;
    us.reserve(rounds);
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        step(i);
        us.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2]};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int rounds = 300;
    QString conninfo;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds"))
            rounds = args[i + 1].toInt();
        if (args[i] == QLatin1String("--conninfo"))
            conninfo = args[i + 1];
    }

    QTemporaryDir state;
    const QString script = QStringLiteral(TARNWELL_PG_CLUSTER_SCRIPT);
    bool ownCluster = conninfo.isEmpty();
    if (ownCluster) {
        if (QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("start"), state.path()}) != 0)
            qFatal("could not start a cluster with %s", qPrintable(script));
        const auto read = [&](const char *name) {
            QFile f(QDir(state.path()).filePath(QString::fromLatin1(name)));
            f.open(QIODevice::ReadOnly);
            return QString::fromUtf8(f.readAll()).trimmed();
        };
        // Over 127.0.0.1 with the cluster's password in a password file.
        const QString pgpass = QDir(state.path()).filePath(QStringLiteral("pgpass"));
        QFile pass(pgpass);
        pass.open(QIODevice::WriteOnly);
        pass.write(QStringLiteral("127.0.0.1:%1:*:tarnwell:%2\n").arg(read("port"), read("password")).toUtf8());
        pass.close();
        pass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        qputenv("PGPASSFILE", pgpass.toUtf8());
        auto admin = pg::PgSession::open(read("conninfo"));
        admin->execute(QStringLiteral("create database bench encoding 'UTF8' template template0"));
        conninfo = read("tcp-conninfo").replace(QStringLiteral("dbname=postgres"), QStringLiteral("dbname=bench"));
        auto school = pg::PgSession::open(conninfo);
        pg::createServerSchema(*school);
    }

    int status = 0;
    {
        pg::installServerEngine();
        db::Connection c;
        c.Open(QStringLiteral("provider=PostgreSQL; server=") + conninfo);
        if (ownCluster) {
            QElapsedTimer t;
            t.start();
            fillSchool(c);
            std::printf("full school written (240 classes, 400 teachers) in %.1f s\n", t.elapsed() / 1000.0);
        }
        Raw raw(conninfo);
        ClassArrangement arrangement(c);
        const domain::TeacherWeek teachers(c);
        const auto &st = ClassArrangement::statements();
        const QString storedTeachers = server(QStringLiteral("select csubject, cteacher from trclass where cclasscode = ? order by rowid"));
        const QString storedSlots = server(QStringLiteral("select itimew, itimen, csjname from classarray where cclasscode = ? order by rowid"));
        const auto codeOf = [](int i) { return classCode(i % 12 + 1, i / 12 % 20 + 1); };

        const Figure viewDomain = timeIt(rounds, [&](int i) { arrangement.load(codeOf(i), kSubjects); });
        const Figure viewRaw = timeIt(rounds, [&](int i) {
            const QByteArray code = codeOf(i).toUtf8();
            for (const QString &s : kSubjects)
                raw.run(server(st.teacherOfSubject), {code, s.toUtf8()});
            for (int slot = 0; slot < week::kSlots; ++slot)
                raw.run(server(st.subjectOfSlot),
                        {code, QByteArray::number(week::weekdayOfSlot(slot)), QByteArray::number(week::periodOfSlot(slot))});
            raw.run(storedTeachers, {code});
            raw.run(storedSlots, {code});
        });

        const Figure saveDomain = timeIt(rounds, [&](int i) {
            arrangement.remember(codeOf(i));
            arrangement.saveTimetable(codeOf(i), weekOf(i + 1));
        });
        const Figure saveRaw = timeIt(rounds, [&](int i) {
            const QByteArray code = codeOf(i).toUtf8();
            raw.run(storedSlots, {code});
            raw.exec("begin");
            raw.run(QStringLiteral("select pg_advisory_xact_lock(hashtext($1))"), {"classarray:" + code.toLower()});
            raw.run(storedSlots, {code});
            raw.run(server(st.deleteSlots), {code});
            const ClassArrangement::Week cells = weekOf(i + 2);
            for (int slot = 0; slot < week::kSlots; ++slot) {
                if (!cells[slot].isEmpty())
                    raw.run(server(st.insertSlot) + QStringLiteral(" returning id"),
                            {code, QByteArray::number(week::weekdayOfSlot(slot)),
                             QByteArray::number(week::periodOfSlot(slot)), cells[slot].toUtf8()});
            }
            raw.run(storedSlots, {code});
            raw.exec("commit");
        });

        const QString lessons = server(db::lessonsOfTeacherSql(c.session().dialect()));
        const Figure queryDomain = timeIt(rounds, [&](int i) { teachers.lessons(teacherName(i % 400)); });
        const Figure queryRaw = timeIt(rounds, [&](int i) {
            const QByteArray name = teacherName(i % 400).toUtf8();
            raw.run(lessons, {name, name});
        });

        std::printf("\n%-28s %12s %12s %7s\n", "operation (median of rounds)", "program µs", "libpq µs", "ratio");
        const auto line = [&](const char *what, const Figure &d, const Figure &r) {
            std::printf("%-28s %12.0f %12.0f %7.2f\n", what, d.medianUs, r.medianUs, d.medianUs / r.medianUs);
            if (d.medianUs / r.medianUs > 1.5 || d.medianUs > 10000)
                status = 1;
        };
        line("View of a class", viewDomain, viewRaw);
        line("Save of a class timetable", saveDomain, saveRaw);
        line("teacher query", queryDomain, queryRaw);
        std::printf("\n%d rounds each over %s; the bar is a ratio of at most 1.5 and under 10 ms.\n", rounds,
                    qPrintable(conninfo));
    }
    if (ownCluster)
        QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("stop"), state.path()});
    return status;
}
