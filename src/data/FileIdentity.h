#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace db {

struct FileStamp;

// Which file a path named when it was looked at: the device and the file
// number, so that a file renamed, deleted or copied anew into its place is
// told from the one still open.
class FileIdentity
{
public:
    // Invalid when nothing is at the path.
    static FileIdentity of(const QString &path);
    // The same for a path already in the system's encoding
    // (QFile::encodeName); the one look at the file also fills stamp when
    // given: its size and time of change.
    static FileIdentity ofLocal(const QByteArray &localPath, FileStamp *stamp = nullptr);

    bool valid() const { return m_valid; }
    // True while the path still names this very file.
    bool stillAt(const QString &path) const;
    bool stillAtLocal(const QByteArray &localPath) const;

    bool operator==(const FileIdentity &other) const = default;
    // The device and file number as bytes, to be compared whole.
    QByteArray bytes() const;

private:
    bool m_valid = false;
    std::uint64_t m_device = 0;
    std::uint64_t m_number = 0;
};

// What the file and its journal look like from outside: the file's header,
// size and time of change, and the journal's header and how far the last
// checkpoint copied it into the file (from its index). Only a checkpoint
// changes the file of a database kept with a -wal, and every checkpoint
// moves that mark or starts the journal anew: a file that changed while
// neither did was written over by someone else.
struct FileState
{
    QByteArray head;
    qint64 size = -1;
    qint64 changedNs = 0;
    QByteArray journalHead;
    QByteArray copiedMark;
    // The journal index's generation and checkpoint mark as they stood when
    // the rest was read: while both stay the same, no checkpoint has written
    // the file and the journal has not started anew, so what was read still
    // describes the file as this process left it. Not compared.
    QByteArray indexMarks;

    // Filled by the engine's session through its own handle on the file:
    // opening and closing another descriptor of the file or its index
    // would drop every lock this process holds on them.
    bool fileChanged(const FileState &before) const
    {
        return head != before.head || size != before.size || changedNs != before.changedNs;
    }
    bool checkpointed(const FileState &before) const
    {
        return journalHead != before.journalHead || copiedMark != before.copiedMark;
    }
    bool writtenOver(const FileState &before) const
    {
        return !before.journalHead.isEmpty() && fileChanged(before) && !checkpointed(before);
    }
};

} // namespace db

namespace db {

// A file's size and time of its last change, from the system alone.
struct FileStamp
{
    qint64 size = -1;
    qint64 changedNs = 0;
    static FileStamp of(const QString &path);
};

} // namespace db
