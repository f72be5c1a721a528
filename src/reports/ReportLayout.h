#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace reports {

// A report layout is plain data: the engine paginates and paints it, the
// tests read it. All positions and sizes are in twips (1/1440 inch).

enum class ControlKind { Label, TextBox, Line };

struct ReportControl
{
    QString name;
    ControlKind kind = ControlKind::Label;
    QString caption; // a label's fixed text
    QString field;   // the field a text box shows, matched by name
    int left = 0;    // relative to the section
    int top = 0;
    int width = 0;   // a line with width 0 is vertical, with height 0 horizontal
    int height = 0;
    QString fontFamily;
    double fontSize = 0; // points
    bool bold = true;
    QColor color;        // invalid: the default (black)
    bool centred = true;
    // A text box whose value holds this separator prints each part on a
    // line of its own, smaller where needed, on a tinted cell; with
    // marksDoubleBooking the cell also carries the double-booking mark.
    // The field whose value decides (empty: the box's own), so that a
    // subject whose name holds the separator stays one lesson.
    QString stackSeparator;
    QString stackDecidedBy;
    bool marksDoubleBooking = false;
};

enum class SectionRole { ReportHeader, PageHeader, Detail, PageFooter, ReportFooter };

struct ReportSection
{
    QString name;
    SectionRole role = SectionRole::Detail;
    int height = 0;
    QList<ReportControl> controls;
};

struct ReportLayout
{
    QString name;       // classRep, TrRep
    QString title;      // the preview window's title
    QString dataMember; // the DataEnv command that supplies the rows
    int reportWidth = 0;
    int topMargin = 1440;
    int bottomMargin = 1440;
    int leftMargin = 1440;
    int rightMargin = 1440;
    QList<ReportSection> sections; // in page order

    // The section of a role; a layout always has all five.
    const ReportSection &section(SectionRole role) const;
    // A control of any section by name, or nullptr.
    const ReportControl *control(const QString &name) const;
    // The section that holds the named control, or nullptr.
    const ReportSection *sectionOf(const QString &controlName) const;
};

// Who one printed report is about: the line printed beside the title
// ("班级：3.2") and the name a saved PDF is offered under ("课程表-3.2").
struct ReportSubject
{
    QString nameLine;
    QString fileStem;
};

ReportSubject classRepSubject(const QString &classCode);
ReportSubject trRepSubject(const QString &teacher);

// The mark of a cell that holds two or more lessons at once.
inline QString doubleBookingMark() { return QStringLiteral("※"); }

// The two printed reports of the program.
ReportLayout classRepLayout(); // the class timetable, fed by command ct
ReportLayout trRepLayout();    // the teacher teaching timetable, fed by trCommand

} // namespace reports
