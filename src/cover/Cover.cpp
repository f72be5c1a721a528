/*
 * Keeps the record of absent teachers and of what happens to their lessons. An absence expands
 * through the calendar into dated open lessons; suggestions and swapOptions propose a way out for
 * one of them, and assign, swap and undo write the choice down. Proposals are read without a lock,
 * so assign and swap test them again inside their transaction. Writers of absences and covers
 * share one order: refuse without tables, open a transaction, take the "cover" lock, then check,
 * write and commit. Teachers are mostly compared by domain::nameKey, and stored class codes are
 * normalized so that lookups by equality find them.
 */
#include "cover/Cover.h"

#include "clashes/Clashes.h"
#include "data/AddedTables.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Transaction.h"
#include "data/Week.h"
#include "domain/ClassArrangement.h"
#include "domain/School.h"
#include "domain/TeacherWeek.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdlib>

namespace cover {

namespace {

// The column order is a contract with assignmentOf below, which reads the values by index. The
// text stops before any where clause so that each caller can append its own.
const auto kAssignColumns = QStringLiteral(
    "select iid, ddate, itimew, itimen, cclasscode, csjname, cabsent, ikind, ccover, cnote from coverassign");

// Statements bind dates as this ISO text, such as 2024-03-05, and rows are parsed back with
// Qt::ISODate. suggestions also compares stored dates with it as plain text, so both sides must
// keep the one format.
QString dateText(const QDate &date)
{
    return CalendarStore::dateText(date);
}

// Periods 1, 2 and 3 become "1,2,3". An empty list becomes an empty text, which stands for the
// whole day once read back, since Absence::covers takes no periods as all of them.
QString periodsText(const QList<int> &periods)
{
    QStringList parts;
    for (int period : periods)
        parts << QString::number(period);
    return parts.join(QLatin1Char(','));
}

// Skipping empty parts turns an empty text back into an empty list. Without it the split would
// give one empty part, read as period 0, and a whole-day absence would match no real period.
QList<int> periodsOf(const QString &text)
{
    QList<int> periods;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        periods << part.trimmed().toInt();
    return periods;
}

// Builds the assignment from the current row, which must exist and have the columns of
// kAssignColumns. The swap's partnerId and swapPeriod are not among them; pairSwaps derives those
// from the other rows.
Assignment assignmentOf(const db::Recordset &rs)
{
    Assignment a;
    a.id = rs.value(0).toLongLong();
    a.open.date = QDate::fromString(rs.text(1), Qt::ISODate);
    a.open.lesson = domain::Lesson(rs.text(4), rs.text(5), rs.value(2).toInt(), rs.value(3).toInt(), rs.text(6));
    a.kind = CoverKind(rs.value(7).toInt());
    a.coverTeacher = rs.text(8);
    a.note = rs.text(9);
    return a;
}

// The id of the row just inserted: read under the cover lock, which every
// insert holds, so the highest is this transaction's, in either engine.
qint64 lastId(db::Connection &connection, const QString &table)
{
    return connection.Execute(QStringLiteral("select max(iid) from %1").arg(table)).value(0).toLongLong();
}

// By date, then period, then class. Callers use it with a stable sort, so lessons equal in all
// three keep the order they arrived in.
bool lessonLess(const OpenLesson &a, const OpenLesson &b)
{
    if (a.date != b.date)
        return a.date < b.date;
    if (a.lesson.period != b.lesson.period)
        return a.lesson.period < b.lesson.period;
    return domain::classLess(a.lesson.classCode, b.lesson.classCode);
}

// Gives for example "2024-03-05 第3节 701班 数学". Class and subject go into one arg call, which fills
// both places at once, so a percent sign inside a class code is not taken for a place to fill.
QString lessonText(const OpenLesson &open)
{
    return QStringLiteral("%1 第%2节 %3班 %4")
        .arg(dateText(open.date))
        .arg(open.lesson.period)
        .arg(open.lesson.classCode, open.lesson.subject);
}

} // namespace

QStringList absenceReasons()
{
    return {QStringLiteral("病假"), QStringLiteral("事假"), QStringLiteral("公差"), QStringLiteral("培训"),
            QStringLiteral("其他")};
}

// Teacher leaves the switch for the last return, which also answers for a stored number that
// matches none of the kinds.
QString coverKindText(CoverKind kind)
{
    switch (kind) {
    case CoverKind::StudyHall:
        return QStringLiteral("自习");
    case CoverKind::Merged:
        return QStringLiteral("合班");
    case CoverKind::Swap:
        return QStringLiteral("调课");
    case CoverKind::Teacher:
        break;
    }
    return QStringLiteral("代课");
}

// A cover by a teacher and a swap show the person who takes the lesson; the other kinds have no
// such person and show the kind itself.
QString coverText(const Assignment &a)
{
    return a.kind == CoverKind::Teacher || a.kind == CoverKind::Swap ? a.coverTeacher : coverKindText(a.kind);
}

// Both end dates count, and the periods apply to each day of the range. An absence from the 3rd to
// the 5th with periods 1 and 2 covers period 2 on the 4th but not period 3; with no periods it
// covers the whole of each day.
bool Absence::covers(const QDate &date, int period) const
{
    return date >= from && date <= to && (periods.isEmpty() || periods.contains(period));
}

// Thrown when the lesson already has a row at the moment of writing. It is of the Stale kind, so a
// caller can treat it like other changes made by another seat, and its user message names the
// lesson.
CoverTaken::CoverTaken(const OpenLesson &open, const QString &path)
    : db::DbError(db::DbError::Kind::Stale, QStringLiteral("cover of a lesson recorded by another seat"), path)
{
    setUserMessage(QStringLiteral("%1 已由其他座位安排了代课，本次没有保存。请刷新后再看。").arg(lessonText(open)));
}

// The given text goes to the user as it is, so callers pass a whole sentence. It shares the Stale
// kind with CoverTaken; catching the type tells the two apart.
CoverRefused::CoverRefused(const QString &message)
    : db::DbError(db::DbError::Kind::Stale, QStringLiteral("cover teacher not free"))
{
    setUserMessage(message);
}

// A table counts as present when it has columns. The calendar's tables are required as well,
// because open lessons and the counting period of the suggestions are worked out from the
// calendar.
bool CoverStore::hasTables() const
{
    return CalendarStore(m_connection).hasTables() && !m_connection.session().columnsOf(QStringLiteral("coverabsence")).isEmpty()
           && !m_connection.session().columnsOf(QStringLiteral("coverassign")).isEmpty();
}

void CoverStore::createTables()
{
    // hasTables asks for the calendar's tables too, so they are made first, before the transaction
    // for the two cover tables opens.
    CalendarStore calendar(m_connection);
    calendar.createTables();
    // The server numbers the rows itself.
    db::Transaction transaction(m_connection);
    for (const QString &statement :
         db::createStatementsFor({QStringLiteral("coverabsence"), QStringLiteral("coverassign")}, calendar.onServer()))
        m_connection.Execute(statement);
    transaction.commit();
}

// Writers call this before they open a transaction, so a database without the tables gets a
// readable message instead of a failed statement. Reads such as absences and counts return an
// empty result instead.
void CoverStore::refuseWithoutTables() const
{
    if (!hasTables()) {
        db::DbError error(db::DbError::Kind::SchemaMismatch, QStringLiteral("cover tables missing"),
                          m_connection.filePath());
        error.setUserMessage(QStringLiteral("数据库中还没有代课记录表。"));
        throw error;
    }
}

// Checks and tidies a copy before the transaction opens, so refused input (CalendarError) takes no
// lock. The returned absence is the tidied one with its new id; a caller should go on with that
// and not with what it passed in.
Absence CoverStore::recordAbsence(const Absence &given)
{
    refuseWithoutTables();
    Absence absence = given;
    absence.teacher = absence.teacher.trimmed();
    if (!clashes::Clashes(m_connection).isOnStaff(absence.teacher))
        throw CalendarError(QStringLiteral("教师名单中没有“%1”。").arg(absence.teacher));
    // Equal dates pass, as an absence of one day. Null dates are refused here with the same
    // message as a reversed range.
    if (!absence.from.isValid() || !absence.to.isValid() || absence.to < absence.from)
        throw CalendarError(QStringLiteral("请假的结束日期不能早于开始日期。"));
    for (int period : absence.periods) {
        if (!week::isPeriod(period))
            throw CalendarError(QStringLiteral("节次应在 1 到 %1 之间。").arg(week::kPeriods));
    }
    // unique drops only neighbours that are equal, so the sort must come first: 3, 1, 3 becomes 1,
    // 3, 3 and then 1, 3, stored as "1,3".
    std::sort(absence.periods.begin(), absence.periods.end());
    absence.periods.erase(std::unique(absence.periods.begin(), absence.periods.end()), absence.periods.end());
    // The reason must match one of the listed texts exactly, so adding a reason means adding it to
    // absenceReasons.
    if (!absenceReasons().contains(absence.reason))
        throw CalendarError(QStringLiteral("请选择请假原因。"));
    db::Transaction transaction(m_connection);
    // Taken before the insert and held to the commit, since lastId relies on no other seat
    // inserting in between.
    m_connection.session().lockUnit(QStringLiteral("cover"));
    m_connection.Execute(
        QStringLiteral("insert into coverabsence (cteacher, dfrom, dto, cperiods, creason) values (?, ?, ?, ?, ?)"),
        {absence.teacher, dateText(absence.from), dateText(absence.to), periodsText(absence.periods), absence.reason});
    absence.id = lastId(m_connection, QStringLiteral("coverabsence"));
    transaction.commit();
    return absence;
}

QList<Absence> CoverStore::absences(const QDate &from, const QDate &to) const
{
    QList<Absence> list;
    if (!hasTables())
        return list;
    // Two ranges overlap when each starts no later than the other ends, which is why the last day
    // is bound first. Asked for the 10th to the 12th, an absence from the 8th to the 10th is
    // found: the 8th is not after the 12th, and the 10th is not before the 10th.
    db::Recordset rs = m_connection.Execute(
        QStringLiteral("select iid, cteacher, dfrom, dto, cperiods, creason from coverabsence"
                       " where dfrom <= ? and dto >= ? order by dfrom, iid"),
        {dateText(to), dateText(from)});
    for (; !rs.eof(); rs.MoveNext())
        list.append({rs.value(0).toLongLong(), rs.text(1), QDate::fromString(rs.text(2), Qt::ISODate),
                     QDate::fromString(rs.text(3), Qt::ISODate), periodsOf(rs.text(4)), rs.text(5)});
    return list;
}

// Deletes the absence row alone. Covers already assigned for its lessons stay in coverassign and
// have to be taken back through undo.
void CoverStore::removeAbsence(qint64 id)
{
    refuseWithoutTables();
    db::Transaction transaction(m_connection);
    m_connection.session().lockUnit(QStringLiteral("cover"));
    m_connection.Execute(QStringLiteral("delete * from coverabsence where iid = ?"), {id});
    transaction.commit();
}

// Worked out afresh from the week and the calendar on each call, and nothing is stored. Lessons
// that already have a cover are still listed; assignmentOf tells whether one has. The absence need
// not be recorded yet, since only its own fields are used.
QList<OpenLesson> CoverStore::openLessons(const Absence &absence) const
{
    const domain::Lessons week = domain::TeacherWeek(m_connection).lessons(absence.teacher.trimmed());
    QList<OpenLesson> open;
    for (const TeachingDay &day : CalendarStore(m_connection).teachingDays(absence.from, absence.to)) {
        for (const domain::Lesson &lesson : week) {
            // The match is on the weekday the day teaches, not on the date's own. A Saturday
            // taught as Monday therefore opens Monday's lessons, dated that Saturday, and a
            // holiday opens none because teachingDays leaves it out.
            if (lesson.weekday != day.weekday || !week::isPeriod(lesson.period) || !absence.covers(day.date, lesson.period))
                continue;
            // The lesson must carry the absent teacher's name: suggestions and swaps compare
            // against it, and it is stored as cabsent.
            domain::Lesson taught = lesson;
            taught.teacher = absence.teacher.trimmed();
            open.append({day.date, taught});
        }
    }
    std::stable_sort(open.begin(), open.end(), lessonLess);
    return open;
}

int CoverStore::coversOf(const QString &teacher, const QDate &from, const QDate &to) const
{
    return m_connection
        .Execute(QStringLiteral("select count(*) from coverassign where ccover = ? and ddate >= ? and ddate <= ?"),
                 {teacher, dateText(from), dateText(to)})
        .value(0)
        .toInt();
}

// Starts from the teachers without a lesson of their own at that weekday and period, drops those
// who cannot come, and ranks the rest. A dailyMaximum of 0 or less sets no limit. The answer may
// be out of date by the time it is used, so assign checks the chosen teacher again.
QList<Suggestion> CoverStore::suggestions(const OpenLesson &open, int dailyMaximum) const
{
    const domain::Lesson &lesson = open.lesson;
    const clashes::Clashes clashes(m_connection);
    const QList<clashes::FreeTeacher> free = clashes.freeTeachers(lesson.weekday, lesson.period);

    // Who teaches the subject and who teaches the class, matched as the
    // engine matches a class's teacher rows to its week (the class through
    // its index), so a whole school's rows are not folded one by one.
    QSet<QString> teachesSubject, teachesClass;
    const auto teachersOf = [&](const QString &statement, const QString &value, QSet<QString> &into) {
        db::Recordset rs = m_connection.Execute(statement, {value});
        for (; !rs.eof(); rs.MoveNext())
            into.insert(domain::nameKey(rs.text(0)));
    };
    teachersOf(QStringLiteral("select cteacher from trclass where csubject = ? order by rowid"), lesson.subject.trimmed(),
               teachesSubject);
    teachersOf(QStringLiteral("select cteacher from trclass where cclasscode = ? order by rowid"),
               lesson.classCode.trimmed(), teachesClass);

    // Both sets exclude a candidate for this one period: away holds recorded absences, busy holds
    // covers and swaps. The counts below only affect the ranking and the daily limit.
    QSet<QString> away, busy;
    QHash<QString, int> coversToday, coversSoFar;
    const Term term = CalendarStore(m_connection).term();
    // Earlier covers are counted from the start of the term, or from the start of the month when
    // the date lies outside it. With a term starting on 1 September, a lesson on 14 October counts
    // from 1 September, while one on 14 August counts from 1 August.
    const QDate since = CalendarStore::termWeek(term, open.date) > 0 ? term.first
                                                                    : QDate(open.date.year(), open.date.month(), 1);
    if (hasTables()) {
        for (const Absence &absence : absences(open.date, open.date)) {
            if (absence.covers(open.date, lesson.period))
                away.insert(domain::nameKey(absence.teacher));
        }
        // A swap is no cover (the teacher teaches their own lesson at
        // another time) but keeps them busy at its period.
        db::Recordset rs = m_connection.Execute(
            QStringLiteral("select ccover, ddate, itimen, ikind from coverassign where ikind in (0, 3)"
                           " and ddate >= ? and ddate <= ? order by iid"),
            {dateText(std::min(since, open.date)), dateText(open.date)});
        // The rows end at the lesson's own date, so covers arranged for later days carry no
        // weight. A cover on that date enters both counts; a swap enters neither and can only make
        // the teacher busy.
        for (; !rs.eof(); rs.MoveNext()) {
            const QString teacher = domain::nameKey(rs.text(0));
            const bool cover = rs.value(3).toInt() == int(CoverKind::Teacher);
            if (cover)
                ++coversSoFar[teacher];
            if (rs.text(1) == dateText(open.date)) {
                if (cover)
                    ++coversToday[teacher];
                if (rs.value(2).toInt() == lesson.period)
                    busy.insert(teacher);
            }
        }
    }

    QList<Suggestion> list;
    // The absent teacher is left out by name as well, since the open lesson may come from an
    // absence that was not recorded and so is not in away.
    const QString absentKey = domain::nameKey(lesson.teacher);
    for (const clashes::FreeTeacher &candidate : free) {
        const QString key = domain::nameKey(candidate.teacher);
        if (key == absentKey || away.contains(key) || busy.contains(key))
            continue;
        Suggestion s;
        s.teacher = candidate.teacher;
        s.sameSubject = teachesSubject.contains(key);
        s.sameClass = teachesClass.contains(key);
        s.coversSoFar = coversSoFar.value(key);
        // Own lessons plus covers already taken that day. With three lessons and one cover the sum
        // is 4, and a dailyMaximum of 4 drops the candidate, because this lesson would be the
        // fifth.
        s.lessonsThatDay = candidate.lessonsThatDay + coversToday.value(key);
        if (dailyMaximum > 0 && s.lessonsThatDay >= dailyMaximum)
            continue;
        s.reasons << QStringLiteral("此时无课");
        if (s.sameSubject)
            s.reasons << QStringLiteral("任教%1").arg(lesson.subject);
        if (s.sameClass)
            s.reasons << QStringLiteral("任教%1班").arg(lesson.classCode);
        s.reasons << QStringLiteral("已代课%1节").arg(s.coversSoFar);
        s.reasons << QStringLiteral("当天%1节").arg(s.lessonsThatDay);
        list.append(s);
    }
    // Subject outranks class, and both outrank the load: a teacher of the same subject with five
    // covers comes before one who only teaches the class and has none. Full ties keep the order
    // freeTeachers gave.
    std::stable_sort(list.begin(), list.end(), [](const Suggestion &a, const Suggestion &b) {
        if (a.sameSubject != b.sameSubject)
            return a.sameSubject;
        if (a.sameClass != b.sameClass)
            return a.sameClass;
        if (a.coversSoFar != b.coversSoFar)
            return a.coversSoFar < b.coversSoFar;
        return a.lessonsThatDay < b.lessonsThatDay;
    });
    return list;
}

// A lesson is identified by date, period and class, whatever its subject or teacher. The class
// code is normalized here as it is by assign and swap when they write; a row stored in another
// form would not be found.
std::optional<Assignment> CoverStore::assignmentOf(const OpenLesson &open) const
{
    if (!hasTables())
        return std::nullopt;
    db::Recordset rs = m_connection.Execute(
        kAssignColumns + QStringLiteral(" where ddate = ? and itimen = ? and cclasscode = ? order by iid"),
        {dateText(open.date), open.lesson.period, domain::normalizedCode(open.lesson.classCode)});
    if (rs.eof())
        return std::nullopt;
    // The qualified name is needed: inside this method the plain one means the member, which takes
    // an open lesson and not a row.
    const Assignment found = cover::assignmentOf(rs);
    // The row alone does not name its partner. Both halves of a swap share a date, so reading that
    // single day is enough for pairSwaps to match them.
    if (found.kind == CoverKind::Swap) {
        // With the lesson it was swapped with.
        for (const Assignment &a : assignments(open.date, open.date)) {
            if (a.id == found.id)
                return a;
        }
    }
    return found;
}

Assignment CoverStore::assign(const OpenLesson &open, CoverKind kind, const QString &typedTeacher, const QString &note)
{
    refuseWithoutTables();
    // A typed name is dropped for the other kinds, so a study hall or a merged class is stored
    // with an empty ccover and adds no cover to anyone.
    const QString teacher = kind == CoverKind::Teacher ? typedTeacher.trimmed() : QString();
    if (kind == CoverKind::Teacher && teacher.isEmpty())
        throw CoverRefused(QStringLiteral("请选择代课教师。"));
    db::Transaction transaction(m_connection);
    m_connection.session().lockUnit(QStringLiteral("cover"));
    // This has to come after the lock. Looked up before it, two seats could both find the lesson
    // open and each insert a row.
    if (assignmentOf(open))
        throw CoverTaken(open, m_connection.filePath());
    if (kind == CoverKind::Teacher) {
        // Checked again under the lock: the suggestions were read before.
        const QString why = whyNotFree(teacher, open.date, open.lesson.weekday, open.lesson.period,
                                       QStringLiteral("此时"));
        if (!why.isEmpty())
            throw CoverRefused(why);
    }
    // The two zeros at the end are the swap fields, which stay 0 here. The id is filled in after
    // the insert.
    Assignment a{0, open, kind, teacher, note.trimmed(), 0, 0};
    a.open.lesson.classCode = domain::normalizedCode(open.lesson.classCode);
    m_connection.Execute(
        QStringLiteral("insert into coverassign (ddate, itimew, itimen, cclasscode, csjname, cabsent, ikind, ccover, cnote)"
                       " values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {dateText(open.date), open.lesson.weekday, open.lesson.period, a.open.lesson.classCode, open.lesson.subject,
         open.lesson.teacher, int(kind), teacher, a.note});
    a.id = lastId(m_connection, QStringLiteral("coverassign"));
    transaction.commit();
    return a;
}

// An empty answer means free; otherwise it is the first reason found, in the order staff list, own
// lessons, absence, other cover. The weekday is passed apart from the date because a make-up day
// teaches another weekday's lessons: for a Saturday taught as Monday it is 1.
QString CoverStore::whyNotFree(const QString &teacher, const QDate &date, int weekday, int period,
                              const QString &when) const
{
    const clashes::Clashes clashes(m_connection);
    if (!clashes.isOnStaff(teacher))
        return QStringLiteral("教师名单中没有“%1”。").arg(teacher);
    // The wording of when also selects the form. "此时" gives a full sentence ending in "cannot
    // cover"; a period such as "第3节" gives just the fact, which swap puts into its own sentence. A
    // caller that changes the word changes the form too.
    const QString tail = when == QStringLiteral("此时") ? QStringLiteral("，不能代课。") : QStringLiteral("。");
    const QList<domain::Lesson> teaching = clashes.elsewhere(teacher, weekday, period, {});
    if (!teaching.isEmpty()) {
        if (when == QStringLiteral("此时"))
            return clashes::Clashes::describe(teacher, teaching) + tail;
        return QStringLiteral("%1 %2有课（%3）").arg(teacher, when, clashes::Clashes::lessonsText(teaching)) + tail;
    }
    for (const Absence &absence : absences(date, date)) {
        if (domain::nameKey(absence.teacher) == domain::nameKey(teacher) && absence.covers(date, period))
            return QStringLiteral("%1 %2请假（%3）").arg(teacher, when, absence.reason) + tail;
    }
    // The kind is not filtered, so a teacher who moved into this period by a swap counts as taken,
    // just like one who covers.
    const int covering = m_connection
                             .Execute(QStringLiteral("select count(*) from coverassign where ccover = ? and ddate = ?"
                                                     " and itimen = ?"),
                                      {teacher, dateText(date), period})
                             .value(0)
                             .toInt();
    if (covering > 0)
        return QStringLiteral("%1 %2已在代另一节课").arg(teacher, when) + tail;
    return {};
}

// What the class has at that period on the lesson's weekday, according to the current arrangement.
// An empty subject means no lesson or a period out of range; an empty teacher means none was found
// for the subject. Callers must test both.
SwapOption CoverStore::lessonOfClass(const OpenLesson &open, int period) const
{
    SwapOption option;
    option.period = period;
    if (!week::isPeriod(period))
        return option;
    const domain::ClassArrangement arrangement(m_connection);
    const QString code = domain::normalizedCode(open.lesson.classCode);
    option.subject = arrangement.subjectOf(code, week::slotOf(open.lesson.weekday, period)).trimmed();
    if (!option.subject.isEmpty())
        option.teacher = arrangement.teacherOf(code, option.subject).trimmed();
    return option;
}

// Looks for another lesson of the same class on the same day whose teacher can trade places. With
// period 2 open, the lesson at period 5 qualifies if its teacher is free at 2 and the absent
// teacher is free at 5. A lesson that already has a cover gets no options.
QList<SwapOption> CoverStore::swapOptions(const OpenLesson &open) const
{
    QList<SwapOption> options;
    if (!hasTables() || assignmentOf(open))
        return options;
    const domain::Lesson &lesson = open.lesson;
    const QString absentKey = domain::nameKey(lesson.teacher);
    const domain::ClassArrangement arrangement(m_connection);
    const QString code = domain::normalizedCode(lesson.classCode);
    const domain::ClassWeek week = arrangement.weekOf(code);
    for (int period = 1; period <= week::kPeriods; ++period) {
        if (period == lesson.period)
            continue;
        SwapOption option{period, week[week::slotOf(lesson.weekday, period)].trimmed(), {}};
        if (option.subject.isEmpty())
            continue;
        option.teacher = arrangement.teacherOf(code, option.subject).trimmed();
        // Trading two lessons of the same teacher would leave both with the person who is away.
        if (option.teacher.isEmpty() || domain::nameKey(option.teacher) == absentKey)
            continue;
        // The other lesson must still be taught as planned; one already covered or swapped cannot
        // be moved again.
        if (assignmentOf({open.date, domain::Lesson(code, option.subject, lesson.weekday, period, option.teacher)}))
            continue;
        // The absent teacher is tested against recorded absences as well. Someone away for the
        // whole day therefore gets no options, while someone away for periods 1 and 2 can still be
        // offered period 5.
        if (!whyNotFree(option.teacher, open.date, lesson.weekday, lesson.period, QStringLiteral("第%1节").arg(lesson.period))
                 .isEmpty()
            || !whyNotFree(lesson.teacher, open.date, lesson.weekday, period, QStringLiteral("第%1节").arg(period))
                    .isEmpty())
            continue;
        options.append(option);
    }
    return options;
}

// Stores a swap as two rows. If A's period 2 trades with B's period 5, the first row is period 2
// with A absent and B covering, the second is period 5 with B absent and A covering. The result
// describes the first row, with swapPeriod 5 and the second row's id as partnerId.
Assignment CoverStore::swap(const OpenLesson &open, const SwapOption &with, const QString &note)
{
    refuseWithoutTables();
    const domain::Lesson &lesson = open.lesson;
    db::Transaction transaction(m_connection);
    m_connection.session().lockUnit(QStringLiteral("cover"));
    if (assignmentOf(open))
        throw CoverTaken(open, m_connection.filePath());
    // The other lesson as the week holds it now: the option was read before.
    const SwapOption now = lessonOfClass(open, with.period);
    // Of the option, only its period is used as given; subject and teacher must still match what
    // the class has now. Otherwise the user would confirm one lesson and another would be moved.
    if (with.period == lesson.period || now.subject.isEmpty() || now.teacher.isEmpty()
        || domain::nameKey(now.subject) != domain::nameKey(with.subject)
        || domain::nameKey(now.teacher) != domain::nameKey(with.teacher)
        || domain::nameKey(now.teacher) == domain::nameKey(lesson.teacher))
        throw CoverRefused(QStringLiteral("%1班 第%2节的课已经改动，不能调课。请刷新后再看。")
                               .arg(lesson.classCode)
                               .arg(with.period));
    const QString code = domain::normalizedCode(lesson.classCode);
    const OpenLesson other{open.date, domain::Lesson(code, now.subject, lesson.weekday, now.period, now.teacher)};
    if (assignmentOf(other))
        throw CoverTaken(other, m_connection.filePath());
    // Both directions must hold, as in swapOptions: the other teacher at the open period, and the
    // absent teacher at the other one. The first reason found is the one reported.
    QString why = whyNotFree(now.teacher, open.date, lesson.weekday, lesson.period,
                             QStringLiteral("第%1节").arg(lesson.period));
    if (why.isEmpty())
        why = whyNotFree(lesson.teacher, open.date, lesson.weekday, now.period, QStringLiteral("第%1节").arg(now.period));
    if (!why.isEmpty())
        throw CoverRefused(QStringLiteral("不能与第%1节调课：%2").arg(now.period).arg(why));

    const QString statement = QStringLiteral(
        "insert into coverassign (ddate, itimew, itimen, cclasscode, csjname, cabsent, ikind, ccover, cnote)"
        " values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Assignment a{0, open, CoverKind::Swap, now.teacher, note.trimmed(), now.period, 0};
    a.open.lesson.classCode = code;
    m_connection.Execute(statement, {dateText(open.date), lesson.weekday, lesson.period, code, lesson.subject,
                                     lesson.teacher, int(CoverKind::Swap), now.teacher, a.note});
    // Read before the second insert, since lastId returns the highest id, which would then belong
    // to the partner's row.
    a.id = lastId(m_connection, QStringLiteral("coverassign"));
    m_connection.Execute(statement, {dateText(open.date), lesson.weekday, now.period, code, now.subject, now.teacher,
                                     int(CoverKind::Swap), lesson.teacher, a.note});
    a.partnerId = lastId(m_connection, QStringLiteral("coverassign"));
    transaction.commit();
    return a;
}

// Takes back a cover only if the stored row is still the one the caller saw. For a swap, made must
// carry partnerId and swapPeriod, as swap and pairSwaps fill them in, because the other row is
// found and checked through them.
void CoverStore::undo(const Assignment &made)
{
    refuseWithoutTables();
    db::Transaction transaction(m_connection);
    m_connection.session().lockUnit(QStringLiteral("cover"));
    db::Recordset rs = m_connection.Execute(kAssignColumns + QStringLiteral(" where iid = ? order by iid"), {made.id});
    // Ids of taken-back rows may be given again: the row must be the same
    // cover, not merely hold the same id.
    const auto same = [&made](const Assignment &now) {
        return now.open.date == made.open.date && now.open.lesson.period == made.open.lesson.period
               && domain::nameKey(now.open.lesson.classCode) == domain::nameKey(made.open.lesson.classCode)
               && now.kind == made.kind && domain::nameKey(now.coverTeacher) == domain::nameKey(made.coverTeacher);
    };
    // The end of the rows is tested first, since building an assignment needs a current row.
    bool stale = rs.eof() || !same(cover::assignmentOf(rs));
    if (!stale && made.kind == CoverKind::Swap) {
        // The swap's other lesson: its teacher took this period, the absent
        // teacher took theirs.
        db::Recordset partner =
            m_connection.Execute(kAssignColumns + QStringLiteral(" where iid = ? order by iid"), {made.partnerId});
        if (partner.eof())
            stale = true;
        else {
            const Assignment other = cover::assignmentOf(partner);
            // The other row must mirror this one: the same date and class, the period recorded as
            // swapPeriod, and the absent teacher of the first row as its cover.
            stale = other.kind != CoverKind::Swap || other.open.date != made.open.date
                    || other.open.lesson.period != made.swapPeriod
                    || domain::nameKey(other.open.lesson.classCode) != domain::nameKey(made.open.lesson.classCode)
                    || domain::nameKey(other.coverTeacher) != domain::nameKey(made.open.lesson.teacher);
        }
    }
    if (stale) {
        db::DbError error(db::DbError::Kind::Stale, QStringLiteral("cover changed by another seat"),
                          m_connection.filePath());
        error.setUserMessage(
            QStringLiteral("%1 的代课安排已被其他座位撤销或改动，本次没有撤销。请刷新后再看。").arg(lessonText(made.open)));
        throw error;
    }
    // Both halves of a swap go in the same transaction, so no seat is left with one teacher moved
    // and the other not.
    m_connection.Execute(QStringLiteral("delete * from coverassign where iid = ?"), {made.id});
    if (made.kind == CoverKind::Swap)
        m_connection.Execute(QStringLiteral("delete * from coverassign where iid = ?"), {made.partnerId});
    transaction.commit();
}

// Date bounds are inclusive. A swap's two rows have the same date, so a range holds both or
// neither and the pairing can work within the list. The last sort puts the classes of one period
// in school order, which the statement does not do.
QList<Assignment> CoverStore::assignments(const QDate &from, const QDate &to) const
{
    QList<Assignment> list;
    if (!hasTables())
        return list;
    db::Recordset rs = m_connection.Execute(
        kAssignColumns + QStringLiteral(" where ddate >= ? and ddate <= ? order by ddate, itimen, iid"),
        {dateText(from), dateText(to)});
    for (; !rs.eof(); rs.MoveNext())
        list.append(cover::assignmentOf(rs));
    pairSwaps(list);
    std::stable_sort(list.begin(), list.end(),
                     [](const Assignment &a, const Assignment &b) { return lessonLess(a.open, b.open); });
    return list;
}

// Fills in partnerId and swapPeriod for the swap rows of the list and leaves a row without a match
// as it was. The list should hold whole days, or a partner could be absent from it.
void CoverStore::pairSwaps(QList<Assignment> &list) const
{
    // The two rows of a swap are written one after the other under the
    // lock: the partner is the row of the same day and class whose teachers
    // are the other way round, the nearest by id.
    for (Assignment &a : list) {
        if (a.kind != CoverKind::Swap)
            continue;
        const Assignment *best = nullptr;
        for (const Assignment &b : std::as_const(list)) {
            if (b.id == a.id || b.kind != CoverKind::Swap || b.open.date != a.open.date
                || domain::nameKey(b.open.lesson.classCode) != domain::nameKey(a.open.lesson.classCode)
                || domain::nameKey(b.coverTeacher) != domain::nameKey(a.open.lesson.teacher)
                || domain::nameKey(b.open.lesson.teacher) != domain::nameKey(a.coverTeacher))
                continue;
            // Matters when the same two teachers swap twice in one class on one day. With rows 7
            // and 8 for the first swap and 11 and 12 for the second, row 7 could match 8 or 12,
            // and takes 8 at a distance of 1 over 12 at 5.
            if (!best || std::abs(b.id - a.id) < std::abs(best->id - a.id))
                best = &b;
        }
        // best points into the list being changed. That holds because only these two fields are
        // written and nothing is added or moved.
        if (best) {
            a.partnerId = best->id;
            a.swapPeriod = best->open.lesson.period;
        }
    }
}

// Covers given and received per teacher, both dates inclusive. Staff come first in the order of
// their table, then the other names. Teachers with no covers in the range are not listed.
QList<CoverCount> CoverStore::counts(const QDate &from, const QDate &to) const
{
    QList<CoverCount> list;
    if (!hasTables())
        return list;
    // Counted by the engine per name as stored, then merged by name key:
    // a school's month has as many covers as it has teachers, and only the
    // names that have any are keyed.
    QHash<QString, CoverCount> byKey;
    QHash<QString, QString> keyOfStored; // trimmed name as stored -> key
    // Runs one grouped statement and adds its numbers to the field given. Two stored spellings
    // with the same key add up: 3 under one and 2 under the other give 5.
    const auto add = [&](const QString &statement, int CoverCount::*field) {
        db::Recordset rs = m_connection.Execute(statement, {dateText(from), dateText(to)});
        for (; !rs.eof(); rs.MoveNext()) {
            const QString name = rs.text(0).trimmed();
            const QString key = domain::nameKey(name);
            keyOfStored.insert(name, key);
            CoverCount &count = byKey[key];
            if (count.teacher.isEmpty())
                count.teacher = name;
            count.*field += rs.value(1).toInt();
        }
    };
    add(QStringLiteral("select ccover, count(*) from coverassign where ikind = 0 and ddate >= ? and ddate <= ?"
                       " group by ccover order by ccover"),
        &CoverCount::given);
    // Only swaps are left out here, so a study hall or a merged class counts as received by the
    // absent teacher although nobody is credited with giving it.
    add(QStringLiteral("select cabsent, count(*) from coverassign where ikind <> 3 and ddate >= ? and ddate <= ?"
                       " group by cabsent order by cabsent"),
        &CoverCount::received);
    if (byKey.isEmpty())
        return list;

    QStringList staff;
    {
        db::Recordset rs = m_connection.Execute(QStringLiteral("select cTrName from teacher order by rowid"));
        for (; !rs.eof(); rs.MoveNext())
            staff << rs.text(0).trimmed();
    }
    // Most staff names are stored as the covers name them; only when a
    // counted name is written otherwise (case, width) is every name keyed.
    QStringList keys(staff.size());
    QSet<QString> matched;
    for (qsizetype i = 0; i < staff.size(); ++i) {
        // A name not seen among the covers gives an empty key, which marks it as not yet matched.
        keys[i] = keyOfStored.value(staff.at(i));
        if (!keys[i].isEmpty())
            matched.insert(keys[i]);
    }
    // Fewer matches than counted names means some name is spelled otherwise on the staff list or
    // is not on it at all. Only then are the remaining staff names keyed.
    if (matched.size() < byKey.size()) {
        for (qsizetype i = 0; i < staff.size(); ++i) {
            if (keys[i].isEmpty())
                keys[i] = domain::nameKey(staff.at(i));
        }
    }
    QSet<QString> listed;
    for (qsizetype i = 0; i < staff.size(); ++i) {
        const auto it = byKey.constFind(keys[i]);
        // Two staff rows with the same key would show the same count twice, so the first one takes
        // it.
        if (it == byKey.constEnd() || listed.contains(keys[i]))
            continue;
        listed.insert(keys[i]);
        CoverCount count = *it;
        // The staff list's spelling replaces the stored one that was kept from the first row
        // counted.
        count.teacher = staff.at(i);
        list.append(count);
    }
    // Names no longer on the staff list, by name.
    QList<CoverCount> others;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
        if (!listed.contains(it.key()) && !it.value().teacher.isEmpty())
            others.append(it.value());
    }
    // A QHash has no fixed order, so without this sort these names could change places from one
    // call to the next.
    std::sort(others.begin(), others.end(),
              [](const CoverCount &a, const CoverCount &b) { return a.teacher < b.teacher; });
    return list + others;
}

} // namespace cover
