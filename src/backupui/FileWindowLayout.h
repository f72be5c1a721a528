#pragma once

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace backupui {

// The backup and restore windows look alike: what the window does on top,
// the file with its browse button, a status line that takes the spare
// height, and the action and close buttons bottom right.
struct FileWindowParts {
    QLabel *intro = nullptr;
    QLabel *fileLabel = nullptr;
    QLineEdit *fileEdit = nullptr;
    QPushButton *browseButton = nullptr;
    QLabel *statusLabel = nullptr;
    QPushButton *actionButton = nullptr;
    QPushButton *closeButton = nullptr;
};

void layOutFileWindow(QWidget *window, const FileWindowParts &parts);

} // namespace backupui
