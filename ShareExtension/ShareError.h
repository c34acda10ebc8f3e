#pragma once

#include <QString>

#include <stdexcept>

// Exit statuses of trovella-share; each failure has its own.
enum class ShareStatus : int {
    Shared = 0,
    Failed = 1,           // anything unforeseen (out of memory, …)
    Usage = 2,            // unknown option or a missing option value
    NothingToShare = 3,   // no attachment and no text
    TooManyItems = 4,     // more than one attachment
    NotAnImage = 5,       // a file that is not an image
    BadSize = 6,          // empty, or 60,000,000 bytes or more
    ReadFailed = 7,       // the attachment could not be read
    NotUtf8 = 8,          // text that is not valid UTF-8
    FolderFailed = 9,     // the hand-off folder could not be made, checked or listed
    WriteFailed = 10,     // the hand-off file could not be written
    AppMissing = 11,      // no executable trovella next to trovella-share
    LaunchFailed = 12,    // trovella could not be started
    NotTaken = 13,        // trovella ended without taking the file
};

class ShareError : public std::runtime_error {
public:
    ShareError(ShareStatus status, const QString &message)
        : std::runtime_error(message.toStdString()), m_status(status) {}

    ShareStatus status() const { return m_status; }

private:
    ShareStatus m_status;
};

// An argument or path as it may appear inside a one-line message: invalid
// UTF-8 is replaced and control characters become '?'.
QString shownName(const QByteArray &raw);

// errno as text.
QString systemError(int error);
