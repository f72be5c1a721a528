/*
 * Turns covers and per-teacher counts into tables of text, and lays such a table out on upright A4
 * pages. coverSheetPages and coverCountsPages build the table and hand it with column weights to
 * ListPages, whose constructor fixes the column edges. Page and row arithmetic needs just the
 * layout constants and the number of rows, so pages can be counted before there is a painter.
 * paintPage takes its rows from rowsOnPage and its cells from cellRect, and scales points to
 * device pixels as it draws.
 */
#include "cover/CoverSheet.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>

#include <algorithm>
#include <numeric>

namespace cover {

namespace {

const QColor kHeadingFill(0xE4, 0xEA, 0xF2);
using exporting::sheetFont;

// In points on A4 upright.
constexpr qreal kMargin = 42;       // 15 mm
// These heights are both drawn by paintPage and subtracted by rowsOnFirstPage and rowsPerPage, so
// changing one can also change how many pages a list takes.
constexpr qreal kTitleHeight = 30;
constexpr qreal kSubtitleHeight = 22;
constexpr qreal kHeadingHeight = 22;
constexpr qreal kRowHeight = 20;
constexpr qreal kFooterHeight = 18;
constexpr qreal kTitlePt = 16;
constexpr qreal kSubtitlePt = 10.5;
constexpr qreal kCellPt = 10;
constexpr qreal kFooterPt = 8;

// A cell too narrow for its text is set smaller, down to a size still
// read on paper, and only then cut with an ellipsis.
QString fittedText(QPainter &painter, QFont font, const QString &text, qreal widthPt)
{
    // widthPt is in points, but the metrics are taken for the painter's device, so the width is
    // converted to its pixels before the two are compared.
    QPaintDevice *device = painter.device();
    const qreal width = widthPt * device->logicalDpiX() / 72.0;
    for (int i = 0; i < 8 && font.pointSizeF() > 6.5; ++i) {
        const qreal w = QFontMetricsF(font, device).horizontalAdvance(text);
        if (w <= width)
            break;
        // Each try shrinks by at least 5%, so a text barely too wide still makes progress: at 10
        // pt and 2% over, the next size is 9.5. A text twice too wide would ask for 5 pt and stops
        // at 6.5.
        font.setPointSizeF(std::max(6.5, font.pointSizeF() * std::min(0.95, width / w)));
    }
    // The fitted font stays set on the painter, so the caller must draw the returned text before
    // fitting another.
    painter.setFont(font);
    return QFontMetricsF(font, device).elidedText(text, Qt::ElideRight, width);
}

QRectF scaled(const QRectF &r, qreal s)
{
    return {r.x() * s, r.y() * s, r.width() * s, r.height() * s};
}

QSizeF paperSize()
{
    return QPageSize(QPageSize::A4).size(QPageSize::Point);
}

} // namespace

QString daysText(const QDate &from, const QDate &to)
{
    return from == to ? CalendarStore::dateText(from)
                      : CalendarStore::dateText(from) + QStringLiteral(" 至 ") + CalendarStore::dateText(to);
}

QString dayTitle(const CalendarStore::AsRead &calendar, const QDate &date)
{
    static const QStringList kDays = {QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
                                      QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"),
                                      QStringLiteral("星期日")};
    // An invalid date has dayOfWeek 0, and value(-1) then yields an empty name instead of reading
    // outside the list.
    QString title = CalendarStore::dateText(date) + QLatin1Char(' ') + kDays.value(date.dayOfWeek() - 1);
    for (const SpecialDay &day : calendar.days) {
        if (day.date != date)
            continue;
        title += day.isHoliday() ? QStringLiteral("（放假）")
                                 : QStringLiteral("（按%1上课）").arg(kDays.value(day.taughtAs - 1));
    }
    // Week 0 means there is no week to name, so that part is left out; the parity is added on its
    // own condition.
    const int week = CalendarStore::termWeek(calendar.term, date);
    if (week > 0)
        title += QStringLiteral(" 第%1周").arg(week);
    const QString parity = CalendarStore::weekParity(calendar.term, date);
    if (!parity.isEmpty())
        title += QLatin1Char(' ') + parity;
    return title;
}

// Keeps the order of the covers as given. The cells of each row must follow the order of the
// headings, since columns are matched by position alone.
exporting::TableData coverSheetTable(const QDate &from, const QDate &to, const QList<Assignment> &covers)
{
    exporting::TableData table;
    table.title = QStringLiteral("代课安排表");
    table.headings = {QStringLiteral("日期"),     QStringLiteral("节次"),     QStringLiteral("班级"),
                      QStringLiteral("科目"),     QStringLiteral("请假教师"), QStringLiteral("代课教师"),
                      QStringLiteral("备注")};
    // Zero-based column indices; paintPage centres these columns and aligns the others left.
    table.numberColumns = {1};
    Q_UNUSED(from)
    Q_UNUSED(to)
    for (const Assignment &a : covers) {
        QString note = a.note;
        // A swap is explained before the office's own note: swapPeriod 3 with the note "已通知" gives
        // "调课：与第3节互换；已通知".
        if (a.kind == CoverKind::Swap) {
            const QString swap = a.swapPeriod > 0 ? QStringLiteral("调课：与第%1节互换").arg(a.swapPeriod)
                                                  : QStringLiteral("调课");
            note = note.isEmpty() ? swap : swap + QStringLiteral("；") + note;
        }
        table.rows.append({CalendarStore::dateText(a.open.date), QString::number(a.open.lesson.period),
                           a.open.lesson.classCode, a.open.lesson.subject, a.open.lesson.teacher, coverText(a), note});
    }
    return table;
}

exporting::TableData coverCountsTable(const QDate &from, const QDate &to, const QList<CoverCount> &counts)
{
    exporting::TableData table;
    table.title = QStringLiteral("代课统计");
    Q_UNUSED(from)
    Q_UNUSED(to)
    table.headings = {QStringLiteral("教师"), QStringLiteral("代课节数"), QStringLiteral("被代课节数")};
    table.numberColumns = {1, 2};
    for (const CoverCount &c : counts)
        table.rows.append({c.teacher, QString::number(c.given), QString::number(c.received)});
    return table;
}

ListPages coverSheetPages(const QDate &from, const QDate &to, const QList<Assignment> &covers, const QString &subtitle)
{
    // The weights add up to 14.6 over a usable width of 511 points, so one unit is 35 points: the
    // date column gets 84 and the note column 147.
    return ListPages(coverSheetTable(from, to, covers), subtitle.isEmpty() ? daysText(from, to) : subtitle,
                     {2.4, 1.1, 1.3, 1.6, 2.0, 2.0, 4.2});
}

ListPages coverCountsPages(const QDate &from, const QDate &to, const QList<CoverCount> &counts)
{
    return ListPages(coverCountsTable(from, to, counts), daysText(from, to), {3, 2, 2});
}

ListPages::ListPages(exporting::TableData table, QString subtitle, QList<qreal> widths)
    : m_table(std::move(table))
    , m_subtitle(std::move(subtitle))
{
    // Missing weights count as 1 and surplus ones are cut, so there is exactly one per heading.
    // The table parameter has been moved from by now, hence m_table.
    while (widths.size() < m_table.headings.size())
        widths << 1;
    widths.resize(m_table.headings.size());
    // The lower bound of 1 keeps an empty or all-zero list of weights from dividing by zero.
    const qreal total = std::max<qreal>(1, std::accumulate(widths.begin(), widths.end(), qreal(0)));
    const qreal width = paperSize().width() - 2 * kMargin;
    qreal x = kMargin;
    // m_left gets one edge more than there are columns, so column c always lies between entries c
    // and c + 1; even without columns it holds the left margin, which paintPage reads with
    // first().
    m_left << x;
    for (qreal w : widths) {
        x += width * w / total;
        m_left << x;
    }
}

QPageLayout ListPages::pageLayout() const
{
    // The page has no margins of its own because kMargin is already part of each position; a
    // margin here would be added to it.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

qreal ListPages::headingTop(int page) const
{
    return page == 0 ? kMargin + kTitleHeight + kSubtitleHeight : kMargin;
}

int ListPages::rowsOnFirstPage() const
{
    // A4 is 842 points high: less 42 margin, 18 footer, 94 above the headings and 22 for them, 666
    // remain, which is 33 rows of 20. At least one row is promised so that paging moves forward.
    return std::max(1, int((paperSize().height() - kMargin - kFooterHeight - headingTop(0) - kHeadingHeight) / kRowHeight));
}

int ListPages::rowsPerPage() const
{
    // Without title and subtitle the headings start at 42, leaving 718 points, or 35 rows.
    // headingTop gives the same value for each page after the first.
    return std::max(1, int((paperSize().height() - kMargin - kFooterHeight - headingTop(1) - kHeadingHeight) / kRowHeight));
}

int ListPages::pageCount() const
{
    // An empty list still prints its headings (and says so) once.
    const int rows = int(m_table.rows.size());
    if (rows <= rowsOnFirstPage())
        return 1;
    // Rounds the remaining rows up to whole pages: with 33 rows on the first page and 35 on later
    // ones, 68 rows take 2 pages and 69 take 3.
    return 1 + (rows - rowsOnFirstPage() + rowsPerPage() - 1) / rowsPerPage();
}

QList<int> ListPages::rowsOnPage(int page) const
{
    QList<int> rows;
    if (page < 0 || page >= pageCount())
        return rows;
    // Page 1, the second sheet, starts at row 33 and page 2 at row 68; the last page stops at the
    // end of the table.
    const int first = page == 0 ? 0 : rowsOnFirstPage() + (page - 1) * rowsPerPage();
    const int count = page == 0 ? rowsOnFirstPage() : rowsPerPage();
    for (int r = first; r < std::min(int(m_table.rows.size()), first + count); ++r)
        rows << r;
    return rows;
}

QRectF ListPages::cellRect(int page, int rowOnPage, int column) const
{
    // Row -1 is the heading row.
    const qreal top = headingTop(page) + kHeadingHeight + rowOnPage * kRowHeight;
    return {m_left.value(column), top, m_left.value(column + 1) - m_left.value(column),
            rowOnPage < 0 ? kHeadingHeight : kRowHeight};
}

void ListPages::paintPage(int page, QPainter &painter) const
{
    if (page < 0 || page >= pageCount())
        return;
    // Points to device pixels: at 300 dpi one point is about 4.17 pixels. Geometry stays in points
    // until scaled() or a multiplication by s.
    const qreal s = painter.device()->logicalDpiX() / 72.0;
    const qreal left = m_left.first(), right = m_left.last();
    const int columns = int(m_table.headings.size());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(Qt::black);

    if (page == 0) {
        painter.setFont(sheetFont(kTitlePt, true));
        painter.drawText(scaled(QRectF(left, kMargin, right - left, kTitleHeight), s), Qt::AlignCenter, m_table.title);
        painter.setFont(sheetFont(kSubtitlePt));
        painter.drawText(scaled(QRectF(left, kMargin + kTitleHeight, right - left, kSubtitleHeight), s),
                         Qt::AlignHCenter | Qt::AlignTop, m_subtitle);
    }

    const QRectF headings(left, headingTop(page), right - left, kHeadingHeight);
    painter.fillRect(scaled(headings, s), kHeadingFill);
    const QFont headingFont = sheetFont(kCellPt, true);
    for (int c = 0; c < columns; ++c) {
        const QRectF r = cellRect(page, -1, c).adjusted(2, 0, -2, 0);
        const QString text = fittedText(painter, headingFont, m_table.headings.at(c), r.width());
        painter.drawText(scaled(r, s), Qt::AlignCenter, text);
    }

    const QList<int> rows = rowsOnPage(page);
    const QFont cellFont = sheetFont(kCellPt);
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList &row = m_table.rows.at(rows.at(i));
        for (int c = 0; c < columns; ++c) {
            const QRectF r = cellRect(page, i, c).adjusted(3, 0, -3, 0);
            // value(c) gives an empty cell for a row shorter than the headings.
            const QString text = fittedText(painter, cellFont, row.value(c), r.width());
            const bool number = m_table.numberColumns.contains(c);
            painter.drawText(scaled(r, s), (number ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, text);
        }
    }
    // An empty table still counts as one row, so the frame encloses the message drawn below.
    const int shownRows = std::max<int>(int(rows.size()), m_table.rows.isEmpty() ? 1 : 0);
    if (m_table.rows.isEmpty()) {
        QRectF r = cellRect(page, 0, 0);
        r.setRight(right);
        painter.setFont(cellFont);
        painter.drawText(scaled(r, s), Qt::AlignCenter, QStringLiteral("没有记录"));
    }

    // Rules: the frame and the heading rule heavier, the rows thin.
    const qreal top = headings.top();
    // The top of the row after the last one shown is the bottom of the frame, so a short last page
    // gets a short frame.
    const qreal bottom = cellRect(page, shownRows, 0).top();
    QPen thin(QColor(0x80, 0x80, 0x80));
    // Pen widths are scaled too, so the rules are as thick on paper at 300 dpi as in a preview at
    // screen resolution.
    thin.setWidthF(0.5 * s);
    QPen heavy(Qt::black);
    heavy.setWidthF(1.0 * s);
    painter.setPen(thin);
    // Starts at 1 because the line above row 0 is the heading rule, drawn heavier below.
    for (int i = 1; i < shownRows; ++i) {
        const qreal y = cellRect(page, i, 0).top();
        painter.drawLine(QPointF(left, y) * s, QPointF(right, y) * s);
    }
    for (int c = 1; c < columns; ++c)
        painter.drawLine(QPointF(m_left.at(c), top) * s, QPointF(m_left.at(c), bottom) * s);
    painter.setPen(heavy);
    painter.drawRect(scaled(QRectF(left, top, right - left, bottom - top), s));
    painter.drawLine(QPointF(left, top + kHeadingHeight) * s, QPointF(right, top + kHeadingHeight) * s);

    painter.setPen(Qt::black);
    painter.setFont(sheetFont(kFooterPt));
    // Sits in the strip the row counts leave free: it starts at 782 points, while a full first
    // page ends at 776.
    const QRectF footer(left, paperSize().height() - kMargin - kFooterHeight, right - left, kFooterHeight);
    painter.drawText(scaled(footer, s), Qt::AlignLeft | Qt::AlignVCenter, m_table.title + QStringLiteral("  ") + m_subtitle);
    painter.drawText(scaled(footer, s), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("第 %1 页，共 %2 页").arg(page + 1).arg(pageCount()));
    painter.restore();
}

} // namespace cover
