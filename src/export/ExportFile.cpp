#include "export/ExportFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace exporting {

namespace {

QString reasonOf(const QFileInfo &folder, const QSaveFile &file)
{
    if (!folder.exists())
        return QStringLiteral("文件夹不存在");
    if (!folder.isDir())
        return QStringLiteral("这不是一个文件夹");
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        return QStringLiteral("没有写入权限");
    case QFileDevice::ResourceError:
        return QStringLiteral("磁盘已满或空间不足");
    default:
        break;
    }
    if (!folder.isWritable())
        return QStringLiteral("没有写入权限");
    return file.errorString();
}

} // namespace

QString cannotWriteMessage(const QString &path, const QSaveFile &file)
{
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    const QString reason = reasonOf(folder, file);
    if (file.error() == QFileDevice::OpenError || file.error() == QFileDevice::PermissionsError
        || !folder.isWritable() || !folder.exists())
        return QStringLiteral("无法写入文件夹 %1：%2").arg(QDir::toNativeSeparators(folder.absoluteFilePath()), reason);
    return QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(target.absoluteFilePath()), reason);
}

ExportResult writeAtomically(const QString &path, const std::function<ExportResult(QSaveFile &)> &body)
{
    QSaveFile file(path);
    // A folder that refuses a temporary file next to the target would make
    // QSaveFile write in place; an export never does that.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return ExportResult::failed(path, cannotWriteMessage(path, file));
    ExportResult result = body(file);
    if (!result.ok()) {
        file.cancelWriting();
        return result;
    }
    if (file.error() != QFileDevice::NoError) {
        const QString message = cannotWriteMessage(path, file);
        file.cancelWriting();
        return ExportResult::failed(path, message);
    }
    if (!file.commit())
        return ExportResult::failed(path, cannotWriteMessage(path, file));
    return ExportResult::written(path);
}

} // namespace exporting
