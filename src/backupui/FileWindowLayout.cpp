/*
 * Arranges the widgets of a file window in nested rows; all pointers in the parts must be set.
 */
#include "backupui/FileWindowLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace backupui {

void layOutFileWindow(QWidget *window, const FileWindowParts &parts)
{
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(parts.fileLabel);
    fileRow->addWidget(parts.fileEdit, 1);
    fileRow->addWidget(parts.browseButton);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(parts.actionButton);
    buttons->addWidget(parts.closeButton);
    // Built on the window, this layout becomes the window's own, and the rows added below pass
    // into its ownership.
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(parts.intro);
    layout->addLayout(fileRow);
    layout->addWidget(parts.statusLabel, 1);
    layout->addLayout(buttons);
}

} // namespace backupui
