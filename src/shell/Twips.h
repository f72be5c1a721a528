#pragma once

#include <QColor>
#include <QRect>

class QWidget;

namespace shell {

// Layouts are designed in twips (1/1440 inch) and mapped to pixels by the
// screen's logical resolution: 15 twips a pixel at 96 dpi.
int twipsToPixelsX(int twips);
int twipsToPixelsY(int twips);
int pixelsToTwipsX(int pixels);
int pixelsToTwipsY(int pixels);
QRect twipsRect(int left, int top, int width, int height);

// Places a control within its parent, in twips.
void placeTw(QWidget *widget, int left, int top, int width, int height);

// A colour written as &H00BBGGRR&, or a system colour &H800000nn&.
QColor vbColor(quint32 value);
inline constexpr quint32 kActiveBorder = 0x8000000A;
inline constexpr quint32 kAppWorkspace = 0x8000000C;
inline constexpr quint32 kButtonFace = 0x8000000F;

// Background of a window, frame or graphical-style button.
void setBackColor(QWidget *widget, const QColor &color);
QColor backColor(const QWidget *widget);
// Text colour of a label or button.
void setForeColor(QWidget *widget, const QColor &color);
QColor foreColor(const QWidget *widget);

} // namespace shell
