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
    FileIdentity id;
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return id;
    id.m_device = std::uint64_t(st.st_dev);
    id.m_number = std::uint64_t(st.st_ino);
    id.m_valid = true;
#else
    // The system keeps an open file from being renamed or deleted; being
    // there is all that can change.
    id.m_valid = QFileInfo::exists(path);
#endif
    return id;
}

FileState FileState::of(const QString &path)
{
    FileState state;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        state.head = file.read(100);
        state.size = file.size();
    }
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        state.changedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#else
    state.changedNs = QFileInfo(path).lastModified().toMSecsSinceEpoch();
#endif
    QFile journal(path + QStringLiteral("-wal"));
    if (journal.open(QIODevice::ReadOnly))
        state.journalHead = journal.read(32);
    QFile index(path + QStringLiteral("-shm"));
    if (index.open(QIODevice::ReadOnly) && index.seek(96))
        state.copiedMark = index.read(4);
    return state;
}

bool FileIdentity::stillAt(const QString &path) const
{
    return m_valid && of(path) == *this;
}

} // namespace db
