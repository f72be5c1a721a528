#pragma once

#include <QColor>
#include <QWidget>

#include "shell/LineControl.h"

namespace arrangement {

// A drawn rectangle or circle: no behaviour, never takes the mouse. Its back
// colour is also the palette's window colour, so shell::backColor reads it.
class ShapeControl : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Rectangle, Circle };
    enum class FillStyle { Transparent, Solid, HorizontalLines };

    explicit ShapeControl(Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }

    // Opaque shapes paint their back colour under the fill.
    void setOpaque(bool opaque);
    bool isOpaque() const { return m_opaque; }

    void setBackColor(const QColor &color);
    QColor backColor() const { return m_backColor; }
    void setFillColor(const QColor &color);
    QColor fillColor() const { return m_fillColor; }
    void setFillStyle(FillStyle style);
    FillStyle fillStyle() const { return m_fillStyle; }
    void setBorderColor(const QColor &color);
    QColor borderColor() const { return m_borderColor; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF outline() const;

    Kind m_kind;
    bool m_opaque = false;
    QColor m_backColor = Qt::white;
    QColor m_fillColor = Qt::black;
    FillStyle m_fillStyle = FillStyle::Transparent;
    QColor m_borderColor = Qt::black;
};



} // namespace arrangement
