#include "shell/Twips.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace shell {

namespace {

double dpiX()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

double dpiY()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

} // namespace

int twipsToPixelsX(int twips)
{
    return int(std::lround(twips * dpiX() / 1440.0));
}

int twipsToPixelsY(int twips)
{
    return int(std::lround(twips * dpiY() / 1440.0));
}

int pixelsToTwipsX(int pixels)
{
    return int(std::lround(pixels * 1440.0 / dpiX()));
}

int pixelsToTwipsY(int pixels)
{
    return int(std::lround(pixels * 1440.0 / dpiY()));
}

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixelsX(left), twipsToPixelsY(top), twipsToPixelsX(width), twipsToPixelsY(height));
}

void placeTw(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(twipsRect(left, top, width, height));
}

QColor vbColor(quint32 value)
{
    if (value & 0x80000000u) {
        // The classic desktop scheme the layouts were drawn against.
        switch (value & 0xff) {
        case 0x05: // window background
            return QColor(255, 255, 255);
        case 0x08: // window text
        case 0x12: // button text
            return QColor(0, 0, 0);
        case 0x0C: // application workspace
            return QColor(128, 128, 128);
        case 0x10: // button shadow
            return QColor(128, 128, 128);
        default:   // active border, button face and the other greys
            return QColor(212, 208, 200);
        }
    }
    return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}

namespace {
bool isEditBox(const QWidget *widget)
{
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QLineEdit *>(widget);
}
} // namespace

void setBackColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Button, color);
    if (isEditBox(widget))
        palette.setColor(QPalette::Base, color);
    widget->setPalette(palette);
    if (!qobject_cast<QAbstractButton *>(widget) && !isEditBox(widget))
        widget->setAutoFillBackground(true);
}

QColor backColor(const QWidget *widget)
{
    if (isEditBox(widget))
        return widget->palette().color(QPalette::Base);
    if (qobject_cast<const QAbstractButton *>(widget))
        return widget->palette().color(QPalette::Button);
    return widget->palette().color(QPalette::Window);
}

void setForeColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QColor foreColor(const QWidget *widget)
{
    if (qobject_cast<const QAbstractButton *>(widget))
        return widget->palette().color(QPalette::ButtonText);
    return widget->palette().color(QPalette::WindowText);
}

} // namespace shell
