#include "query/LineControl.h"

#include "shell/Twips.h"

#include <QPainter>

#include <algorithm>

namespace query {

LineControl::LineControl(int x1Tw, int y1Tw, int x2Tw, int y2Tw, int borderWidth, QWidget *parent)
    : QWidget(parent)
    , m_orientation(y1Tw == y2Tw ? Qt::Horizontal : Qt::Vertical)
    , m_borderWidth(std::max(1, borderWidth))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const int x1 = shell::twipsToPixelsX(std::min(x1Tw, x2Tw));
    const int x2 = shell::twipsToPixelsX(std::max(x1Tw, x2Tw));
    const int y1 = shell::twipsToPixelsY(std::min(y1Tw, y2Tw));
    const int y2 = shell::twipsToPixelsY(std::max(y1Tw, y2Tw));
    // A thick line is centred on its axis, as the old control drew it.
    const int half = m_borderWidth / 2;
    if (m_orientation == Qt::Horizontal)
        setGeometry(x1, y1 - half, x2 - x1 + 1, m_borderWidth);
    else
        setGeometry(x1 - half, y1, m_borderWidth, y2 - y1 + 1);
}

void LineControl::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
}

} // namespace query
