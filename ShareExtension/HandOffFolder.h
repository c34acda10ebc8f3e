#pragma once

#include "Payload.h"

#include <QByteArray>

// The private folder "TrovellaShares" that holds the hand-off files:
// $XDG_RUNTIME_DIR/TrovellaShares, or Trovella/TrovellaShares in the user's
// cache folder when no runtime folder is set. Every file operation goes
// through the open folder descriptor, so a folder swapped after the checks
// is never written into.
class HandOffFolder {
public:
    // Creates the folder (0700) when missing and checks that it is a real
    // folder of ours. Throws ShareError(FolderFailed).
    HandOffFolder();
    ~HandOffFolder();
    HandOffFolder(const HandOffFolder &) = delete;
    HandOffFolder &operator=(const HandOffFolder &) = delete;

    QByteArray path() const { return m_path; }

    // Removes our regular files that were last modified more than a day
    // ago. Never recurses and never follows a link. Throws
    // ShareError(FolderFailed) when the folder cannot be listed.
    void prune();

    // Writes <UUID>.<extension> atomically and returns its full path.
    // Throws ShareError(WriteFailed).
    QByteArray write(const Payload &payload);

    // Removes a file written by write(); failures are ignored.
    void remove(const QByteArray &filePath);

    // Whether a name is one of ours: a hand-off file or its temporary.
    static bool isOurName(const QByteArray &name);

private:
    QByteArray m_path;
    int m_fd = -1;
};
