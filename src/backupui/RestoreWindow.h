#pragma once

#include "shell/Form.h"

#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;

namespace backupui {

// 恢复数据库: puts a backup back while the program runs. The backup is
// checked first; the program's other windows are closed, so that none shows
// or writes the rows of before; the current state is kept as a safety copy.
class RestoreWindow : public shell::Form
{
    Q_OBJECT

public:
    static inline const QString kFormName = QStringLiteral("frmRestore");

    RestoreWindow();
    ~RestoreWindow() override;

    QLabel *Label1;             // what the window does
    QLabel *fileLabel;
    QLineEdit *fileEdit;        // the chosen backup
    QPushButton *browseButton;  // 选择备份...
    QLabel *checkLabel;         // whether the chosen file can be restored
    QPushButton *restoreButton; // 恢复
    QPushButton *closeButton;   // 关闭

    // Takes the file and says at once whether it is a sound backup.
    void chooseFile(const QString &path);
    QString backupFile() const;

    // The windows a restore closes: every loaded window but the main menu
    // and this one.
    QStringList windowsToClose() const;

    void onBrowseClicked();
    void onRestoreClicked();
    void onCloseClicked();

private:
    bool closeOtherWindows();
};

} // namespace backupui
