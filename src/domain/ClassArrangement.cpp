#include "domain/ClassArrangement.h"

#include "data/Connection.h"
#include "data/Transaction.h"


namespace domain {

const ClassArrangement::Statements &ClassArrangement::statements()
{
    // One text per lookup kind, so each is prepared once per connection; the
    // first matching row is the one shown, and only that one is fetched.
    static const Statements texts{
        QStringLiteral("select cteacher from trclass where cclasscode = ? and csubject = ? order by rowid limit 1"),
        QStringLiteral(
            "select csjname from classarray where cclasscode = ? and itimew = ? and itimen = ? order by rowid limit 1"),
        QStringLiteral("delete * from trclass where cclasscode = ?"),
        QStringLiteral("insert into trclass (cclasscode, csubject, cteacher) values (?, ?, ?)"),
        QStringLiteral("delete * from classarray where cclasscode = ?"),
        QStringLiteral("insert into classarray (cclasscode, itimew, itimen, csjname) values (?, ?, ?, ?)"),
        QStringLiteral("select csubject, cteacher from trclass where cclasscode = ? order by rowid"),
        QStringLiteral("select itimew, itimen, csjname from classarray where cclasscode = ? order by rowid"),
    };
    return texts;
}

namespace {

// The first column of the first row; a null text when there is no row, an
// empty one when the row holds NULL. Straight on the session: sixty of these
// run for every class shown, and a row set around each would cost more than
// the lookup.
QString firstText(db::Connection &connection, const QString &sql, const QVariantList &params)
{
    db::Query &query = connection.run(sql, params);
    if (!query.next())
        return QString();
    const QVariant value = query.value(0);
    query.finish();
    return value.isNull() ? QString(QLatin1String("")) : value.toString();
}

} // namespace

QString ClassArrangement::teacherOf(const QString &classCode, const QString &subject) const
{
    return firstText(m_connection, statements().teacherOfSubject, {classCode, subject});
}

QString ClassArrangement::subjectOf(const QString &classCode, int slot) const
{
    return firstText(m_connection, statements().subjectOfSlot,
                     {classCode, week::weekdayOfSlot(slot), week::periodOfSlot(slot)});
}

namespace {

// What a stored value reads as in a box: NULL is an empty text.
QString shownText(const QVariant &value)
{
    return value.isNull() ? QString(QLatin1String("")) : value.toString();
}

// The engine's `column = ?` for a bound text against a column of text
// affinity: a text equal but for the case of A-Z (the column's nocase
// collation); a NULL or a blob never equals.
bool sameKeyText(const QVariant &stored, const QString &bound)
{
    if (stored.isNull() || stored.typeId() == QMetaType::QByteArray)
        return false;
    const QString text = stored.toString();
    if (text.size() != bound.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (fold(text.at(i).unicode()) != fold(bound.at(i).unicode()))
            return false;
    }
    return true;
}

// The number from 1 to last that `column = ?` finds a stored value equal
// to, for a bound integer against a column of integer affinity: an integer
// or a real of that value; a text that did not convert on the way in never
// equals. 0 when it equals none of them.
int keyNumberUpTo(const QVariant &stored, int last)
{
    switch (stored.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong: {
        const qlonglong value = stored.toLongLong();
        return value >= 1 && value <= last ? int(value) : 0;
    }
    case QMetaType::Double: {
        const double value = stored.toDouble();
        return value >= 1 && value <= last && value == double(int(value)) ? int(value) : 0;
    }
    default:
        return 0;
    }
}

ClassArrangement::Rows rowsOf(db::Connection &connection, const QString &sql, const QString &classCode)
{
    db::Query &query = connection.run(sql, {classCode});
    ClassArrangement::Rows rows;
    const int columns = query.columnCount();
    while (query.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(query.value(c));
        rows.append(std::move(row));
    }
    query.finish();
    return rows;
}

} // namespace

QStringList ClassArrangement::teachersOf(const QString &classCode, const QStringList &subjects) const
{
    const Rows rows = storedTeachers(classCode);
    // What the boxes show is what a later save of the class checks against.
    m_seen[classCode].teachers = rows;
    QStringList teachers(subjects.size());
    QList<bool> found(subjects.size(), false);
    qsizetype open = subjects.size();
    // Rows in stored order: the first row of a subject is the one its single
    // lookup returns, later ones change nothing.
    for (qsizetype r = 0; open > 0 && r < rows.size(); ++r) {
        const QVariant &subject = rows.at(r).at(0);
        for (qsizetype i = 0; i < subjects.size(); ++i) {
            if (!found.at(i) && sameKeyText(subject, subjects.at(i))) {
                found[i] = true;
                teachers[i] = shownText(rows.at(r).at(1));
                --open;
            }
        }
    }
    return teachers;
}

ClassArrangement::Week ClassArrangement::weekOf(const QString &classCode) const
{
    const Rows rows = storedTimetable(classCode);
    m_seen[classCode].timetable = rows;
    Week cells;
    std::array<bool, week::kSlots> found{};
    int open = week::kSlots;
    // The first row of a slot is the one its single lookup returns.
    for (qsizetype r = 0; open > 0 && r < rows.size(); ++r) {
        const int weekday = keyNumberUpTo(rows.at(r).at(0), week::kWeekdays);
        const int period = keyNumberUpTo(rows.at(r).at(1), week::kPeriods);
        if (weekday == 0 || period == 0)
            continue;
        const int slot = week::slotOf(weekday, period);
        if (!found[slot]) {
            found[slot] = true;
            cells[slot] = shownText(rows.at(r).at(2));
            --open;
        }
    }
    return cells;
}

ClassArrangement::Rows ClassArrangement::storedTeachers(const QString &classCode) const
{
    return rowsOf(m_connection, statements().teachersOfClass, classCode);
}

ClassArrangement::Rows ClassArrangement::storedTimetable(const QString &classCode) const
{
    return rowsOf(m_connection, statements().slotsOfClass, classCode);
}

void ClassArrangement::remember(const QString &classCode) const
{
    m_seen.insert(classCode, Seen{storedTeachers(classCode), storedTimetable(classCode)});
}

void ClassArrangement::checkUnchanged(const QString &classCode, bool teachers)
{
    // Two seats saving one class wait here for each other; the second then
    // compares against what the first committed.
    m_connection.session().lockUnit((teachers ? QStringLiteral("trclass:") : QStringLiteral("classarray:"))
                                    + classCode.toLower());
    const auto seen = m_seen.constFind(classCode);
    if (seen == m_seen.cend())
        return;
    const Rows now = teachers ? storedTeachers(classCode) : storedTimetable(classCode);
    if (now == (teachers ? seen->teachers : seen->timetable))
        return;
    db::DbError stale(db::DbError::Kind::Stale,
                      QStringLiteral("class %1 %2 changed by another seat").arg(classCode,
                                                                                teachers ? QStringLiteral("trclass")
                                                                                         : QStringLiteral("classarray")),
                      m_connection.filePath());
    stale.setUserMessage(teachers ? QStringLiteral("%1班的任课教师表已被其他电脑修改，请先查看最新内容").arg(classCode)
                                  : QStringLiteral("%1班的课程表已被其他电脑修改，请先查看最新内容").arg(classCode));
    throw stale;
}

ClassArrangement::Loaded ClassArrangement::load(const QString &classCode, const QStringList &subjects) const
{
    Loaded loaded;
    loaded.teachers = teachersOf(classCode, subjects);
    loaded.cells = weekOf(classCode);
    return loaded;
}

void ClassArrangement::saveTeachers(const QString &classCode, const QStringList &subjects,
                                    const QStringList &teachers)
{
    db::Transaction transaction(m_connection);
    checkUnchanged(classCode, true);
    m_connection.run(statements().deleteTeachers, {classCode});
    for (qsizetype i = 0; i < subjects.size() && i < teachers.size(); ++i) {
        const QString teacher = teachers.at(i).trimmed();
        if (!teacher.isEmpty())
            m_connection.run(statements().insertTeacher, {classCode, subjects.at(i).trimmed(), teacher});
    }
    const Rows written = m_seen.contains(classCode) ? storedTeachers(classCode) : Rows();
    transaction.commit();
    if (m_seen.contains(classCode))
        m_seen[classCode].teachers = written;
}

void ClassArrangement::saveTimetable(const QString &classCode, const Week &cells)
{
    db::Transaction transaction(m_connection);
    checkUnchanged(classCode, false);
    m_connection.run(statements().deleteSlots, {classCode});
    for (int slot = 0; slot < week::kSlots; ++slot) {
        const QString subject = cells.at(slot).trimmed();
        if (!subject.isEmpty())
            m_connection.run(statements().insertSlot,
                  {classCode, week::weekdayOfSlot(slot), week::periodOfSlot(slot), subject});
    }
    const Rows written = m_seen.contains(classCode) ? storedTimetable(classCode) : Rows();
    transaction.commit();
    if (m_seen.contains(classCode))
        m_seen[classCode].timetable = written;
}

} // namespace domain
