#include "backupui/CopyProgress.h"

#include <QProgressDialog>

namespace backupui {

CopyProgress::CopyProgress(QWidget *parent, const QString &label)
    : m_dialog(new QProgressDialog(label, QStringLiteral("取消"), 0, 0, parent))
{
    m_dialog->setObjectName(QStringLiteral("copyProgress"));
    m_dialog->setWindowTitle(label);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    // Reaching the maximum neither hides nor resets the dialog; the destructor takes it down.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(400);
    m_dialog->setValue(0);
}

CopyProgress::~CopyProgress()
{
    // Gone now, not later: a dialog only hidden would be shown again by its
    // own show-after-a-moment timer over the box that reports the result,
    // and a deferred delete waits for that box to be answered.
    delete m_dialog.data();
}

backup::Progress CopyProgress::progress()
{
    return [this](int done, int total) {
        if (!m_dialog)
            return true;
        if (m_dialog->maximum() != total)
            m_dialog->setMaximum(total);
        // Once the dialog shows, setValue lets it paint and take the cancel
        // (which cancel() reports before the next chunk).
        m_dialog->setValue(done);
        return true;
    };
}

backup::CancelCheck CopyProgress::cancel()
{
    // A dialog destroyed along with its parent counts as a cancel, so the copy stops.
    return [this] { return !m_dialog || m_dialog->wasCanceled(); };
}

} // namespace backupui
