/*
 * An event filter on the application object raises a flag when a top-level window is shown or
 * hidden, and the event dispatcher's signal before it goes to sleep lowers the flag and gives the
 * memory back.
 */
#include "app/FreedMemory.h"

#include "data/Engine.h"

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QObject>
#include <QWidget>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

class FreedMemoryReturn final : public QObject
{
public:
    explicit FreedMemoryReturn(QObject *application) : QObject(application)
    {
        // Idle: whatever the window's opening or closing started is done.
        if (auto *dispatcher = QAbstractEventDispatcher::instance())
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                if (!m_changed)
                    return;
                // Lowered first, so later idle moments cost nothing until another window changes.
                m_changed = false;
                db::releaseCachedPages();
#if defined(__GLIBC__)
                malloc_trim(0);
#endif
            });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
            if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
                m_changed = true;
            break;
        default:
            break;
        }
        // The filter only watches; false lets the event travel on.
        return false;
    }

private:
    bool m_changed = false;
};

} // namespace

void returnFreedMemoryAfterWindowChanges(QObject *application)
{
    // The application is also the parent, so it deletes the filter.
    if (application)
        application->installEventFilter(new FreedMemoryReturn(application));
}
