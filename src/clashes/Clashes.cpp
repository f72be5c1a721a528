#include "clashes/Clashes.h"

#include "clashes/SchoolPicture.h"

#include "data/Connection.h"
#include "data/Recordset.h"
#include "planning/RuleStore.h"

#include <QHash>

#include <algorithm>
#include <tuple>
#include <utility>

namespace clashes {

namespace {

// The characters QString::trimmed() removes, so that a staff name typed
// with blanks around it matches the trimmed name the arrangement stores.
#define TRIMMED_NAME_OF(table)                                                                                      \
    "trim(" table ".cTrName, char(9, 10, 11, 12, 13, 32, 133, 160, 5760, 8192, 8193, 8194, 8195, 8196, 8197, "   \
    "8198, 8199, 8200, 8201, 8202, 8232, 8233, 8239, 8287, 12288))"
#define TRIMMED_STAFF_NAME TRIMMED_NAME_OF("teacher")

// The staff list once per name, from the first to the last value compared
// as the list groups names: each name at its first entry, with that entry's
// spelling and place. A whole-school read goes through the staff a part at
// a time, each part one range of the name index; an earlier entry of a name
// is one seek there.
#define STAFF_PART_CTE_BODY                                                                                         \
    "staff as (select teacher.rowid as ord, " TRIMMED_STAFF_NAME " as name from teacher "                          \
    "where " TRIMMED_STAFF_NAME " <> '' and " TRIMMED_STAFF_NAME " >= ? collate nocase "                           \
    "and " TRIMMED_STAFF_NAME " <= ? collate nocase and not exists (select 1 from teacher as earlier "             \
    "where " TRIMMED_NAME_OF("earlier") " = " TRIMMED_STAFF_NAME " collate nocase "                                \
    "and earlier.rowid < teacher.rowid)) "

// Every name on the staff list once, in the order of the name index: the
// parts' bounds.
const QString kStaffNames = QStringLiteral(
    "select " TRIMMED_STAFF_NAME " collate nocase as name from teacher where " TRIMMED_STAFF_NAME " <> '' "
    "group by " TRIMMED_STAFF_NAME " collate nocase order by " TRIMMED_STAFF_NAME " collate nocase");

// Per staff member: the lessons of the week and of one weekday, each lesson
// (class, subject, weekday, period) once, and whether one falls at the asked
// time; the staff without a lesson then, in staff order. The columns' own
// case-blind collation drops duplicates. Only the counts leave the engine,
// one row per teacher, whatever the school's size.
// Values: first name, last name, weekday, weekday, period, period.
const QString kFreeStaff = QStringLiteral(
    "with " STAFF_PART_CTE_BODY ", "
    "lessons as (select distinct staff.ord as ord, trclass.cclasscode as c, trclass.csubject as s, "
    "classarray.itimew as w, classarray.itimen as n "
    "from staff inner join trclass on trclass.cteacher = staff.name "
    "inner join classarray on classarray.cclasscode = trclass.cclasscode "
    "and classarray.csjname = trclass.csubject), "
    "counts as (select ord, count(*) as week, sum(case when w = ? then 1 else 0 end) as day, "
    "max(case when w = ? and (? = 0 or n = ?) then 1 else 0 end) as busy from lessons group by ord) "
    "select staff.ord, staff.name, coalesce(counts.day, 0), coalesce(counts.week, 0) "
    "from staff left join counts on counts.ord = staff.ord "
    "where coalesce(counts.busy, 0) = 0 order by staff.ord");

// Only the periods with two or more lesson rows: the few candidates of a
// school are read, not its every lesson. Values: first name, last name.
const QString kClashCandidates = QStringLiteral(
    "with " STAFF_PART_CTE_BODY ", "
    "busy as (select staff.ord as ord, classarray.itimew as w, classarray.itimen as n "
    "from staff inner join trclass on trclass.cteacher = staff.name "
    "inner join classarray on classarray.cclasscode = trclass.cclasscode "
    "and classarray.csjname = trclass.csubject "
    "group by staff.ord, classarray.itimew, classarray.itimen having count(*) > 1) "
    "select busy.ord, staff.name, trclass.cclasscode, trclass.csubject, busy.w, busy.n "
    "from busy inner join staff on staff.ord = busy.ord "
    "inner join trclass on trclass.cteacher = staff.name "
    "inner join classarray on classarray.cclasscode = trclass.cclasscode "
    "and classarray.csjname = trclass.csubject and classarray.itimew = busy.w and classarray.itimen = busy.n "
    "order by busy.ord, busy.w, busy.n");

// The exact name first: the staff index answers it. Only a name stored
// with blanks around it needs the scan.
const QString kStaffExact = QStringLiteral("select 1 from teacher where cTrName = ? order by rowid limit 1");
const QString kStaffTrimmed =
    QStringLiteral("select 1 from teacher where " TRIMMED_STAFF_NAME " = ? collate nocase order by rowid limit 1");

const QString kLessonsAtSlot = QStringLiteral(
    "select distinct trclass.cclasscode, trclass.csubject from trclass inner join classarray "
    "on classarray.cclasscode = trclass.cclasscode and classarray.itimew = ? and classarray.itimen = ? "
    "and classarray.csjname = trclass.csubject "
    "where trclass.cteacher = ? and trclass.cclasscode <> ? "
    "order by trclass.cclasscode, trclass.csubject");

const QString kLessonsElsewhere = QStringLiteral(
    "select distinct classarray.itimew, classarray.itimen, trclass.cclasscode, trclass.csubject "
    "from trclass inner join classarray "
    "on classarray.cclasscode = trclass.cclasscode and classarray.csjname = trclass.csubject "
    "where trclass.cteacher = ? and trclass.cclasscode <> ? "
    "order by classarray.itimew, classarray.itimen, trclass.cclasscode, trclass.csubject");

const QString kAssignments = QStringLiteral("select cclasscode, csubject, cteacher from trclass order by rowid");

#undef STAFF_PART_CTE_BODY
#undef TRIMMED_NAME_OF
#undef TRIMMED_STAFF_NAME

// The lessons of one staff member at one weekday and period, once each.
struct Period
{
    int ord = 0;
    QString teacher;
    int weekday = 0;
    int period = 0;
    QList<Lesson> lessons;
};

// Walks lesson rows (ord, name, class, subject, weekday, period) already in
// (staff, weekday, period) order,
// and hands on each period with its duplicates dropped.
template <class Visit>
void forEachPeriod(db::Connection &connection, const QString &sql, const QVariantList &values, Visit visit)
{
    db::Recordset rows = connection.Execute(sql, values);
    Period current;
    bool open = false;
    for (; !rows.eof(); rows.MoveNext()) {
        const int ord = rows.value(0).toInt();
        const int weekday = rows.value(4).toInt();
        const int period = rows.value(5).toInt();
        if (!open || ord != current.ord || weekday != current.weekday || period != current.period) {
            if (open)
                visit(current);
            current = Period{ord, rows.text(1), weekday, period, {}};
            open = true;
        }
        const Lesson lesson{rows.text(2), rows.text(3)};
        const bool seen = std::any_of(current.lessons.cbegin(), current.lessons.cend(), [&](const Lesson &l) {
            return l.classCode.compare(lesson.classCode, Qt::CaseInsensitive) == 0
                   && l.subject.compare(lesson.subject, Qt::CaseInsensitive) == 0;
        });
        if (!seen)
            current.lessons.append(lesson);
    }
    if (open)
        visit(current);
}

// The staff names cut into parts of about equal size, each given by its
// first and last name; a part is one statement of a whole-school read.
constexpr int kParts = 40;

struct Part
{
    QString first;
    QString last;
    int done = 0; // names up to and including this part
};

QList<Part> staffParts(db::Connection &connection)
{
    QStringList names;
    db::Recordset rows = connection.Execute(kStaffNames);
    for (; !rows.eof(); rows.MoveNext())
        names << rows.text(0);
    rows.Close();
    QList<Part> parts;
    const qsizetype size = std::max<qsizetype>(1, (names.size() + kParts - 1) / kParts);
    for (qsizetype i = 0; i < names.size(); i += size) {
        const qsizetype end = std::min(names.size(), i + size);
        parts.append({names.at(i), names.at(end - 1), int(end)});
    }
    return parts;
}

// Runs the part statements in turn, telling the progress after each; false
// when it asked to stop.
template <class RunPart>
bool forEachPart(db::Connection &connection, const Progress &progress, RunPart runPart)
{
    const QList<Part> parts = staffParts(connection);
    const int total = parts.isEmpty() ? 0 : parts.last().done;
    if (progress && !progress(0, total))
        return false;
    for (const Part &part : parts) {
        runPart(part);
        if (progress && !progress(part.done, total))
            return false;
    }
    return true;
}

// A teacher's week elsewhere, each slot in the class order: the class
// codes of the week ranked once, every slot sorted by rank, then subject,
// as sortLessons orders them.
void sortWeek(std::array<QList<Lesson>, kSlots> &week)
{
    QStringList codes;
    for (const QList<Lesson> &lessons : week) {
        if (lessons.size() < 2)
            continue;
        for (const Lesson &l : lessons)
            codes << l.classCode;
    }
    if (codes.isEmpty())
        return;
    codes.removeDuplicates();
    std::stable_sort(codes.begin(), codes.end(), &domain::classLess);
    QHash<QString, int> rank;
    for (int i = 0; i < codes.size(); ++i) {
        // Codes the order holds equal share a rank.
        rank.insert(codes.at(i), i > 0 && !domain::classLess(codes.at(i - 1), codes.at(i))
                                     ? rank.value(codes.at(i - 1))
                                     : i);
    }
    for (QList<Lesson> &lessons : week) {
        if (lessons.size() < 2)
            continue;
        std::stable_sort(lessons.begin(), lessons.end(), [&rank](const Lesson &a, const Lesson &b) {
            const int ra = rank.value(a.classCode);
            const int rb = rank.value(b.classCode);
            if (ra != rb)
                return ra < rb;
            return a.subject.compare(b.subject, Qt::CaseInsensitive) < 0;
        });
    }
}

} // namespace

const Clashes::Statements &Clashes::statements()
{
    static const Statements s{kStaffExact,       kStaffTrimmed, kLessonsAtSlot, kLessonsElsewhere,
                              kStaffNames,       kClashCandidates, kFreeStaff};
    return s;
}

Clashes::Clashes(db::Connection &connection)
    : m_connection(connection)
{
}

namespace {

bool hasRow(db::Connection &connection, const QString &sql, const QVariantList &values)
{
    db::Query &rows = connection.run(sql, values);
    const bool found = rows.next();
    rows.finish();
    return found;
}

} // namespace

bool Clashes::isOnStaff(const QString &teacher) const
{
    const QString name = teacher.trimmed();
    if (name.isEmpty())
        return false;
    if (const auto picture = SchoolPicture::ifCurrent(m_connection))
        return picture->staffIndex(name) >= 0;
    return hasRow(m_connection, kStaffExact, {name}) || hasRow(m_connection, kStaffTrimmed, {name});
}

QList<Lesson> Clashes::lessonsAt(const QString &teacher, int weekday, int period, const QString &classCode) const
{
    db::Recordset rows = m_connection.Execute(kLessonsAtSlot, {weekday, period, teacher, classCode.trimmed()});
    QList<Lesson> lessons;
    for (; !rows.eof(); rows.MoveNext())
        lessons.append({rows.text(0), rows.text(1)});
    sortLessons(lessons);
    return lessons;
}

QList<Lesson> Clashes::elsewhere(const QString &teacher, int weekday, int period, const QString &typedCode) const
{
    const QString classCode = domain::normalizedCode(typedCode);
    const QString name = teacher.trimmed();
    if (name.isEmpty())
        return {};
    if (const auto picture = SchoolPicture::ifCurrent(m_connection)) {
        if (picture->staffIndex(name) < 0)
            return {};
        const int here = picture->keyOf(classCode.trimmed());
        QList<Lesson> lessons;
        QList<std::pair<int, int>> seenKeys;
        for (int t : picture->taughtByTeacher(name)) {
            const SchoolPicture::Taught &taught = picture->taught().at(t);
            if (taught.classKey == here)
                continue;
            const bool meets = std::ranges::any_of(picture->times(taught), [&](const auto &slot) {
                return slot.weekday == weekday && slot.period == period;
            });
            const std::pair<int, int> key{taught.classKey, taught.subjectKey};
            if (meets && !seenKeys.contains(key)) {
                seenKeys.append(key);
                lessons.append({taught.classCode, taught.subject});
            }
        }
        sortLessons(lessons);
        return lessons;
    }
    if (!isOnStaff(name))
        return {};
    return lessonsAt(name, weekday, period, classCode);
}

Clashes::WeekLessons Clashes::weekElsewhere(const QString &teacher, const QString &typedCode) const
{
    const QString classCode = domain::normalizedCode(typedCode);
    WeekLessons week;
    const QString name = teacher.trimmed();
    if (name.isEmpty())
        return week;
    if (const auto picture = SchoolPicture::ifCurrent(m_connection)) {
        if (picture->staffIndex(name) < 0)
            return week;
        const int here = picture->keyOf(classCode.trimmed());
        // Each lesson once per slot, as the statement's distinct counts it.
        std::array<QList<std::pair<int, int>>, kSlots> seen;
        for (int t : picture->taughtByTeacher(name)) {
            const SchoolPicture::Taught &taught = picture->taught().at(t);
            if (taught.classKey == here)
                continue;
            for (const auto &slot : picture->times(taught)) {
                if (!week::isWeekday(slot.weekday) || !week::isPeriod(slot.period))
                    continue;
                const int at = slotOf(slot.weekday, slot.period);
                const std::pair<int, int> key{taught.classKey, taught.subjectKey};
                if (seen.at(at).contains(key))
                    continue;
                seen.at(at).append(key);
                week.at(at).append({taught.classCode, taught.subject});
            }
        }
    } else {
        if (!isOnStaff(name))
            return week;
        db::Query &rows = m_connection.run(kLessonsElsewhere, {name, classCode.trimmed()});
        while (rows.next()) {
            const int w = rows.value(0).toInt();
            const int n = rows.value(1).toInt();
            if (!week::isWeekday(w) || !week::isPeriod(n))
                continue;
            week.at(slotOf(w, n)).append({rows.value(2).toString(), rows.value(3).toString()});
        }
        rows.finish();
    }
    sortWeek(week);
    return week;
}

QList<SlotClash> Clashes::weekClashes(const QString &classCode, const QList<SubjectTeacher> &teachers,
                                      const domain::ClassWeek &slotSubjects) const
{
    return WeekCheck(*this, classCode).clashes(teachers, slotSubjects);
}

WeekCheck::WeekCheck(const Clashes &clashes, const QString &classCode)
    : m_clashes(clashes)
    , m_classCode(classCode)
{
}

QList<SlotClash> WeekCheck::clashes(const QList<SubjectTeacher> &teachers,
                                    const domain::ClassWeek &slotSubjects)
{
    auto teacherOf = [&teachers](const QString &subject) -> QString {
        for (const SubjectTeacher &t : teachers) {
            if (t.subject.trimmed().compare(subject, Qt::CaseInsensitive) == 0)
                return t.teacher.trimmed();
        }
        return {};
    };

    QList<SlotClash> result;
    for (int slot = 0; slot < kSlots; ++slot) {
        const QString subject = slotSubjects.at(slot).trimmed();
        if (subject.isEmpty())
            continue;
        const QString teacher = teacherOf(subject);
        if (teacher.isEmpty())
            continue;
        auto it = m_byTeacher.find(teacher);
        if (it == m_byTeacher.end())
            it = m_byTeacher.insert(teacher, m_clashes.weekElsewhere(teacher, m_classCode));
        const QList<Lesson> &elsewhere = it->at(slot);
        if (!elsewhere.isEmpty())
            result.append({slot, teacher, subject, elsewhere});
    }
    return result;
}

QList<SchoolClash> Clashes::schoolClashes() const
{
    return *schoolClashes(Progress());
}

std::optional<QList<SchoolClash>> Clashes::schoolClashes(const Progress &progress) const
{
    const auto picture = SchoolPicture::of(m_connection, progress);
    if (!picture)
        return std::nullopt;
    if (*picture)
        return (*picture)->schoolClashes();
    struct Found
    {
        int ord;
        SchoolClash clash;
    };
    QList<Found> found;
    const bool whole = forEachPart(m_connection, progress, [&](const Part &part) {
        forEachPeriod(m_connection, kClashCandidates, {part.first, part.last}, [&found](Period &p) {
            if (p.lessons.size() < 2)
                return;
            sortLessons(p.lessons);
            found.append({p.ord, {p.teacher, p.weekday, p.period, std::move(p.lessons)}});
        });
    });
    if (!whole)
        return std::nullopt;
    // The parts go by name; the list goes by staff order, then weekday and period.
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return std::tie(a.ord, a.clash.weekday, a.clash.period) < std::tie(b.ord, b.clash.weekday, b.clash.period);
    });
    QList<SchoolClash> result;
    result.reserve(found.size());
    for (Found &f : found)
        result.append(std::move(f.clash));
    return result;
}

QList<FreeTeacher> Clashes::freeTeachers(int weekday, int period) const
{
    return *freeTeachers(weekday, period, Progress());
}

std::optional<QList<FreeTeacher>> Clashes::freeTeachers(int weekday, int period, const Progress &progress) const
{
    const auto picture = SchoolPicture::of(m_connection, progress);
    if (!picture)
        return std::nullopt;
    if (*picture) {
        const SchoolPicture &school = **picture;
        const QList<SchoolPicture::Counts> &counts = school.counts();
        QList<FreeTeacher> result;
        for (int s = 0; s < school.staff().size(); ++s) {
            const SchoolPicture::Counts &c = counts.at(s);
            const int day = c.day(weekday);
            const bool busy = period == 0 ? day > 0 : c.busyAt(weekday, period);
            if (!busy)
                result.append({school.staff().at(s).name, day, c.week});
        }
        return withoutUnavailable(std::move(result), weekday, period);
    }
    QList<std::pair<int, FreeTeacher>> found;
    const bool whole = forEachPart(m_connection, progress, [&](const Part &part) {
        db::Recordset staff =
            m_connection.Execute(kFreeStaff, {part.first, part.last, weekday, weekday, period, period});
        for (; !staff.eof(); staff.MoveNext())
            found.append({staff.value(0).toInt(), {staff.text(1), staff.value(2).toInt(), staff.value(3).toInt()}});
    });
    if (!whole)
        return std::nullopt;
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<FreeTeacher> result;
    result.reserve(found.size());
    for (auto &f : found)
        result.append(std::move(f.second));
    return withoutUnavailable(std::move(result), weekday, period);
}

QList<FreeTeacher> Clashes::withoutUnavailable(QList<FreeTeacher> free, int weekday, int period) const
{
    const QHash<QString, planning::TeacherRules> rules = planning::RuleStore(m_connection).allTeacherRules();
    if (rules.isEmpty() || !week::isWeekday(weekday))
        return free;
    planning::BusyWeek asked;
    for (int p = 1; p <= week::kPeriods; ++p) {
        if (period == 0 || p == period)
            asked.set(week::slotOf(weekday, p));
    }
    free.removeIf([&](const FreeTeacher &f) {
        const auto found = rules.constFind(domain::nameKey(f.teacher));
        return found != rules.constEnd() && (found->unavailable & asked) == asked;
    });
    return free;
}

QString Clashes::assignmentKey(const QString &teacher)
{
    return domain::nameKey(teacher);
}

QHash<QString, QList<Assignment>> Clashes::assignments() const
{
    QHash<QString, QList<Assignment>> byTeacher;
    db::Recordset rs = m_connection.Execute(kAssignments);
    for (; !rs.eof(); rs.MoveNext()) {
        const QString teacher = rs.text(2).trimmed();
        if (!teacher.isEmpty())
            byTeacher[assignmentKey(teacher)].append({rs.text(0).trimmed(), rs.text(1).trimmed()});
    }
    return byTeacher;
}

void Clashes::sortLessons(QList<Lesson> &lessons)
{
    std::stable_sort(lessons.begin(), lessons.end(), [](const Lesson &a, const Lesson &b) {
        if (domain::classLess(a.classCode, b.classCode))
            return true;
        if (domain::classLess(b.classCode, a.classCode))
            return false;
        return a.subject.compare(b.subject, Qt::CaseInsensitive) < 0;
    });
}

QString Clashes::lessonsText(const QList<Lesson> &lessons)
{
    QStringList parts;
    for (const Lesson &l : lessons)
        parts << QStringLiteral("%1班 %2").arg(l.classCode, l.subject);
    return parts.join(QStringLiteral("、"));
}

QString Clashes::describe(const QString &teacher, const QList<Lesson> &elsewhere)
{
    QStringList parts;
    for (const Lesson &l : elsewhere)
        parts << QStringLiteral("%1班 上 %2").arg(l.classCode, l.subject);
    return QStringLiteral("%1 此时在 %2").arg(teacher, parts.join(QStringLiteral("、")));
}

} // namespace clashes
