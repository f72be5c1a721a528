#pragma once

#include <QColor>
#include <QLine>
#include <QWidget>

namespace shell {

// A straight horizontal or vertical line drawn on its parent, given by its
// two ends in twips and a thickness in pixels; a thick line is centred on
// its axis and covers both end pixels. It takes no mouse input.
class LineControl : public QWidget
{
    Q_OBJECT

public:
    explicit LineControl(QWidget *parent = nullptr);
    LineControl(int x1Tw, int y1Tw, int x2Tw, int y2Tw, int borderWidth, QWidget *parent);

    // Ends in twips within the parent; the line must be horizontal or vertical.
    void placeTw(int x1, int y1, int x2, int y2);
    QLine endsTw() const { return QLine(m_x1, m_y1, m_x2, m_y2); }
    Qt::Orientation orientation() const { return m_y1 == m_y2 ? Qt::Horizontal : Qt::Vertical; }

    void setBorderWidth(int pixels);
    int borderWidth() const { return m_width; }
    void setBorderColor(const QColor &color);
    QColor borderColor() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateGeometryFromEnds();

    int m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
    int m_width = 1;
    QColor m_color = Qt::black;
};

} // namespace shell
