#pragma once

#include "domain/School.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <functional>

class QWidget;

namespace shell {

// The progress of long work done on the window's own thread, with 取消 (or
// Esc). Nothing shows while the work is done within a moment; after that a
// dialog, modal for the program, shows how far it has come and lets it be
// stopped. The work calls step(done, total) between its parts, directly or
// through callback(), the school's one progress (domain::Progress).
class WorkProgress
{
public:
    WorkProgress(QWidget *parent, const QString &label, const QString &title = {});
    ~WorkProgress();
    WorkProgress(const WorkProgress &) = delete;
    WorkProgress &operator=(const WorkProgress &) = delete;

    // Tells how far the work has come; false once the user cancelled.
    bool step(int done, int total);
    domain::Progress callback();

    bool wasCancelled() const { return m_cancelled; }
    // Null until the dialog is due.
    QProgressDialog *dialog() const { return m_dialog; }

    // How long work runs before its progress shows; 400 ms unless set.
    static void setShowAfter(int ms);
    static int showAfter();
    // Called at every step once the dialog is up to date, for tests that
    // press 取消 part way through; none by default.
    using StepObserver = std::function<void(WorkProgress &, int done, int total)>;
    static void setStepObserver(StepObserver observer);

private:
    void showDialog();

    QPointer<QWidget> m_parent;
    QString m_label;
    QString m_title;
    QElapsedTimer m_clock;
    QPointer<QProgressDialog> m_dialog;
    bool m_cancelled = false;
};

} // namespace shell
