#include "exportui/BatchDocument.h"

#include "data/Connection.h"
#include "domain/ClassArrangement.h"
#include "data/Week.h"
#include "domain/WorkTables.h"
#include "export/SchoolTimetable.h"
#include "shell/Appearance.h"

#include <QPainter>

namespace exportui {

namespace {

reports::ReportData asReportData(const QStringList &fields, const QList<QVariantList> &rows)
{
    reports::ReportData data;
    data.fields = fields;
    data.rows.reserve(rows.size());
    for (const QVariantList &row : rows) {
        QStringList texts;
        texts.reserve(row.size());
        for (const QVariant &value : row)
            texts << value.toString();
        data.rows << texts;
    }
    return data;
}

// The subjects of a class's week, each once, as they first appear period by
// period; the first field is the period number.
QStringList subjectsOfWeek(const QList<QVariantList> &rows)
{
    QStringList subjects;
    for (const QVariantList &row : rows) {
        for (qsizetype c = 1; c < row.size(); ++c) {
            const QString subject = row.at(c).toString().trimmed();
            if (!subject.isEmpty() && !subjects.contains(subject))
                subjects << subject;
        }
    }
    return subjects;
}

// Under the class week, in the report footer: "语文：李华" for each subject
// with a teacher, five to a line.
void addTeacherLines(reports::ReportLayout &layout, const QStringList &subjects, const QStringList &teachers)
{
    QStringList entries;
    for (qsizetype i = 0; i < subjects.size(); ++i) {
        const QString teacher = teachers.value(i).trimmed();
        if (!teacher.isEmpty())
            entries << subjects.at(i) + QStringLiteral("：") + teacher;
    }
    if (entries.isEmpty())
        return;
    constexpr int kPerLine = 5;
    constexpr int kLineTw = 360;
    constexpr int kGapTw = 180;
    for (reports::ReportSection &section : layout.sections) {
        if (section.role != reports::SectionRole::ReportFooter)
            continue;
        const int lines = int((entries.size() + kPerLine - 1) / kPerLine);
        section.height = qMax(section.height, kGapTw + lines * kLineTw);
        for (int line = 0; line < lines; ++line) {
            reports::ReportControl label;
            label.name = QStringLiteral("TeacherLine%1").arg(line + 1);
            label.kind = reports::ControlKind::Label;
            label.caption = (line == 0 ? QStringLiteral("任课教师　") : QStringLiteral("　　　　　"))
                            + entries.mid(line * kPerLine, kPerLine).join(QStringLiteral("　"));
            label.left = 0;
            label.top = kGapTw + line * kLineTw;
            label.width = 9075;
            label.height = kLineTw - 30;
            label.fontFamily = QString::fromUtf8(shell::kSongTi);
            label.fontSize = 12;
            label.bold = false;
            label.centred = false;
            section.controls << label;
        }
    }
}

} // namespace

BatchDocument::BatchDocument(db::Connection &connection)
    : m_connection(connection)
{
}

void BatchDocument::addClasses(const QStringList &codes)
{
    for (const QString &code : codes)
        m_entries << Entry{Kind::Class, code};
}

void BatchDocument::addTeachers(const QStringList &names)
{
    for (const QString &name : names)
        m_entries << Entry{Kind::Teacher, name};
}

std::shared_ptr<const reports::Report> BatchDocument::report(int index) const
{
    const Entry &entry = m_entries.at(index);
    // Only reads: the work tables themselves are left to the choosers.
    const domain::WorkTables tables(m_connection, m_connection);
    std::shared_ptr<reports::Report> report;
    if (entry.kind == Kind::Class) {
        const QList<QVariantList> rows = tables.classPeriodRows(entry.key);
        reports::ReportLayout layout = reports::classRepLayout();
        if (m_classTeachers) {
            const QStringList subjects = subjectsOfWeek(rows);
            addTeacherLines(layout, subjects, domain::ClassArrangement(m_connection).teachersOf(entry.key, subjects));
        }
        report = std::make_shared<reports::Report>(
            layout, asReportData(domain::WorkTables::classTableFields(), rows));
        report->setSubject(reports::classRepSubject(entry.key));
    } else {
        report = std::make_shared<reports::Report>(
            reports::trRepLayout(),
            asReportData(domain::WorkTables::teacherTableFields(), tables.teacherPeriodRows(entry.key)));
        report->setSubject(reports::trRepSubject(entry.key));
    }
    return report;
}

QPageLayout BatchDocument::pageLayout() const
{
    return reports::Report::defaultPageLayout();
}

BatchDocument::PagesPerKind BatchDocument::pagesPerKind(const QPageLayout &paper) const
{
    // A timetable's rows are always the day's periods, lessons or none, so
    // its pages are known before its lessons are read.
    const int paperHeightTw = qRound(paper.fullRect(QPageLayout::Point).height() * 20.0);
    return {int(reports::paginate(reports::classRepLayout(), week::kPeriods, paperHeightTw).size()),
            int(reports::paginate(reports::trRepLayout(), week::kPeriods, paperHeightTw).size())};
}

int BatchDocument::pageCount(const QPageLayout &paper) const
{
    const PagesPerKind per = pagesPerKind(paper);
    int pages = 0;
    for (const Entry &entry : m_entries)
        pages += per.of(entry.kind);
    return pages;
}

void BatchDocument::paintPage(int page, QPainter &painter) const
{
    const PagesPerKind per = pagesPerKind(paperOf(painter.device()));
    for (int index = 0; index < count(); ++index) {
        const int pages = per.of(m_entries.at(index).kind);
        if (page < pages) {
            if (index != m_shownIndex) {
                m_shown.reset();
                m_shown = report(index);
                m_shownIndex = index;
            }
            m_shown->paintPage(page, painter);
            return;
        }
        page -= pages;
    }
}

exporting::PaintOutcome BatchDocument::render(QPagedPaintDevice &device, const exporting::Progress &progress) const
{
    return exporting::paintDocument(device, *this, progress);
}

exporting::ExportResult BatchDocument::writePdf(const QString &path, const exporting::Progress &progress) const
{
    return exporting::writePdf(*this, path, progress);
}

QString BatchDocument::gradeOf(const QString &classCode)
{
    return classCode.section(QLatin1Char('.'), 0, 0).trimmed();
}

QStringList BatchDocument::grades(const exporting::SchoolTimetable &school)
{
    QStringList grades;
    for (const exporting::ClassWeek &c : school.classes()) {
        const QString grade = gradeOf(c.code);
        if (!grade.isEmpty() && !grades.contains(grade))
            grades << grade;
    }
    return grades;
}

QStringList BatchDocument::classCodes(const exporting::SchoolTimetable &school, const QString &grade)
{
    QStringList codes;
    for (const exporting::ClassWeek &c : school.classes()) {
        if (grade.isEmpty() || gradeOf(c.code) == grade.trimmed())
            codes << c.code;
    }
    return codes;
}

QStringList BatchDocument::teachersWithLessons(const exporting::SchoolTimetable &school)
{
    QStringList names;
    for (const exporting::TeacherWeek &t : school.teachersWithLessons())
        names << t.name;
    return names;
}

} // namespace exportui
