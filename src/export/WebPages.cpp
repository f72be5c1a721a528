#include "export/WebPages.h"

#include "export/ChooserLists.h"
#include "export/SchoolTimetable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <array>
#include <utility>

namespace exporting {

namespace {

const QString kIndex = QStringLiteral("index.html");
const QString kCovers = QStringLiteral("covers.html");
// The mark of a folder this program wrote: its index names the program.
const QByteArray kGenerator = "<meta name=\"generator\" content=\"Tarnwell\">";

// Every name a page file of ours may have.
const QRegularExpression &pageFileName()
{
    static const QRegularExpression name(QStringLiteral("^(index|covers|class-\\d+|teacher-\\d+)\\.html$"));
    return name;
}

QString numbered(const char *kind, int index)
{
    return QStringLiteral("%1-%2.html").arg(QLatin1String(kind)).arg(index + 1, 3, 10, QLatin1Char('0'));
}

// The same look on the screen and on paper; on paper without the links
// back, each timetable filling one A4 page across.
const char kStyle[] = R"(
body { font-family: "SimSun", "Songti SC", "Noto Serif CJK SC", "WenQuanYi Zen Hei", serif; margin: 1.5em; color: #000; background: #fff; }
nav { margin-bottom: 1em; font-size: 0.9em; }
h1 { font-size: 1.6em; text-align: center; margin: 0.2em 0 0.6em; }
h2 { font-size: 1.2em; margin: 1.2em 0 0.4em; }
h3 { font-size: 1em; margin: 0.8em 0 0.3em; }
ul.links { list-style: none; padding: 0; margin: 0; }
ul.links li { display: inline-block; margin: 0 1.2em 0.4em 0; }
table { border-collapse: collapse; width: 100%; }
table.week { table-layout: fixed; }
th, td { border: 1px solid #000; padding: 0.3em; text-align: center; vertical-align: middle; overflow-wrap: anywhere; }
table.week td, table.week tbody th { height: 2.8em; }
thead th { background: #eee; }
tbody th { width: 5em; background: #f6f6f6; font-weight: normal; }
.who, .lesson { display: block; }
.who { font-size: 0.85em; }
.clash { background: #fde0e0; }
.stamp { font-size: 0.8em; color: #444; text-align: right; margin-top: 0.6em; }
@page { size: A4 landscape; margin: 12mm; }
@media print {
  nav { display: none; }
  body { margin: 0; font-size: 10.5pt; }
  h1 { margin: 0 0 0.3em; }
  a { color: inherit; text-decoration: none; }
  table { break-inside: avoid; }
  table.week td, table.week tbody th { height: 1.15cm; padding: 0.05cm; }
  thead th, tbody th, .clash { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
)";

QString page(const QString &title, const QString &body, bool linkBack, const QString &stamp)
{
    QString out;
    out.reserve(body.size() + 3000);
    out += QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
    out += QString::fromLatin1(kGenerator) + QLatin1Char('\n');
    out += QStringLiteral("<title>") + htmlText(title) + QStringLiteral("</title>\n<style>");
    out += QString::fromLatin1(kStyle);
    out += QStringLiteral("</style>\n</head>\n<body>\n");
    if (linkBack)
        out += QStringLiteral("<nav><a href=\"index.html\">← 全部课程表</a></nav>\n");
    out += QStringLiteral("<main>\n<h1>") + htmlText(title) + QStringLiteral("</h1>\n");
    out += body;
    out += QStringLiteral("<p class=\"stamp\">") + htmlText(stamp) + QStringLiteral("</p>\n</main>\n</body>\n</html>\n");
    return out;
}

// A name as text, isolated from the text around it (a name may hold
// right-to-left text or a direction override), linked to its page if any.
QString nameOf(const QString &name, const QString &href = {})
{
    const QString text = QStringLiteral("<bdi>") + htmlText(name) + QStringLiteral("</bdi>");
    if (href.isEmpty())
        return text;
    return QStringLiteral("<a href=\"") + href + QStringLiteral("\">") + text + QStringLiteral("</a>");
}

// The week as a table: a row per period, a column per weekday; cell(slot)
// gives each cell's inside and whether it is a double booking.
template <typename Cell>
QString weekTable(const Cell &cell)
{
    QString out = QStringLiteral("<table class=\"week\">\n<thead><tr><th scope=\"col\">节次</th>");
    for (int weekday = 1; weekday <= kWeekdays; ++weekday)
        out += QStringLiteral("<th scope=\"col\">") + weekdayName(weekday) + QStringLiteral("</th>");
    out += QStringLiteral("</tr></thead>\n<tbody>\n");
    for (int period = 1; period <= kPeriods; ++period) {
        out += QStringLiteral("<tr><th scope=\"row\">第%1节</th>").arg(period);
        for (int weekday = 1; weekday <= kWeekdays; ++weekday) {
            const auto [inside, clash] = cell(slotOf(weekday, period));
            out += clash ? QStringLiteral("<td class=\"clash\">") : QStringLiteral("<td>");
            out += inside + QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</tbody>\n</table>\n");
    return out;
}

struct Page
{
    QString file;
    QString title;
};

struct Pages
{
    QList<Page> classes;
    QList<Page> teachers;
    QHash<QString, QString> classFile;   // class code's name key → file
    QHash<QString, QString> teacherFile; // teacher key → file
};

QString classPage(const SchoolTimetable &school, int index, const Pages &pages, const QString &stamp)
{
    const ClassWeek &week = school.classes().at(index);
    const QString body = weekTable([&](int slot) {
        const QString &subject = week.subjects[slot];
        if (subject.isEmpty())
            return std::pair<QString, bool>();
        QString inside = htmlText(subject);
        const QString teacher = week.teacherAt(slot);
        if (!teacher.isEmpty())
            inside += QStringLiteral("<span class=\"who\">")
                      + nameOf(teacher, pages.teacherFile.value(teacherKey(teacher))) + QStringLiteral("</span>");
        const bool clash = school.isClash(index, slot);
        if (clash)
            inside += QStringLiteral("<span class=\"who\">※ 教师同时另有课</span>");
        return std::pair<QString, bool>(inside, clash);
    });
    return page(pages.classes.at(index).title, body, true, stamp);
}

QString teacherPage(const TeacherWeek &teacher, const Pages &pages, const QString &title, const QString &stamp)
{
    std::array<QList<const Lesson *>, kSlots> at;
    for (const Lesson &lesson : teacher.lessons) {
        if (week::isWeekday(lesson.weekday) && week::isPeriod(lesson.period))
            at[slotOf(lesson.weekday, lesson.period)].append(&lesson);
    }
    const QString body = weekTable([&](int slot) {
        QStringList parts;
        for (const Lesson *lesson : at[slot])
            parts << QStringLiteral("<span class=\"lesson\">")
                         + nameOf(lesson->classCode, pages.classFile.value(domain::nameKey(lesson->classCode)))
                         + QLatin1Char(' ') + htmlText(lesson->subject) + QStringLiteral("</span>");
        const bool clash = at[slot].size() > 1;
        if (clash)
            parts << QStringLiteral("<span class=\"who\">※ 同时有 %1 节课</span>").arg(at[slot].size());
        return std::pair<QString, bool>(parts.join(QLatin1Char('\n')), clash);
    });
    return page(title, body, true, stamp);
}

QString coversTitle(const CoverDay &day)
{
    static const QStringList weekend = {QStringLiteral("星期六"), QStringLiteral("星期日")};
    const int weekday = day.date.dayOfWeek();
    return QStringLiteral("代课安排 %1 %2")
        .arg(day.date.toString(Qt::ISODate), week::isWeekday(weekday) ? weekdayName(weekday) : weekend.value(weekday - 6));
}

QString coversPage(const CoverDay &day, const Pages &pages, const QString &stamp)
{
    QString body;
    if (day.covers.isEmpty()) {
        body = QStringLiteral("<p>这一天没有代课。</p>\n");
    } else {
        body = QStringLiteral("<table>\n<thead><tr><th scope=\"col\">节次</th><th scope=\"col\">班级</th>"
                              "<th scope=\"col\">科目</th><th scope=\"col\">请假教师</th><th scope=\"col\">代课</th>"
                              "<th scope=\"col\">备注</th></tr></thead>\n<tbody>\n");
        for (const cover::Assignment &a : day.covers) {
            const domain::Lesson &lesson = a.open.lesson;
            const QString by = a.kind == cover::CoverKind::Teacher
                                   ? nameOf(a.coverTeacher, pages.teacherFile.value(teacherKey(a.coverTeacher)))
                                   : htmlText(cover::coverKindText(a.kind));
            body += QStringLiteral("<tr><th scope=\"row\">第%1节</th><td>").arg(lesson.period)
                    + nameOf(lesson.classCode, pages.classFile.value(domain::nameKey(lesson.classCode))) + QStringLiteral("</td><td>")
                    + htmlText(lesson.subject) + QStringLiteral("</td><td>")
                    + nameOf(lesson.teacher, pages.teacherFile.value(teacherKey(lesson.teacher)))
                    + QStringLiteral("</td><td>") + by + QStringLiteral("</td><td>") + htmlText(a.note)
                    + QStringLiteral("</td></tr>\n");
        }
        body += QStringLiteral("</tbody>\n</table>\n");
    }
    return page(coversTitle(day), body, true, stamp);
}

QString gradeHeading(const QString &grade)
{
    bool number = false;
    grade.toInt(&number);
    return number ? QStringLiteral("%1 年级").arg(grade) : grade;
}

QString indexPage(const Pages &pages, const SchoolTimetable &school, const std::optional<CoverDay> &covers,
                  const QString &stamp)
{
    QString body = QStringLiteral("<h2>班级课程表</h2>\n");
    if (pages.classes.isEmpty())
        body += QStringLiteral("<p>没有班级。</p>\n");
    QString grade;
    for (int i = 0; i < pages.classes.size(); ++i) {
        const QString code = school.classes().at(i).code;
        const QString gradeOfCode = ChooserLists::gradeOf(code);
        if (i == 0 || gradeOfCode != grade) {
            if (i > 0)
                body += QStringLiteral("</ul>\n");
            grade = gradeOfCode;
            body += QStringLiteral("<h3>") + htmlText(gradeHeading(grade)) + QStringLiteral("</h3>\n<ul class=\"links\">\n");
        }
        body += QStringLiteral("<li>") + nameOf(code, pages.classes.at(i).file) + QStringLiteral("</li>\n");
    }
    if (!pages.classes.isEmpty())
        body += QStringLiteral("</ul>\n");
    body += QStringLiteral("<h2>教师课程表</h2>\n");
    if (pages.teachers.isEmpty()) {
        body += QStringLiteral("<p>没有有课的教师。</p>\n");
    } else {
        body += QStringLiteral("<ul class=\"links\">\n");
        const QList<TeacherWeek> teachers = school.teachersWithLessons();
        for (int i = 0; i < pages.teachers.size(); ++i)
            body += QStringLiteral("<li>") + nameOf(teachers.at(i).name, pages.teachers.at(i).file) + QStringLiteral("</li>\n");
        body += QStringLiteral("</ul>\n");
    }
    if (covers) {
        body += QStringLiteral("<h2>代课</h2>\n<ul class=\"links\">\n<li><a href=\"covers.html\">")
                + htmlText(coversTitle(*covers)) + QStringLiteral("</a>（%1 节）</li>\n</ul>\n").arg(covers->covers.size());
    }
    return page(QStringLiteral("课程表"), body, false, stamp);
}

bool isCharacterAllowed(char32_t c)
{
    if (c == u'\t' || c == u'\n')
        return true;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return false; // control characters, and the carriage return a name should not hold
    if (c >= 0xFDD0 && c <= 0xFDEF)
        return false;
    if ((c & 0xFFFE) == 0xFFFE)
        return false;
    return true;
}

QString folderMessage(const QString &folder, const QString &reason)
{
    return QStringLiteral("无法写入文件夹 %1：%2").arg(QDir::toNativeSeparators(folder), reason);
}

} // namespace

QString htmlText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            if (isCharacterAllowed(code)) {
                out += c;
                out += text.at(i + 1);
            } else {
                out += QChar(QChar::ReplacementCharacter);
            }
            ++i;
            continue;
        }
        if (c.isSurrogate()) {
            out += QChar(QChar::ReplacementCharacter);
            continue;
        }
        switch (code) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            out += QLatin1String("&#39;");
            break;
        default:
            if (isCharacterAllowed(code))
                out += c;
            else
                out += QChar(QChar::ReplacementCharacter);
        }
    }
    return out;
}

std::optional<CoverDay> coversOfDay(db::Connection &connection, const QDate &date)
{
    const cover::CoverStore store(connection);
    if (!store.hasTables())
        return std::nullopt;
    return CoverDay{date, store.assignments(date, date)};
}

WebFolder webFolderState(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink())
        return WebFolder::Missing;
    if (!info.isDir() || info.isSymLink())
        return WebFolder::Other;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (entries.isEmpty())
        return WebFolder::Empty;
    for (const QFileInfo &entry : entries) {
        if (!entry.isFile() || entry.isSymLink() || !pageFileName().match(entry.fileName()).hasMatch())
            return WebFolder::Other;
    }
    QFile index(QDir(folder).filePath(kIndex));
    if (!index.open(QIODevice::ReadOnly) || !index.read(4096).contains(kGenerator))
        return WebFolder::Other;
    return WebFolder::WebPages;
}

ExportResult writeWebPages(const SchoolTimetable &school, const std::optional<CoverDay> &covers,
                           const QString &folder, bool replace, const Progress &progress)
{
    const QFileInfo target(folder);
    const QString path = target.absoluteFilePath();
    const QString parent = target.absolutePath();
    const WebFolder state = webFolderState(path);
    if (state == WebFolder::Other)
        return ExportResult::failed(path, QStringLiteral("%1 已经存在，里面有不是本程序存的网页的文件，没有替换它。")
                                              .arg(QDir::toNativeSeparators(path)));
    if (state != WebFolder::Missing && !replace)
        return ExportResult::failed(path, QStringLiteral("文件夹 %1 已经存在。").arg(QDir::toNativeSeparators(path)));
    if (!QFileInfo(parent).isDir())
        return ExportResult::failed(path, folderMessage(parent, QStringLiteral("文件夹不存在")));

    // Beside the target, on its file system, so that the rename moves it
    // whole.
    QTemporaryDir temp(QDir(parent).filePath(QStringLiteral(".%1.part-XXXXXX").arg(target.fileName())));
    if (!temp.isValid())
        return ExportResult::failed(path, folderMessage(parent, QFileInfo(parent).isWritable()
                                                                    ? temp.errorString()
                                                                    : QStringLiteral("没有写入权限")));

    const QString stamp =
        QStringLiteral("生成于 %1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    Pages pages;
    for (int i = 0; i < school.classes().size(); ++i) {
        const QString code = school.classes().at(i).code;
        pages.classes.append({numbered("class", i), QStringLiteral("%1 班课程表").arg(code)});
        pages.classFile.insert(domain::nameKey(code), pages.classes.last().file);
    }
    const QList<TeacherWeek> teachers = school.teachersWithLessons();
    for (int i = 0; i < teachers.size(); ++i) {
        pages.teachers.append({numbered("teacher", i), QStringLiteral("%1 老师课程表").arg(teachers.at(i).name)});
        pages.teacherFile.insert(teacherKey(teachers.at(i).name), pages.teachers.last().file);
    }

    const int total = 1 + int(pages.classes.size() + pages.teachers.size()) + (covers ? 1 : 0) + 1;
    int done = 0;
    QHash<QString, qint64> written;
    auto write = [&](const QString &file, const QString &html) {
        if (!keepGoing(progress, done, total))
            return ExportResult::cancelledAt(path);
        const QByteArray bytes = html.toUtf8();
        const QString filePath = QDir(temp.path()).filePath(file);
        ExportResult result = writeAtomically(filePath, [&](QSaveFile &out) {
            if (out.write(bytes) != bytes.size())
                return ExportResult::failed(filePath, cannotWriteMessage(filePath, out));
            return ExportResult::written(filePath);
        });
        if (!result.ok())
            return ExportResult::failed(path, result.message);
        written.insert(file, bytes.size());
        ++done;
        return ExportResult::written(path);
    };

    // The index last: a folder cut short never looks finished.
    for (int i = 0; i < pages.classes.size(); ++i) {
        const ExportResult result = write(pages.classes.at(i).file, classPage(school, i, pages, stamp));
        if (!result.ok())
            return result;
    }
    for (int i = 0; i < pages.teachers.size(); ++i) {
        const ExportResult result =
            write(pages.teachers.at(i).file, teacherPage(teachers.at(i), pages, pages.teachers.at(i).title, stamp));
        if (!result.ok())
            return result;
    }
    if (covers) {
        const ExportResult result = write(kCovers, coversPage(*covers, pages, stamp));
        if (!result.ok())
            return result;
    }
    if (const ExportResult result = write(kIndex, indexPage(pages, school, covers, stamp)); !result.ok())
        return result;

    // Checked as it lies on the disk: every page there at its full length,
    // and nothing else.
    const QFileInfoList onDisk =
        QDir(temp.path()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    bool whole = onDisk.size() == written.size();
    for (const QFileInfo &entry : onDisk)
        whole = whole && written.value(entry.fileName(), -1) == entry.size();
    if (!whole)
        return ExportResult::failed(path, folderMessage(temp.path(), QStringLiteral("网页没有完整写入")));
    if (!keepGoing(progress, done, total))
        return ExportResult::cancelledAt(path);

    // The old folder steps aside until the new one is in its place, and
    // comes back if it cannot be.
    QString aside;
    if (QFileInfo::exists(path)) {
        aside = QDir(parent).filePath(QStringLiteral(".%1.old-%2")
                                          .arg(target.fileName())
                                          .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (!QDir().rename(path, aside))
            return ExportResult::failed(path, QStringLiteral("无法替换文件夹 %1：它正被使用或没有权限")
                                                  .arg(QDir::toNativeSeparators(path)));
    }
    if (!QDir().rename(temp.path(), path)) {
        if (!aside.isEmpty())
            QDir().rename(aside, path);
        return ExportResult::failed(path, folderMessage(parent, QStringLiteral("无法把网页移到 %1")
                                                                    .arg(QDir::toNativeSeparators(path))));
    }
    temp.setAutoRemove(false);
    if (!aside.isEmpty())
        QDir(aside).removeRecursively();
    keepGoing(progress, total, total);
    return ExportResult::written(path);
}

} // namespace exporting
