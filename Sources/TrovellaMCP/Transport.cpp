#include "Transport.h"

#include "Protocol.h"

#include <cerrno>
#include <string>
#include <string_view>

#include <poll.h>
#include <unistd.h>

namespace AgentServer {

namespace {

enum class WriteResult { Written, OutputClosed };

// A client may hand us descriptors in non-blocking mode; wait for them
// instead of taking "try again" for the end.
bool waitFor(int fd, short events)
{
    pollfd entry{fd, events, 0};
    for (;;) {
        const int n = ::poll(&entry, 1, -1);
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

bool wouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

WriteResult writeAll(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (wouldBlock(errno) && waitFor(fd, POLLOUT))
                continue;
            return WriteResult::OutputClosed;
        }
        done += size_t(n);
    }
    return WriteResult::Written;
}

// Gives the reply for one line; false once the client can no longer be told anything.
bool answer(int outputFd, std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::optional<std::string> reply = replyLine(line);
    if (!reply)
        return true;
    reply->push_back('\n');
    return writeAll(outputFd, *reply) == WriteResult::Written;
}

} // namespace

int serve(int inputFd, int outputFd)
{
    std::string pending;
    size_t scanned = 0; // bytes of `pending` known to hold no line feed
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(inputFd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || (wouldBlock(errno) && waitFor(inputFd, POLLIN))))
            continue;
        if (n <= 0)
            break;
        pending.append(buffer, size_t(n));

        size_t start = 0;
        for (size_t end; (end = pending.find('\n', scanned)) != std::string::npos; start = scanned = end + 1) {
            if (!answer(outputFd, std::string_view(pending).substr(start, end - start)))
                return 0;
        }
        pending.erase(0, start);
        scanned = pending.size();
    }
    // The last line counts even without a line feed.
    if (!pending.empty())
        answer(outputFd, pending);
    return 0;
}

} // namespace AgentServer
