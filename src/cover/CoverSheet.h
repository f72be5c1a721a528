#pragma once

#include "cover/Cover.h"
#include "export/PagedDocument.h"
#include "export/TableExport.h"

#include <QDate>
#include <QList>
#include <QRectF>
#include <QString>

namespace cover {

// The daily cover sheet as a list: 日期, 节次, 班级, 科目, 请假教师, 代课教师,
// 备注; one row per cover, a swap shown at both of its lessons. The title
// names the days. The same rows are printed, previewed and exported.
exporting::TableData coverSheetTable(const QDate &from, const QDate &to, const QList<Assignment> &covers);

// Covers given and received per teacher over the days: 教师, 代课节数,
// 被代课节数.
exporting::TableData coverCountsTable(const QDate &from, const QDate &to, const QList<CoverCount> &counts);

// "2027-03-01" or "2027-03-01 至 2027-03-05".
QString daysText(const QDate &from, const QDate &to);
// One day as the sheet's heading names it from the calendar:
// "2027-03-06 星期六（按星期五上课） 第2周 双周"; a holiday "（放假）".
QString dayTitle(const CalendarStore::AsRead &calendar, const QDate &date);

// A list printed on upright A4: the title and the days on the first page,
// the heading row on every page, the page number at the foot. Laid out in
// points from the paper's corner on its own paper, so that its pages can be
// counted and placed without painting; as a paged document it serves the
// preview, the printer and the PDF.
class ListPages : public exporting::PagedDocument
{
public:
    // The relative width of each column; the table's headings give their
    // number.
    ListPages(exporting::TableData table, QString subtitle, QList<qreal> widths);

    QPageLayout pageLayout() const override;
    QString documentName() const override { return m_table.title; }
    QString title() const override { return m_table.title; }
    int pdfResolution() const override { return 300; }

    int rowsOnFirstPage() const;
    int rowsPerPage() const; // pages after the first
    int pageCount() const;
    int pageCount(const QPageLayout &) const override { return pageCount(); }
    // Indices into the table's rows on one page (0-based).
    QList<int> rowsOnPage(int page) const;
    const exporting::TableData &table() const { return m_table; }
    QRectF cellRect(int page, int rowOnPage, int column) const; // in points

    void paintPage(int page, QPainter &painter) const override;

private:
    qreal headingTop(int page) const;

    exporting::TableData m_table;
    QString m_subtitle;
    QList<qreal> m_left; // each column's left edge, and the right edge last
};

// The cover sheet of the days and the counts of the days as printed lists.
// The subtitle, when given, names the days instead of daysText.
ListPages coverSheetPages(const QDate &from, const QDate &to, const QList<Assignment> &covers,
                          const QString &subtitle = {});
ListPages coverCountsPages(const QDate &from, const QDate &to, const QList<CoverCount> &counts);

} // namespace cover
