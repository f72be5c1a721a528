#include "shell/PaintFirst.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace shell {

namespace {

// Long enough for a window manager to map a window, short enough not to be
// noticed when none answers.
constexpr int kMapWaitMs = 250;

} // namespace

void paintFirst(QWidget *target)
{
    if (!target)
        return;
    const QPointer<QWidget> window(target);
    window->show();
    QElapsedTimer waited;
    waited.start();
    // Mapped: the window system's expose has reached the widget, which drew
    // it then. The window handle may say exposed a moment before that.
    const auto exposed = [&window] {
        return window && window->windowHandle() && window->windowHandle()->isExposed()
               && window->testAttribute(Qt::WA_Mapped);
    };
    while (window && !exposed() && waited.elapsed() < kMapWaitMs) {
        QEventLoop pause;
        QTimer::singleShot(5, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!window)
        return;
    if (exposed())
        window->repaint();
    // The drawn window reaches the screen before the work blocks the loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace shell
