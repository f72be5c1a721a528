// Measures the clash operations on a full school and on one ten times
// larger, against the same statements run straight on SQLite: once with a
// few double bookings, as schools have them, and once with nearly every
// lesson in one. The whole-school reads run a part of the staff names at a
// time (the progress dialog's steps); the raw side runs the same parts.
//
//   tarnwell-clash-bench [--quick]
//
// Prints microseconds per operation (ours, raw SQLite, ratio).

#include "SchoolGenerator.h"

#include "clashes/Clashes.h"
#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/Recordset.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

double g_minSeconds = 0.3;

// Microseconds per call, over at least g_minSeconds.
double timeIt(const std::function<void()> &op)
{
    op(); // warm the statement caches
    QElapsedTimer timer;
    timer.start();
    qint64 rounds = 0;
    do {
        op();
        ++rounds;
    } while (timer.nsecsElapsed() < qint64(g_minSeconds * 1e9));
    return timer.nsecsElapsed() / 1000.0 / double(rounds);
}

// One statement prepared once on SQLite's C API; run() binds and steps
// through every row, returning the row count.
class RawStatement
{
public:
    RawStatement(sqlite3 *db, const QString &sql)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~RawStatement() { sqlite3_finalize(m_stmt); }
    RawStatement(const RawStatement &) = delete;
    RawStatement &operator=(const RawStatement &) = delete;

    int run(const QVariantList &params)
    {
        sqlite3_reset(m_stmt);
        for (int i = 0; i < params.size(); ++i) {
            if (params.at(i).typeId() == QMetaType::Int) {
                sqlite3_bind_int(m_stmt, i + 1, params.at(i).toInt());
            } else {
                m_scratch[i] = params.at(i).toString().toUtf8();
                sqlite3_bind_text(m_stmt, i + 1, m_scratch[i].constData(), int(m_scratch[i].size()), SQLITE_STATIC);
            }
        }
        int rows = 0;
        while (sqlite3_step(m_stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(m_stmt); ++c)
                sqlite3_column_text(m_stmt, c);
            ++rows;
        }
        return rows;
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
    QByteArray m_scratch[8];
};

struct Row
{
    const char *name;
    double ours;
    double raw; // < 0: none
};

QList<Row> measure(const QString &folder, const School &school)
{
    db::Connection conn;
    conn.Open(db::windowConnectionString(folder));
    clashes::Clashes clashes(conn);
    sqlite3 *raw = nullptr;
    if (sqlite3_open_v2(db::databaseFilePath(folder).toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK)
        throw std::runtime_error("cannot open the database");
    const auto &sql = clashes::Clashes::statements();
    RawStatement staffExact(raw, sql.staffExact);
    RawStatement lessonsAtSlot(raw, sql.lessonsAtSlot);
    RawStatement lessonsElsewhere(raw, sql.lessonsElsewhere);
    RawStatement staffNames(raw, sql.staffNames);
    RawStatement clashCandidates(raw, sql.clashCandidates);
    RawStatement freeStaff(raw, sql.freeStaff);

    // The whole-school reads go through the staff names in parts, as the
    // domain cuts them: the raw side reads the names and runs each part.
    auto partsOfStaff = [&] {
        QStringList names;
        for (db::Recordset r = conn.Execute(sql.staffNames); !r.eof(); r.MoveNext())
            names << r.text(0);
        QList<QPair<QString, QString>> parts;
        const qsizetype size = std::max<qsizetype>(1, (names.size() + 39) / 40);
        for (qsizetype i = 0; i < names.size(); i += size)
            parts.append({names.at(i), names.at(std::min(names.size(), i + size) - 1)});
        return parts;
    };
    const auto parts = partsOfStaff();

    const QString teacher = school.busyTeacher;
    const QString classCode = school.classCodes.first();

    // The week of the first class as the arrangement window would show it.
    QList<clashes::SubjectTeacher> teachers;
    for (db::Recordset r = conn.Execute(QStringLiteral("select csubject, cteacher from trclass where cclasscode = ? "
                                                       "order by rowid"),
                                        {classCode});
         !r.eof(); r.MoveNext())
        teachers.append({r.text(0), r.text(1)});
    std::array<QString, clashes::kSlots> week;
    for (db::Recordset r = conn.Execute(QStringLiteral("select itimew, itimen, csjname from classarray "
                                                       "where cclasscode = ? order by rowid"),
                                        {classCode});
         !r.eof(); r.MoveNext())
        week.at(clashes::slotOf(r.value(0).toInt(), r.value(1).toInt())) = r.text(2);

    QList<Row> rows;
    rows.append({"live check, one slot",
                 timeIt([&] { clashes.elsewhere(teacher, 2, 1, classCode); }),
                 timeIt([&] {
                     staffExact.run({teacher});
                     lessonsAtSlot.run({2, 1, teacher, classCode});
                 })});
    rows.append({"live check, class week",
                 timeIt([&] { clashes.weekClashes(classCode, teachers, week); }),
                 timeIt([&] {
                     for (const clashes::SubjectTeacher &t : teachers) {
                         staffExact.run({t.teacher});
                         lessonsElsewhere.run({t.teacher, classCode});
                     }
                 })});
    // What the arrangement window pays per edit: the week checked again with
    // the teachers' lessons already read at load. No statement runs.
    clashes::WeekCheck check(clashes, classCode);
    rows.append({"live check, after an edit", timeIt([&] { check.clashes(teachers, week); }), -1});
    rows.append({"whole-school clash list", timeIt([&] { clashes.schoolClashes(); }), timeIt([&] {
                     staffNames.run({});
                     for (const auto &part : parts)
                         clashCandidates.run({part.first, part.second});
                 })});
    // What the window pays for its progress dialog's steps: a callback per part.
    rows.append({"clash list, with progress",
                 timeIt([&] { clashes.schoolClashes([](int, int) { return true; }); }), -1});
    rows.append({"free teachers, one slot", timeIt([&] { clashes.freeTeachers(2, 1); }), timeIt([&] {
                     staffNames.run({});
                     for (const auto &part : parts)
                         freeStaff.run({part.first, part.second, 2, 2, 1, 1});
                 })});

    std::fprintf(stderr, "  (%lld clash rows, %lld free teachers at Tuesday period 1)\n",
                 qlonglong(clashes.schoolClashes().size()), qlonglong(clashes.freeTeachers(2, 1).size()));
    sqlite3_close(raw);
    conn.Close();
    return rows;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            g_minSeconds = 0.02;
    }
    try {
        struct Run
        {
            const char *label;
            SchoolShape shape;
            QTemporaryDir dir;
            QList<Row> rows;
        };
        Run runs[] = {
            {"school", {12, 20, 300, true}, {}, {}},
            {"x10", {12, 200, 3000, true}, {}, {}},
            {"all-clash", {12, 20, 300, false}, {}, {}},
            {"all-clash x10", {12, 200, 3000, false}, {}, {}},
        };
        for (Run &run : runs) {
            std::fprintf(stderr, "%s: %d x %d classes, %d teachers...\n", run.label, run.shape.grades,
                         run.shape.classesPerGrade, run.shape.teachers);
            const School school = generateSchool(run.dir.path(), run.shape);
            run.rows = measure(run.dir.path(), school);
        }
        for (int pair = 0; pair < 2; ++pair) {
            const Run &a = runs[2 * pair];
            const Run &b = runs[2 * pair + 1];
            std::printf("%-26s | %12s %10s %6s | %12s %10s %6s\n", "microseconds per operation",
                        (std::string(a.label) + " ours").c_str(), "raw", "ratio",
                        (std::string(b.label) + " ours").c_str(), "raw", "ratio");
            for (int i = 0; i < a.rows.size(); ++i) {
                if (a.rows[i].raw < 0) {
                    std::printf("%-26s | %12.1f %10s %6s | %12.1f %10s %6s\n", a.rows[i].name, a.rows[i].ours, "-",
                                "-", b.rows[i].ours, "-", "-");
                    continue;
                }
                std::printf("%-26s | %12.1f %10.1f %6.2f | %12.1f %10.1f %6.2f\n", a.rows[i].name, a.rows[i].ours,
                            a.rows[i].raw, a.rows[i].ours / a.rows[i].raw, b.rows[i].ours, b.rows[i].raw,
                            b.rows[i].ours / b.rows[i].raw);
            }
            std::printf("\n");
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
