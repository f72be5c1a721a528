/*
 * Holds the week of every class in memory, so that lessons can be moved, swapped, locked and
 * undone before anything is stored. read() loads the rows, sorts the classes and builds m_busy, an
 * index from teacher and slot to class positions, which check() uses to judge a move. Each change
 * of a week must take its slots out of that index first and put them back afterwards. A solver's
 * proposal can be laid over the weeks, then accepted or discarded. save() writes each changed
 * class against the rows as they were read, retries those that wait for another class, and writes
 * the locks last.
 */
#include "gradegrid/GradeGrid.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "domain/StaffStore.h"
#include "planning/AutoArrange.h"
#include "planning/ClassPlanStore.h"
#include "planning/RuleStore.h"

#include <QMap>

#include <algorithm>

namespace gradegrid {

namespace {

using domain::ClassWeekWriter;
using domain::nameKey;

// The same texts the writer checks against, every class at once.
const auto kAllTeachers = QStringLiteral("select cclasscode, csubject, cteacher from trclass order by rowid");
// Rowid order matters: where a slot or a subject has several rows, the first one read counts.
const auto kAllSlots = QStringLiteral("select cclasscode, itimew, itimen, csjname from classarray order by rowid");

// NULL and empty text both come out empty, so the blank tests in the grid treat them alike.
QString textOf(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

QString slotName(int slot)
{
    return QStringLiteral("%1 第%2节").arg(week::weekdayName(week::weekdayOfSlot(slot))).arg(week::periodOfSlot(slot));
}

// The steps depend on each other: the staff must be known before index() runs, the classes must be
// sorted before their positions are handed out, and readRules() needs the finished classes.
GradeGrid GradeGrid::read(db::Connection &connection)
{
    GradeGrid grid;
    grid.m_staffNames = domain::StaffStore(connection).names();
    for (const QString &name : grid.m_staffNames) {
        const QString key = nameKey(name);
        if (!key.isEmpty())
            grid.m_staff.insert(key);
    }

    // By class key; each class's rows in stored order, as the writer reads them.
    QHash<QString, ClassData> byKey;
    // Finds or creates a class by its key, so different spellings with the same key share one
    // entry, and the first spelling gives the code. The reference points into the hash and may
    // dangle after another insertion, so each row fetches it afresh.
    const auto classOf = [&byKey](const QString &code) -> ClassData & {
        ClassData &cls = byKey[nameKey(code)];
        if (cls.code.isEmpty())
            cls.code = domain::normalizedCode(code);
        return cls;
    };
    {
        db::Query &query = connection.run(kAllTeachers);
        while (query.next()) {
            ClassData &cls = classOf(textOf(query.value(0)));
            const QVariant subject = query.value(1), teacher = query.value(2);
            // Every row is kept as raw values, repeated subjects included, because write() hands
            // them back as the state the change was based on. Only teacherOf reduces them to one
            // teacher per subject.
            cls.teacherRows.append({subject, teacher});
            const QString key = nameKey(textOf(subject));
            if (!cls.teacherOf.contains(key))
                cls.teacherOf.insert(key, textOf(teacher));
        }
        query.finish();
    }
    {
        db::Query &query = connection.run(kAllSlots);
        QHash<QString, std::bitset<week::kSlots>> seenOf;
        while (query.next()) {
            ClassData &cls = classOf(textOf(query.value(0)));
            const QVariant weekday = query.value(1), period = query.value(2), subject = query.value(3);
            cls.weekRows.append({weekday, period, subject});
            // The first row of a slot is the lesson, as the arrangement window shows it.
            const int slot = week::slotOfStored(weekday, period);
            // A slot counts as taken even when its first row has a blank subject, so a later row
            // for the same slot does not fill it. A row with a negative slot stays in weekRows but
            // appears nowhere in the week.
            std::bitset<week::kSlots> &taken = seenOf[nameKey(cls.code)];
            if (slot >= 0 && !taken.test(slot)) {
                taken.set(slot);
                cls.week[slot] = textOf(subject);
            }
        }
        query.finish();
    }
    // A class whose code is blank is no class of the grid.
    byKey.remove(QString());

    planning::ClassPlanStore plans(connection);
    if (plans.hasTable()) {
        // The plans are fetched once for all classes and then looked up by class key. A class
        // without a plan keeps an empty perDay, which placing() reads as no limit.
        const auto all = plans.allPlans();
        for (auto it = byKey.begin(); it != byKey.end(); ++it) {
            for (const planning::PlanEntry &entry : all.value(it.key()))
                it->perDay.insert(nameKey(entry.subject), entry.perDay);
        }
    }

    planning::LessonLockStore lockStore(connection);
    grid.m_locksStored = lockStore.hasTable();
    if (grid.m_locksStored) {
        const auto all = lockStore.all();
        for (auto it = byKey.begin(); it != byKey.end(); ++it) {
            it->locksRead = all.value(it.key());
            // Stored locks are matched against the week just read; locksRead keeps the stored
            // form, for locksChanged() to compare with and for saveLocks() to pass back.
            it->locked = planning::LessonLockStore::lockedIn(it->locksRead, it->week);
        }
    }

    grid.m_classes.reserve(byKey.size());
    for (ClassData &cls : byKey) {
        // From here on, stored is the baseline: a class is changed when week differs from it. It
        // must be copied before the class is moved into the list.
        cls.stored = cls.week;
        grid.m_classes.append(std::move(cls));
    }
    std::stable_sort(grid.m_classes.begin(), grid.m_classes.end(),
                     [](const ClassData &a, const ClassData &b) { return domain::classLess(a.code, b.code); });
    // The position in m_classes now becomes the class's number in m_indexOf, m_busy, m_shown and
    // the undo list. Reordering or removing classes after this point would make all of those refer
    // to the wrong class.
    for (int c = 0; c < grid.m_classes.size(); ++c) {
        grid.m_indexOf.insert(nameKey(grid.m_classes[c].code), c);
        for (int slot = 0; slot < week::kSlots; ++slot)
            grid.index(c, slot, true);
        const QString grade = planning::ClassPlanStore::gradeOf(grid.m_classes[c].code);
        if (!grade.isEmpty() && !grid.m_grades.contains(grade))
            grid.m_grades.append(grade);
    }
    grid.readRules(connection);
    grid.showGrade({});
    return grid;
}

// Works out, for each teacher named in the assignment rows, the daily maximum and the reason each
// slot is closed. Without the rule tables both maps stay empty, and placing() finds no teacher
// limits to apply.
void GradeGrid::readRules(db::Connection &connection)
{
    const planning::RuleStore store(connection);
    m_rulesStored = store.hasTables();
    if (!m_rulesStored)
        return;
    const QHash<QString, planning::TeacherRules> rules = store.allTeacherRules();
    const QList<planning::BlockedSlots> blocked = store.blockedGroups();
    // A group's blocked slots keep its teachers free whichever class they
    // would teach then, so a teacher's subjects are those of the school.
    QHash<QString, QStringList> subjectsOf;
    QHash<QString, QString> nameOf;
    for (const ClassData &cls : std::as_const(m_classes)) {
        for (const QVariantList &row : cls.teacherRows) {
            const QString teacher = textOf(row.value(1)).trimmed();
            const QString key = nameKey(teacher);
            if (key.isEmpty())
                continue;
            // When a teacher is spelled in several ways with one key, the last spelling met is
            // used for the rule lookup.
            nameOf.insert(key, teacher);
            subjectsOf[key] << textOf(row.value(0));
        }
    }
    for (auto it = nameOf.cbegin(); it != nameOf.cend(); ++it) {
        const planning::TeacherRules teacher = rules.value(it.key());
        // Only positive maxima are stored; a missing entry reads as 0 in placing(), which means no
        // limit.
        if (teacher.maxPerDay > 0)
            m_maxPerDay.insert(it.key(), teacher.maxPerDay);
        std::array<QString, week::kSlots> closed;
        bool any = false;
        for (int slot = 0; slot < week::kSlots; ++slot) {
            closed[slot] =
                planning::RuleStore::closedReason(it.value(), subjectsOf.value(it.key()), slot, teacher, blocked);
            any = any || !closed[slot].isEmpty();
        }
        // A teacher with no closed slot gets no entry, so a failed lookup in placing() means that
        // every slot is open.
        if (any)
            m_closed.insert(it.key(), closed);
    }
}

// Counts the periods of a day in which the teacher is busy, not the lessons: two classes in the
// same period count once. The slot given as leaving is skipped if this class alone occupies it,
// since that lesson is about to be swapped away. With lessons in periods 1, 2 and 4, and period 4
// leaving, the result is 2.
int GradeGrid::periodsOn(const QString &teacherKey, int day, int cls, int leaving) const
{
    const auto busy = m_busy.constFind(teacherKey);
    if (busy == m_busy.constEnd())
        return 0;
    int periods = 0;
    for (int period = 1; period <= week::kPeriods; ++period) {
        const int slot = week::slotOf(day, period);
        const QList<int> &classes = busy->at(slot);
        if (!classes.isEmpty() && !(slot == leaving && classes.size() == 1 && classes.first() == cls))
            ++periods;
    }
    return periods;
}

// Rows are positions in m_shown, so the same row number can mean another class after this call.
// The undo list stores class positions instead and stays valid when the grade changes. An empty
// grade shows every class.
void GradeGrid::showGrade(const QString &grade)
{
    m_grade = grade.trimmed();
    m_shown.clear();
    const QString key = nameKey(m_grade);
    for (int c = 0; c < m_classes.size(); ++c) {
        if (key.isEmpty() || nameKey(planning::ClassPlanStore::gradeOf(m_classes[c].code)) == key)
            m_shown.append(c);
    }
}

const QString &GradeGrid::classCode(int row) const
{
    return shown(row).code;
}

QString GradeGrid::subjectAt(int row, int slot) const
{
    return shown(row).week[slot];
}

QString GradeGrid::teacherAt(int row, int slot) const
{
    const ClassData &cls = shown(row);
    // A lesson stores no teacher of its own: the name follows from the class's subject assignment.
    // The empty test keeps an assignment row with a blank subject from giving a free slot a
    // teacher.
    return cls.week[slot].isEmpty() ? QString() : cls.teacherOf.value(nameKey(cls.week[slot]));
}

// Lists each subject once, in stored order, with the teacher of its first row, which is the same
// choice read() makes for teacherOf.
QList<domain::SubjectTeacher> GradeGrid::teachersOf(int row) const
{
    QList<domain::SubjectTeacher> teachers;
    QSet<QString> seen;
    for (const QVariantList &rowValues : shown(row).teacherRows) {
        const QString subject = textOf(rowValues.value(0));
        if (!seen.contains(nameKey(subject))) {
            seen.insert(nameKey(subject));
            teachers.append({subject, textOf(rowValues.value(1))});
        }
    }
    return teachers;
}

bool GradeGrid::isLocked(int row, int slot) const
{
    return shown(row).locked.test(slot);
}

void GradeGrid::setLocked(int row, int slot, bool locked)
{
    m_hasChanges.reset();
    // A lock needs a lesson to hold, so locking an empty slot leaves it unlocked. Unlocking works
    // on any slot.
    m_classes[m_shown[row]].locked.set(slot, locked && !shown(row).week[slot].isEmpty());
}

// Gives the key under which a lesson is indexed in m_busy. It is empty for a free slot and for a
// teacher name outside the staff list, so such names are not counted as double booked.
QString GradeGrid::teacherKeyAt(int cls, int slot) const
{
    const ClassData &data = m_classes[cls];
    if (data.week[slot].isEmpty())
        return {};
    const QString key = nameKey(data.teacherOf.value(nameKey(data.week[slot])));
    return m_staff.contains(key) ? key : QString();
}

// The key comes from the week as it is now. Call it with add false before changing week[slot] and
// with add true afterwards; otherwise the old teacher stays busy in the index, or the new one is
// missing from it.
void GradeGrid::index(int cls, int slot, bool add)
{
    const QString key = teacherKeyAt(cls, slot);
    if (key.isEmpty())
        return;
    QList<int> &classes = m_busy[key][slot];
    // Inserting at the lower bound keeps the positions ascending, so elsewhere() lists lessons in
    // class order however often they have moved.
    if (add)
        classes.insert(std::lower_bound(classes.begin(), classes.end(), cls), cls);
    else
        classes.removeOne(cls);
}

// Reads the weeks as shown, unsaved moves included. The class being edited is left out, as its own
// lesson at that slot is the one being moved or replaced.
QList<domain::Lesson> GradeGrid::elsewhere(const QString &teacherKey, int slot, int exceptClass) const
{
    QList<domain::Lesson> lessons;
    const auto busy = m_busy.constFind(teacherKey);
    if (busy == m_busy.constEnd())
        return lessons;
    for (int c : busy->at(slot)) {
        if (c == exceptClass)
            continue;
        const ClassData &other = m_classes[c];
        lessons.append({other.code, other.week[slot], week::weekdayOfSlot(slot), week::periodOfSlot(slot),
                        other.teacherOf.value(nameKey(other.week[slot]))});
    }
    return lessons;
}

// Finds double bookings already in the grid, whether they were read that way or came with a
// proposal.
QList<domain::Lesson> GradeGrid::clashAt(int row, int slot) const
{
    const int cls = m_shown[row];
    const QString key = teacherKeyAt(cls, slot);
    return key.isEmpty() ? QList<domain::Lesson>() : elsewhere(key, slot, cls);
}

// Judges one half of a move: may this class have the subject at slot to, if the lesson leaves slot
// from? The grid is still unmoved while this runs. The first obstacle found is reported, in the
// order teacher busy, slot closed, teacher's daily maximum, subject's daily maximum.
MoveCheck GradeGrid::placing(int cls, const QString &subject, int to, int from, bool otherSide) const
{
    const ClassData &data = m_classes[cls];
    const QString subjectKey = nameKey(subject);
    const QString teacher = data.teacherOf.value(subjectKey);
    const QString teacherKey = nameKey(teacher);
    const QString lead = otherSide ? QStringLiteral("对调后，") : QString();
    MoveCheck result;
    result.verdict = Verdict::Free;

    if (m_staff.contains(teacherKey)) {
        const QList<domain::Lesson> others = elsewhere(teacherKey, to, cls);
        if (!others.isEmpty()) {
            result.verdict = Verdict::TeacherBusy;
            result.teacher = teacher;
            result.elsewhere = others;
            result.reason = lead + clashes::Clashes::describe(teacher, others);
            return result;
        }
    }
    // This lookup does not ask for the staff list, so closed slots also hold for an assigned name
    // that is not on it. An empty key finds nothing, because readRules() skips blank teachers.
    const auto closed = m_closed.constFind(teacherKey);
    if (closed != m_closed.constEnd() && !closed->at(to).isEmpty()) {
        result.verdict = Verdict::TeacherUnavailable;
        result.teacher = teacher;
        result.reason = lead + closed->at(to);
        return result;
    }
    const int day = week::weekdayOfSlot(to);
    const int most = m_maxPerDay.value(teacherKey, 0);
    // Within one day a move leaves the teacher's number of periods as it was, so only a change of
    // day is tested. With a maximum of 4 and 4 periods already there, the sum is 5 and the move is
    // refused; with 3 it is 4 and passes.
    if (most > 0 && day != week::weekdayOfSlot(from) && m_staff.contains(teacherKey)) {
        // The lesson placed, and the teacher's periods there already.
        const int periods = periodsOn(teacherKey, day, cls, to) + 1;
        if (periods > most) {
            result.verdict = Verdict::OverDailyMax;
            result.teacher = teacher;
            result.reason = lead + QStringLiteral("%1 在%2将有 %3 节课，超过每天最多 %4 节")
                                       .arg(teacher.trimmed(), week::weekdayName(day))
                                       .arg(periods)
                                       .arg(most);
            return result;
        }
    }
    const int maximum = data.perDay.value(subjectKey, 0);
    if (maximum > 0 && day != week::weekdayOfSlot(from)) {
        int count = 1; // the lesson placed
        for (int period = 1; period <= week::kPeriods; ++period) {
            const int slot = week::slotOf(day, period);
            // The lesson now at the target is left out because it will be gone. With a maximum of
            // 2 and two other lessons of the subject that day, count reaches 3 and the move is
            // refused.
            if (slot != to && nameKey(data.week[slot]) == subjectKey)
                ++count;
        }
        if (count > maximum) {
            result.verdict = Verdict::OverDailyMax;
            result.reason = lead + QStringLiteral("%1 在%2将有 %3 节，超过每天最多 %4 节")
                                       .arg(subject, week::weekdayName(day))
                                       .arg(count)
                                       .arg(maximum);
            return result;
        }
    }
    return result;
}

// Decides whether a lesson may go to another slot, without changing anything. A bad row or slot,
// equal slots or an empty source returns the default MoveCheck with no reason text. Otherwise the
// proposal and the locks are tested first, then the move itself.
MoveCheck GradeGrid::check(int row, int from, int to) const
{
    MoveCheck result;
    if (row < 0 || row >= m_shown.size() || from < 0 || from >= week::kSlots || to < 0 || to >= week::kSlots
        || from == to)
        return result;
    const int cls = m_shown[row];
    const ClassData &data = m_classes[cls];
    const QString &moving = data.week[from];
    const QString &there = data.week[to];
    if (moving.isEmpty())
        return result;
    if (m_proposal && !m_proposal->classes.contains(cls)) {
        // Only the proposal's weeks are written when it is accepted.
        result.verdict = Verdict::Locked;
        result.reason = QStringLiteral("%1班不在排课方案中，不能移动").arg(data.code);
        return result;
    }
    // A lock at the target matters only if a lesson stands there. When both lessons are locked,
    // the message names the one being moved.
    if (data.locked.test(from) || (!there.isEmpty() && data.locked.test(to))) {
        result.verdict = Verdict::Locked;
        result.reason = data.locked.test(from) ? QStringLiteral("%1 已锁定，不能移动").arg(moving)
                                               : QStringLiteral("%1 已锁定，不能对调").arg(there);
        return result;
    }
    result = placing(cls, moving, to, from, false);
    if (!result.allowed())
        return result;
    // An occupied target makes this a swap, so the lesson there must also fit into the slot being
    // vacated. Both halves have to pass, and a refusal of the second carries the prefix that tells
    // the user which side failed.
    if (!there.isEmpty()) {
        result = placing(cls, there, from, to, true);
        if (!result.allowed())
            return result;
        result.verdict = Verdict::Swap;
        result.reason = QStringLiteral("与 %1 对调").arg(there);
        return result;
    }
    result.reason = QStringLiteral("可以移到%1").arg(slotName(to));
    return result;
}

// Holds one answer per slot, indexed by slot. The entry for from itself stays at the default, as
// check() does not judge a move to the same slot.
std::array<MoveCheck, week::kSlots> GradeGrid::targets(int row, int from) const
{
    std::array<MoveCheck, week::kSlots> all;
    for (int slot = 0; slot < week::kSlots; ++slot)
        all[slot] = check(row, from, slot);
    return all;
}

// Exchanges two slots of a class; either may be empty, which makes it a plain move. No rule is
// checked here, so callers must have done that. Both slots leave the index before the swap, while
// their old teachers can still be derived, and return after it.
void GradeGrid::swapSlots(int cls, int a, int b)
{
    m_hasChanges.reset();
    m_proposalCost.reset();
    index(cls, a, false);
    index(cls, b, false);
    ClassData &data = m_classes[cls];
    std::swap(data.week[a], data.week[b]);
    // A lock, and the proposal's mark, belong to the lesson, not to the slot.
    for (std::bitset<week::kSlots> *bits : {&data.locked, &data.proposed}) {
        const bool atA = bits->test(a);
        bits->set(a, bits->test(b));
        bits->set(b, atA);
    }
    index(cls, a, true);
    index(cls, b, true);
}

bool GradeGrid::move(int row, int from, int to)
{
    if (!check(row, from, to).allowed())
        return false;
    const int cls = m_shown[row];
    swapSlots(cls, from, to);
    m_undo.append({cls, from, to});
    // A new move starts a new branch of history, so the moves undone before it can no longer be
    // repeated.
    m_redo.clear();
    return true;
}

void GradeGrid::undo()
{
    if (m_undo.isEmpty())
        return;
    const Move last = m_undo.takeLast();
    // A swap is its own inverse: exchanging the same two slots again restores them, so undo and
    // redo make the identical call and pass the entry between the two lists.
    swapSlots(last.cls, last.from, last.to);
    m_redo.append(last);
}

void GradeGrid::redo()
{
    if (m_redo.isEmpty())
        return;
    const Move next = m_redo.takeLast();
    swapSlots(next.cls, next.from, next.to);
    m_undo.append(next);
}

// Looks at lessons only; a class with nothing but altered locks is not changed here, though
// hasChanges() counts it.
bool GradeGrid::isChanged(int row) const
{
    const ClassData &data = shown(row);
    return data.week != data.stored;
}

bool GradeGrid::hasChanges() const
{
    if (!m_hasChanges) {
        // The answer is cached until a change resets it. It must hold a value before the loop
        // starts, since the loop condition reads it, and the loop ends at the first change found.
        m_hasChanges = false;
        for (int c = 0; c < m_classes.size() && !*m_hasChanges; ++c)
            m_hasChanges = m_classes[c].week != m_classes[c].stored || locksChanged(c);
    }
    return *m_hasChanges;
}

// Lists the locks in slot order with trimmed subjects, the same form that locksChanged() builds
// from the stored side, so that the two lists can be compared directly.
planning::ClassLocks GradeGrid::locksNow(int cls) const
{
    const ClassData &data = m_classes[cls];
    planning::ClassLocks locks;
    for (int slot = 0; slot < week::kSlots; ++slot) {
        if (data.locked.test(slot) && !data.week[slot].trimmed().isEmpty())
            locks.append({slot, data.week[slot].trimmed()});
    }
    return locks;
}

bool GradeGrid::locksChanged(int cls) const
{
    // Without a lock table there is nothing to save locks to, so locks set in the grid do not
    // count as changes.
    if (!m_locksStored)
        return false;
    const ClassData &data = m_classes[cls];
    // The stored locks that still hold, in slot order: a lock whose lesson
    // has gone is dropped on the next write, not counted as a change.
    const std::bitset<week::kSlots> held = planning::LessonLockStore::lockedIn(data.locksRead, data.stored);
    planning::ClassLocks read;
    for (int slot = 0; slot < week::kSlots; ++slot) {
        if (held.test(slot))
            read.append({slot, data.stored[slot].trimmed()});
    }
    return locksNow(cls) != read;
}

void GradeGrid::createLockTable(db::Connection &connection)
{
    planning::LessonLockStore(connection).createTable();
    // Locks set before the table existed start to count as changes now, so the cached answer is
    // dropped.
    m_locksStored = true;
    m_hasChanges.reset();
}

// Writes the changed locks of all classes in one call, after the weeks. Classes whose week was
// refused are skipped, because their locks may refer to lessons that were not stored.
void GradeGrid::saveLocks(db::Connection &connection, const QSet<int> &refused, QMap<int, Refusal> &refusals)
{
    QList<planning::LessonLockStore::Change> changes;
    QList<int> classes;
    for (int c = 0; c < m_classes.size(); ++c) {
        if (refused.contains(c) || !locksChanged(c))
            continue;
        // changes and classes run in parallel: entry i of one belongs to entry i of the other,
        // which the update after the write relies on.
        changes.append({m_classes[c].code, m_classes[c].locksRead, locksNow(c)});
        classes.append(c);
    }
    if (changes.isEmpty())
        return;
    m_hasChanges.reset();
    try {
        planning::LessonLockStore(connection).write(changes);
        // Only a successful write moves the baseline. After a failure locksRead is untouched, so
        // the locks still count as changed and the next save tries them again.
        for (int i = 0; i < classes.size(); ++i)
            m_classes[classes[i]].locksRead = changes[i].locks;
    } catch (const domain::StaleChange &stale) {
        // The refusal goes to the class the exception names, or to the first one in the batch if
        // the grid does not know that code.
        const int cls = m_indexOf.value(nameKey(stale.classCode()), classes.first());
        refusals.insert(cls, {m_classes[cls].code, stale.userMessage(), true});
    } catch (const db::DbError &error) {
        refusals.insert(classes.first(), {m_classes[classes.first()].code, error.userMessage(), false});
    }
}

bool GradeGrid::inProposal(int row) const
{
    return m_proposal && m_proposal->classes.contains(m_shown[row]);
}

bool GradeGrid::isProposed(int row, int slot) const
{
    return shown(row).proposed.test(slot);
}

int GradeGrid::proposedCount() const
{
    int count = 0;
    for (const ClassData &data : m_classes)
        count += int(data.proposed.count());
    return count;
}

int GradeGrid::proposedClassCount() const
{
    return int(std::count_if(m_classes.cbegin(), m_classes.cend(),
                             [](const ClassData &data) { return data.proposed.any(); }));
}

// Lays a solver's result over the grid without touching stored, so the filled lessons count as
// unsaved changes. Any earlier proposal is discarded first, which puts its classes back to their
// stored weeks.
void GradeGrid::showProposal(const planning::SolverInput &input, const QList<planning::ClassProposal> &proposals)
{
    if (m_proposal)
        discardProposal();
    m_hasChanges.reset();
    m_proposalCost.reset();
    Proposal proposal;
    proposal.input = input;
    for (int c = 0; c < input.classes.size(); ++c) {
        const planning::ClassInput &read = input.classes.at(c);
        const int cls = m_indexOf.value(nameKey(read.code), -1);
        // A class the grid does not know is recorded as -1 rather than left out, so that positions
        // here keep matching those in input.classes.
        proposal.classes.append(cls);
        if (cls < 0)
            continue;
        ClassData &data = m_classes[cls];
        // The old week must leave the index before it is overwritten; afterwards its teachers
        // could no longer be derived.
        for (int slot = 0; slot < week::kSlots; ++slot)
            index(cls, slot, false);
        // The week the search started from, and what it filled.
        data.week = read.week;
        data.proposed.reset();
        const planning::ClassProposal *filled = c < proposals.size() ? &proposals.at(c) : nullptr;
        for (int slot = 0; slot < week::kSlots; ++slot) {
            // Only slots that were blank at the start of the search are filled and marked; a
            // lesson already there is kept even if the proposal names one. A proposal list shorter
            // than the input leaves the remaining classes unfilled.
            if (filled && read.week[slot].trimmed().isEmpty() && !filled->filled[slot].trimmed().isEmpty()) {
                data.week[slot] = filled->filled[slot];
                data.proposed.set(slot);
            }
            if (data.week[slot].isEmpty())
                data.locked.reset(slot);
        }
        for (int slot = 0; slot < week::kSlots; ++slot)
            index(cls, slot, true);
    }
    m_proposal = std::move(proposal);
    // The recorded moves were made on the weeks just replaced, so swapping their slots now would
    // exchange unrelated lessons.
    m_undo.clear();
    m_redo.clear();
}

// Prices the weeks as they stand on screen, so moves made by hand on top of the proposal are
// included. The input is copied and its weeks replaced; classes marked -1 keep the input's own
// week. The result is cached until a swap or a new proposal.
planning::WeekCost GradeGrid::proposalCost() const
{
    if (!m_proposal)
        return {};
    if (!m_proposalCost) {
        planning::SolverInput now = m_proposal->input;
        for (int c = 0; c < now.classes.size(); ++c) {
            if (m_proposal->classes[c] >= 0)
                now.classes[c].week = m_classes[m_proposal->classes[c]].week;
        }
        m_proposalCost = planning::costOf(now, {});
    }
    return *m_proposalCost;
}

// Stores the proposal's classes together, with any moves made on top of it, and returns the codes
// of those that differ from the search's starting week.
QStringList GradeGrid::acceptProposal(db::Connection &connection)
{
    if (!m_proposal)
        return {};
    const planning::SolverInput &input = m_proposal->input;
    QList<planning::Week> weeks;
    for (int c = 0; c < input.classes.size(); ++c) {
        const int cls = m_proposal->classes[c];
        weeks.append(cls >= 0 ? m_classes[cls].week : input.classes[c].week);
    }
    // An exception from here passes to the caller before any grid state has changed, so the
    // proposal stays on screen and can be accepted again or discarded.
    const QList<ClassWeekWriter::Written> written = planning::writeWeeks(connection, input, weeks);
    m_hasChanges.reset();
    QStringList changed;
    for (int c = 0; c < input.classes.size(); ++c) {
        const int cls = m_proposal->classes[c];
        if (weeks[c] != input.classes[c].week)
            changed << input.classes[c].code;
        if (cls < 0)
            continue;
        ClassData &data = m_classes[cls];
        // The rows now in the database replace those read earlier; a later save compares against
        // them.
        data.teacherRows = written.value(c).teachers;
        data.weekRows = written.value(c).week;
        data.stored = data.week;
        data.proposed.reset();
    }
    m_proposal.reset();
    m_undo.clear();
    m_redo.clear();
    return changed;
}

// Returns the proposal's classes to their stored weeks, which also drops moves made by hand while
// it was shown. Other classes are not touched.
void GradeGrid::discardProposal()
{
    if (!m_proposal)
        return;
    m_hasChanges.reset();
    for (int cls : std::as_const(m_proposal->classes)) {
        if (cls < 0)
            continue;
        ClassData &data = m_classes[cls];
        for (int slot = 0; slot < week::kSlots; ++slot)
            index(cls, slot, false);
        data.week = data.stored;
        data.proposed.reset();
        for (int slot = 0; slot < week::kSlots; ++slot) {
            if (data.week[slot].isEmpty())
                data.locked.reset(slot);
            index(cls, slot, true);
        }
    }
    m_proposal.reset();
    m_undo.clear();
    m_redo.clear();
}

namespace {

// A moved lesson's teacher is still, in the stored rows, in a class whose
// own move away from that time has not been written: that class first.
struct WaitsFor
{
    // Position in m_classes of the class to write first. Thrown inside the writer's callback and
    // turned into Outcome::Waits by write().
    int cls;
};

// ... and that class's move was refused: this one cannot be written either.
struct ReliesOn
{
    int cls;
};

} // namespace

// Runs as a callback of the writer and reports by throwing; a normal return means the teachers are
// still free. For every changed lesson with a staff teacher, it asks the database which other
// classes have that teacher at that time, then explains each such lesson from what the grid knows.
void GradeGrid::checkTeachersStill(const clashes::Clashes &clashes, const QList<int> &group,
                                   const QSet<int> &pending, const QString &path) const
{
    for (int cls : group) {
        const ClassData &data = m_classes[cls];
        for (int slot = 0; slot < week::kSlots; ++slot) {
            // A slot whose lesson equals the stored one claims no new time of the teacher, so it
            // needs no check.
            if (data.week[slot].isEmpty() || data.week[slot] == data.stored[slot])
                continue;
            const QString teacher = data.teacherOf.value(nameKey(data.week[slot]));
            const QString key = nameKey(teacher);
            if (!m_staff.contains(key))
                continue;
            for (const domain::Lesson &lesson :
                 clashes.elsewhere(teacher, week::weekdayOfSlot(slot), week::periodOfSlot(slot), data.code)) {
                const int other = m_indexOf.value(nameKey(lesson.classCode), -1);
                if (other >= 0 && group.contains(other))
                    continue; // rewritten in the same transaction
                const ClassData *known = other >= 0 ? &m_classes[other] : nullptr;
                // A lesson the grid never read there: another seat put it there.
                if (!known || nameKey(known->teacherOf.value(nameKey(known->stored[slot]))) != key)
                    throw domain::StaleChange(domain::StaleChange::Part::TeacherLessons, lesson.classCode, teacher,
                                              path);
                // This test must come before the next one. A pending class also differs from its
                // stored week, so in the other order a class that only had to wait would be
                // refused.
                if (pending.contains(other))
                    throw WaitsFor{other};
                if (known->week != known->stored)
                    throw ReliesOn{other};
                // Otherwise a double booking the grid showed and left alone.
            }
        }
    }
}

// Writes the classes of the group in one call and reports the outcome instead of throwing for the
// cases caught below. The grid's baseline moves only when the writer has returned, so a refused or
// waiting class keeps its changes.
GradeGrid::Outcome GradeGrid::write(db::Connection &connection, const clashes::Clashes &clashes,
                                    const QList<int> &group, const QSet<int> &pending, Refusal &refusal)
{
    QList<ClassWeekWriter::ClassWrite> writes;
    for (int cls : group) {
        const ClassData &data = m_classes[cls];
        ClassWeekWriter::ClassWrite write;
        write.classCode = data.code;
        // The rows as read go along with the new week, so that the writer can tell whether someone
        // else has changed them since.
        write.teachersAsRead = data.teacherRows;
        write.weekAsRead = data.weekRows;
        write.week = data.week;
        writes.append(std::move(write));
    }
    const QString &first = m_classes[group.first()].code;
    try {
        // Under the teachers' locks: a move found free must still be free.
        const QList<ClassWeekWriter::Written> written = ClassWeekWriter(connection).write(
            writes, [&] { checkTeachersStill(clashes, group, pending, connection.filePath()); });
        m_hasChanges.reset();
        // The results are matched to the group by position. Refreshing the as-read rows keeps the
        // next save from comparing with rows that this one has replaced.
        for (int i = 0; i < group.size(); ++i) {
            ClassData &data = m_classes[group[i]];
            data.teacherRows = written.value(i).teachers;
            data.weekRows = written.value(i).week;
            data.stored = data.week;
        }
        return Outcome::Saved;
    } catch (const WaitsFor &) {
        // The refusal is left unfilled here; save() does not read it for a class that waits.
        return Outcome::Waits;
    } catch (const ReliesOn &other) {
        refusal = {first,
                   QStringLiteral("%1班的修改要等 %2班的修改写入后才能保存，而 %2班没有保存")
                       .arg(first, m_classes[other.cls].code),
                   false};
    } catch (const domain::StaleChange &stale) {
        // The stale rows may belong to another class whose teacher's lessons changed. The message
        // then gets this class as a prefix, so the user can see whose save was stopped.
        const bool self = nameKey(stale.classCode()) == nameKey(first);
        refusal = {first, self ? stale.userMessage() : QStringLiteral("%1班：%2").arg(first, stale.userMessage()),
                   true};
    } catch (const db::DbError &error) {
        refusal = {first, error.userMessage(), false};
    }
    return Outcome::Refused;
}

// Saves in three steps: single classes in rounds, then the remaining ones as a group, then the
// locks. If class A needs a teacher whom class B is giving up, A waits in round one, B is saved,
// and A succeeds in round two. One refused class does not stop independent ones.
SaveResult GradeGrid::save(db::Connection &connection)
{
    const clashes::Clashes clashes(connection);
    QList<int> waiting;
    for (int c = 0; c < m_classes.size(); ++c) {
        if (m_classes[c].week != m_classes[c].stored)
            waiting.append(c);
    }
    QSet<int> pending(waiting.cbegin(), waiting.cend());
    QMap<int, Refusal> refused;
    QList<int> saved;
    // Each class on its own; one whose move needs another's written first
    // waits for a later round.
    for (bool progress = true; progress && !waiting.isEmpty();) {
        // A round in which every class waits ends the loop. Any other round removes at least one
        // class from the list, so the loop cannot run forever.
        progress = false;
        QList<int> still;
        for (int cls : std::as_const(waiting)) {
            Refusal refusal;
            switch (write(connection, clashes, {cls}, pending, refusal)) {
            case Outcome::Saved:
                saved.append(cls);
                break;
            case Outcome::Refused:
                refused.insert(cls, refusal);
                break;
            case Outcome::Waits:
                still.append(cls);
                // Continues the loop over the classes, skipping the two lines below the switch: a
                // waiting class stays pending and does not count as progress.
                continue;
            }
            pending.remove(cls);
            progress = true;
        }
        waiting = still;
    }
    // Classes that wait for each other (a teacher's lessons swapped between
    // them) are written together.
    if (!waiting.isEmpty()) {
        Refusal refusal;
        // Here pending holds exactly the classes of the group, and group members are passed over
        // before pending is tested, so this write cannot end in Waits. The group stands or falls
        // together: on failure each class gets the same reason under its own code.
        if (write(connection, clashes, waiting, pending, refusal) == Outcome::Saved) {
            saved.append(waiting);
        } else {
            for (int cls : std::as_const(waiting)) {
                refusal.classCode = m_classes[cls].code;
                refused.insert(cls, refusal);
            }
        }
    }
    // Taken as a separate set because saveLocks() adds its own refusals to the map.
    QSet<int> refusedClasses;
    for (auto it = refused.cbegin(); it != refused.cend(); ++it)
        refusedClasses.insert(it.key());
    saveLocks(connection, refusedClasses, refused);
    // Classes were added in the order they were written, which waiting can shuffle; sorting by
    // position restores class order. The refused ones come out of the QMap already ordered by that
    // key.
    std::sort(saved.begin(), saved.end());
    SaveResult result;
    for (int cls : std::as_const(saved))
        result.saved.append(m_classes[cls].code);
    result.refused = refused.values();
    return result;
}

} // namespace gradegrid
