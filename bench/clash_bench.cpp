// Measures the clash operations on a full school and on one ten times
// larger, against the same statements run straight on SQLite: once with a
// few double bookings, as schools have them, and once with nearly every
// lesson in one. The whole-school reads run a part of the staff names at a
// time (the progress dialog's steps); the raw side runs the same parts.
//
//   tarnwell-clash-bench [--quick] [--views]
//
// --quick: shorter timings and no hundredfold school; --views: only the
// whole-school views (first open against the ordered-merge floor, second
// open, a refresh after one class saved), min and median of five rounds.
//
// Prints microseconds per operation (ours, raw SQLite, ratio).

#include "SchoolGenerator.h"

#include "clashes/Clashes.h"
#include "clashes/SchoolPicture.h"
#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Transaction.h"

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
#include <unordered_map>
#include <vector>

namespace {

// Doubles as the mark of a quick run: main lowers it to 0.02 for --quick and later adds the
// hundredfold school only while it is above 0.1. Moving either value across 0.1 changes which
// schools are measured, not just how long each timing lasts.
double g_minSeconds = 0.3;

// Microseconds per call, over at least g_minSeconds.
double timeIt(const std::function<void()> &op)
{
    op(); // warm the statement caches
    QElapsedTimer timer;
    timer.start();
    qint64 rounds = 0;
    // Testing the clock after the call gives at least one timed round, so the division below has a
    // non-zero divisor. An operation of 1 ms runs about 300 rounds at the default setting; one
    // that takes longer than the minimum is timed once, after its warming call.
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
    // SQLite compiles from its own copy of the text, so the UTF-8 buffer may go out of scope here.
    // When preparing fails the destructor does not run, but SQLite has then set the handle to null
    // and there is nothing to finalize.
    RawStatement(sqlite3 *db, const QString &sql)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~RawStatement() { sqlite3_finalize(m_stmt); }
    // The object owns its statement handle; a copy would finalize the same handle a second time.
    RawStatement(const RawStatement &) = delete;
    RawStatement &operator=(const RawStatement &) = delete;

    // Parameters are bound by position, at most eight of them because m_scratch has eight entries.
    // A QVariant holding an int is bound as an integer and anything else as text, so callers pass
    // weekday and period as plain ints.
    int run(const QVariantList &params)
    {
        // The statement must be reset before binding, since SQLite refuses new values on one that
        // has been stepped and not reset. Reset keeps the old bindings, so each run has to pass
        // the full parameter list again.
        sqlite3_reset(m_stmt);
        for (int i = 0; i < params.size(); ++i) {
            if (params.at(i).typeId() == QMetaType::Int) {
                sqlite3_bind_int(m_stmt, i + 1, params.at(i).toInt());
            } else {
                m_scratch[i] = params.at(i).toString().toUtf8();
                // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the bytes
                // have to outlive the stepping below. That is why they sit in a member and not in
                // a local of this loop.
                sqlite3_bind_text(m_stmt, i + 1, m_scratch[i].constData(), int(m_scratch[i].size()), SQLITE_STATIC);
            }
        }
        int rows = 0;
        while (sqlite3_step(m_stmt) == SQLITE_ROW) {
            // Asking for each column as text makes the raw side pay for decoding the values, not
            // just for finding the rows.
            for (int c = 0; c < sqlite3_column_count(m_stmt); ++c)
                sqlite3_column_text(m_stmt, c);
            ++rows;
        }
        return rows;
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
    // One buffer per parameter position. The longest list bound in this benchmark is the six
    // values of freeStaff.
    QByteArray m_scratch[8];
};

struct Row
{
    const char *name;
    double ours;
    double raw; // < 0: none
};

// Our side works through conn and the raw side through a second, read-only handle on the same
// database file. The raw statements take their SQL from Clashes::statements(), so both sides run
// the same text and the ratio shows what our layer adds. The row order matters: main prints two
// schools side by side by index.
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
        // Rounds up, so there are at most 40 parts: 300 names give (300 + 39) / 40 = 8 names a
        // part and 38 parts, 3000 names give 75 a part and 40 parts. No names give no parts.
        const qsizetype size = std::max<qsizetype>(1, (names.size() + 39) / 40);
        // Each part is a pair of inclusive bounds, its first and last name. With 300 names the
        // last part starts at 296 and is cut to end at 299, so it holds four names instead of
        // eight.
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
    // Slots without a row keep a null string, and a later row for the same slot replaces the
    // earlier one. A slot index outside the array makes at() throw, which ends the benchmark
    // through the handler in main.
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
    // The raw side runs two statements for each subject and teacher of the class, so its cost
    // grows with the length of that list and not with the number of filled slots.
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
    // The raw side pays for reading the names and for one statement per part, but not for cutting
    // the list, because the bounds were worked out before the timing began.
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

    // These counts go to stderr so that the table on stdout stays clean. They come from two
    // further calls outside the timings.
    std::fprintf(stderr, "  (%lld clash rows, %lld free teachers at Tuesday period 1)\n",
                 qlonglong(clashes.schoolClashes().size()), qlonglong(clashes.freeTeachers(2, 1).size()));
    sqlite3_close(raw);
    conn.Close();
    return rows;
}


// The whole-school views as the office meets them, each figure paired with
// its floor in the same round and given as min / median over the rounds.
struct Spread
{
    double min = 0;
    double median = 0;
};

// Takes its own copy because sorting would disturb the order of the rounds. The list must not be
// empty. With five rounds the median is index 2, the third smallest; an even count would give the
// upper of the two middle values.
Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

// The floor of a first open: trclass and classarray read once through the
// C API in the order of their (class, subject) indexes and merged, every
// column's text touched; the lessons of each teacher counted.
double floorRead(sqlite3 *raw)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *t = nullptr;
    sqlite3_stmt *a = nullptr;
    sqlite3_prepare_v2(raw, "select cclasscode, csubject, cteacher from trclass order by cclasscode, csubject", -1, &t,
                       nullptr);
    sqlite3_prepare_v2(raw, "select cclasscode, csjname, itimew, itimen from classarray order by cclasscode, csjname",
                       -1, &a, nullptr);
    std::unordered_map<std::string, int> perTeacher;
    // Copies both texts, because the pointers from sqlite3_column_text last only until the
    // statement is stepped again.
    auto key = [](sqlite3_stmt *s) {
        return std::pair<std::string, std::string>(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)),
                                                   reinterpret_cast<const char *>(sqlite3_column_text(s, 1)));
    };
    bool moreT = sqlite3_step(t) == SQLITE_ROW;
    bool moreA = sqlite3_step(a) == SQLITE_ROW;
    // Stops as soon as either side runs out: what is left of the other can no longer match and is
    // not read.
    while (moreT && moreA) {
        const auto kt = key(t);
        const auto ka = key(a);
        // Compares the class first and the subject only when the classes are equal, ignoring ASCII
        // case. The merge finds its matches only if both statements deliver their rows in this
        // same order.
        const int c = sqlite3_stricmp(kt.first.c_str(), ka.first.c_str()) != 0
                          ? sqlite3_stricmp(kt.first.c_str(), ka.first.c_str())
                          : sqlite3_stricmp(kt.second.c_str(), ka.second.c_str());
        if (c < 0) {
            moreT = sqlite3_step(t) == SQLITE_ROW;
        } else if (c > 0) {
            moreA = sqlite3_step(a) == SQLITE_ROW;
        } else {
            // Adding weekday and period makes SQLite decode both columns; a lesson at 2, 1 adds 3.
            // The totals stand for the work of grouping by teacher and are not read afterwards.
            perTeacher[reinterpret_cast<const char *>(sqlite3_column_text(t, 2))] +=
                sqlite3_column_int(a, 2) + sqlite3_column_int(a, 3);
            // Only the lesson side moves on a match, so that the next lesson of the same class and
            // subject meets the same trclass row. That row is left behind once a lesson with a
            // greater key comes up.
            moreA = sqlite3_step(a) == SQLITE_ROW;
        }
    }
    sqlite3_finalize(t);
    sqlite3_finalize(a);
    return timer.nsecsElapsed() / 1e6;
}

// Runs the operation once with no warming call, unlike timeIt: a first open can only be measured
// once, and a warming call would use it up.
double ms(const std::function<void()> &op)
{
    QElapsedTimer timer;
    timer.start();
    op();
    return timer.nsecsElapsed() / 1e6;
}

// One class's week saved by another window: its slot rows rewritten in
// one transaction, two lessons swapped.
void saveOneClass(db::Connection &other, const QString &classCode, int round)
{
    // Delete and inserts share one transaction, so another connection sees the old week or the new
    // one, not a class with its lessons missing.
    db::Transaction tx(other);
    QList<QVariantList> rows;
    for (db::Recordset r = other.Execute(QStringLiteral("select itimew, itimen, csjname from classarray "
                                                        "where cclasscode = ? order by rowid"),
                                         {classCode});
         !r.eof(); r.MoveNext())
        rows.append({r.value(0), r.value(1), r.text(2)});
    // The modulo wraps the pair round the end: with 50 rows, round 49 swaps the last row with the
    // first. A class with fewer than two rows is written back unchanged.
    if (rows.size() > 1)
        std::swap(rows[round % rows.size()][2], rows[(round + 1) % rows.size()][2]);
    other.Execute(QStringLiteral("delete from classarray where cclasscode = ?"), {classCode});
    // The insert names no columns, so the values must follow the table's own order: class,
    // weekday, period, subject.
    for (const QVariantList &r : rows)
        other.Execute(QStringLiteral("insert into classarray values (?, ?, ?, ?)"), {classCode, r[0], r[1], r[2]});
    tx.commit();
}

// The steps of a round build on each other and must keep their order: each first open follows
// forgetAll, the second opens follow the first, and each refresh follows a save. Connections are
// opened outside the timed calls, so the figures cover the reads alone. At least one round is
// needed, because spread cannot take an empty list.
void measureViews(const char *label, const QString &folder, const School &school, int rounds)
{
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(db::databaseFilePath(folder).toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::vector<double> first, floor, clashSecond, freeFirst, freeSecond, freeSlot, refresh, freeRefresh;
    // Saves go through a connection of their own, so the measured connection meets them as changes
    // made from outside.
    db::Connection writer;
    writer.Open(db::windowConnectionString(folder));
    for (int round = 0; round < rounds; ++round) {
        clashes::SchoolPicture::forgetAll();
        {
            db::Connection conn;
            conn.Open(db::windowConnectionString(folder));
            clashes::Clashes c(conn);
            floor.push_back(floorRead(raw));
            first.push_back(ms([&] { c.schoolClashes([](int, int) { return true; }); }));
        }
        {
            // The window opened again: a connection of its own.
            db::Connection conn;
            conn.Open(db::windowConnectionString(folder));
            clashes::Clashes c(conn);
            clashSecond.push_back(ms([&] { c.schoolClashes([](int, int) { return true; }); }));
        }
        // Forgets again so that the first free-teachers read does not profit from the clash lists
        // just made.
        clashes::SchoolPicture::forgetAll();
        {
            db::Connection conn;
            conn.Open(db::windowConnectionString(folder));
            clashes::Clashes c(conn);
            freeFirst.push_back(ms([&] { c.freeTeachers(2, 1, [](int, int) { return true; }); }));
        }
        // This connection and its Clashes object stay for the rest of the round, so the reads
        // after each save are made by an object that has already answered earlier ones.
        db::Connection conn;
        conn.Open(db::windowConnectionString(folder));
        clashes::Clashes c(conn);
        freeSecond.push_back(ms([&] { c.freeTeachers(2, 1, [](int, int) { return true; }); }));
        freeSlot.push_back(ms([&] { c.freeTeachers(3, 4, [](int, int) { return true; }); }));
        saveOneClass(writer, school.classCodes.at(round % school.classCodes.size()), round);
        refresh.push_back(ms([&] { c.schoolClashes([](int, int) { return true; }); }));
        // A second save, of a different class, gives the free-teachers read a change that the
        // clash list above has not already taken in. With five rounds the classes are 0 to 4 and 7
        // to 11, so a school of twelve or more has none saved twice.
        saveOneClass(writer, school.classCodes.at((round + 7) % school.classCodes.size()), round);
        freeRefresh.push_back(ms([&] { c.freeTeachers(2, 1, [](int, int) { return true; }); }));
    }
    writer.Close();
    sqlite3_close(raw);
    // The ratio divides the medians, not the minimums. A refresh below 1.00 took less time than
    // reading both tables once; rows without a floor show dashes.
    auto row = [&](const char *what, const std::vector<double> &v, const std::vector<double> *against) {
        const Spread s = spread(v);
        if (against) {
            const Spread f = spread(*against);
            std::printf("%-14s | %-40s | %9.1f %9.1f | %9.1f %9.1f | %5.2f\n", label, what, s.min, s.median, f.min,
                        f.median, s.median / f.median);
        } else {
            std::printf("%-14s | %-40s | %9.1f %9.1f | %9s %9s | %5s\n", label, what, s.min, s.median, "-", "-", "-");
        }
    };
    row("clash list, first open", first, &floor);
    row("free teachers, first open", freeFirst, &floor);
    row("clash list, second open", clashSecond, nullptr);
    row("free teachers, second open", freeSecond, nullptr);
    row("free teachers, another slot", freeSlot, nullptr);
    row("clash list, refresh after a class saved", refresh, &floor);
    row("free teachers, after a class saved", freeRefresh, &floor);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    bool viewsOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            g_minSeconds = 0.02;
        if (std::strcmp(argv[i], "--views") == 0)
            viewsOnly = true;
    }
    try {
        // Each run owns its temporary folder, so all four schools stay on disk until the array
        // goes out of scope at the end of the try block.
        struct Run
        {
            const char *label;
            SchoolShape shape;
            QTemporaryDir dir;
            QList<Row> rows;
        };
        // Order matters: entries are printed in pairs, 0 with 1 and 2 with 3, the plain school to
        // the left of its tenfold one.
        Run runs[] = {
            {"school", {12, 20, 300, true}, {}, {}},
            {"x10", {12, 200, 3000, true}, {}, {}},
            {"all-clash", {12, 20, 300, false}, {}, {}},
            {"all-clash x10", {12, 200, 3000, false}, {}, {}},
        };
        for (Run &run : runs) {
            if (viewsOnly)
                break;
            std::fprintf(stderr, "%s: %d x %d classes, %d teachers...\n", run.label, run.shape.grades,
                         run.shape.classesPerGrade, run.shape.teachers);
            const School school = generateSchool(run.dir.path(), run.shape);
            run.rows = measure(run.dir.path(), school);
        }
        for (int pair = 0; pair < (viewsOnly ? 0 : 2); ++pair) {
            const Run &a = runs[2 * pair];
            const Run &b = runs[2 * pair + 1];
            std::printf("%-26s | %12s %10s %6s | %12s %10s %6s\n", "microseconds per operation",
                        (std::string(a.label) + " ours").c_str(), "raw", "ratio",
                        (std::string(b.label) + " ours").c_str(), "raw", "ratio");
            for (int i = 0; i < a.rows.size(); ++i) {
                // Looking at one side is enough, because measure gives both schools the same rows
                // in the same order and a row lacks its raw figure in both or in neither.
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
        std::printf("%-14s | %-40s | %19s | %19s | %5s\n", "ms (min median)", "whole-school view", "ours",
                    "ordered-merge floor", "ratio");
        struct ViewRun
        {
            const char *label;
            SchoolShape shape;
        };
        std::vector<ViewRun> viewRuns{{"school", {12, 20, 300, true}}, {"x10", {12, 200, 3000, true}}};
        if (g_minSeconds > 0.1)
            viewRuns.push_back({"x100", {12, 2000, 30000, true}});
        for (const ViewRun &run : viewRuns) {
            // Declared inside the loop so that each school is removed before the next, larger one
            // is generated.
            QTemporaryDir dir;
            std::fprintf(stderr, "%s: generating for the views...\n", run.label);
            const School school = generateSchool(dir.path(), run.shape);
            measureViews(run.label, dir.path(), school, 5);
        }
    } catch (const std::exception &error) {
        // Errors thrown by the raw statements or by week.at() end here. Unwinding has already
        // destroyed the temporary folders, and the exit code of 1 tells a calling script that the
        // table is incomplete.
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
