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
    std::array<int, week::kWeekdays> lessons{};
};

// The first lesson of a cell replaces its blank; each further one is added.
void addToCell(QString &cell, int lessonsBefore, const QString &text)
{
    if (lessonsBefore == 0)
        cell = cellText(text);
    else
        cell += WorkTables::doubleBookingSeparator() + cellText(text);
}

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

QStringList WorkTables::classTableFields()
{
    return {QStringLiteral("iTimeN"), QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("w3"),
            QStringLiteral("w4"), QStringLiteral("w5")};
}

QStringList WorkTables::teacherTableFields()
{
    return {QStringLiteral("iTimeN"),      QStringLiteral("cSubject1"),   QStringLiteral("cSubject2"),
            QStringLiteral("cSubject3"),   QStringLiteral("cSubject4"),   QStringLiteral("cSubject5"),
            QStringLiteral("cClassCode1"), QStringLiteral("cClassCode2"), QStringLiteral("cClassCode3"),
            QStringLiteral("cClassCode4"), QStringLiteral("cClassCode5")};
}

QList<QVariantList> WorkTables::classPeriodRows(const QString &classCode) const
{
    QList<QVariantList> rows;
    const Lessons lessons = classLessonsByPeriod(classCode);
    assembleTenPeriods<Cells>(
        lessons, blankCells(), [](Cells &cells, const Lesson &lesson) { cells[lesson.weekday - 1] = cellText(lesson.subject); },
        [&rows](int period, const Cells &cells) {
            rows.append(QVariantList{period, cells[0], cells[1], cells[2], cells[3], cells[4]});
        });
    return rows;
}

QList<QVariantList> WorkTables::teacherPeriodRows(const QString &teacher) const
{
    QList<QVariantList> rows;
    const Lessons lessons = TeacherWeek(m_reader).lessonsByPeriod(teacher);
    assembleTenPeriods<TeacherCells>(
        lessons, TeacherCells{},
        [](TeacherCells &cells, const Lesson &lesson) {
            const int day = lesson.weekday - 1;
            addToCell(cells.subjects[day], cells.lessons[day], lesson.subject);
            addToCell(cells.classes[day], cells.lessons[day], lesson.classCode);
            ++cells.lessons[day];
        },
        [&rows](int period, const TeacherCells &c) {
            rows.append(QVariantList{period, c.subjects[0], c.subjects[1], c.subjects[2], c.subjects[3], c.subjects[4],
                                     c.classes[0], c.classes[1], c.classes[2], c.classes[3], c.classes[4]});
        });
    return rows;
}

void WorkTables::fillClassTable(const QString &classCode)
{
    db::Transaction transaction(m_writer);
    m_writer.Execute(kEmptyClassTable);
    for (const QVariantList &row : classPeriodRows(classCode))
        m_writer.Execute(kInsertClassPeriod, row);
    transaction.commit();
}

void WorkTables::fillTeacherTable(const QString &teacher)
{
    db::Transaction transaction(m_writer);
    m_writer.Execute(kEmptyTeacherTable);
    for (const QVariantList &row : teacherPeriodRows(teacher))
        m_writer.Execute(kInsertTeacherPeriod, row);
    transaction.commit();
}

} // namespace domain
