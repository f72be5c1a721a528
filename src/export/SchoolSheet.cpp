#include "export/SchoolSheet.h"

#include "export/SchoolTimetable.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>

#include <algorithm>

namespace exporting {

namespace {

const QColor kClashFill(0xF8, 0xC8, 0xC8);
const QColor kClashInk(0xC0, 0x00, 0x00);
const QColor kHeadingFill(0xE4, 0xEA, 0xF2);

// Text too wide for its box is set smaller rather than cut. The box is in
// points; the metrics are in the device's units.
QFont fitted(QFont font, const QString &text, qreal widthPt, qreal heightPt, QPaintDevice *device)
{
    const qreal toDevice = device->logicalDpiX() / 72.0;
    const qreal width = widthPt * toDevice;
    const qreal height = heightPt * device->logicalDpiY() / 72.0;
    for (int i = 0; i < 12; ++i) {
        const QFontMetricsF metrics(font, device);
        const qreal w = metrics.horizontalAdvance(text);
        if ((w <= width && metrics.height() <= height) || font.pointSizeF() <= 3.0)
            break;
        const qreal factor = std::min(width / std::max(w, 1.0), height / std::max(metrics.height(), 1.0));
        font.setPointSizeF(std::max(3.0, font.pointSizeF() * std::min(0.95, factor)));
    }
    return font;
}

QRectF scaled(const QRectF &r, qreal s)
{
    return {r.x() * s, r.y() * s, r.width() * s, r.height() * s};
}

} // namespace

SchoolSheet::SchoolSheet(const SchoolTimetable &school, SheetOptions options)
    : m_school(school)
    , m_options(options)
{
    const bool a3 = m_options.paper == SheetOptions::Paper::A3;
    const bool teachers = m_options.showTeachers;
    m_metrics.margin = a3 ? 28 : 22;
    m_metrics.titleHeight = a3 ? 30 : 24;
    m_metrics.weekdayHeight = a3 ? 18 : 15;
    m_metrics.periodHeight = a3 ? 14 : 12;
    m_metrics.footerHeight = a3 ? 18 : 15;
    m_metrics.rowHeight = teachers ? (a3 ? 26 : 21) : (a3 ? 17 : 14);
    m_metrics.classWidth = a3 ? 44 : 34;
    m_metrics.subjectPt = a3 ? 7 : 5;
    m_metrics.headingPt = a3 ? 9 : 7.5;
    m_metrics.titlePt = a3 ? 16 : 13;
    const qreal gridHeight = paperSizePt().height() - 2 * m_metrics.margin - m_metrics.titleHeight
                             - m_metrics.weekdayHeight - m_metrics.periodHeight - m_metrics.footerHeight;
    m_rowsPerPage = std::max(1, int(gridHeight / m_metrics.rowHeight));
}

QPageLayout SchoolSheet::pageLayout() const
{
    const QPageSize size(m_options.paper == SheetOptions::Paper::A3 ? QPageSize::A3 : QPageSize::A4);
    return QPageLayout(size, QPageLayout::Landscape, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

QSizeF SchoolSheet::paperSizePt() const
{
    return pageLayout().fullRect(QPageLayout::Point).size();
}

int SchoolSheet::rowCount() const
{
    return int(m_school.classes().size());
}

int SchoolSheet::pageCount() const
{
    // An empty school still prints its headings once.
    return std::max(1, (rowCount() + m_rowsPerPage - 1) / m_rowsPerPage);
}

QList<int> SchoolSheet::rowsOnPage(int page) const
{
    QList<int> rows;
    if (page < 0 || page >= pageCount())
        return rows;
    const int first = page * m_rowsPerPage;
    for (int r = first; r < std::min(rowCount(), first + m_rowsPerPage); ++r)
        rows << r;
    return rows;
}

QString SchoolSheet::rowHeading(int row) const
{
    return m_school.classes().at(row).code;
}

SheetCell SchoolSheet::cell(int row, int slot) const
{
    const ClassWeek &week = m_school.classes().at(row);
    SheetCell c;
    c.subject = week.subjects[slot];
    if (m_options.showTeachers && !c.subject.isEmpty())
        c.teacher = week.teacherAt(slot);
    c.clash = m_school.isClash(row, slot);
    return c;
}

qreal SchoolSheet::columnWidth() const
{
    return (paperSizePt().width() - 2 * m_metrics.margin - m_metrics.classWidth) / kSlots;
}

qreal SchoolSheet::gridTop() const
{
    return m_metrics.margin + m_metrics.titleHeight + m_metrics.weekdayHeight + m_metrics.periodHeight;
}

QRectF SchoolSheet::titleRect() const
{
    return {m_metrics.margin, m_metrics.margin, paperSizePt().width() - 2 * m_metrics.margin, m_metrics.titleHeight};
}

QRectF SchoolSheet::cellRect(int rowOnPage, int slot) const
{
    // Columns run Monday periods 1–10, then Tuesday, and so on.
    const int column = (week::weekdayOfSlot(slot) - 1) * kPeriods + week::periodOfSlot(slot) - 1;
    return {m_metrics.margin + m_metrics.classWidth + column * columnWidth(), gridTop() + rowOnPage * m_metrics.rowHeight,
            columnWidth(), m_metrics.rowHeight};
}

void SchoolSheet::paintHeadings(QPainter &painter, qreal s) const
{
    const qreal left = m_metrics.margin;
    const qreal top = m_metrics.margin + m_metrics.titleHeight;
    const qreal col = columnWidth();
    const qreal headingsHeight = m_metrics.weekdayHeight + m_metrics.periodHeight;

    painter.setFont(sheetFont(m_metrics.titlePt, true));
    painter.setPen(Qt::black);
    painter.drawText(scaled(titleRect(), s), Qt::AlignHCenter | Qt::AlignTop, title());

    const QRectF headings(left, top, m_metrics.classWidth + kSlots * col, headingsHeight);
    painter.fillRect(scaled(headings, s), kHeadingFill);

    painter.setFont(sheetFont(m_metrics.headingPt, true));
    painter.drawText(scaled(QRectF(left, top, m_metrics.classWidth, headingsHeight), s), Qt::AlignCenter,
                     QStringLiteral("班级"));
    for (int weekday = 1; weekday <= kWeekdays; ++weekday) {
        const QRectF day(left + m_metrics.classWidth + (weekday - 1) * kPeriods * col, top, kPeriods * col,
                         m_metrics.weekdayHeight);
        painter.drawText(scaled(day, s), Qt::AlignCenter, weekdayName(weekday));
    }
    const QFont periodFont = sheetFont(m_metrics.headingPt * 0.8);
    painter.setFont(periodFont);
    for (int weekday = 1; weekday <= kWeekdays; ++weekday) {
        for (int period = 1; period <= kPeriods; ++period) {
            QRectF r = cellRect(0, slotOf(weekday, period));
            r.moveTop(top + m_metrics.weekdayHeight);
            r.setHeight(m_metrics.periodHeight);
            painter.drawText(scaled(r, s), Qt::AlignCenter, QString::number(period));
        }
    }
}

void SchoolSheet::paintFooter(int page, QPainter &painter, qreal s) const
{
    const qreal width = paperSizePt().width() - 2 * m_metrics.margin;
    const QRectF footer(m_metrics.margin, paperSizePt().height() - m_metrics.margin - m_metrics.footerHeight + 4, width,
                        m_metrics.footerHeight - 4);
    painter.setFont(sheetFont(m_metrics.headingPt * 0.85));
    painter.setPen(kClashInk);
    painter.drawText(scaled(footer, s), Qt::AlignLeft | Qt::AlignVCenter,
                     clashMark() + QStringLiteral(" 红底：同一教师在同一节次有两个或以上班级的课"));
    painter.setPen(Qt::black);
    painter.drawText(scaled(footer, s), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("第 %1 页，共 %2 页").arg(page + 1).arg(pageCount()));
}

void SchoolSheet::paintPage(int page, QPainter &painter) const
{
    if (page < 0 || page >= pageCount())
        return;
    QPaintDevice *device = painter.device();
    const qreal s = device->logicalDpiX() / 72.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    paintHeadings(painter, s);

    const QList<int> rows = rowsOnPage(page);
    const qreal left = m_metrics.margin;
    const qreal top = m_metrics.margin + m_metrics.titleHeight;
    const qreal col = columnWidth();
    const qreal gridWidth = m_metrics.classWidth + kSlots * col;
    const qreal bottom = gridTop() + rows.size() * m_metrics.rowHeight;

    const QFont classFont = sheetFont(m_metrics.headingPt, true);
    const QFont subjectFont = sheetFont(m_metrics.subjectPt);
    const QFont teacherFont = sheetFont(m_metrics.subjectPt * 0.85);
    const qreal pad = 0.5;
    for (int i = 0; i < rows.size(); ++i) {
        const int row = rows.at(i);
        const QRectF heading(left, gridTop() + i * m_metrics.rowHeight, m_metrics.classWidth, m_metrics.rowHeight);
        painter.setPen(Qt::black);
        painter.setFont(fitted(classFont, rowHeading(row), heading.width() - 2 * pad, heading.height(), device));
        painter.drawText(scaled(heading, s), Qt::AlignCenter, rowHeading(row));
        for (int slot = 0; slot < kSlots; ++slot) {
            const SheetCell c = cell(row, slot);
            if (c.subject.isEmpty())
                continue;
            const QRectF box = cellRect(i, slot);
            if (c.clash)
                painter.fillRect(scaled(box, s), kClashFill);
            const QRectF inner = box.adjusted(pad, pad, -pad, -pad);
            const QString subject = c.clash ? clashMark() + c.subject : c.subject;
            painter.setPen(c.clash ? kClashInk : Qt::black);
            if (c.teacher.isEmpty()) {
                painter.setFont(fitted(subjectFont, subject, inner.width(), inner.height(), device));
                painter.drawText(scaled(inner, s), Qt::AlignCenter, subject);
            } else {
                QRectF upper = inner;
                upper.setHeight(inner.height() * 0.55);
                QRectF lower = inner;
                lower.setTop(upper.bottom());
                painter.setFont(fitted(subjectFont, subject, upper.width(), upper.height(), device));
                painter.drawText(scaled(upper, s), Qt::AlignHCenter | Qt::AlignBottom, subject);
                painter.setFont(fitted(teacherFont, c.teacher, lower.width(), lower.height(), device));
                painter.drawText(scaled(lower, s), Qt::AlignHCenter | Qt::AlignTop, c.teacher);
            }
        }
    }

    // Rules: thin between periods and rows, heavier between weekdays and
    // around the headings.
    QPen thin(QColor(0x80, 0x80, 0x80));
    thin.setWidthF(0.4 * s);
    QPen heavy(Qt::black);
    heavy.setWidthF(1.0 * s);
    QPen gradeRule(Qt::black);
    gradeRule.setWidthF(0.7 * s);
    auto gradeOf = [&](int row) { return rowHeading(row).section(QLatin1Char('.'), 0, 0); };
    for (int i = 1; i < rows.size(); ++i) {
        // A new grade starts under a darker rule, so the eye finds it.
        painter.setPen(gradeOf(rows.at(i)) != gradeOf(rows.at(i - 1)) ? gradeRule : thin);
        const qreal y = gridTop() + i * m_metrics.rowHeight;
        painter.drawLine(QPointF(left, y) * s, QPointF(left + gridWidth, y) * s);
    }
    painter.setPen(thin);
    const qreal periodRowTop = top + m_metrics.weekdayHeight;
    painter.drawLine(QPointF(left + m_metrics.classWidth, periodRowTop) * s,
                     QPointF(left + gridWidth, periodRowTop) * s);
    for (int column = 1; column < kSlots; ++column) {
        if (column % kPeriods == 0)
            continue;
        const qreal x = left + m_metrics.classWidth + column * col;
        painter.drawLine(QPointF(x, periodRowTop) * s, QPointF(x, bottom) * s);
    }
    painter.setPen(heavy);
    for (int weekday = 0; weekday <= kWeekdays; ++weekday) {
        const qreal x = left + m_metrics.classWidth + weekday * kPeriods * col;
        painter.drawLine(QPointF(x, top) * s, QPointF(x, bottom) * s);
    }
    painter.drawLine(QPointF(left, top) * s, QPointF(left, bottom) * s);
    painter.drawLine(QPointF(left, top) * s, QPointF(left + gridWidth, top) * s);
    painter.drawLine(QPointF(left, gridTop()) * s, QPointF(left + gridWidth, gridTop()) * s);
    painter.drawLine(QPointF(left, bottom) * s, QPointF(left + gridWidth, bottom) * s);

    paintFooter(page, painter, s);
    painter.restore();
}

ExportResult SchoolSheet::writePdf(const QString &path, const Progress &progress) const
{
    return exporting::writePdf(*this, path, progress);
}

} // namespace exporting
