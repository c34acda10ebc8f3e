#pragma once

#include <QByteArray>
#include <QString>

// Reads of files that come from outside the library (imports, drops, shares,
// files named on the clipboard). Only regular files are read, and never more
// than the caller's limit + 1 bytes, so a FIFO, a device or a link to one
// neither blocks nor fills memory.
namespace OutsideFile {

enum class Status {
    ok,
    notRegular,  // a directory, FIFO, socket or device: no size to speak of
    tooLarge,    // more than maxBytes
    failed,      // could not be opened or read; see error
};

struct Result {
    Status status = Status::failed;
    QByteArray bytes;  // the whole file when ok
    qint64 size = -1;  // the file's size when it is a regular file
    QString error;     // system text for failed
    int errorCode = 0; // errno for failed (ENOENT: nothing is there)
};

// The whole file when it is a regular file of at most maxBytes bytes.
Result read(const QString &path, qint64 maxBytes);

// The file name's extension names an image type (SVG included: the callers
// decide about vector images).
bool hasImageExtension(const QString &fileName);
// The extension names a vector image (SVG, compressed SVG).
bool hasVectorImageExtension(const QString &fileName);

} // namespace OutsideFile
