#include "shell/WorkProgress.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QWidget>

#include <climits>

namespace shell {

namespace {

int g_showAfterMs = 400;
WorkProgress::StepObserver g_observer;

} // namespace

WorkProgress::WorkProgress(QWidget *parent, const QString &label, const QString &title)
    : m_parent(parent)
    , m_label(label)
    , m_title(title)
{
    m_clock.start();
}

WorkProgress::~WorkProgress()
{
    if (m_dialog) {
        m_dialog->hide();
        m_dialog->deleteLater();
    }
}

void WorkProgress::setShowAfter(int ms)
{
    g_showAfterMs = qMax(0, ms);
}

int WorkProgress::showAfter()
{
    return g_showAfterMs;
}

void WorkProgress::setStepObserver(StepObserver observer)
{
    g_observer = std::move(observer);
}

void WorkProgress::showDialog()
{
    auto *dialog = new QProgressDialog(m_label, QStringLiteral("取消"), 0, 1, m_parent);
    dialog->setObjectName(QStringLiteral("workProgress"));
    if (!m_title.isEmpty())
        dialog->setWindowTitle(m_title);
    else if (m_parent)
        dialog->setWindowTitle(m_parent->window()->windowTitle());
    // Modal for the whole program, as the wait was before it: no other window
    // can close this one half way through.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    // Shown here, when it is due, never by the dialog's own clock.
    dialog->setMinimumDuration(INT_MAX);
    QObject::connect(dialog, &QProgressDialog::canceled, dialog, [this] { m_cancelled = true; });
    m_dialog = dialog;
    dialog->show();
}

bool WorkProgress::step(int done, int total)
{
    if (m_cancelled)
        return false;
    if (!m_dialog && m_clock.elapsed() >= g_showAfterMs)
        showDialog();
    if (m_dialog) {
        m_dialog->setMaximum(qMax(1, total));
        m_dialog->setValue(qBound(0, done, qMax(1, total)));
        // Lets the dialog paint and take 取消 or Esc; no window takes input
        // meanwhile.
        QCoreApplication::processEvents();
    }
    if (g_observer)
        g_observer(*this, done, total);
    if (m_dialog && m_dialog->wasCanceled())
        m_cancelled = true;
    return !m_cancelled;
}

domain::Progress WorkProgress::callback()
{
    return [this](int done, int total) { return step(done, total); };
}

} // namespace shell
