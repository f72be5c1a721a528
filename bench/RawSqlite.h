#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_stmt;

// The statements the windows run, straight on SQLite's C API: prepared once,
// same indexes, same commits (durable, and the work tables' of scratch
// durability: synchronous=NORMAL for just that transaction, as the program
// does). The yardstick for the program's own paths.
class RawSqlite
{
public:
    explicit RawSqlite(const QString &path);
    ~RawSqlite();
    RawSqlite(const RawSqlite &) = delete;
    RawSqlite &operator=(const RawSqlite &) = delete;

    // View: the subject count, the teacher of each subject, the subject of each slot.
    int viewClass(const QString &code, const QStringList &subjects);
    // The same boxes from two range scans of the class's rows, first row per key.
    int viewClassTwoScans(const QString &code, const QStringList &subjects);
    // Save: both tables of the class rewritten, each in one transaction.
    void saveClass(const QString &code, const QStringList &subjects, const QStringList &teachers,
                   const QStringList &slotSubjects);
    // The teacher's lessons, every row read.
    int queryTeacher(const QString &name);
    // The class report's work table: emptied, the class's rows read, ten rows written.
    void fillClassReport(const QString &code);
    // The teacher report's work table, likewise.
    void fillTeacherReport(const QString &name);
    // The same rows read and laid out as the ten periods, no table written.
    int classReportRows(const QString &code);
    int teacherReportRows(const QString &name);

    // 代课安排 by hand: the teacher's lessons on the weekdays 1..days, then
    // for each the staff without a lesson then, ranked by teaching the
    // subject, the class, and the covers given since the term began. The
    // suggestions counted.
    int coverWeek(const QString &teacher, int days, bool eachLesson);
    // Covers given and received per teacher over the dates; rows counted.
    int coverCounts(const QString &from, const QString &to);

private:
    sqlite3_stmt *prepare(const QByteArray &sql);
    void exec(const char *sql);
    void bindText(sqlite3_stmt *stmt, int index, const QString &text);
    void step(sqlite3_stmt *stmt);
    void readClassCells(const QString &code, QString (&cells)[10][5]);
    void readTeacherCells(const QString &name, QString (&subjects)[10][5], QString (&classes)[10][5]);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_subjects, *m_teacherOf, *m_subjectOf, *m_deleteTeachers, *m_insertTeacher, *m_deleteSlots,
        *m_insertSlot, *m_teachersOfClass, *m_slotsOfClass, *m_lessons, *m_deleteCT, *m_classRows, *m_insertCT, *m_deleteTT, *m_teacherRows, *m_insertTT;
    QByteArray m_scratch;
    // Prepared when first used: the cover tables come after the school.
    sqlite3_stmt *m_busyAt = nullptr, *m_staff = nullptr, *m_bySubject = nullptr, *m_byClass = nullptr,
                 *m_coversSince = nullptr, *m_given = nullptr, *m_received = nullptr;
};
