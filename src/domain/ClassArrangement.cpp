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
    db::Session &session = connection.session();
    db::Query &query = session.run(session.dialect().translate(sql), params);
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

ClassArrangement::Rows rowsOf(db::Connection &connection, const QString &sql, const QString &classCode)
{
    db::Session &session = connection.session();
    db::Query &query = session.run(session.dialect().translate(sql), {classCode});
    ClassArrangement::Rows rows;
    while (query.next()) {
        QVariantList row;
        for (int c = 0; c < query.columnCount(); ++c)
            row << query.value(c);
        rows << row;
    }
    query.finish();
    return rows;
}

} // namespace

ClassArrangement::Rows ClassArrangement::storedTeachers(const QString &classCode) const
{
    return rowsOf(m_connection,
                  QStringLiteral("select csubject, cteacher from trclass where cclasscode = ? order by rowid"), classCode);
}

ClassArrangement::Rows ClassArrangement::storedTimetable(const QString &classCode) const
{
    return rowsOf(m_connection,
                  QStringLiteral("select itimew, itimen, csjname from classarray where cclasscode = ? order by rowid"),
                  classCode);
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
    loaded.teachers.reserve(subjects.size());
    for (const QString &subject : subjects)
        loaded.teachers << teacherOf(classCode, subject);
    for (int slot = 0; slot < week::kSlots; ++slot)
        loaded.cells[slot] = subjectOf(classCode, slot);
    remember(classCode);
    return loaded;
}

void ClassArrangement::saveTeachers(const QString &classCode, const QStringList &subjects,
                                    const QStringList &teachers)
{
    db::Transaction transaction(m_connection);
    checkUnchanged(classCode, true);
    m_connection.Execute(statements().deleteTeachers, {classCode});
    for (qsizetype i = 0; i < subjects.size() && i < teachers.size(); ++i) {
        const QString teacher = teachers.at(i).trimmed();
        if (!teacher.isEmpty())
            m_connection.Execute(statements().insertTeacher, {classCode, subjects.at(i).trimmed(), teacher});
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
    m_connection.Execute(statements().deleteSlots, {classCode});
    for (int slot = 0; slot < week::kSlots; ++slot) {
        const QString subject = cells.at(slot).trimmed();
        if (!subject.isEmpty())
            m_connection.Execute(statements().insertSlot,
                                 {classCode, week::weekdayOfSlot(slot), week::periodOfSlot(slot), subject});
    }
    const Rows written = m_seen.contains(classCode) ? storedTimetable(classCode) : Rows();
    transaction.commit();
    if (m_seen.contains(classCode))
        m_seen[classCode].timetable = written;
}

} // namespace domain
