#pragma once

#include <QString>

#include <cstdint>

namespace db {

// Which file a path named when it was looked at: the device and the file
// number, so that a file renamed, deleted or copied anew into its place is
// told from the one still open.
class FileIdentity
{
public:
    // Invalid when nothing is at the path.
    static FileIdentity of(const QString &path);

    bool valid() const { return m_valid; }
    // True while the path still names this very file.
    bool stillAt(const QString &path) const;

    bool operator==(const FileIdentity &other) const = default;

private:
    bool m_valid = false;
    std::uint64_t m_device = 0;
    std::uint64_t m_number = 0;
};

} // namespace db
