#pragma once

#include <QByteArray>
#include <QList>

// What the command line asks to share. Arguments are kept as raw bytes:
// file names need not be valid UTF-8.
struct ShareRequest {
    enum class Source { Argument, StandardInput, Text };
    struct Attachment {
        Source source;
        QByteArray value;   // the argument, or the text of --text
    };

    QList<Attachment> attachments;
    bool help = false;

    // Throws ShareError(Usage) on an unknown option or a missing value.
    static ShareRequest parse(int argc, char **argv);
};

extern const char shareUsage[];
