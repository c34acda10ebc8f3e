#pragma once

#include <QByteArray>
#include <QString>

// Files of the library written whole or not at all: the bytes go to a
// temporary file beside the target, which is then renamed over it, so a
// reader or a crash sees the old file or the new one, never a part.
namespace AtomicFile {

enum class Sync {
    none,    // the file may be lost by a system crash soon after (thumbnails)
    durable, // on the disk, name included, before write returns
};

// Writes bytes to path (a new file gets the mode the umask leaves). Throws
// FileSystemError "Could not write <path>: <the system's text>"; nothing is
// left behind then.
void write(const QString &path, const QByteArray &bytes, Sync sync);

// Whether a file name is one of write's temporaries, which only an
// interrupted write leaves behind.
bool isTemporaryName(const QString &fileName);

} // namespace AtomicFile
