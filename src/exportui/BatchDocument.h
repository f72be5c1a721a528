#pragma once

#include "export/ExportFile.h"
#include "export/PagedDocument.h"
#include "reports/Report.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QPagedPaintDevice;

namespace db {
class Connection;
}

namespace exporting {
class SchoolTimetable;
}

namespace exportui {

// Many class and teacher timetables as one document: one report per class
// (classRep) or teacher (TrRep), in the order added, each built from the
// same period rows the report choosers write. A page is found by counting
// (every timetable has its ten period rows), so only the report being
// painted is read and held: memory does not grow with the number of reports.
class BatchDocument : public exporting::PagedDocument
{
public:
    enum class Kind { Class, Teacher };
    struct Entry
    {
        Kind kind = Kind::Class;
        QString key; // class code or teacher's name
    };

    // The lessons are read on the connection, which must outlive the document.
    explicit BatchDocument(db::Connection &connection);

    void addClasses(const QStringList &codes);
    void addTeachers(const QStringList &names);
    const QList<Entry> &entries() const { return m_entries; }
    // Class pages name each subject's teacher under the week ("语文：李华").
    void setClassTeachers(bool shown) { m_classTeachers = shown; }
    bool classTeachers() const { return m_classTeachers; }
    int count() const { return int(m_entries.size()); }

    // The report of one entry, read now. Throws db::DbError.
    std::shared_ptr<const reports::Report> report(int index) const;

    // Landscape A4, named "课程表". Painting reads the lessons: it throws
    // db::DbError.
    QPageLayout pageLayout() const override;
    QString documentName() const override { return kName; }
    QString title() const override { return kName; }
    int pageCount(const QPageLayout &paper) const override;
    void paintPage(int page, QPainter &painter) const override;

    // Every report onto a printer or PDF writer, in order; the progress is
    // told per page and may stop the document. Throws db::DbError.
    exporting::PaintOutcome render(QPagedPaintDevice &device, const exporting::Progress &progress = {}) const;
    // One PDF; cancelled or failed, nothing is written and a file already
    // there stays as it was.
    exporting::ExportResult writePdf(const QString &path, const exporting::Progress &progress = {}) const;

    // The school's grades present ("1", "2", …) in grade order; the codes
    // of all classes or of one grade in grade/class order; the staff with
    // lessons in staff order.
    static QStringList grades(const exporting::SchoolTimetable &school);
    static QStringList classCodes(const exporting::SchoolTimetable &school, const QString &grade = {});
    static QStringList teachersWithLessons(const exporting::SchoolTimetable &school);
    static QString gradeOf(const QString &classCode);

private:
    static inline const QString kName = QStringLiteral("课程表");
    struct PagesPerKind
    {
        int classes;
        int teachers;
        int of(Kind kind) const { return kind == Kind::Class ? classes : teachers; }
    };
    PagesPerKind pagesPerKind(const QPageLayout &paper) const;

    db::Connection &m_connection;
    QList<Entry> m_entries;
    bool m_classTeachers = false;
    // The report last painted, kept while its pages are painted.
    mutable int m_shownIndex = -1;
    mutable std::shared_ptr<const reports::Report> m_shown;
};

} // namespace exportui
