#pragma once

#include "backup/Backup.h"

#include <QPointer>
#include <QProgressDialog>
#include <QString>

class QWidget;

namespace backupui {

// The progress of one copy of the database, with its cancel button. It
// shows only when the copy takes longer than a moment, and then it is modal
// for the whole program: while pages are copied no window can open and read
// a half-copied state.
class CopyProgress
{
public:
    CopyProgress(QWidget *parent, const QString &label);
    ~CopyProgress();
    CopyProgress(const CopyProgress &) = delete;
    CopyProgress &operator=(const CopyProgress &) = delete;

    backup::Progress progress();
    backup::CancelCheck cancel();

    // The dialog, for tests that press its cancel button.
    QProgressDialog *dialog() const { return m_dialog; }

private:
    QPointer<QProgressDialog> m_dialog;
};

} // namespace backupui
