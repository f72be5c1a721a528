#include "domain/WorkTables.h"

#include "data/Connection.h"
#include "data/Transaction.h"
#include "domain/TeacherWeek.h"

namespace domain {

namespace {

const auto kEmptyClassTable = QStringLiteral("delete * from tempCT");
// Ties within a period keep their stored order, so the lesson stored later
// is the one that fills a doubly booked cell.
const auto kClassLessons = QStringLiteral("select * from classarray where cclasscode = ? order by itimen, rowid");
const auto kInsertClassPeriod =
    QStringLiteral("insert into tempCT (iTimeN, w1, w2, w3, w4, w5) values (?, ?, ?, ?, ?, ?)");
const auto kEmptyTeacherTable = QStringLiteral("delete * from tempTT");
const auto kInsertTeacherPeriod = QStringLiteral(
    "insert into tempTT (iTimeN, cSubject1, cSubject2, cSubject3, cSubject4, cSubject5,"
    " cClassCode1, cClassCode2, cClassCode3, cClassCode4, cClassCode5)"
    " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const auto kBlank = QStringLiteral(" ");

WorkTables::Cells blankCells()
{
    WorkTables::Cells cells;
    cells.fill(kBlank);
    return cells;
}

// A lesson without a subject (or class) leaves its cell as blank as an
// empty slot, never an empty text.
QString cellText(const QString &text)
{
    return text.isEmpty() ? kBlank : text;
}

struct TeacherCells
{
    WorkTables::Cells subjects = blankCells();
    WorkTables::Cells classes = blankCells();
};

} // namespace

Lessons WorkTables::classLessonsByPeriod(const QString &classCode) const
{
    db::Recordset rows;
    rows.Open(kClassLessons, m_reader, db::CursorType::Static, db::LockType::ReadOnly, {classCode});
    Lessons lessons;
    lessons.reserve(rows.RecordCount());
    const int code = rows.fieldIndex(QStringLiteral("cclasscode"));
    const int subject = rows.fieldIndex(QStringLiteral("csjname"));
    const int weekday = rows.fieldIndex(QStringLiteral("itimew"));
    const int period = rows.fieldIndex(QStringLiteral("itimen"));
    if (rows.RecordCount() > 0) {
        for (rows.MoveFirst(); !rows.eof(); rows.MoveNext())
            lessons.append({rows.text(code), rows.text(subject), rows.value(weekday).toInt(), rows.value(period).toInt()});
    }
    return lessons;
}

void WorkTables::fillClassTable(const QString &classCode)
{
    db::Transaction transaction(m_writer);
    m_writer.Execute(kEmptyClassTable);
    const Lessons lessons = classLessonsByPeriod(classCode);
    assembleTenPeriods<Cells>(
        lessons, blankCells(), [](Cells &cells, const Lesson &lesson) { cells[lesson.weekday - 1] = cellText(lesson.subject); },
        [this](int period, const Cells &cells) {
            m_writer.Execute(kInsertClassPeriod, {period, cells[0], cells[1], cells[2], cells[3], cells[4]});
        });
    transaction.commit();
}

void WorkTables::fillTeacherTable(const QString &teacher)
{
    db::Transaction transaction(m_writer);
    m_writer.Execute(kEmptyTeacherTable);
    const Lessons lessons = TeacherWeek(m_reader).lessonsByPeriod(teacher);
    assembleTenPeriods<TeacherCells>(
        lessons, TeacherCells{},
        [](TeacherCells &cells, const Lesson &lesson) {
            cells.subjects[lesson.weekday - 1] = cellText(lesson.subject);
            cells.classes[lesson.weekday - 1] = cellText(lesson.classCode);
        },
        [this](int period, const TeacherCells &c) {
            m_writer.Execute(kInsertTeacherPeriod,
                             {period, c.subjects[0], c.subjects[1], c.subjects[2], c.subjects[3], c.subjects[4],
                              c.classes[0], c.classes[1], c.classes[2], c.classes[3], c.classes[4]});
        });
    transaction.commit();
}

} // namespace domain
