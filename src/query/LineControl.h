#pragma once

#include <QColor>
#include <QWidget>

namespace query {

// A straight line drawn on its parent, in the manner of the old line
// control: given by its two ends in twips and a thickness in pixels. Only
// horizontal and vertical lines are needed here. It takes no mouse input.
class LineControl : public QWidget
{
    Q_OBJECT

public:
    LineControl(int x1Tw, int y1Tw, int x2Tw, int y2Tw, int borderWidth, QWidget *parent);

    Qt::Orientation orientation() const { return m_orientation; }
    int borderWidth() const { return m_borderWidth; }
    QColor borderColor() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_orientation;
    int m_borderWidth;
    QColor m_color = Qt::black;
};

} // namespace query
