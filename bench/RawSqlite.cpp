#include "RawSqlite.h"

#include "data/Week.h"
#include "domain/ClassArrangement.h"
#include "data/JetDialect.h"
#include "data/Lessons.h"

#include <sqlite3.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace {
// The windows' own statement texts, in the SQLite dialect the data layer
// turns them into.
QByteArray sqlite(const QString &windowSql)
{
    return db::toSqliteDialect(windowSql).toUtf8();
}
const auto &arrangementSql = domain::ClassArrangement::statements;
} // namespace

RawSqlite::RawSqlite(const QString &path)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the database");
    sqlite3_busy_timeout(m_db, 5000);
    exec("PRAGMA synchronous=FULL");
    m_subjects = prepare(sqlite(QStringLiteral("select * from subject")));
    m_teacherOf = prepare(sqlite(arrangementSql().teacherOfSubject));
    m_subjectOf = prepare(sqlite(arrangementSql().subjectOfSlot));
    m_deleteTeachers = prepare(sqlite(arrangementSql().deleteTeachers));
    m_insertTeacher = prepare(sqlite(arrangementSql().insertTeacher));
    m_deleteSlots = prepare(sqlite(arrangementSql().deleteSlots));
    m_insertSlot = prepare(sqlite(arrangementSql().insertSlot));
    m_teachersOfClass = prepare(sqlite(arrangementSql().teachersOfClass));
    m_slotsOfClass = prepare(sqlite(arrangementSql().slotsOfClass));
    m_lessons = prepare(sqlite(db::lessonsOfTeacherSql()));
    m_deleteCT = prepare(sqlite(QStringLiteral("delete * from tempCT")));
    m_classRows = prepare(sqlite(QStringLiteral("select * from classarray where cclasscode = ? order by itimen, rowid")));
    m_insertCT = prepare(sqlite(QStringLiteral("insert into tempCT (iTimeN, w1, w2, w3, w4, w5) values (?, ?, ?, ?, ?, ?)")));
    m_deleteTT = prepare(sqlite(QStringLiteral("delete * from tempTT")));
    m_teacherRows = prepare(sqlite(db::lessonsOfTeacherByPeriodSql()));
    m_insertTT = prepare(sqlite(QStringLiteral("insert into tempTT (iTimeN, cSubject1, cSubject2, cSubject3, cSubject4, cSubject5, "
                                               "cClassCode1, cClassCode2, cClassCode3, cClassCode4, cClassCode5) "
                                               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")));
}

RawSqlite::~RawSqlite()
{
    sqlite3_stmt *stmt = nullptr;
    while ((stmt = sqlite3_next_stmt(m_db, nullptr)))
        sqlite3_finalize(stmt);
    sqlite3_close(m_db);
}

sqlite3_stmt *RawSqlite::prepare(const QByteArray &sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(m_db));
    return stmt;
}

void RawSqlite::exec(const char *sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(m_db));
}

void RawSqlite::bindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void RawSqlite::step(sqlite3_stmt *stmt)
{
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(m_db));
}

int RawSqlite::viewClass(const QString &code, const QStringList &subjects)
{
    int found = 0;
    int count = 0;
    while (sqlite3_step(m_subjects) == SQLITE_ROW)
        ++count;
    sqlite3_reset(m_subjects);
    for (int i = 0; i < count && i < subjects.size(); ++i) {
        bindText(m_teacherOf, 1, code);
        bindText(m_teacherOf, 2, subjects.at(i));
        if (sqlite3_step(m_teacherOf) == SQLITE_ROW) {
            m_scratch = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(m_teacherOf, 0)));
            ++found;
        }
        sqlite3_reset(m_teacherOf);
    }
    for (int slot = 0; slot < week::kSlots; ++slot) {
        bindText(m_subjectOf, 1, code);
        sqlite3_bind_int(m_subjectOf, 2, week::weekdayOfSlot(slot));
        sqlite3_bind_int(m_subjectOf, 3, week::periodOfSlot(slot));
        if (sqlite3_step(m_subjectOf) == SQLITE_ROW) {
            m_scratch = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(m_subjectOf, 0)));
            ++found;
        }
        sqlite3_reset(m_subjectOf);
    }
    return found;
}

void RawSqlite::saveClass(const QString &code, const QStringList &subjects, const QStringList &teachers,
                          const QStringList &slotSubjects)
{
    exec("BEGIN IMMEDIATE");
    bindText(m_deleteTeachers, 1, code);
    step(m_deleteTeachers);
    for (int i = 0; i < subjects.size(); ++i) {
        bindText(m_insertTeacher, 1, code);
        bindText(m_insertTeacher, 2, subjects.at(i));
        bindText(m_insertTeacher, 3, teachers.at(i));
        step(m_insertTeacher);
    }
    exec("COMMIT");
    exec("BEGIN IMMEDIATE");
    bindText(m_deleteSlots, 1, code);
    step(m_deleteSlots);
    for (int slot = 0; slot < slotSubjects.size(); ++slot) {
        bindText(m_insertSlot, 1, code);
        sqlite3_bind_int(m_insertSlot, 2, week::weekdayOfSlot(slot));
        sqlite3_bind_int(m_insertSlot, 3, week::periodOfSlot(slot));
        bindText(m_insertSlot, 4, slotSubjects.at(slot));
        step(m_insertSlot);
    }
    exec("COMMIT");
}

int RawSqlite::viewClassTwoScans(const QString &code, const QStringList &subjects)
{
    int found = 0;
    QList<bool> have(subjects.size(), false);
    bindText(m_teachersOfClass, 1, code);
    while (sqlite3_step(m_teachersOfClass) == SQLITE_ROW) {
        const auto *subject = reinterpret_cast<const char *>(sqlite3_column_text(m_teachersOfClass, 0));
        for (qsizetype i = 0; subject && i < subjects.size(); ++i) {
            if (!have.at(i) && sqlite3_stricmp(subject, subjects.at(i).toUtf8().constData()) == 0) {
                have[i] = true;
                m_scratch = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(m_teachersOfClass, 1)));
                ++found;
            }
        }
    }
    sqlite3_reset(m_teachersOfClass);
    bool filled[week::kSlots] = {};
    bindText(m_slotsOfClass, 1, code);
    while (sqlite3_step(m_slotsOfClass) == SQLITE_ROW) {
        const int weekday = sqlite3_column_int(m_slotsOfClass, 0);
        const int period = sqlite3_column_int(m_slotsOfClass, 1);
        if (!week::isWeekday(weekday) || !week::isPeriod(period) || filled[week::slotOf(weekday, period)])
            continue;
        filled[week::slotOf(weekday, period)] = true;
        m_scratch = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(m_slotsOfClass, 2)));
        ++found;
    }
    sqlite3_reset(m_slotsOfClass);
    return found;
}

int RawSqlite::queryTeacher(const QString &name)
{
    bindText(m_lessons, 1, name);
    bindText(m_lessons, 2, name);
    int rows = 0;
    // Every column of every row, as the window reads them.
    while (sqlite3_step(m_lessons) == SQLITE_ROW) {
        m_scratch = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(m_lessons, 0)));
        m_scratch += reinterpret_cast<const char *>(sqlite3_column_text(m_lessons, 1));
        rows += sqlite3_column_int(m_lessons, 2) + sqlite3_column_int(m_lessons, 3) > 0;
    }
    sqlite3_reset(m_lessons);
    return rows;
}

void RawSqlite::readClassCells(const QString &code, QString (&cells)[10][5])
{
    bindText(m_classRows, 1, code);
    while (sqlite3_step(m_classRows) == SQLITE_ROW) {
        const int weekday = sqlite3_column_int(m_classRows, 1);
        const int period = sqlite3_column_int(m_classRows, 2);
        if (weekday >= 1 && weekday <= 5 && period >= 1 && period <= 10)
            cells[period - 1][weekday - 1] =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_classRows, 3)));
    }
    sqlite3_reset(m_classRows);
}

void RawSqlite::readTeacherCells(const QString &name, QString (&subjects)[10][5], QString (&classes)[10][5])
{
    bindText(m_teacherRows, 1, name);
    bindText(m_teacherRows, 2, name);
    while (sqlite3_step(m_teacherRows) == SQLITE_ROW) {
        const int weekday = sqlite3_column_int(m_teacherRows, 2);
        const int period = sqlite3_column_int(m_teacherRows, 3);
        if (weekday >= 1 && weekday <= 5 && period >= 1 && period <= 10) {
            classes[period - 1][weekday - 1] =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_teacherRows, 0)));
            subjects[period - 1][weekday - 1] =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_teacherRows, 1)));
        }
    }
    sqlite3_reset(m_teacherRows);
}

int RawSqlite::classReportRows(const QString &code)
{
    QString cells[10][5];
    readClassCells(code, cells);
    int filled = 0;
    for (auto &period : cells) {
        for (QString &cell : period) {
            filled += cell.isEmpty() ? 0 : 1;
            if (cell.isEmpty())
                cell = QStringLiteral(" ");
        }
    }
    return filled;
}

int RawSqlite::teacherReportRows(const QString &name)
{
    QString subjects[10][5];
    QString classes[10][5];
    readTeacherCells(name, subjects, classes);
    int filled = 0;
    for (int p = 0; p < 10; ++p) {
        for (int w = 0; w < 5; ++w) {
            filled += subjects[p][w].isEmpty() ? 0 : 1;
            if (subjects[p][w].isEmpty())
                subjects[p][w] = QStringLiteral(" ");
            if (classes[p][w].isEmpty())
                classes[p][w] = QStringLiteral(" ");
        }
    }
    return filled;
}

// A work table is rewritten before every report: the program commits it
// without waiting for the disk (safe with the -wal), and so does this.
void RawSqlite::fillClassReport(const QString &code)
{
    exec("PRAGMA synchronous=NORMAL");
    exec("BEGIN IMMEDIATE");
    step(m_deleteCT);
    QString cells[10][5];
    readClassCells(code, cells);
    for (int p = 0; p < 10; ++p) {
        sqlite3_bind_int(m_insertCT, 1, p + 1);
        for (int w = 0; w < 5; ++w)
            bindText(m_insertCT, w + 2, cells[p][w].isEmpty() ? QStringLiteral(" ") : cells[p][w]);
        step(m_insertCT);
    }
    exec("COMMIT");
    exec("PRAGMA synchronous=FULL");
}

void RawSqlite::fillTeacherReport(const QString &name)
{
    exec("PRAGMA synchronous=NORMAL");
    exec("BEGIN IMMEDIATE");
    step(m_deleteTT);
    QString subjects[10][5];
    QString classes[10][5];
    readTeacherCells(name, subjects, classes);
    for (int p = 0; p < 10; ++p) {
        sqlite3_bind_int(m_insertTT, 1, p + 1);
        for (int w = 0; w < 5; ++w) {
            bindText(m_insertTT, w + 2, subjects[p][w].isEmpty() ? QStringLiteral(" ") : subjects[p][w]);
            bindText(m_insertTT, w + 7, classes[p][w].isEmpty() ? QStringLiteral(" ") : classes[p][w]);
        }
        step(m_insertTT);
    }
    exec("COMMIT");
    exec("PRAGMA synchronous=FULL");
}

namespace {

QString columnText(sqlite3_stmt *stmt, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)));
}

} // namespace

int RawSqlite::coverWeek(const QString &teacher, int days, bool eachLesson)
{
    if (!m_busyAt) {
        m_busyAt = prepare("select distinct tc.cteacher from classarray ca join trclass tc on tc.cclasscode = ca.cclasscode"
                           " and tc.csubject = ca.csjname where ca.itimew = ? and ca.itimen = ?");
        m_staff = prepare("select cTrName from teacher order by rowid");
        m_bySubject = prepare("select cteacher from trclass where csubject = ?");
        m_byClass = prepare("select cteacher from trclass where cclasscode = ?");
        m_coversSince = prepare("select ccover, count(*) from coverassign where ikind = 0 and ddate >= ? group by ccover");
    }
    struct Open
    {
        QString code, subject;
        int weekday, period;
    };
    QList<Open> open;
    bindText(m_lessons, 1, teacher);
    bindText(m_lessons, 2, teacher);
    while (sqlite3_step(m_lessons) == SQLITE_ROW) {
        const int weekday = sqlite3_column_int(m_lessons, 2);
        if (weekday >= 1 && weekday <= days)
            open.append({columnText(m_lessons, 0), columnText(m_lessons, 1), weekday, sqlite3_column_int(m_lessons, 3)});
    }
    sqlite3_reset(m_lessons);
    std::sort(open.begin(), open.end(), [](const Open &a, const Open &b) {
        return a.weekday != b.weekday ? a.weekday < b.weekday : a.period < b.period;
    });
    QHash<QString, int> covers;
    bindText(m_coversSince, 1, QStringLiteral("2027-02-22"));
    while (sqlite3_step(m_coversSince) == SQLITE_ROW)
        covers.insert(columnText(m_coversSince, 0), sqlite3_column_int(m_coversSince, 1));
    sqlite3_reset(m_coversSince);
    int suggestions = 0;
    for (const Open &lesson : open) {
        QSet<QString> busy, subject, cls;
        sqlite3_bind_int(m_busyAt, 1, lesson.weekday);
        sqlite3_bind_int(m_busyAt, 2, lesson.period);
        while (sqlite3_step(m_busyAt) == SQLITE_ROW)
            busy.insert(columnText(m_busyAt, 0));
        sqlite3_reset(m_busyAt);
        bindText(m_bySubject, 1, lesson.subject);
        while (sqlite3_step(m_bySubject) == SQLITE_ROW)
            subject.insert(columnText(m_bySubject, 0));
        sqlite3_reset(m_bySubject);
        bindText(m_byClass, 1, lesson.code);
        while (sqlite3_step(m_byClass) == SQLITE_ROW)
            cls.insert(columnText(m_byClass, 0));
        sqlite3_reset(m_byClass);
        struct Candidate
        {
            QString name;
            bool subject, cls;
            int covers;
        };
        QList<Candidate> ranked;
        while (sqlite3_step(m_staff) == SQLITE_ROW) {
            const QString name = columnText(m_staff, 0);
            if (name != teacher && !busy.contains(name))
                ranked.append({name, subject.contains(name), cls.contains(name), covers.value(name)});
        }
        sqlite3_reset(m_staff);
        std::stable_sort(ranked.begin(), ranked.end(), [](const Candidate &a, const Candidate &b) {
            if (a.subject != b.subject)
                return a.subject;
            if (a.cls != b.cls)
                return a.cls;
            return a.covers < b.covers;
        });
        suggestions += int(ranked.size());
        if (!eachLesson)
            break;
    }
    return suggestions + int(open.size());
}

int RawSqlite::coverCounts(const QString &from, const QString &to)
{
    if (!m_given) {
        m_given = prepare("select ccover, count(*) from coverassign where ikind = 0 and ddate >= ? and ddate <= ?"
                          " group by ccover");
        m_received = prepare("select cabsent, count(*) from coverassign where ikind <> 3 and ddate >= ? and ddate <= ?"
                             " group by cabsent");
        if (!m_staff)
            m_staff = prepare("select cTrName from teacher order by rowid");
    }
    QHash<QString, int> given, received;
    for (auto [stmt, into] : {std::pair{m_given, &given}, std::pair{m_received, &received}}) {
        bindText(stmt, 1, from);
        bindText(stmt, 2, to);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            into->insert(columnText(stmt, 0), sqlite3_column_int(stmt, 1));
        sqlite3_reset(stmt);
    }
    int rows = 0;
    while (sqlite3_step(m_staff) == SQLITE_ROW) {
        const QString name = columnText(m_staff, 0);
        rows += given.contains(name) || received.contains(name);
    }
    sqlite3_reset(m_staff);
    return rows;
}
