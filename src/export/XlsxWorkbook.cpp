// The whole school as an XLSX workbook, through libxlsxwriter: part of the
// writers module.
#include "export/WritersModule.h"
#include "export/XlsxExport.h"

#include "export/SchoolTimetable.h"
#include "export/TableExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>

#include <xlsxwriter.h>

namespace exporting {

namespace {

struct Formats
{
    lxw_format *heading = nullptr;
    lxw_format *cell = nullptr;
    lxw_format *clash = nullptr;
};

Formats makeFormats(lxw_workbook *book)
{
    Formats f;
    f.heading = workbook_add_format(book);
    format_set_bold(f.heading);
    format_set_bg_color(f.heading, 0xDDE5F0);
    format_set_border(f.heading, LXW_BORDER_THIN);
    format_set_align(f.heading, LXW_ALIGN_CENTER);
    format_set_align(f.heading, LXW_ALIGN_VERTICAL_CENTER);
    f.cell = workbook_add_format(book);
    format_set_text_wrap(f.cell);
    format_set_border(f.cell, LXW_BORDER_THIN);
    format_set_align(f.cell, LXW_ALIGN_CENTER);
    format_set_align(f.cell, LXW_ALIGN_VERTICAL_CENTER);
    f.clash = workbook_add_format(book);
    format_set_text_wrap(f.clash);
    format_set_border(f.clash, LXW_BORDER_THIN);
    format_set_align(f.clash, LXW_ALIGN_CENTER);
    format_set_align(f.clash, LXW_ALIGN_VERTICAL_CENTER);
    format_set_bg_color(f.clash, 0xF8C8C8);
    return f;
}

class Sheet
{
public:
    Sheet(lxw_workbook *book, const QString &name)
        : m_sheet(workbook_add_worksheet(book, name.toUtf8().constData()))
    {
        // Printed as a timetable is: across the page, as wide as the page,
        // the heading row on every page.
        if (m_sheet) {
            worksheet_set_landscape(m_sheet);
            worksheet_fit_to_pages(m_sheet, 1, 0);
            note(worksheet_repeat_rows(m_sheet, 0, 0));
        }
    }
    bool valid() const { return m_sheet != nullptr; }
    lxw_worksheet *get() const { return m_sheet; }

    void text(int row, int col, const QString &value, lxw_format *format = nullptr)
    {
        if (value.isEmpty())
            note(format ? worksheet_write_blank(m_sheet, row, col, format) : LXW_NO_ERROR);
        else
            note(worksheet_write_string(m_sheet, row, col, value.toUtf8().constData(), format));
    }
    void number(int row, int col, double value, lxw_format *format = nullptr)
    {
        note(worksheet_write_number(m_sheet, row, col, value, format));
    }
    void widths(std::initializer_list<double> columns)
    {
        int col = 0;
        for (double w : columns) {
            worksheet_set_column(m_sheet, col, col, w, nullptr);
            ++col;
        }
    }
    lxw_error error() const { return m_error; }

private:
    void note(lxw_error e)
    {
        if (e != LXW_NO_ERROR && m_error == LXW_NO_ERROR)
            m_error = e;
    }
    lxw_worksheet *m_sheet;
    lxw_error m_error = LXW_NO_ERROR;
};

void weekHeading(Sheet &sheet, const Formats &f)
{
    sheet.text(0, 0, QStringLiteral("节次"), f.heading);
    for (int weekday = 1; weekday <= kWeekdays; ++weekday)
        sheet.text(0, weekday, weekdayName(weekday), f.heading);
    sheet.widths({6, 16, 16, 16, 16, 16});
    worksheet_freeze_panes(sheet.get(), 1, 1);
}

void writeLessonHeading(Sheet &sheet, const Formats &f, const QStringList &headings)
{
    for (int col = 0; col < headings.size(); ++col)
        sheet.text(0, col, headings.at(col), f.heading);
    worksheet_freeze_panes(sheet.get(), 1, 0);
}

lxw_error allLessonsSheet(Sheet &sheet, const SchoolTimetable &school, const Formats &f)
{
    writeLessonHeading(sheet, f, {QStringLiteral("班级"), QStringLiteral("星期"), QStringLiteral("节次"),
                                  QStringLiteral("科目"), QStringLiteral("教师")});
    sheet.widths({10, 8, 6, 14, 14});
    int row = 1;
    for (const ClassWeek &week : school.classes()) {
        for (int slot = 0; slot < kSlots; ++slot) {
            if (week.subjects[slot].isEmpty())
                continue;
            sheet.text(row, 0, week.code);
            sheet.text(row, 1, weekdayName(week::weekdayOfSlot(slot)));
            sheet.number(row, 2, week::periodOfSlot(slot));
            sheet.text(row, 3, week.subjects[slot]);
            sheet.text(row, 4, week.teacherAt(slot));
            ++row;
        }
    }
    worksheet_autofilter(sheet.get(), 0, 0, std::max(0, row - 1), 4);
    return sheet.error();
}

lxw_error clashSheet(Sheet &sheet, const SchoolTimetable &school, const Formats &f)
{
    writeLessonHeading(sheet, f, {QStringLiteral("教师"), QStringLiteral("星期"), QStringLiteral("节次"),
                                  QStringLiteral("班级"), QStringLiteral("科目")});
    sheet.widths({14, 8, 6, 10, 14});
    int row = 1;
    for (const Clash &clash : school.clashes()) {
        for (const Lesson &lesson : clash.lessons) {
            sheet.text(row, 0, lesson.teacher);
            sheet.text(row, 1, weekdayName(lesson.weekday));
            sheet.number(row, 2, lesson.period);
            sheet.text(row, 3, lesson.classCode);
            sheet.text(row, 4, lesson.subject);
            ++row;
        }
    }
    return sheet.error();
}

lxw_error classSheet(Sheet &sheet, const SchoolTimetable &school, int classIndex, const Formats &f)
{
    const ClassWeek &week = school.classes().at(classIndex);
    weekHeading(sheet, f);
    for (int period = 1; period <= kPeriods; ++period) {
        sheet.number(period, 0, period, f.heading);
        for (int weekday = 1; weekday <= kWeekdays; ++weekday) {
            const int slot = slotOf(weekday, period);
            const QString &subject = week.subjects[slot];
            const QString teacher = week.teacherAt(slot);
            const QString text = teacher.isEmpty() ? subject : subject + QLatin1Char('\n') + teacher;
            sheet.text(period, weekday, text, school.isClash(classIndex, slot) ? f.clash : f.cell);
        }
        worksheet_set_row(sheet.get(), period, 30, nullptr);
    }
    int row = kPeriods + 2;
    sheet.text(row, 0, QStringLiteral("科目"), f.heading);
    sheet.text(row, 1, QStringLiteral("教师"), f.heading);
    for (const SubjectTeacher &st : week.teachers) {
        ++row;
        sheet.text(row, 0, st.subject);
        sheet.text(row, 1, st.teacher);
    }
    return sheet.error();
}

lxw_error teacherSheet(Sheet &sheet, const TeacherWeek &teacher, const Formats &f)
{
    weekHeading(sheet, f);
    std::array<QStringList, kSlots> cells;
    for (const Lesson &lesson : teacher.lessons)
        cells[slotOf(lesson.weekday, lesson.period)] << lesson.classCode + QLatin1Char(' ') + lesson.subject;
    for (int period = 1; period <= kPeriods; ++period) {
        sheet.number(period, 0, period, f.heading);
        for (int weekday = 1; weekday <= kWeekdays; ++weekday) {
            const QStringList &here = cells[slotOf(weekday, period)];
            sheet.text(period, weekday, here.join(QLatin1Char('\n')), here.size() > 1 ? f.clash : f.cell);
        }
        worksheet_set_row(sheet.get(), period, 30, nullptr);
    }
    return sheet.error();
}

QString xlsxErrorText(lxw_error e)
{
    return QString::fromUtf8(lxw_strerror(e));
}

// libxlsxwriter calls a full disk a zip or file error; the system's error
// number, or the room left in the work folder, says what it was.
QString workbookFailure(lxw_error e, int systemError, const QString &path, const QString &workFolder)
{
    const QStorageInfo disk(workFolder);
    if (systemError == ENOSPC || (disk.isValid() && disk.bytesAvailable() < (1 << 16)))
        return QStringLiteral("无法写入文件 %1：临时文件夹 %2 所在的磁盘已满或空间不足")
            .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), QDir::toNativeSeparators(QDir::tempPath()));
    return QStringLiteral("无法生成工作簿：%1").arg(xlsxErrorText(e));
}

} // namespace

namespace {

// Builds a workbook through fill and writes it to path. The library writes
// a file of its own; it is built in a private folder and copied into the
// temporary target once complete. A fill that returns other than Written
// (cancelled, failed) leaves nothing behind.
ExportResult writeWorkbook(const QString &path,
                           const std::function<ExportResult(lxw_workbook *book, const Formats &f)> &fill)
{
    return writeAtomically(path, [&](QSaveFile &file) {
        QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tarnwell-xlsx-XXXXXX"));
        if (!work.isValid())
            return ExportResult::failed(path, QStringLiteral("无法建立临时文件夹 %1：%2")
                                                  .arg(QDir::toNativeSeparators(QDir::tempPath()), work.errorString()));
        const QByteArray bookPath = QFile::encodeName(work.filePath(QStringLiteral("book.xlsx")));
        QByteArray tmpdir = QFile::encodeName(work.path());
        lxw_workbook_options options{};
        // Not constant_memory: that mode keeps a row buffer of every column and
        // an open temporary file per sheet, which thousands of sheets exhaust.
        options.constant_memory = LXW_FALSE;
        options.tmpdir = tmpdir.data();
        options.use_zip64 = LXW_TRUE;
        lxw_workbook *book = workbook_new_opt(bookPath.constData(), &options);
        if (!book)
            return ExportResult::failed(path, QStringLiteral("无法建立工作簿"));
        const ExportResult filled = fill(book, makeFormats(book));
        if (!filled.ok()) {
            lxw_workbook_free(book);
            return filled;
        }

        errno = 0;
        const lxw_error error = workbook_close(book); // writes and frees
        if (error != LXW_NO_ERROR)
            return ExportResult::failed(path, workbookFailure(error, errno, path, work.path()));

        QFile built(QFile::decodeName(bookPath));
        if (!built.open(QIODevice::ReadOnly))
            return ExportResult::failed(path, QStringLiteral("无法读取临时文件 %1：%2")
                                                  .arg(QDir::toNativeSeparators(built.fileName()), built.errorString()));
        QByteArray chunk;
        while (!(chunk = built.read(1 << 20)).isEmpty()) {
            if (file.write(chunk) != chunk.size())
                return ExportResult::failed(path, cannotWriteMessage(path, file));
        }
        return ExportResult::written(path);
    });
}

} // namespace

ExportResult detail::buildSchoolXlsx(const SchoolTimetable &school, const QString &path, const Progress &progress)
{
    return writeWorkbook(path, [&](lxw_workbook *book, const Formats &f) {
        const QList<TeacherWeek> teachers = school.teachersWithLessons();
        const int total = int(school.classes().size() + teachers.size()) + 2;
        int done = 0;
        SheetNames names;
        lxw_error error = LXW_NO_ERROR;
        auto sheetFor = [&](const QString &wanted) { return Sheet(book, names.take(wanted)); };
        auto step = [&]() { return keepGoing(progress, done++, total); };

        if (!step())
            return ExportResult::cancelledAt(path);
        Sheet all = sheetFor(QStringLiteral("全部课程"));
        error = all.valid() ? allLessonsSheet(all, school, f) : LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
        if (error == LXW_NO_ERROR) {
            if (!step())
                return ExportResult::cancelledAt(path);
            Sheet clashes = sheetFor(QStringLiteral("冲突"));
            error = clashes.valid() ? clashSheet(clashes, school, f) : LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
        }
        for (int c = 0; error == LXW_NO_ERROR && c < school.classes().size(); ++c) {
            if (!step())
                return ExportResult::cancelledAt(path);
            Sheet sheet = sheetFor(school.classes().at(c).code);
            error = sheet.valid() ? classSheet(sheet, school, c, f) : LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
        }
        for (int t = 0; error == LXW_NO_ERROR && t < teachers.size(); ++t) {
            if (!step())
                return ExportResult::cancelledAt(path);
            Sheet sheet = sheetFor(teachers.at(t).name);
            error = sheet.valid() ? teacherSheet(sheet, teachers.at(t), f) : LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
        }
        if (error != LXW_NO_ERROR)
            return ExportResult::failed(path, QStringLiteral("无法生成工作簿：%1").arg(xlsxErrorText(error)));
        if (!keepGoing(progress, done, total))
            return ExportResult::cancelledAt(path);
        return ExportResult::written(path);
    });
}

ExportResult detail::buildTableXlsx(const TableData &table, const QString &path)
{
    return writeWorkbook(path, [&](lxw_workbook *book, const Formats &f) {
        SheetNames names;
        Sheet sheet(book, names.take(table.title));
        if (!sheet.valid())
            return ExportResult::failed(path, QStringLiteral("无法生成工作簿：%1")
                                                  .arg(xlsxErrorText(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)));
        // A list, not a timetable: printed upright.
        worksheet_set_portrait(sheet.get());
        writeLessonHeading(sheet, f, table.headings);
        QList<double> widths;
        for (const QString &heading : table.headings)
            widths << std::max<qsizetype>(8, heading.size() * 2 + 2);
        for (int r = 0; r < table.rows.size(); ++r) {
            const QStringList &row = table.rows.at(r);
            for (int c = 0; c < row.size(); ++c) {
                bool isNumber = false;
                const double value = table.numberColumns.contains(c) ? row.at(c).toDouble(&isNumber) : 0;
                if (isNumber)
                    sheet.number(r + 1, c, value);
                else
                    sheet.text(r + 1, c, row.at(c));
                if (c < widths.size())
                    widths[c] = std::min(40.0, std::max(widths[c], row.at(c).size() * 2.0 + 2));
            }
        }
        for (int c = 0; c < widths.size(); ++c)
            worksheet_set_column(sheet.get(), c, c, widths.at(c), nullptr);
        if (!table.headings.isEmpty())
            worksheet_autofilter(sheet.get(), 0, 0, std::max<int>(0, int(table.rows.size())), int(table.headings.size()) - 1);
        if (sheet.error() != LXW_NO_ERROR)
            return ExportResult::failed(path, QStringLiteral("无法生成工作簿：%1").arg(xlsxErrorText(sheet.error())));
        return ExportResult::written(path);
    });
}

} // namespace exporting
