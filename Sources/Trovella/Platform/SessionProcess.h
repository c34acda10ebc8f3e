#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>

// Runs one child process to its end, blocking the calling thread. The child
// leads a session of its own, so on time-out the whole process group (the
// child and everything it started) is sent SIGTERM and, after a grace
// period, SIGKILL. The run ends when the direct child exits: a grandchild
// that keeps the output pipe open cannot hold it up.
class SessionProcess {
public:
    struct Request {
        QString program;
        QStringList arguments;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QString workingDirectory; // empty: the caller's
        bool mergeStandardError = false; // false: standard error goes to the null device
        std::chrono::milliseconds timeLimit{30000};
        std::chrono::milliseconds grace{2000};
    };

    struct Result {
        bool started = false;
        bool timedOut = false;
        bool exitedNormally = false; // false when ended by a signal
        int exitCode = -1;
        // At most the last outputLimit bytes of what the child wrote.
        QByteArray output;

        bool succeeded() const { return started && !timedOut && exitedNormally && exitCode == 0; }
    };

    static constexpr qsizetype outputLimit = 1024 * 1024;

    static Result run(const Request &request);
};
