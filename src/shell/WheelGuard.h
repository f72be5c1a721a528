#pragma once

#include <QObject>

class QWidget;

namespace shell {

// The mouse wheel changes a control only while the control has the focus;
// passing over an unfocused one, the wheel goes on to the control's parents
// (scrolling what can scroll) and never changes its value.
class WheelGuard : public QObject
{
    Q_OBJECT

public:
    // Guards the control; it no longer takes the focus by the wheel.
    static void install(QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WheelGuard(QObject *parent);
};

} // namespace shell
