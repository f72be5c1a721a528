/*
 * Builds the two timetable layouts as plain data and looks things up in them. Small factories turn
 * names, captions and twip positions into controls and sections, which the two layout builders
 * list in page order; the teacher layout then gets a second pass that sets its stacking rules.
 * Each build returns a fresh ReportLayout by value, so changing one leaves later ones alone. The
 * lookups return references or pointers into the layout they are called on, valid only while it
 * lives and its lists stay unchanged.
 */
#include "reports/ReportLayout.h"

#include "shell/Appearance.h"

#include <stdexcept>

namespace reports {

// A missing role throws, since a reference has no null to return; a builder must therefore list
// all five roles, even those without controls.
const ReportSection &ReportLayout::section(SectionRole role) const
{
    for (const ReportSection &s : sections) {
        if (s.role == role)
            return s;
    }
    throw std::logic_error("report layout without one of its five sections");
}

// The match is exact and case-sensitive. Sections are searched in page order and the first hit
// wins, so a name has to be unique in the whole layout, not just in its section.
const ReportControl *ReportLayout::control(const QString &name) const
{
    for (const ReportSection &s : sections) {
        for (const ReportControl &c : s.controls) {
            if (c.name == name)
                return &c;
        }
    }
    return nullptr;
}

// Searches in the same order as control(), so both answer about the same control. A control's left
// and top are relative to its section, which the control itself does not record.
const ReportSection *ReportLayout::sectionOf(const QString &controlName) const
{
    for (const ReportSection &s : sections) {
        for (const ReportControl &c : s.controls) {
            if (c.name == controlName)
                return &s;
        }
    }
    return nullptr;
}

namespace {

ReportControl label(const char *name, const char *caption, int left, int top, int width, int height, double size)
{
    ReportControl c;
    c.name = QString::fromLatin1(name);
    c.kind = ControlKind::Label;
    // Captions hold Chinese text and need UTF-8; reading them as Latin-1, which is enough for the
    // ASCII names, would garble them.
    c.caption = QString::fromUtf8(caption);
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = height;
    c.fontFamily = QString::fromUtf8(shell::kKaiTi);
    c.fontSize = size;
    return c;
}

ReportControl textBox(const char *name, const char *field, int left, int top, int width, int height, double size,
                      QColor color = {})
{
    // Takes geometry, font, and the bold and centred defaults from label(); the kind is set
    // afterwards because label() sets its own.
    ReportControl c = label(name, "", left, top, width, height, size);
    c.kind = ControlKind::TextBox;
    c.field = QString::fromLatin1(field);
    c.color = color;
    return c;
}

// One of the sizes is 0: (0, 567, 9075, 0) is a horizontal rule 567 twips down, (567, 0, 0, 570) a
// vertical one.
ReportControl line(const char *name, int left, int top, int width, int height)
{
    ReportControl c;
    c.name = QString::fromLatin1(name);
    c.kind = ControlKind::Line;
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = height;
    c.centred = false;
    return c;
}

ReportSection section(const char *name, SectionRole role, int height, QList<ReportControl> controls = {})
{
    return ReportSection{QString::fromLatin1(name), role, height, std::move(controls)};
}

// A teacher's cell holds every lesson of a double booking, joined as the
// work table joins them; the class box carries the mark.
void stackDoubleBookings(ReportLayout &layout)
{
    for (ReportSection &s : layout.sections) {
        for (ReportControl &c : s.controls) {
            // Other fields, such as iTimeN, and the empty fields of labels and lines match neither
            // prefix and keep the defaults.
            const bool classBox = c.field.startsWith(QLatin1String("cClassCode"));
            if (classBox || c.field.startsWith(QLatin1String("cSubject"))) {
                c.stackSeparator = QStringLiteral("/");
                // The last character is the day's digit, so cSubject3 is decided by cClassCode3
                // and a class box by itself. This holds for one-digit suffixes only.
                c.stackDecidedBy = QStringLiteral("cClassCode") + c.field.right(1);
                c.marksDoubleBooking = classBox;
            }
        }
    }
}

} // namespace

ReportSubject classRepSubject(const QString &classCode)
{
    return {QStringLiteral("班级：") + classCode, QStringLiteral("课程表-") + classCode};
}

// The chooser passes the same trimmed name it fills the work table for, so heading and rows agree.
ReportSubject trRepSubject(const QString &teacher)
{
    return {QStringLiteral("教师：") + teacher, QStringLiteral("代课表-") + teacher};
}

ReportLayout classRepLayout()
{
    ReportLayout r;
    r.name = QStringLiteral("classRep");
    r.title = QStringLiteral("classRep");
    r.dataMember = QStringLiteral("ct");
    r.reportWidth = 9750;
    // A day's heading, text box and vertical rule share one left edge, such as 2268 for the second
    // day, and must move together.
    r.sections = {
        section("Section4", SectionRole::ReportHeader, 630,
                {label("Label4", "班级课程报表", 3402, 0, 2265, 570, 15.75)}),
        section("Section2", SectionRole::PageHeader, 570,
                {label("Label5", "星期一", 567, 0, 1695, 570, 14.25),
                 label("Label1", "星期二", 2268, 0, 1695, 570, 14.25),
                 label("Label2", "星期三", 3969, 0, 1695, 570, 14.25),
                 label("Label3", "星期四", 5669, 0, 1710, 570, 14.25),
                 label("Label6", "星期五", 7370, 0, 1710, 570, 14.25)}),
        section("Section1", SectionRole::Detail, 585,
                {textBox("Text2", "iTimeN", 0, 0, 567, 570, 15.75),
                 textBox("Text3", "w1", 567, 0, 1710, 570, 15.75),
                 textBox("Text1", "w2", 2268, 0, 1710, 570, 15.75),
                 textBox("Text4", "w3", 3969, 0, 1710, 570, 15.75),
                 textBox("Text5", "w4", 5669, 0, 1710, 570, 15.75),
                 textBox("Text6", "w5", 7370, 0, 1710, 570, 15.75),
                 line("Line1", 0, 567, 9075, 0),
                 line("Line6", 567, 0, 0, 570),
                 line("Line2", 2268, 0, 0, 570),
                 line("Line3", 3969, 0, 0, 570),
                 line("Line4", 5669, 0, 0, 570),
                 line("Line5", 7370, 0, 0, 570)}),
        section("Section3", SectionRole::PageFooter, 195),
        section("Section5", SectionRole::ReportFooter, 165),
    };
    return r;
}

ReportLayout trRepLayout()
{
    const QColor subject(192, 64, 0);
    ReportLayout r;
    r.name = QStringLiteral("TrRep");
    r.title = QStringLiteral("DataReport1");
    r.dataMember = QStringLiteral("trCommand");
    r.reportWidth = 11915;
    // Each day is split into a class box and a coloured subject box: the first starts at 567, its
    // subject at 1701, the next day at 2835.
    r.sections = {
        section("Section4", SectionRole::ReportHeader, 570,
                {label("Label4", "教员代课信息报表", 2268, 0, 3405, 570, 15.75)}),
        section("Section2", SectionRole::PageHeader, 585,
                {label("Label5", "星期一", 567, 0, 2268, 570, 14.25),
                 label("Label1", "星期二", 2835, 0, 2267, 570, 14.25),
                 label("Label2", "星期三", 5102, 0, 2268, 570, 14.25),
                 label("Label3", "星期四", 7370, 0, 2268, 570, 14.25),
                 label("Label6", "星期五", 9638, 0, 2268, 570, 14.25)}),
        section("Section1", SectionRole::Detail, 600,
                {textBox("Text2", "iTimeN", 0, 0, 570, 570, 10.5),
                 textBox("Text3", "cClassCode1", 567, 0, 1125, 570, 10.5),
                 textBox("Text7", "cSubject1", 1701, 0, 1125, 570, 10.5, subject),
                 textBox("Text1", "cClassCode2", 2835, 0, 1140, 570, 10.5),
                 textBox("Text8", "cSubject2", 3969, 0, 1140, 570, 10.5, subject),
                 textBox("Text4", "cClassCode3", 5102, 0, 1134, 570, 10.5),
                 textBox("Text9", "cSubject3", 6236, 0, 1140, 570, 10.5, subject),
                 textBox("Text5", "cClassCode4", 7370, 0, 1134, 570, 10.5),
                 textBox("Text10", "cSubject4", 8504, 0, 1140, 570, 10.5, subject),
                 textBox("Text6", "cClassCode5", 9638, 0, 1134, 570, 10.5),
                 textBox("Text11", "cSubject5", 10772, 0, 1140, 570, 10.5, subject),
                 line("Line1", 0, 567, 11906, 0),
                 line("Line2", 567, 0, 0, 570),
                 line("Line3", 2835, 0, 0, 570),
                 line("Line4", 5102, 0, 0, 570),
                 line("Line5", 7370, 0, 0, 570),
                 line("Line6", 9638, 0, 0, 570),
                 line("Line7", 11906, 0, 0, 570)}),
        section("Section3", SectionRole::PageFooter, 30),
        section("Section5", SectionRole::ReportFooter, 45),
    };
    // Has to follow the assignment of the sections, because it edits the controls already in them.
    stackDoubleBookings(r);
    return r;
}

} // namespace reports
