#pragma once

#include "shell/Form.h"

#include <QDate>

class QLabel;
class QLineEdit;
class QPushButton;

namespace backupui {

// 备份数据库: a consistent copy of the whole database, taken while the
// program and its windows go on, into a file the user chooses.
class BackupWindow : public shell::Form
{
    Q_OBJECT

public:
    static inline const QString kFormName = QStringLiteral("frmBackup");

    BackupWindow();
    ~BackupWindow() override;

    // The file name offered for a copy taken on that day: dataUse-2026-12-22.mdb.
    static QString defaultFileName(const QDate &day);

    QLabel *Label1;             // what the window does
    QLabel *fileLabel;
    QLineEdit *fileEdit;        // the target file
    QPushButton *browseButton;  // 另存为...
    QLabel *statusLabel;        // the outcome of the last copy
    QPushButton *backupButton;  // 开始备份
    QPushButton *closeButton;   // 关闭

    void setTargetFile(const QString &path);
    QString targetFile() const;

    void onBrowseClicked();
    void onBackupClicked();
    void onCloseClicked();

protected:
    void onFormLoad() override;
};

} // namespace backupui
