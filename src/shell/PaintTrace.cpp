#include "shell/PaintTrace.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace shell {

namespace {

class PaintTrace final : public QObject
{
public:
    PaintTrace(const QString &path, QObject *parent) : QObject(parent), m_file(path)
    {
        m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (!widget->isWindow() || m_seen.contains(widget))
            return false;
        m_seen.insert(widget);
        connect(widget, &QObject::destroyed, this, [this, widget] { m_seen.remove(widget); });
        // Stamped once the paint pass and its flush to the screen are done.
        QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(widget)] {
            if (!window)
                return;
            const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count();
            const QRect frame = window->geometry();
            m_file.write(QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                             .arg(micros)
                             .arg(window->objectName().isEmpty() ? QStringLiteral("-") : window->objectName())
                             .arg(frame.x())
                             .arg(frame.y())
                             .arg(frame.width())
                             .arg(frame.height())
                             .toUtf8());
        });
        return false;
    }

private:
    QFile m_file;
    QSet<QWidget *> m_seen;
};

} // namespace

void installPaintTraceFromEnvironment()
{
    const QString path = qEnvironmentVariable("TARNWELL_TRACE_PAINT");
    if (path.isEmpty() || !qApp)
        return;
    qApp->installEventFilter(new PaintTrace(path, qApp));
}

} // namespace shell
