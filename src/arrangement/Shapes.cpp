#include "arrangement/Shapes.h"

#include "shell/Twips.h"

#include <QPainter>
#include <QPainterPath>

namespace arrangement {

ShapeControl::ShapeControl(Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setBackColor(m_backColor);
}

void ShapeControl::setOpaque(bool opaque)
{
    m_opaque = opaque;
    update();
}

void ShapeControl::setBackColor(const QColor &color)
{
    m_backColor = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    update();
}

void ShapeControl::setFillColor(const QColor &color)
{
    m_fillColor = color;
    update();
}

void ShapeControl::setFillStyle(FillStyle style)
{
    m_fillStyle = style;
    update();
}

void ShapeControl::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}

QRectF ShapeControl::outline() const
{
    // A circle is the largest one the control holds, centred in it.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_kind == Kind::Rectangle)
        return box;
    const qreal d = qMin(box.width(), box.height());
    return QRectF(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
}

void ShapeControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF shape = outline();
    QPainterPath path;
    if (m_kind == Kind::Circle) {
        p.setRenderHint(QPainter::Antialiasing);
        path.addEllipse(shape);
    } else {
        path.addRect(shape);
    }
    if (m_opaque)
        p.fillPath(path, m_backColor);
    if (m_fillStyle == FillStyle::Solid) {
        p.fillPath(path, m_fillColor);
    } else if (m_fillStyle == FillStyle::HorizontalLines) {
        p.save();
        p.setClipPath(path);
        p.setPen(QPen(m_fillColor, 1));
        for (int y = 0; y < height(); y += 8)
            p.drawLine(QPointF(0, y + 0.5), QPointF(width(), y + 0.5));
        p.restore();
    }
    p.setPen(QPen(m_borderColor, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

} // namespace arrangement
