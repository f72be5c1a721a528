// Figures for the automatic arrangement on generated schools:
//
//   tarnwell-plan-bench [--limit SECONDS] [--skip-large] [--skip-tight] [--tight-only] [--impossible-only]
//
// 1. the whole school (240 classes, 300 teachers, ten subjects) proposed
//    together and written; clashes and unmet plans counted from the stored
//    rows afterwards;
// 2. one class emptied again and proposed alone against the others;
// 3. the schools of 240 classes from easy to tight (44 to 50 of 50 periods
//    a class, the busiest teacher at 40 to 50), and one with the office's
//    rules, proposed whole: time to the first week and to the end, clashes,
//    unmet plans, hard rules broken, and the week's cost; then that last
//    school made impossible twice: the time to say why, and how many
//    requirements the reason names;
// 4. the ten-times school (2400 classes, 3000 teachers), grade by grade.

#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/Transaction.h"
#include "planning/AutoArrange.h"
#include "planning/ClassPlanStore.h"
#include "planning/Solver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>

using namespace planning;

namespace {

// The defaults give 12 × 20 = 240 classes. main also builds one by position as Shape{12, 200,
// 3000}, so the order of the fields matters.
struct Shape
{
    int grades = 12;
    int classesPerGrade = 20;
    int teachers = 300;
};

// The order of this list is a contract: kWeekly and Tight::weekly are read by the same index,
// tightSchool takes entries 0 to 2 as the morning subjects and entry 3 as the one with double
// periods, and the last entry is the subject of the placed lessons.
const QStringList &subjects()
{
    static const QStringList list = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"),
                                     QStringLiteral("物理"), QStringLiteral("化学"), QStringLiteral("生物"),
                                     QStringLiteral("历史"), QStringLiteral("地理"), QStringLiteral("政治"),
                                     QStringLiteral("体育")};
    return list;
}

// Periods a week per subject: 44 of the 50 slots.
constexpr int kWeekly[] = {8, 8, 6, 4, 3, 3, 3, 3, 2, 4};
// A teacher takes at most this many periods a week.
constexpr int kMaxLoad = 40;

// A school whose weeks hold one placed lesson each (体育, in a slot that no
// two classes of one 体育 teacher share) and whose plans can be met: each
// subject's teachers take runs of consecutive classes, as many as keep
// their load within kMaxLoad, so that runs cross from one grade to the next
// and the whole school hangs together through its teachers.
void generate(const QString &folder, const Shape &shape)
{
    db::createDatabase(folder);
    db::Connection conn;
    conn.Open(db::windowConnectionString(folder));
    // The classplan rows inserted further down need this table, so it is made before the
    // transaction that fills it.
    ClassPlanStore(conn).createTable();
    // One transaction spans the staff, the subjects and every class's rows; nothing is committed
    // until the whole school has been written.
    db::Transaction tx(conn);

    QStringList teachers;
    for (int t = 0; t < shape.teachers; ++t) {
        teachers << QStringLiteral("教师%1").arg(t + 1, 4, 10, QLatin1Char('0'));
        conn.Execute(QStringLiteral("insert into teacher values (?, ?, ?)"), {teachers.last(), QString(), QString()});
    }
    for (const QString &subject : subjects())
        conn.Execute(QStringLiteral("insert into subject values (?)"), {subject});

    const int classes = shape.grades * shape.classesPerGrade;
    // firstTeacher[j] is where subject j's block of teachers begins in the staff list. The blocks
    // follow one another without overlap, so a teacher has one subject.
    std::vector<int> firstTeacher(subjects().size());
    int nextTeacher = 0;
    for (int j = 0; j < subjects().size(); ++j) {
        firstTeacher[j] = nextTeacher;
        // How many classes one teacher can take: at 3 periods a week 40 / 3 gives 13 classes, a
        // load of 39. The division rounds down, which keeps the load within kMaxLoad.
        const int run = kMaxLoad / kWeekly[j];
        // Rounds up, so that a last, shorter run gets a teacher as well: 240 classes in runs of 13
        // need (240 + 12) / 13 = 19 teachers.
        nextTeacher += (classes + run - 1) / run;
    }
    // Without this check teachers.at() below would run past the end of the list. The default
    // school needs 272 of its 300 teachers, the ten-times school 2700 of 3000.
    if (nextTeacher > shape.teachers)
        qFatal("%d teachers needed, %d on the staff list", nextTeacher, shape.teachers);

    // index counts classes through the whole school and does not restart with a grade; that is
    // what lets a run of classes cross from one grade into the next.
    int index = 0;
    for (int g = 1; g <= shape.grades; ++g) {
        for (int c = 1; c <= shape.classesPerGrade; ++c, ++index) {
            const QString code = QStringLiteral("%1.%2").arg(g).arg(c);
            for (int j = 0; j < subjects().size(); ++j) {
                const int run = kMaxLoad / kWeekly[j];
                // Class 5.7 has index 86. For the first subject, in runs of 5, 86 / 5 = 17 picks
                // 教师0018; the second subject's block starts at 48, so it gets entry 65, 教师0066.
                conn.Execute(QStringLiteral("insert into trclass values (?, ?, ?)"),
                             {code, subjects().at(j), teachers.at(firstTeacher[j] + index / run)});
                conn.Execute(QStringLiteral("insert into classplan values (?, ?, ?, ?)"),
                             {code, subjects().at(j), kWeekly[j], 2});
            }
            // 7 and 50 share no factor, so 50 consecutive classes get 50 different slots. A
            // teacher of the last subject has 10 consecutive classes, hence no clash among the
            // placed lessons.
            const int fixed = (index * 7) % kSlots;
            conn.Execute(QStringLiteral("insert into classarray values (?, ?, ?, ?)"),
                         {code, weekdayOfSlot(fixed), periodOfSlot(fixed), subjects().last()});
        }
    }
    tx.commit();
}

// Double bookings among the stored lessons: each teacher-slot taught more
// than once counts the lessons beyond the first.
int storedClashes(db::Connection &conn)
{
    // The join finds the teacher through class and subject, so a stored lesson without a matching
    // trclass row is not counted. The having clause leaves just the teacher-slots that are booked
    // twice or more.
    db::Recordset rs = conn.Execute(QStringLiteral(
        "select t.cteacher, ca.itimew, ca.itimen, count(*) from trclass t join classarray ca "
        "on ca.cclasscode = t.cclasscode and ca.csjname = t.csubject "
        "group by t.cteacher, ca.itimew, ca.itimen having count(*) > 1 order by 1, 2, 3"));
    int clashes = 0;
    // Three lessons of one teacher in the same slot add 2: one could stay, two are too many.
    for (; !rs.eof(); rs.MoveNext())
        clashes += rs.value(3).toInt() - 1;
    return clashes;
}

// One printed row. The time covers reading, solving and writing; clashes are counted over the
// whole database even when a single class or grade was arranged, while unmet, overDay and adjacent
// belong to the arranged scope.
struct Figures
{
    QString what;
    qint64 ms = 0;
    int classes = 0;
    int placed = 0;
    int clashes = 0;
    int unmet = 0;
    int overDay = 0;
    int adjacent = 0;
    QString status;
};

void print(const Figures &f)
{
    std::printf("%-34s %9.3f s  classes %5d  slots %6d  clashes %d  unmet %d  over-day %d  in-a-row %d  %s\n",
                qPrintable(f.what), f.ms / 1000.0, f.classes, f.placed, f.clashes, f.unmet, f.overDay, f.adjacent,
                qPrintable(f.status));
    // Flushed at once because the next solve may take up to the full time limit, and output sent
    // to a file or pipe would otherwise sit in the buffer until then.
    std::fflush(stdout);
}

// Gives one line for a table cell. impossibleRows cuts this text at the first colon to get the
// bare status, so a colon belongs only between a status and its details.
QString statusText(const SolveResult &r)
{
    switch (r.status) {
    case SolveResult::Status::Proposed:
        return QStringLiteral("proposed, %1 group(s)%2").arg(r.groups).arg(r.relaxedSpread ? QStringLiteral(", relaxed") : QString());
    case SolveResult::Status::Unmet:
        // The unmet text can run over several lines; the first is kept so that the row stays on
        // one line.
        return QStringLiteral("unmet: ") + r.unmetText().section(QLatin1Char('\n'), 0, 0);
    case SolveResult::Status::NoSolution:
        return QStringLiteral("no solution");
    case SolveResult::Status::TimedOut:
        return QStringLiteral("timed out");
    case SolveResult::Status::Cancelled:
        return QStringLiteral("cancelled");
    }
    return {};
}

// Reads, solves and writes one scope; the clashes and unmet plans are then
// counted from what was stored.
Figures arrange(db::Connection &conn, const QString &what, Scope scope, const QString &key, qint64 limitMs)
{
    Figures f;
    f.what = what;
    // The clock starts before the read and stops after the write, so the figure is what a user
    // would wait for; the recount below is outside it.
    QElapsedTimer clock;
    clock.start();
    const SolverInput input = readArrangement(conn, scope, key);
    SolveOptions options;
    options.timeLimitMs = limitMs;
    const SolveResult result = solve(input, options);
    // Without a proposal nothing is written, and the recount below then sees the rows as they were
    // before the call.
    if (result.proposed())
        writeProposal(conn, input, result.proposals);
    f.ms = clock.elapsed();
    f.classes = int(input.classes.size());
    f.placed = result.placedCount();
    f.status = statusText(result);
    // Read again from the database rather than reusing input, so that the check judges what was
    // really stored, including the effect of the write.
    const SolverInput after = readArrangement(conn, scope, key);
    // The empty list of proposals means that the weeks just read are judged as they stand.
    const ProposalCheck check = checkProposal(after, {});
    f.unmet = result.proposed() ? check.unmet : check.unmet + int(result.unmet.size());
    f.overDay = check.overDay;
    f.adjacent = check.adjacent;
    f.clashes = storedClashes(conn);
    return f;
}

// The problems, built straight as the solver's input: every class
// of the school to fill, each with one placed 体育 lesson.
struct Tight
{
    // Printed as the row's label. Its first number is the sum of weekly, the periods a class has
    // to fill out of 50.
    const char *name;
    std::array<int, 10> weekly; // per subject, in the order of subjects()
    // Must be at least the largest entry of weekly: tightSchool divides it by each entry to get a
    // run of classes and then divides by that run, which must not be 0.
    int maxLoad;                // the busiest teacher's periods at most
    // Every teacher unavailable in two periods and at most 4 a day, no
    // holes in any class, 语文 数学 英语 wished in the morning, two double
    // periods of 物理; the placed 体育 lesson within periods 1-6.
    bool officeRules = false;
};

// The entry with the office's rules has to stay last, because impossibleRows takes the last one as
// its base. In the 50/50 row 9+8+7+5+4+4+3+3+3+4 = 50, so no class has a free slot to move a
// lesson into.
const Tight kTight[] = {
    {"easy 44/50, busiest 40", {8, 8, 6, 4, 3, 3, 3, 3, 2, 4}, 40},
    {"46/50, busiest 46", {8, 8, 6, 4, 4, 3, 3, 3, 3, 4}, 46},
    {"48/50, busiest 44", {8, 8, 6, 5, 4, 4, 3, 3, 3, 4}, 44},
    {"48/50, busiest 48", {8, 8, 6, 5, 4, 4, 3, 3, 3, 4}, 48},
    {"48/50, busiest 50", {8, 8, 6, 5, 4, 4, 3, 3, 3, 4}, 50},
    {"50/50, busiest 50", {9, 8, 7, 5, 4, 4, 3, 3, 3, 4}, 50},
    {"44/50 with office rules", {8, 8, 6, 4, 3, 3, 3, 3, 2, 4}, 20, true},
};

// Works out blocks of teachers as generate does, but in memory and with the staff list cut to the
// number needed. Both pointers are written without a check and must not be null.
SolverInput tightSchool(const Tight &shape, int *teacherCount, int *busiest)
{
    SolverInput in;
    const int classes = 240;
    std::vector<int> first(subjects().size());
    int next = 0;
    *busiest = 0;
    // Walks the subjects once to lay out the teacher blocks and find the heaviest real load. That
    // load can lie below maxLoad: at 46, the 3-period subjects run to 15 classes and 45 periods,
    // more than the other subjects reach.
    for (int j = 0; j < subjects().size(); ++j) {
        first[j] = next;
        const int run = shape.maxLoad / shape.weekly[j];
        next += (classes + run - 1) / run;
        *busiest = qMax(*busiest, qMin(run, classes) * shape.weekly[j]);
    }
    *teacherCount = next;
    for (int t = 0; t < next; ++t)
        in.staff << QStringLiteral("教师%1").arg(t + 1, 4, 10, QLatin1Char('0'));
    for (int index = 0; index < classes; ++index) {
        ClassInput cls;
        // Turns the running index into a code with 20 classes a grade: 86 gives 86 / 20 + 1 = 5
        // and 86 % 20 + 1 = 7, so 5.7.
        cls.code = QStringLiteral("%1.%2").arg(index / 20 + 1).arg(index % 20 + 1);
        for (int j = 0; j < subjects().size(); ++j) {
            const int run = shape.maxLoad / shape.weekly[j];
            // The map is keyed by the folded subject name, and the rules further down by folded
            // teacher and subject names; a plain name used as a key could miss its entry.
            cls.teacherOf.insert(foldName(subjects().at(j)), in.staff.at(first[j] + index / run));
            cls.plan.append({subjects().at(j), shape.weekly[j], 2});
        }
        // With the office's rules the slots wrap at 30 instead of 50, which keeps the lesson in
        // the first six periods. 7 shares no factor with 30 either, so the 5 classes of one
        // teacher still get different slots.
        cls.week[(index * 7) % (shape.officeRules ? 6 * kWeekdays : kSlots)] = subjects().last();
        cls.noHoles = shape.officeRules;
        in.classes << cls;
    }
    if (shape.officeRules) {
        for (int t = 0; t < in.staff.size(); ++t) {
            TeacherRules &rules = in.teacherRules[foldName(in.staff.at(t))];
            // Spreads the blocked slots over the staff: teacher 0 loses slots 0 and 23, teacher 1
            // slots 11 and 34. The two are 23 apart modulo 50, so they never fall together.
            rules.unavailable.set((t * 11) % kSlots);
            rules.unavailable.set((t * 11 + 23) % kSlots);
            // Four a day over five days is 20, exactly the load of the busiest teachers in this
            // school; they have to teach four periods on every day.
            rules.maxPerDay = 4;
        }
        for (int j = 0; j < 3; ++j)
            in.subjectRules[foldName(subjects().at(j))].part = DayPart::Morning;
        in.subjectRules[foldName(subjects().at(3))].doubles = 2;
        // The placed lessons keep their teachers available then.
        for (const ClassInput &cls : in.classes) {
            // Class 1.12 (index 11) has its placed lesson in slot 77 % 30 = 17, and its teacher,
            // entry 554 of the staff, was given slots 44 and 17 as unavailable. Left so, the
            // problem would break a hard rule before solving began; slot 17 is freed again.
            for (int s = 0; s < kSlots; ++s) {
                if (!cls.week[s].isEmpty())
                    in.teacherRules[foldName(cls.teacherOfSubject(cls.week[s]))].unavailable.reset(s);
            }
        }
    }
    return in;
}

// FET, a general timetabling program, as a peer on the same problem when
// its command-line generator is installed: the school written as a .fet
// file (each lesson an activity of one period, the placed 体育 locked, at
// most two of a subject a day per class through one activity tag per
// subject, the office's hard rules as FET's own constraints), fet-cl run
// with the same limit, and its week read back into our proposals so that
// the same counts judge both.
const QString kDayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri"};

// Fills activities with the class index and subject behind each activity id; runFet needs it to
// turn FET's answer back into weeks. Returns false when the file cannot be opened or its last data
// cannot be written.
bool writeFet(const SolverInput &in, const QString &path, QHash<int, QPair<int, QString>> &activities)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement("fet");
    xml.writeAttribute("version", "6.8.5");
    xml.writeTextElement("Mode", "Official");
    xml.writeTextElement("Institution_Name", "plan-bench");
    xml.writeStartElement("Days_List");
    xml.writeTextElement("Number_of_Days", QString::number(kWeekdays));
    // The day names written here are the ones the constraints below refer to and the ones runFet
    // looks up in the result, so the three places share kDayNames.
    for (const QString &day : kDayNames) {
        xml.writeStartElement("Day");
        xml.writeTextElement("Name", day);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeStartElement("Hours_List");
    xml.writeTextElement("Number_of_Hours", QString::number(kPeriods));
    // Hours are named by their plain period number, which lets runFet read them back with toInt().
    for (int p = 1; p <= kPeriods; ++p) {
        xml.writeStartElement("Hour");
        xml.writeTextElement("Name", QString::number(p));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeStartElement("Subjects_List");
    for (const QString &subject : subjects()) {
        xml.writeStartElement("Subject");
        xml.writeTextElement("Name", subject);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeStartElement("Activity_Tags_List");
    // A tag named after each subject lets the daily limit be stated per class and subject, through
    // the tag, further down.
    for (const QString &subject : subjects()) {
        xml.writeStartElement("Activity_Tag");
        xml.writeTextElement("Name", subject);
        xml.writeTextElement("Printable", "false");
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeStartElement("Teachers_List");
    for (const QString &teacher : in.staff) {
        xml.writeStartElement("Teacher");
        xml.writeTextElement("Name", teacher);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeStartElement("Students_List");
    // A class is written as a year of its own without groups, so an activity or a constraint can
    // name the class directly as its students.
    for (const ClassInput &cls : in.classes) {
        xml.writeStartElement("Year");
        xml.writeTextElement("Name", cls.code);
        xml.writeTextElement("Number_of_Students", "0");
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeStartElement("Activities_List");
    // Pins an activity to the slot of a lesson already placed. The pairs are gathered while the
    // activities are written and used afterwards, since the constraints form a later section of
    // the file.
    struct Locked
    {
        int id, slot;
    };
    QList<Locked> locked;
    // Raised before use, so ids start at 1 and 0 stays free for runFet to mean that no activity
    // has been read.
    int id = 0;
    for (int c = 0; c < in.classes.size(); ++c) {
        const ClassInput &cls = in.classes.at(c);
        for (const PlanEntry &entry : cls.plan) {
            // Lessons of this subject already in the class's week. They are part of the weekly
            // number, so a plan of 4 with 1 placed becomes 4 activities, the first of them locked.
            int placed = 0;
            for (int s = 0; s < kSlots; ++s)
                placed += cls.week[s] == entry.subject ? 1 : 0;
            for (int n = 0; n < entry.weekly; ++n) {
                ++id;
                activities.insert(id, {c, entry.subject});
                xml.writeStartElement("Activity");
                xml.writeTextElement("Teacher", cls.teacherOfSubject(entry.subject));
                xml.writeTextElement("Subject", entry.subject);
                xml.writeTextElement("Activity_Tag", entry.subject);
                xml.writeTextElement("Students", cls.code);
                xml.writeTextElement("Duration", "1");
                xml.writeTextElement("Total_Duration", "1");
                xml.writeTextElement("Id", QString::number(id));
                xml.writeTextElement("Activity_Group_Id", "0");
                xml.writeTextElement("Active", "true");
                xml.writeEndElement();
                if (n < placed) {
                    int seen = 0;
                    // Finds the n-th placed lesson: seen goes up only at slots holding this
                    // subject. With lessons in slots 7 and 30, activity n = 1 passes slot 7 as
                    // seen 0 and is locked to slot 30.
                    for (int s = 0; s < kSlots; ++s) {
                        if (cls.week[s] == entry.subject && seen++ == n)
                            locked.append({id, s});
                    }
                }
            }
        }
    }
    xml.writeEndElement();
    xml.writeStartElement("Time_Constraints_List");
    // FET's basic rule that no teacher or class has two activities at once; it has to be in the
    // file for a timetable to be generated.
    xml.writeStartElement("ConstraintBasicCompulsoryTime");
    xml.writeTextElement("Weight_Percentage", "100");
    xml.writeTextElement("Active", "true");
    xml.writeEndElement();
    for (const Locked &l : locked) {
        xml.writeStartElement("ConstraintActivityPreferredStartingTime");
        xml.writeTextElement("Weight_Percentage", "100");
        xml.writeTextElement("Activity_Id", QString::number(l.id));
        // weekdayOfSlot counts from 1, the array from 0.
        xml.writeTextElement("Preferred_Day", kDayNames[weekdayOfSlot(l.slot) - 1]);
        xml.writeTextElement("Preferred_Hour", QString::number(periodOfSlot(l.slot)));
        xml.writeTextElement("Permanently_Locked", "true");
        xml.writeTextElement("Active", "true");
        xml.writeEndElement();
    }
    for (const ClassInput &cls : in.classes) {
        for (const PlanEntry &entry : cls.plan) {
            xml.writeStartElement("ConstraintStudentsSetActivityTagMaxHoursDaily");
            xml.writeTextElement("Weight_Percentage", "100");
            xml.writeTextElement("Maximum_Hours_Daily", QString::number(entry.perDay));
            xml.writeTextElement("Students", cls.code);
            xml.writeTextElement("Activity_Tag", entry.subject);
            xml.writeTextElement("Active", "true");
            xml.writeEndElement();
        }
    }
    // The office's hard rules, as FET states them; its wishes are left out.
    for (const QString &teacher : in.staff) {
        // value() yields default rules for a teacher without an entry and leaves the input
        // unchanged.
        const TeacherRules rules = in.teacherRules.value(foldName(teacher));
        if (rules.unavailable.any()) {
            xml.writeStartElement("ConstraintTeacherNotAvailableTimes");
            xml.writeTextElement("Weight_Percentage", "100");
            xml.writeTextElement("Teacher", teacher);
            // The number stated here has to agree with the entries that follow; both come from the
            // same set of slots.
            xml.writeTextElement("Number_of_Not_Available_Times", QString::number(rules.unavailable.count()));
            for (int s = 0; s < kSlots; ++s) {
                if (!rules.unavailable.test(s))
                    continue;
                xml.writeStartElement("Not_Available_Time");
                xml.writeTextElement("Day", kDayNames[weekdayOfSlot(s) - 1]);
                xml.writeTextElement("Hour", QString::number(periodOfSlot(s)));
                xml.writeEndElement();
            }
            xml.writeTextElement("Active", "true");
            xml.writeEndElement();
        }
        if (rules.maxPerDay > 0) {
            xml.writeStartElement("ConstraintTeacherMaxHoursDaily");
            xml.writeTextElement("Weight_Percentage", "100");
            // This constraint calls its element Teacher_Name, where the one above uses Teacher.
            xml.writeTextElement("Teacher_Name", teacher);
            xml.writeTextElement("Maximum_Hours_Daily", QString::number(rules.maxPerDay));
            xml.writeTextElement("Active", "true");
            xml.writeEndElement();
        }
    }
    // The two constraints below bind all students at once, while noHoles is set per class. They
    // are written only if every class asks for it, since otherwise FET would be held to more than
    // the solver is.
    if (std::all_of(in.classes.cbegin(), in.classes.cend(), [](const ClassInput &c) { return c.noHoles; })) {
        xml.writeStartElement("ConstraintStudentsMaxGapsPerWeek");
        xml.writeTextElement("Weight_Percentage", "100");
        xml.writeTextElement("Max_Gaps", "0");
        xml.writeTextElement("Active", "true");
        xml.writeEndElement();
        // A day that starts in the second period has no gap between lessons, so the gap limit
        // alone would allow it. Zero late beginnings closes that case.
        xml.writeStartElement("ConstraintStudentsEarlyMaxBeginningsAtSecondHour");
        xml.writeTextElement("Weight_Percentage", "100");
        xml.writeTextElement("Max_Beginnings_At_Second_Hour", "0");
        xml.writeTextElement("Active", "true");
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeStartElement("Space_Constraints_List");
    xml.writeStartElement("ConstraintBasicCompulsorySpace");
    xml.writeTextElement("Weight_Percentage", "100");
    xml.writeTextElement("Active", "true");
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // The writer's output may still be in the file's buffer; flushing here brings out a write
    // error before fet-cl is started on the file.
    return file.flush();
}

// Runs fet-cl on the problem; its week as proposals (placed lessons left
// out, as ours leave them), empty when it found none in the time.
QList<ClassProposal> runFet(const SolverInput &in, qint64 limitMs, qint64 *ms)
{
    QTemporaryDir dir;
    QHash<int, QPair<int, QString>> activities;
    const QString input = dir.filePath("school.fet");
    if (!writeFet(in, input, activities))
        return {};
    // Declared after dir, so on return the process object goes first and ends a process still
    // running before the folder it writes into is removed.
    QProcess fet;
    QElapsedTimer clock;
    clock.start();
    // The limit goes over in whole seconds, rounded down but at least 1: 2500 ms becomes 2, 400 ms
    // becomes 1.
    fet.start("fet-cl", {"--inputfile=" + input, "--outputdir=" + dir.filePath("out"),
                         QStringLiteral("--timelimitseconds=%1").arg(qMax<qint64>(1, limitMs / 1000)), "--htmllevel=0",
                         "--writetimetablesxml=true"});
    // Allows two minutes beyond the search limit for reading the problem and writing the results:
    // 60 s of search waits up to 180 s. If the program fails to start or finish, the search for
    // its result file below decides what is returned.
    fet.waitForFinished(int(limitMs + 120'000));
    *ms = clock.elapsed();
    // FET puts its results in subfolders of the output folder, hence the recursive search by the
    // end of the file name.
    QDirIterator it(dir.filePath("out"), {"*_activities.xml"}, QDir::Files, QDirIterator::Subdirectories);
    if (!it.hasNext())
        return {};
    QFile file(it.next());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // One proposal per class in the order of in.classes, even if it stays empty, because the class
    // index stored in activities is used directly as the index here.
    QList<ClassProposal> proposals;
    for (const ClassInput &cls : in.classes)
        proposals.append({cls.code, {}});
    QXmlStreamReader xml(&file);
    int id = 0, day = 0, hour = 0;
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        // Text is collected from the latest opening tag on, so at the closing tag of a simple
        // element it holds just that element's content.
        if (xml.isStartElement()) {
            text.clear();
        } else if (xml.isCharacters()) {
            // Appended, not assigned: the reader may deliver one element's text in several pieces.
            text += xml.text();
        } else if (xml.isEndElement()) {
            // Id, Day and Hour are remembered until their Activity closes. A day that is not in
            // kDayNames comes out as 5 + 1 = 6, fails isWeekday, and leaves an unplaced activity
            // out of the week.
            const auto name = xml.name();
            if (name == u"Id")
                id = text.trimmed().toInt();
            else if (name == u"Day")
                day = int(std::find(std::begin(kDayNames), std::end(kDayNames), text.trimmed()) - std::begin(kDayNames)) + 1;
            else if (name == u"Hour")
                hour = text.trimmed().toInt();
            else if (name == u"Activity" && activities.contains(id) && week::isWeekday(day) && week::isPeriod(hour)) {
                const auto &[c, subject] = activities.value(id);
                const int slot = slotOf(day, hour);
                // A slot filled in the input holds a locked lesson coming back. Leaving it out
                // makes the proposal list just the added lessons, the form checkProposal and
                // costOf get from our solver.
                if (in.classes.at(c).week[slot].isEmpty())
                    proposals[c].filled[slot] = subject;
                // Cleared so that an activity lacking one of the three elements cannot take over a
                // value from the one before.
                id = day = hour = 0;
            }
        }
    }
    return proposals;
}

void tightRows(qint64 limitMs)
{
    // FET is optional: without fet-cl on the search path the table has our rows alone.
    const bool fetInstalled = !QStandardPaths::findExecutable("fet-cl").isEmpty();
    std::printf("\n%-26s %8s %8s %4s %4s %4s %6s %5s %6s %5s %4s %6s %7s %6s  %s\n", "problem", "first s", "total s",
                "clsh", "unmt", "hard", "holes", "late", "t-gaps", "max/d", "run", "1-day", "stripes", "wishes", "status");
    for (const Tight &shape : kTight) {
        int teachers = 0, busiest = 0;
        const SolverInput in = tightSchool(shape, &teachers, &busiest);
        SolveOptions options;
        options.timeLimitMs = limitMs;
        // Keeps the improving reports in the order they arrive, each with its cost and time; the
        // comparison with FET below searches them for the moment ours caught up.
        QList<SolveProgress> reports;
        options.progress = [&](const SolveProgress &p) {
            if (p.improving)
                reports << p;
        };
        QElapsedTimer clock;
        clock.start();
        const SolveResult result = solve(in, options);
        const qint64 ms = clock.elapsed();
        // The same two functions judge FET's week below, so the rows can be compared column by
        // column.
        const ProposalCheck check = checkProposal(in, result.proposals);
        const WeekCost cost = costOf(in, result.proposals);
        std::printf("%-26s %8.2f %8.2f %4d %4d %4d %6d %5d %6d %5d %4d %6d %7d %6d  %s (%d teachers, busiest %d)\n",
                    shape.name, result.firstWeekMs / 1000.0, ms / 1000.0, check.clashes, check.unmet, check.rulesBroken,
                    cost.holes, cost.late, cost.teacherGaps, cost.maxGapsADay, cost.longestRun, cost.oneLessonDays,
                    cost.stripes, cost.wishesUnmet(), qPrintable(statusText(result)), teachers, busiest);
        std::fflush(stdout);
        if (fetInstalled) {
            // Stays 0 when the problem file could not be written, since runFet then returns before
            // setting it.
            qint64 fetMs = 0;
            const QList<ClassProposal> fet = runFet(in, limitMs, &fetMs);
            const ProposalCheck fc = checkProposal(in, fet);
            const WeekCost fcost = costOf(in, fet);
            // When our best week was first at least as good as FET's on
            // holes, late lessons and teacher gaps.
            QString asGood = QStringLiteral("never");
            // The first match is the earliest, as the reports are in order of time. A report has
            // to be no worse on all three counts together, and an incomplete FET week never
            // matches, which leaves the word never in the row.
            for (const SolveProgress &p : reports) {
                if (fc.unmet == 0 && p.cost.holes <= fcost.holes && p.cost.late <= fcost.late
                    && p.cost.teacherGaps <= fcost.teacherGaps) {
                    asGood = QString::number(p.elapsedMs / 1000.0, 'f', 2) + QStringLiteral(" s");
                    break;
                }
            }
            std::printf("%-26s %8s %8.2f %4d %4d %4d %6d %5d %6d %5d %4d %6d %7d %6s  %s; ours as good after %s\n",
                        "  FET (fet-cl)", "",
                        fetMs / 1000.0, fc.clashes, fc.unmet, fc.rulesBroken, fcost.holes, fcost.late, fcost.teacherGaps,
                        fcost.maxGapsADay, fcost.longestRun, fcost.oneLessonDays, fcost.stripes, "",
                        fet.isEmpty() ? "no timetable in the time"
                        : fc.unmet > 0 ? "no complete timetable in the time (its partial one counted)"
                                       : "timetable",
                        qPrintable(asGood));
            std::fflush(stdout);
        }
    }
}

// The school with the office's rules made impossible on purpose: how long
// the answer takes, and how many of its requirements it names.
void impossibleRows(qint64 limitMs)
{
    // Relies on the school with the office's rules being the last entry of kTight.
    const Tight &shape = kTight[std::size(kTight) - 1];
    struct Planted
    {
        const char *name;
        std::function<void(SolverInput &)> plant;
    };
    const Planted planted[] = {
        {"one teacher away 2 days", [](SolverInput &in) {
             // Four a day on three days is 12; the teacher has 16.
             TeacherRules &rules = in.teacherRules[foldName(in.staff.first())];
             // Sets each slot to true or false, so the teacher's two scattered unavailable periods
             // on the other days are cleared and the two days away are the whole change. The 16
             // periods are those of classes 1.1 and 1.2, 8 each.
             for (int s = 0; s < kSlots; ++s)
                 rules.unavailable.set(s, weekdayOfSlot(s) <= 2);
         }},
        {"main subjects blocked 3 days", [](SolverInput &in) {
             // 语文 数学 英语: 22 periods a class, 20 slots left to them.
             BusyWeek when;
             for (int s = 0; s < kSlots; ++s)
                 when.set(s, weekdayOfSlot(s) <= 3);
             in.blocked << BlockedSlots{QStringLiteral("教研活动"), subjects().mid(0, 3), when};
         }},
    };
    std::printf("\n%-30s %8s %6s  %s\n", "impossible (office's rules)", "s", "named", "status and the first reason");
    for (const Planted &p : planted) {
        int teachers = 0, busiest = 0;
        // Built afresh for each row, so that one planted obstacle does not carry over into the
        // next.
        SolverInput in = tightSchool(shape, &teachers, &busiest);
        p.plant(in);
        SolveOptions options;
        options.timeLimitMs = limitMs;
        QElapsedTimer clock;
        clock.start();
        const SolveResult result = solve(in, options);
        const qint64 ms = clock.elapsed();
        // Counts the requirements of the first conflict alone; 0 means the solver named none, and
        // the reason then comes from the first line of the unmet text.
        const int named = result.conflicts.isEmpty() ? 0 : int(result.conflicts.first().requirements.size());
        const QString why = result.conflicts.isEmpty() ? result.unmetText().section(QLatin1Char('\n'), 0, 0)
                                                       : result.conflicts.first().sentence;
        std::printf("%-30s %8.2f %6d  %s: %s\n", p.name, ms / 1000.0, named,
                    qPrintable(statusText(result).section(QLatin1Char(':'), 0, 0)), qPrintable(why));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // The limit holds for each solve, not for the whole run: the ten-times school may use it
    // twelve times over. It is given in seconds and may have a fraction, so 2.5 becomes 2500 ms.
    qint64 limitMs = 60'000;
    const qsizetype at = args.indexOf(QStringLiteral("--limit"));
    if (at >= 0 && at + 1 < args.size())
        limitMs = qint64(args.at(at + 1).toDouble() * 1000);
    const bool skipLarge = args.contains(QStringLiteral("--skip-large"));
    // Tested before --tight-only and so wins if both are given. Either one returns before any
    // school is generated in a database.
    if (args.contains(QStringLiteral("--impossible-only"))) {
        impossibleRows(limitMs);
        return 0;
    }
    if (args.contains(QStringLiteral("--tight-only"))) {
        tightRows(limitMs);
        impossibleRows(limitMs);
        return 0;
    }
    Shape shape;
    // Changes the first school only. It suits 5 to 13 grades: class 5.7 is used below, and 14
    // grades would need 317 teachers where the staff list has 300, which stops the run in
    // generate.
    const qsizetype g = args.indexOf(QStringLiteral("--grades"));
    if (g >= 0 && g + 1 < args.size())
        shape.grades = args.at(g + 1).toInt();

    {
        // Declared before the connection, so the folder outlives it and is removed once the
        // database is closed.
        QTemporaryDir dir;
        QElapsedTimer clock;
        clock.start();
        generate(dir.path(), shape);
        std::printf("generated the school (240 classes, 300 teachers) in %.3f s\n", clock.elapsed() / 1000.0);

        db::Connection conn;
        conn.Open(db::windowConnectionString(dir.path()));
        // Has to come first: the weeks it stores are the ones class 5.7 is later fitted between.
        print(arrange(conn, QStringLiteral("whole school"), Scope::School, {}, limitMs));

        // Empty class 5.7 again but for its placed lesson, then propose it
        // alone between the stored weeks of the other 239.
        const SolverInput school = readArrangement(conn, Scope::Class, QStringLiteral("5.7"));
        {
            // The delete and the insert belong together; in one transaction the class is never
            // stored without its placed lesson.
            db::Transaction tx(conn);
            conn.Execute(QStringLiteral("delete * from classarray where cclasscode = ?"), {QStringLiteral("5.7")});
            // The slot generate gave this class: index 4 * 20 + 6 = 86, and 602 % 50 = 2. Another
            // slot might clash with a placed lesson of the same teacher.
            const int fixed = ((4 * 20 + 6) * 7) % kSlots;
            conn.Execute(QStringLiteral("insert into classarray values (?, ?, ?, ?)"),
                         {QStringLiteral("5.7"), weekdayOfSlot(fixed), periodOfSlot(fixed), subjects().last()});
            tx.commit();
        }
        print(arrange(conn, QStringLiteral("one class (5.7) among the others"), Scope::Class, QStringLiteral("5.7"), limitMs));
        Q_UNUSED(school)
        conn.Close();
    }
    if (!args.contains(QStringLiteral("--skip-tight"))) {
        tightRows(limitMs);
        impossibleRows(limitMs);
    }

    if (skipLarge)
        return 0;
    {
        QTemporaryDir dir;
        QElapsedTimer clock;
        clock.start();
        generate(dir.path(), Shape{12, 200, 3000});
        std::printf("generated the ten-times school (2400 classes, 3000 teachers) in %.3f s\n", clock.elapsed() / 1000.0);
        db::Connection conn;
        conn.Open(db::windowConnectionString(dir.path()));
        Figures total;
        total.what = QStringLiteral("ten-times school, by grade");
        // Each grade is solved around those already stored. They are tied by shared teachers: in
        // runs of 13, the classes with index 195 to 207 have one teacher, and grade 2 starts at
        // index 200.
        for (int g = 1; g <= 12; ++g) {
            const Figures f = arrange(conn, QStringLiteral("  grade %1").arg(g), Scope::Grade, QString::number(g), limitMs);
            print(f);
            // Adds up the arranging alone; generating the school and the final recount are not in
            // the total.
            total.ms += f.ms;
            total.classes += f.classes;
            total.placed += f.placed;
        }
        // Unmet plans and the spread of lessons are judged once more over the finished school, not
        // summed from the grades.
        const ProposalCheck check = checkProposal(readArrangement(conn, Scope::School, {}), {});
        // Every grade's figure already covers the whole database, so adding them up would count
        // one clash several times.
        total.clashes = storedClashes(conn);
        total.unmet = check.unmet;
        total.overDay = check.overDay;
        total.adjacent = check.adjacent;
        total.status = QStringLiteral("all grades");
        print(total);
    }
    return 0;
}
