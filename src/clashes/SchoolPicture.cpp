/*
 * Loads the staff, timetable slots and taught classes of a database file into one shared picture
 * and answers clash and workload questions from memory. of() takes the session's commit mark,
 * looks for a held picture with the same location and mark, and failing that calls read(), which
 * joins the three tables. Held pictures sit in a short process-wide list behind one mutex; a file
 * that cannot be pictured is held too, marked unusable, so it is not read again while its mark
 * stands. Clashes and counts are computed on first request, once per picture.
 */
#include "clashes/SchoolPicture.h"

#include "clashes/WeekSlots.h"

#include "data/Connection.h"
#include "data/ServerSeat.h"

#include <QMetaType>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <array>
#include <atomic>
#include <tuple>
#include <vector>

namespace clashes {

namespace {

// Each table once, in the order its rows were stored: the cheapest reads
// the file has. The join and the staff match are made in memory.
const QString kStaffRows = QStringLiteral("select rowid, cTrName from teacher order by rowid");
// read() relies on this column order: value(0) drives the progress, value(3) is the weekday and
// value(4) the period.
const QString kSlotRows =
    QStringLiteral("select rowid, cclasscode, csjname, itimew, itimen from classarray order by rowid");
// The row order fixes the numbering of m_taught, so the index lists built from it also run in
// stored order.
const QString kTaughtRows = QStringLiteral("select rowid, cclasscode, csubject, cteacher from trclass order by rowid");
const QString kLastSlotRow = QStringLiteral("select max(rowid) from classarray");

// The pictures kept: one per database, a few databases at most.
constexpr int kHeld = 4;

struct Held
{
    QString location;
    std::shared_ptr<const SchoolPicture> picture;
};

// Counts calls of read(), cancelled and refused ones included. It is atomic because it changes
// without heldLock() being taken.
std::atomic<int> g_reads{0};

QMutex &heldLock()
{
    static QMutex lock;
    return lock;
}

// Newest first. The caller must hold heldLock() for as long as it uses the returned reference.
QList<Held> &held()
{
    static QList<Held> pictures;
    return pictures;
}

// Matches the location alone; the callers compare the mark and m_usable. The returned shared_ptr
// keeps the picture alive even if another thread drops it from the list. A lookup does not move
// the entry, so what falls out first is the one stored longest ago.
std::shared_ptr<const SchoolPicture> heldFor(const QString &location)
{
    QMutexLocker lock(&heldLock());
    for (const Held &h : std::as_const(held())) {
        if (h.location == location)
            return h.picture;
    }
    return nullptr;
}

void hold(const QString &location, std::shared_ptr<const SchoolPicture> picture)
{
    QMutexLocker lock(&heldLock());
    QList<Held> &pictures = held();
    // The older picture of this location goes first, so a location has one entry at most and
    // cannot push out another database by being read again.
    pictures.removeIf([&](const Held &h) { return h.location == location; });
    pictures.prepend({location, std::move(picture)});
    while (pictures.size() > kHeld)
        pictures.removeLast();
}

// Text as a row gave it: NULL and text are what the columns hold; anything
// else (a blob, a number in a hand-edited file) the statements would compare
// by rules of their own, and then they, not the picture, answer.
bool textOf(const QVariant &value, QString *text)
{
    // NULL comes out as a null QString, which lets read() leave the row out of the join, where
    // NULL equals nothing.
    if (!value.isValid() || value.isNull()) {
        *text = QString();
        return true;
    }
    // SQLite may hold a different type in each row of one column, so the type is checked for each
    // value.
    if (value.typeId() != QMetaType::QString)
        return false;
    *text = value.toString();
    return true;
}

bool slotValueOf(const QVariant &value, int *slot)
{
    // A missing weekday or period does not refuse the file: such a lesson still counts towards the
    // week's total but takes no part in clashes.
    if (!value.isValid() || value.isNull()) {
        *slot = SchoolPicture::kNull;
        return true;
    }
    if (value.typeId() != QMetaType::LongLong)
        return false;
    const qlonglong v = value.toLongLong();
    // The lowest int is refused along with what does not fit, because kNull has that value and a
    // stored number would pass for a missing one.
    if (v <= std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    *slot = int(v);
    return true;
}


// One copy of each text: the school names its classes and subjects again
// on every row.
class Pool
{
public:
    // QString shares its data, so rows with equal text end up pointing to one buffer. The match is
    // exact, case included, so each row keeps its own spelling.
    QString text(const QString &s)
    {
        auto it = m_texts.constFind(s);
        if (it == m_texts.cend())
            it = m_texts.insert(s, s);
        return it.value();
    }

private:
    QHash<QString, QString> m_texts;
};

// A lesson as the free-teacher statement tells lessons apart.
struct LessonKey
{
    int classKey;
    int subjectKey;
    int weekday;
    int period;
    // The order has no meaning of its own; counts() needs it to bring equal lessons side by side
    // before std::unique.
    auto operator<=>(const LessonKey &other) const
    {
        return std::tie(classKey, subjectKey, weekday, period)
               <=> std::tie(other.classKey, other.subjectKey, other.weekday, other.period);
    }
    // A hand-written <=> does not supply ==, which std::unique compares with.
    bool operator==(const LessonKey &) const = default;
};

} // namespace

PartSteps::PartSteps(const Progress &progress, int names)
    : m_progress(progress)
    , m_total(names)
{
    // As the statements cut the staff: parts of about equal size.
    constexpr int kParts = 40;
    // Rounded up, so there are never more than kParts parts. For 100 names the size is 139 / 40 =
    // 3 and the bounds run 3, 6, ... 99, 100. With no names there are no bounds, and finish()
    // reports nothing.
    const int size = std::max(1, (names + kParts - 1) / kParts);
    for (int i = 0; i < names; i += size)
        m_bounds.append(std::min(names, i + size));
}

bool PartSteps::start()
{
    return !m_progress || m_progress(0, m_total);
}

bool PartSteps::reach(double fraction)
{
    if (!m_progress)
        return true;
    // m_next only moves forward, so no bound is reported twice. With 100 names and a fraction of
    // 0.8 the steps go up to 78, as the next bound, 81, is past 80.
    while (m_next < m_bounds.size() - 1 && m_bounds.at(m_next) <= fraction * m_total) {
        if (!m_progress(m_bounds.at(m_next++), m_total))
            return false;
    }
    return true;
}

bool PartSteps::finish()
{
    if (!m_progress)
        return true;
    // When of() finds a held picture it calls this right after start(), so the caller sees the
    // full run of steps although nothing is read.
    while (m_next < m_bounds.size()) {
        if (!m_progress(m_bounds.at(m_next++), m_total))
            return false;
    }
    return true;
}

QString SchoolPicture::columnKey(const QString &text)
{
    // SQLite's NOCASE: only A to Z fold.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= u'A' && c <= u'Z') {
            // A copy is made only once a capital turns up; other text is returned as it is.
            // Everything before i has been checked already, so folding starts there.
            QString folded = text;
            for (qsizetype j = i; j < folded.size(); ++j) {
                const char16_t d = folded.at(j).unicode();
                if (d >= u'A' && d <= u'Z')
                    folded[j] = QChar(char16_t(d + 32));
            }
            return folded;
        }
    }
    return text;
}

// Hands out ids from 0 in order of first sight. The key must already be folded by columnKey().
// Class codes and subjects share the numbering, so an id has meaning only together with its place
// in the pair.
int SchoolPicture::keyFor(const QString &key)
{
    const auto it = m_keyIds.constFind(key);
    if (it != m_keyIds.cend())
        return it.value();
    const int id = int(m_keyIds.size());
    m_keyIds.insert(key, id);
    return id;
}

// Unlike keyFor(), this folds the text itself and never adds an id.
int SchoolPicture::keyOf(const QString &text) const
{
    return m_keyIds.value(columnKey(text), -1);
}

// Folds case but does not trim: the stored keys are trimmed, so a name passed with spaces around
// it is not found.
int SchoolPicture::staffIndex(const QString &trimmedName) const
{
    return m_staffByKey.value(columnKey(trimmedName), -1);
}

const QList<int> &SchoolPicture::taughtByTeacher(const QString &trimmedName) const
{
    // Lets a miss return a reference too. On a hit the reference points into this picture, so the
    // caller must keep the picture alive while using it.
    static const QList<int> none;
    const auto it = m_byTeacherKey.constFind(columnKey(trimmedName));
    return it == m_byTeacherKey.cend() ? none : it.value();
}

int SchoolPicture::readsMade()
{
    return g_reads.load();
}

void SchoolPicture::forgetAll()
{
    QMutexLocker lock(&heldLock());
    // Pictures still in use elsewhere live on through their own shared_ptr.
    held().clear();
}

std::shared_ptr<const SchoolPicture> SchoolPicture::ifCurrent(db::Connection &connection)
{
    if (!db::serverOf(connection.connectionString()).isNull())
        return nullptr;
    db::Session &session = connection.session();
    const QByteArray mark = session.commitMark();
    if (mark.isEmpty())
        return nullptr;
    std::shared_ptr<const SchoolPicture> picture = heldFor(session.location());
    return picture && picture->m_usable && picture->m_mark == mark ? picture : nullptr;
}

std::optional<std::shared_ptr<const SchoolPicture>> SchoolPicture::of(db::Connection &connection,
                                                                      const Progress &progress)
{
    // On a server the names compare by the server's collation, which the
    // picture does not copy: the statements answer there.
    if (!db::serverOf(connection.connectionString()).isNull())
        return std::shared_ptr<const SchoolPicture>();
    db::Session &session = connection.session();
    // Taken before the read, so that a commit made during it shows up as a different mark
    // afterwards.
    const QByteArray mark = session.commitMark();
    if (mark.isEmpty())
        return std::shared_ptr<const SchoolPicture>();
    if (std::shared_ptr<const SchoolPicture> picture = heldFor(session.location());
        picture && picture->m_mark == mark) {
        if (!picture->m_usable)
            return std::shared_ptr<const SchoolPicture>();
        PartSteps steps(progress, int(picture->m_staff.size()));
        if (!steps.start() || !steps.finish())
            return std::nullopt;
        return picture;
    }
    // Tells a cancelled read, which becomes nullopt, from a picture that cannot be used, which
    // becomes a null pointer and sends the caller to the statements.
    bool stopped = false;
    std::shared_ptr<const SchoolPicture> picture = read(connection, mark, progress, &stopped);
    if (stopped)
        return std::nullopt;
    // Kept only when nothing was committed while it was read: then it is
    // the school as of that one commit. Otherwise it serves this once, like
    // a read made in parts.
    if (picture && session.commitMark() == mark)
        hold(session.location(), picture);
    // Checked after hold(), so that the refusal itself is remembered and the next call with this
    // mark returns without reading.
    if (picture && !picture->m_usable)
        return std::shared_ptr<const SchoolPicture>();
    return picture;
}

// A file the picture cannot stand for, remembered as such until it changes.
std::shared_ptr<const SchoolPicture> SchoolPicture::unusable(std::shared_ptr<SchoolPicture> picture)
{
    // A fresh object, so the rows gathered before the refusal are not kept in memory with it.
    // std::make_shared cannot reach the private constructor, hence the plain new.
    auto refused = std::shared_ptr<SchoolPicture>(new SchoolPicture);
    refused->m_mark = picture->m_mark;
    refused->m_location = picture->m_location;
    refused->m_usable = false;
    return refused;
}

// The order of the passes matters: staff comes first because taught rows look up their teacher in
// it, and slots come before taught rows because they create the key ids and groups those rows are
// matched with. A null result goes together with *stopped set to true; a refused file gives an
// unusable picture instead.
std::shared_ptr<const SchoolPicture> SchoolPicture::read(db::Connection &connection, const QByteArray &mark,
                                                         const Progress &progress, bool *stopped)
{
    ++g_reads;
    std::shared_ptr<SchoolPicture> picture(new SchoolPicture);
    picture->m_mark = mark;
    picture->m_location = connection.session().location();
    Pool pool;

    db::Query &staff = connection.run(kStaffRows);
    while (staff.next()) {
        QString stored;
        if (!textOf(staff.value(1), &stored)) {
            staff.finish();
            return unusable(picture);
        }
        const QString name = stored.trimmed();
        if (name.isEmpty())
            continue;
        const QString key = columnKey(name);
        // The first entry of a name wins. "T1" in row 2 and " t1 " in row 7 make one member with
        // ord 2 and the spelling "T1".
        if (picture->m_staffByKey.contains(key))
            continue;
        // The size before the append is the new member's index, so these two lines must stay in
        // this order.
        picture->m_staffByKey.insert(key, int(picture->m_staff.size()));
        picture->m_staff.append({staff.value(0).toLongLong(), name});
    }
    staff.finish();
    PartSteps steps(progress, int(picture->m_staff.size()));
    if (!steps.start()) {
        *stopped = true;
        return nullptr;
    }

    db::Query &last = connection.run(kLastSlotRow);
    // Stands in for the row count, both to reserve space and to measure progress. An empty table
    // gives NULL, which reads as 0 and is raised to 1 so that the division below is never by zero.
    const double lastRow = last.next() ? std::max(1.0, last.value(0).toDouble()) : 1.0;
    last.finish();

    // The slots of each class and subject, keyed as the join compares
    // them, gathered flat and then grouped. A class's rows come together as
    // its week was saved: its key is looked up once per run of rows, a
    // subject's among the few seen last.
    std::vector<std::pair<quint64, Slot>> flat;
    flat.reserve(size_t(lastRow));
    db::Query &rows = connection.run(kSlotRows);
    QString lastCode;
    int classId = -1;
    std::array<std::pair<QString, int>, 12> recent;
    int recentNext = 0;
    for (int row = 1; rows.next(); ++row) {
        QString classCode;
        QString subject;
        Slot slot;
        if (!textOf(rows.value(1), &classCode) || !textOf(rows.value(2), &subject)
            || !slotValueOf(rows.value(3), &slot.weekday) || !slotValueOf(rows.value(4), &slot.period)) {
            rows.finish();
            return unusable(picture);
        }
        if (!classCode.isNull() && !subject.isNull()) {
            // The test for a negative id is needed on the first row: lastCode is still null then,
            // and Qt treats a null string as equal to an empty class code.
            if (classId < 0 || classCode != lastCode) {
                classId = picture->keyFor(columnKey(classCode));
                lastCode = classCode;
                recent.fill({QString(), -1});
            }
            int subjectId = -1;
            for (const auto &[text, id] : recent) {
                // Vacant places have id -1 and a null text that would equal an empty subject, so
                // the id is tested first. The text match is exact: "Art" and "art" take two places
                // but get the same id from keyFor().
                if (id >= 0 && text == subject) {
                    subjectId = id;
                    break;
                }
            }
            if (subjectId < 0) {
                subjectId = picture->keyFor(columnKey(subject));
                recent[recentNext] = {subject, subjectId};
                recentNext = (recentNext + 1) % int(recent.size());
            }
            // Class id in the upper 32 bits, subject id in the lower: class 2 with subject 5 gives
            // 2 * 4294967296 + 5 = 8589934597. The lookup in the taught pass must pack its key the
            // same way.
            flat.push_back({(quint64(quint32(classId)) << 32) | quint32(subjectId), slot});
        }
        // Asked once per 1024 rows. The slots fill the first 0.8 of the progress: at rowid 5000 of
        // 10000 the fraction is 0.4.
        if ((row & 1023) == 0 && !steps.reach(0.8 * rows.value(0).toDouble() / lastRow)) {
            rows.finish();
            *stopped = true;
            return nullptr;
        }
    }
    rows.finish();
    // The sort puts each class and subject in one run; being stable, it keeps the slots inside a
    // run in stored order.
    std::stable_sort(flat.begin(), flat.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QHash<quint64, std::pair<int, int>> groups; // into flat: first, count
    for (size_t i = 0; i < flat.size();) {
        size_t end = i + 1;
        while (end < flat.size() && flat[end].first == flat[i].first)
            ++end;
        groups.insert(flat[i].first, {int(i), int(end - i)});
        i = end;
    }

    db::Query &taught = connection.run(kTaughtRows);
    while (taught.next()) {
        QString classCode;
        QString subject;
        QString teacher;
        if (!textOf(taught.value(1), &classCode) || !textOf(taught.value(2), &subject)
            || !textOf(taught.value(3), &teacher)) {
            taught.finish();
            return unusable(picture);
        }
        if (classCode.isNull() || subject.isNull() || teacher.isNull())
            continue;
        Taught t;
        // keyOf() rather than keyFor(): a text that no slot row has cannot join, so it needs no id
        // and the row is skipped.
        t.classKey = picture->keyOf(classCode);
        t.subjectKey = picture->keyOf(subject);
        if (t.classKey < 0 || t.subjectKey < 0)
            continue;
        const auto found = groups.constFind((quint64(quint32(t.classKey)) << 32) | quint32(t.subjectKey));
        if (found == groups.cend())
            continue;
        t.classCode = pool.text(classCode);
        t.subject = pool.text(subject);
        // Each taught row gets its own copy of the group's slots, since flat is gone after this
        // call. A first row with 3 slots gets first 0 and count 3, and the next row starts at 3.
        t.first = int(picture->m_times.size());
        t.count = found->second;
        for (int k = 0; k < found->second; ++k)
            picture->m_times.append(flat[size_t(found->first + k)].second);
        // The stored teacher is compared as it is, untrimmed, with the
        // trimmed staff name.
        const QString teacherKey = columnKey(teacher);
        // A stored "T1 " therefore does not meet the staff name "T1" and gets -1. Such a row stays
        // out of m_byStaff but can still be found through m_byTeacherKey.
        t.staff = picture->m_staffByKey.value(teacherKey, -1);
        picture->m_byTeacherKey[teacherKey].append(int(picture->m_taught.size()));
        picture->m_taught.append(std::move(t));
    }
    taught.finish();
    picture->m_taught.squeeze();
    picture->m_times.squeeze();

    // Sized for the whole staff, so that members without lessons have an empty list and can be
    // indexed like the others.
    picture->m_byStaff.resize(picture->m_staff.size());
    for (int i = 0; i < picture->m_taught.size(); ++i) {
        if (picture->m_taught.at(i).staff >= 0)
            picture->m_byStaff[picture->m_taught.at(i).staff].append(i);
    }
    if (!steps.finish()) {
        *stopped = true;
        return nullptr;
    }
    return picture;
}

// The picture is shared as const, perhaps between threads, so std::call_once lets one caller
// compute while others wait. Clashes come out in staff order, then by weekday and period.
const QList<SchoolClash> &SchoolPicture::schoolClashes() const
{
    std::call_once(m_clashesOnce, [this] {
        struct At
        {
            int weekday;
            int period;
            int taught;
        };
        QList<At> lessons;
        for (int s = 0; s < m_staff.size(); ++s) {
            // Most teachers have no two lessons at one time: counted per
            // slot of the week first, looked at closer only when some
            // slot has two or a slot lies outside the week.
            std::array<quint16, kSlots> perSlot{};
            bool closer = false;
            for (int t : m_byStaff.at(s)) {
                for (const Slot &slot : times(m_taught.at(t))) {
                    if (slot.weekday == kNull || slot.period == kNull)
                        continue;
                    // perSlot has no place for such a slot, so the teacher is passed on to the
                    // slower comparison below.
                    if (!week::isWeekday(slot.weekday) || !week::isPeriod(slot.period)) {
                        closer = true;
                        continue;
                    }
                    if (++perSlot[slotOf(slot.weekday, slot.period)] > 1)
                        closer = true;
                }
            }
            if (!closer)
                continue;
            // Slots outside the week are included here, so two different lessons stored at the
            // same odd time are reported as well.
            lessons.clear();
            for (int t : m_byStaff.at(s)) {
                for (const Slot &slot : times(m_taught.at(t))) {
                    if (slot.weekday != kNull && slot.period != kNull)
                        lessons.append({slot.weekday, slot.period, t});
                }
            }
            std::stable_sort(lessons.begin(), lessons.end(), [](const At &a, const At &b) {
                return std::tie(a.weekday, a.period) < std::tie(b.weekday, b.period);
            });
            for (qsizetype i = 0; i < lessons.size();) {
                qsizetype end = i + 1;
                while (end < lessons.size() && lessons.at(end).weekday == lessons.at(i).weekday
                       && lessons.at(end).period == lessons.at(i).period)
                    ++end;
                if (end - i > 1) {
                    QList<Lesson> at;
                    for (qsizetype k = i; k < end; ++k) {
                        const Taught &t = m_taught.at(lessons.at(k).taught);
                        const Lesson lesson{t.classCode, t.subject};
                        // The same lesson as the file compares it (A-Z folded only).
                        const auto same = [&](const Lesson &l) {
                            return columnKey(l.classCode) == columnKey(lesson.classCode)
                                   && columnKey(l.subject) == columnKey(lesson.subject);
                        };
                        // Several rows for one class and subject at one time are one lesson and
                        // keep the first spelling. That is why the size is tested again below:
                        // three entries may shrink to one, which is no clash.
                        if (std::none_of(at.cbegin(), at.cend(), same))
                            at.append(lesson);
                    }
                    if (at.size() > 1) {
                        Clashes::sortLessons(at);
                        m_clashes.append({m_staff.at(s).name, lessons.at(i).weekday, lessons.at(i).period, at});
                    }
                }
                i = end;
            }
        }
    });
    return m_clashes;
}

int SchoolPicture::Counts::day(int weekday) const
{
    // Weekdays count from 1, the array from 0. The loop runs for ordinary weekdays too, since odd
    // also holds lessons on a valid weekday whose period lies outside the grid.
    int n = week::isWeekday(weekday) ? inWeek[weekday - 1] : 0;
    for (const Slot &slot : odd)
        n += slot.weekday == weekday ? 1 : 0;
    return n;
}

bool SchoolPicture::Counts::busyAt(int weekday, int period) const
{
    // counts() records lessons inside the grid in taken and never in odd, so the bit alone decides
    // here.
    if (week::isWeekday(weekday) && week::isPeriod(period))
        return (taken >> slotOf(weekday, period)) & 1;
    return std::any_of(odd.cbegin(), odd.cend(),
                       [&](const Slot &slot) { return slot.weekday == weekday && slot.period == period; });
}

const QList<SchoolPicture::Counts> &SchoolPicture::counts() const
{
    std::call_once(m_countsOnce, [this] {
        m_counts.resize(m_staff.size());
        // Each lesson once: the class and subject as their columns compare
        // them.
        std::vector<LessonKey> lessons;
        for (int s = 0; s < m_staff.size(); ++s) {
            lessons.clear();
            for (int t : m_byStaff.at(s)) {
                const Taught &taught = m_taught.at(t);
                for (const Slot &slot : times(taught))
                    lessons.push_back({taught.classKey, taught.subjectKey, slot.weekday,
                                       slot.period});
            }
            // Two taught rows of one teacher with the same class and subject bring the same slots
            // twice; sorting and std::unique reduce them to one each.
            std::sort(lessons.begin(), lessons.end());
            lessons.erase(std::unique(lessons.begin(), lessons.end()), lessons.end());
            Counts &c = m_counts[s];
            c.week = int(lessons.size());
            for (const LessonKey &lesson : lessons) {
                // Two different lessons at one slot raise inWeek by 2 but set a single bit. With
                // one bit per slot, the grid must not exceed 64 slots.
                if (week::isWeekday(lesson.weekday) && week::isPeriod(lesson.period)) {
                    ++c.inWeek[lesson.weekday - 1];
                    c.taken |= quint64(1) << slotOf(lesson.weekday, lesson.period);
                } else {
                    c.odd.append({lesson.weekday, lesson.period});
                }
            }
        }
    });
    return m_counts;
}

} // namespace clashes
