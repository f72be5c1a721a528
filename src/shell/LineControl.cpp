#include "shell/LineControl.h"

#include "shell/Twips.h"

#include <QPainter>

#include <algorithm>

namespace shell {

LineControl::LineControl(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

LineControl::LineControl(int x1Tw, int y1Tw, int x2Tw, int y2Tw, int borderWidth, QWidget *parent)
    : LineControl(parent)
{
    m_width = std::max(1, borderWidth);
    placeTw(x1Tw, y1Tw, x2Tw, y2Tw);
}

void LineControl::placeTw(int x1, int y1, int x2, int y2)
{
    m_x1 = x1;
    m_y1 = y1;
    m_x2 = x2;
    m_y2 = y2;
    updateGeometryFromEnds();
}

void LineControl::setBorderWidth(int pixels)
{
    m_width = std::max(1, pixels);
    updateGeometryFromEnds();
}

void LineControl::setBorderColor(const QColor &color)
{
    m_color = color;
    update();
}

void LineControl::updateGeometryFromEnds()
{
    const int x1 = twipsToPixelsX(std::min(m_x1, m_x2));
    const int x2 = twipsToPixelsX(std::max(m_x1, m_x2));
    const int y1 = twipsToPixelsY(std::min(m_y1, m_y2));
    const int y2 = twipsToPixelsY(std::max(m_y1, m_y2));
    const int half = m_width / 2;
    if (orientation() == Qt::Horizontal)
        setGeometry(x1, y1 - half, x2 - x1 + 1, m_width);
    else
        setGeometry(x1 - half, y1, m_width, y2 - y1 + 1);
    update();
}

void LineControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
}

} // namespace shell
