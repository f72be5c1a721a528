// A teacher's week as iCalendar text, through libical: part of the writers
// module.
#include "export/IcsExport.h"
#include "export/WritersModule.h"

#include "export/CalendarSettings.h"
#include "export/SchoolTimetable.h"

#include <QCryptographicHash>

#include <libical/ical.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace exporting {

namespace {

struct ComponentFree
{
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

icaltimetype localTime(const QDate &date, const QTime &time)
{
    icaltimetype t = icaltime_null_time();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    t.hour = time.hour();
    t.minute = time.minute();
    t.second = 0;
    t.is_date = 0;
    t.zone = nullptr; // floating: the school's own clock
    return t;
}

// A TEXT value as RFC 5545 writes it: backslash, semicolon and comma
// escaped, line breaks as \n.
QByteArray escapedText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
        case u';':
        case u',':
            out += QLatin1Char('\\');
            out += c;
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            break;
        default:
            out += c;
        }
    }
    return out.toUtf8();
}

// A content line folded as RFC 5545 asks: at most 75 octets a line, never
// inside a UTF-8 character, each continuation starting with a blank.
QByteArray foldedLine(const QByteArray &line)
{
    QByteArray out;
    qsizetype start = 0;
    qsizetype limit = 75;
    while (line.size() - start > limit) {
        qsizetype end = start + limit;
        while (end > start && (uchar(line.at(end)) & 0xC0) == 0x80)
            --end;
        out += line.mid(start, end - start) + "\r\n ";
        start = end;
        limit = 74; // after the blank
    }
    return out + line.mid(start) + "\r\n";
}

// libical writes an X- property's value with its commas and semicolons
// bare (a reader then splits a teacher's name there), so the calendar's
// name is written here, in place of a marker libical writes.
const char kNameMarker[] = "TARNWELL-CALENDAR-NAME";

QByteArray withCalendarName(const QByteArray &calendar, const QString &name)
{
    const QByteArray marked = QByteArray("X-WR-CALNAME:") + kNameMarker + "\r\n";
    QByteArray out = calendar;
    const qsizetype at = out.indexOf(marked);
    if (at >= 0)
        out.replace(at, marked.size(), foldedLine("X-WR-CALNAME:" + escapedText(name)));
    return out;
}

// The first day of the term that falls on the weekday (1 = Monday).
QDate firstDay(const QDate &termStart, int weekday)
{
    return termStart.addDays((weekday - termStart.dayOfWeek() + 7) % 7);
}

// The dates a lesson of the weekday is taught on, as one weekly rule from
// its first date and the dates that differ from it: those the school
// calendar leaves out (holidays, a day taught as another weekday) and those
// it adds (a make-up day). Without a rule, the first date and the added
// ones are all there is.
struct LessonDates
{
    QDate first;
    bool weekly = true;
    QList<QDate> left;  // EXDATE
    QList<QDate> added; // RDATE
};

std::optional<LessonDates> lessonDates(const CalendarSettings &settings, int weekday)
{
    const QDate start = settings.termStart();
    const QDate end = settings.termEnd();
    QList<QDate> usual;
    for (QDate day = firstDay(start, weekday); day <= end; day = day.addDays(7))
        usual.append(day);
    if (!settings.hasTeachingDays()) {
        if (usual.isEmpty())
            return std::nullopt; // a term shorter than a week may miss a weekday
        return LessonDates{usual.first(), true, {}, {}};
    }
    QList<QDate> taught; // by date
    for (const cover::TeachingDay &day : settings.teachingDays()) {
        if (day.weekday == weekday && day.date >= start && day.date <= end)
            taught.append(day.date);
    }
    if (taught.isEmpty())
        return std::nullopt;
    const auto usualFirst = std::find_if(usual.begin(), usual.end(), [&](const QDate &d) { return taught.contains(d); });
    if (usualFirst == usual.end())
        return LessonDates{taught.first(), false, {}, taught.mid(1)};
    LessonDates dates{*usualFirst, true, {}, {}};
    for (auto it = usualFirst; it != usual.end(); ++it) {
        if (!taught.contains(*it))
            dates.left.append(*it);
    }
    for (const QDate &day : taught) {
        if (!usual.contains(day))
            dates.added.append(day);
    }
    return dates;
}

QByteArray uidOf(const TeacherWeek &teacher, const Lesson &lesson)
{
    // Stable across exports, so a calendar that imports the file again
    // replaces the events rather than doubling them.
    const QString key = teacherKey(teacher.name) + QLatin1Char('\x1f') + lesson.classCode.toCaseFolded()
                        + QLatin1Char('\x1f') + QString::number(lesson.weekday) + QLatin1Char('\x1f')
                        + QString::number(lesson.period);
    return QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(24) + "@tarnwell";
}

} // namespace

QByteArray detail::buildTeacherCalendar(const TeacherWeek &teacher, const CalendarSettings &settings)
{
    if (!settings.hasTermDates())
        return {};
    Component calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Tarnwell//Timetable//ZH"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    icalproperty *name = icalproperty_new_x(kNameMarker);
    icalproperty_set_x_name(name, "X-WR-CALNAME");
    icalcomponent_add_property(calendar.get(), name);

    const icaltimetype stamp = icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());
    const QByteArray until = (settings.termEnd().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("T235959")).toLatin1();
    const QByteArray rule = "FREQ=WEEKLY;UNTIL=" + until;

    // One lesson of a weekday has the same dates as any other.
    std::array<std::optional<LessonDates>, kWeekdays + 1> datesOf;
    for (int weekday = 1; weekday <= kWeekdays; ++weekday)
        datesOf[weekday] = lessonDates(settings, weekday);

    for (const Lesson &lesson : teacher.lessons) {
        if (lesson.weekday < 1 || lesson.weekday > kWeekdays || !datesOf[lesson.weekday])
            continue;
        const LessonDates &dates = *datesOf[lesson.weekday];
        const PeriodTimes times = settings.period(lesson.period);
        icalcomponent *event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        const QByteArray uid = uidOf(teacher, lesson);
        const QByteArray summary = (lesson.subject + QLatin1Char(' ') + lesson.classCode).toUtf8();
        const QByteArray location = lesson.classCode.toUtf8();
        const QByteArray description = QStringLiteral("%1 第%2节 %3 %4")
                                           .arg(weekdayName(lesson.weekday))
                                           .arg(lesson.period)
                                           .arg(lesson.classCode, lesson.subject)
                                           .toUtf8();
        icalcomponent_add_property(event, icalproperty_new_uid(uid.constData()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
        icalcomponent_add_property(event, icalproperty_new_dtstart(localTime(dates.first, times.start)));
        icalcomponent_add_property(event, icalproperty_new_dtend(localTime(dates.first, times.end)));
        if (dates.weekly)
            icalcomponent_add_property(event, icalproperty_new_rrule(icalrecurrencetype_from_string(rule.constData())));
        for (const QDate &day : dates.left)
            icalcomponent_add_property(event, icalproperty_new_exdate(localTime(day, times.start)));
        for (const QDate &day : dates.added) {
            icaldatetimeperiodtype added{};
            added.time = localTime(day, times.start);
            added.period = icalperiodtype_null_period();
            icalcomponent_add_property(event, icalproperty_new_rdate(added));
        }
        icalcomponent_add_property(event, icalproperty_new_summary(summary.constData()));
        icalcomponent_add_property(event, icalproperty_new_location(location.constData()));
        icalcomponent_add_property(event, icalproperty_new_description(description.constData()));
        icalcomponent_add_component(calendar.get(), event);
    }
    char *text = icalcomponent_as_ical_string_r(calendar.get());
    QByteArray out(text);
    icalmemory_free_buffer(text);
    return withCalendarName(out, teacher.name + QStringLiteral(" 课程表"));
}

} // namespace exporting
