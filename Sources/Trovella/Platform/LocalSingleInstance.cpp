/*
 * Decides whether a launch becomes the primary for its library root or hands its arguments to the
 * one already there. claim() comes first and settles the role by the lock file; listen() does
 * nothing unless claim() kept that lock. A later launch alternates between trying the lock and
 * making one delivery attempt, so it ends by delivering, giving up, or becoming primary itself
 * when the holder dies. In the primary, socket signals lead through accept() to read(), which
 * decodes the line, answers and emits received(). Both sides must derive the same folder and key
 * to meet.
 */
#include "LocalSingleInstance.h"

#include "Hashing.h"
#include "Log.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Creates the private folder, or checks that an existing one is a real
// folder of ours, and makes it 0700.
bool ensurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // Creates one level only, so a missing parent fails here. An existing path is no error yet;
    // the checks below decide whether it will do.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat does not follow links, so a symbolic link fails the S_ISDIR test even when it points
    // to a folder of this user.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    return (st.st_mode & 0777) == 0700 || ::chmod(native.constData(), 0700) == 0;
}

// The folder keeps other users out already; a peer that is not this user
// (root included) is refused all the same.
bool peerIsThisUser(const QLocalSocket *socket)
{
    struct ucred peer {};
    socklen_t size = sizeof peer;
    // The kernel fills in these credentials for the connected peer, so they do not depend on
    // anything the peer sends.
    return ::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
           && peer.uid == ::getuid();
}

QByteArray encode(const QStringList &arguments)
{
    nlohmann::json list = nlohmann::json::array();
    for (const QString &argument : arguments)
        list.push_back(argument.toStdString());
    // The newline ends the message and can occur nowhere else, since JSON escapes line breaks
    // inside strings: the arguments a and b become ["a","b"] plus a newline, 10 bytes. With the
    // replace handler, invalid UTF-8 is substituted where dump() would otherwise throw.
    return QByteArray::fromStdString(list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) + '\n';
}

std::optional<QStringList> decode(const QByteArray &line)
{
    // With exceptions turned off, malformed text yields a discarded value, which is not an array
    // and so ends as nullopt. An empty array is valid and gives an empty list.
    const auto json = nlohmann::json::parse(line.constData(), line.constData() + line.size(), nullptr, false);
    if (!json.is_array())
        return std::nullopt;
    QStringList arguments;
    for (const auto &value : json) {
        if (!value.is_string())
            return std::nullopt;
        arguments << QString::fromStdString(value.get<std::string>());
    }
    return arguments;
}

} // namespace

std::unique_ptr<SingleInstance> SingleInstance::create(const QString &root, QObject *parent)
{
    return std::make_unique<LocalSingleInstance>(LocalSingleInstance::defaultFolder(),
                                                 LocalSingleInstance::keyFor(root),
                                                 LocalSingleInstance::deliveryMilliseconds, parent);
}

LocalSingleInstance::LocalSingleInstance(const QString &folder, const QString &key, int patienceMilliseconds,
                                         QObject *parent)
    : SingleInstance(parent), folder_(folder), key_(key), patience_(patienceMilliseconds)
{
}

// Defined here because QLockFile is only forward-declared in the header, and destroying the
// unique_ptr needs the complete type.
LocalSingleInstance::~LocalSingleInstance() = default;

QString LocalSingleInstance::defaultFolder()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return runtime + QStringLiteral("/Trovella");
}

QString LocalSingleInstance::keyFor(const QString &root)
{
    // Cleaning first gives "/a/lib/" and "/a//lib" the same key. Cutting the hash to 16 characters
    // keeps the name short, which matters because the socket path must fit in sun_path.
    return QStringLiteral("instance-") + Hashing::sha256(QDir::cleanPath(root)).left(16);
}

QString LocalSingleInstance::socketPath() const
{
    return folder_ + QLatin1Char('/') + key_ + QStringLiteral(".socket");
}

QString LocalSingleInstance::lockPath() const
{
    return folder_ + QLatin1Char('/') + key_ + QStringLiteral(".lock");
}

SingleInstance::Claim LocalSingleInstance::claim(const QStringList &arguments)
{
    // Another user's folder or a link there could hold a lock and socket of
    // anyone's: no instance is safe to run beside it.
    if (!ensurePrivateFolder(folder_)) {
        failure_ = QStringLiteral("Trovella did not start: %1 is not a private folder of this user. "
                                  "Remove it and start Trovella again.")
                       .arg(folder_);
        return Claim::failed;
    }
    lock_ = std::make_unique<QLockFile>(lockPath());
    // Only a dead holder makes the lock stale, never its age.
    lock_->setStaleLockTime(0);
    const QByteArray message = encode(arguments);
    // Only noted here and acted on once the lock proves taken: a launch that becomes primary sends
    // nothing, so the size of its arguments does not matter.
    const bool tooLarge = message.size() > maximumMessageBytes;
    // One deadline covers all rounds of the loop, including the waits inside deliver(), so retries
    // do not extend the patience.
    QDeadlineTimer deadline(patience_);
    for (;;) {
        // Taken when free, or when its holder died (a stale lock).
        if (lock_->tryLock(0))
            return Claim::primary;
        // LockFailedError means another process holds the lock, which is worth waiting for. Other
        // errors, such as missing permission, would not pass by retrying.
        if (lock_->error() != QLockFile::LockFailedError) {
            failure_ = QStringLiteral("Trovella did not start: it cannot write its instance lock in %1.").arg(folder_);
            lock_.reset();
            return Claim::failed;
        }
        // The primary refuses a message this long without a word.
        if (tooLarge) {
            failure_ = QStringLiteral("Trovella is already running, but the request was too large to hand over "
                                      "(more than %1 MB); nothing was handed to it.")
                           .arg(maximumMessageBytes >> 20);
            lock_.reset();
            return Claim::failed;
        }
        // The holder may still be starting: offer the arguments until it
        // listens and answers.
        if (deliver(message, deadline)) {
            // Dropping the lock object marks this instance as not primary, which listen() tests.
            lock_.reset();
            return Claim::delivered;
        }
        if (deadline.hasExpired()) {
            failure_ = QStringLiteral("Trovella is already running but did not answer within %1 seconds; "
                                      "nothing was handed to it.")
                           .arg(patience_ / 1000);
            lock_.reset();
            return Claim::failed;
        }
        // Without the pause the loop would spin, because connecting fails at once while no socket
        // exists.
        QThread::msleep(50);
    }
}

void LocalSingleInstance::listen()
{
    if (!lock_ || server_)
        return;
    // A primary that died leaves its socket file behind, and listening on that path would fail.
    // Removing it relies on holding the lock: no other live primary can own the file.
    QLocalServer::removeServer(socketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &LocalSingleInstance::accept);
    if (!server_->listen(socketPath()))
        trovellaLog(QStringLiteral("Trovella: cannot listen on %1: %2").arg(socketPath(), server_->errorString()));
}

// One offer of the message; false when the primary does not take it before
// the deadline. Plain sockets: no application object, and so no Qt event
// dispatcher, exists yet.
bool LocalSingleInstance::deliver(const QByteArray &message, const QDeadlineTimer &deadline) const
{
    const QByteArray path = QFile::encodeName(socketPath());
    sockaddr_un address {};
    // An exactly filling path is refused too, as the zeroed address must keep one byte for the
    // terminator.
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    // Non-blocking: a primary that stopped reading fills its backlog, and a
    // blocking connect would then wait past the deadline.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return false;

    const auto wait = [&](short events) {
        pollfd p{fd, events, 0};
        for (;;) {
            // The remaining time is worked out afresh on each pass, so a signal that interrupts
            // poll does not restart the wait.
            const int n = ::poll(&p, 1, int(qMax<qint64>(0, deadline.remainingTime())));
            if (n > 0)
                return true;
            if (n == 0 || errno != EINTR)
                return false;
        }
    };
    for (qsizetype sent = 0; sent < message.size();) {
        if (!wait(POLLOUT))
            return false;
        // May take only part of the message, hence the offset. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (n > 0)
            sent += n;
    }
    QByteArray reply;
    while (!reply.contains('\n') && reply.size() < 64) {
        if (!wait(POLLIN))
            return false;
        char buffer[64];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // End of stream before a full reply means the primary dropped the connection; claim() then
        // tries again until the deadline.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return false;
        if (n > 0)
            reply.append(buffer, n);
    }
    return reply.left(reply.indexOf('\n')).trimmed() == "ok";
}

void LocalSingleInstance::accept()
{
    // One signal can stand for several waiting connections, so the queue is drained.
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        if (!peerIsThisUser(socket)) {
            trovellaLog(QStringLiteral("Trovella: refused an instance message from another user"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // Bytes that came in before readyRead was connected might not raise the signal again.
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void LocalSingleInstance::read(QLocalSocket *socket)
{
    // An incomplete line stays buffered until more data arrives, unless it already exceeds the
    // limit.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maximumMessageBytes)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(maximumMessageBytes);
    const auto arguments = decode(line.trimmed());
    if (!arguments) {
        socket->abort();
        return;
    }
    // Answered before received() is emitted, so the waiting launch is not held up by whatever the
    // receivers do.
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    emit received(*arguments);
}
