#include "data/FileIdentity.h"

#include <QFile>
#include <QDateTime>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace db {

FileIdentity FileIdentity::of(const QString &path)
{
    return ofLocal(QFile::encodeName(path));
}

FileIdentity FileIdentity::ofLocal(const QByteArray &localPath, FileStamp *stamp)
{
    FileIdentity id;
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(localPath.constData(), &st) != 0) {
        if (stamp)
            *stamp = FileStamp{};
        return id;
    }
    id.m_device = std::uint64_t(st.st_dev);
    id.m_number = std::uint64_t(st.st_ino);
    id.m_valid = true;
    if (stamp) {
        stamp->size = qint64(st.st_size);
        stamp->changedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
#else
    // The system keeps an open file from being renamed or deleted; being
    // there is all that can change.
    const QString path = QFile::decodeName(localPath);
    id.m_valid = QFileInfo::exists(path);
    if (stamp)
        *stamp = FileStamp::of(path);
#endif
    return id;
}

FileStamp FileStamp::of(const QString &path)
{
    FileStamp stamp;
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        stamp.size = qint64(st.st_size);
        stamp.changedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
#else
    const QFileInfo info(path);
    if (info.exists()) {
        stamp.size = info.size();
        stamp.changedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    }
#endif
    return stamp;
}

QByteArray FileIdentity::bytes() const
{
    if (!m_valid)
        return {};
    QByteArray out(reinterpret_cast<const char *>(&m_device), sizeof m_device);
    out.append(reinterpret_cast<const char *>(&m_number), sizeof m_number);
    return out;
}

bool FileIdentity::stillAt(const QString &path) const
{
    return m_valid && of(path) == *this;
}

bool FileIdentity::stillAtLocal(const QByteArray &localPath) const
{
    return m_valid && ofLocal(localPath) == *this;
}

} // namespace db
