#include "LocalSingleInstance.h"

#include "Hashing.h"
#include "Log.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include <nlohmann/json.hpp>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates the private folder, or checks that an existing one is a real
// folder of ours, and makes it 0700.
bool ensurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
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
    return ::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
           && peer.uid == ::getuid();
}

QByteArray encode(const QStringList &arguments)
{
    nlohmann::json list = nlohmann::json::array();
    for (const QString &argument : arguments)
        list.push_back(argument.toStdString());
    return QByteArray::fromStdString(list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) + '\n';
}

std::optional<QStringList> decode(const QByteArray &line)
{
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
                                                 LocalSingleInstance::keyFor(root), parent);
}

LocalSingleInstance::LocalSingleInstance(const QString &folder, const QString &key, QObject *parent)
    : SingleInstance(parent), folder_(folder), key_(key)
{
}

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
    return QStringLiteral("instance-") + Hashing::sha256(QDir::cleanPath(root)).left(16);
}

QString LocalSingleInstance::socketPath() const
{
    return folder_ + QLatin1Char('/') + key_ + QStringLiteral(".socket");
}

bool LocalSingleInstance::claim(const QStringList &arguments)
{
    if (!ensurePrivateFolder(folder_)) {
        trovellaLog(QStringLiteral("Trovella: cannot use %1 for the instance socket; running on its own").arg(folder_));
        return true;
    }
    lock_ = std::make_unique<QLockFile>(folder_ + QLatin1Char('/') + key_ + QStringLiteral(".lock"));
    // Only a dead holder makes the lock stale, never its age.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        if (lock_->error() == QLockFile::LockFailedError) {
            lock_.reset();
            if (deliver(arguments))
                return false;
            trovellaLog(QStringLiteral("Trovella: the running instance did not answer; starting another"));
            return true;
        }
        trovellaLog(QStringLiteral("Trovella: cannot write the instance lock in %1").arg(folder_));
        return true;
    }

    QLocalServer::removeServer(socketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &LocalSingleInstance::accept);
    if (!server_->listen(socketPath()))
        trovellaLog(QStringLiteral("Trovella: cannot listen on %1: %2").arg(socketPath(), server_->errorString()));
    return true;
}

bool LocalSingleInstance::deliver(const QStringList &arguments)
{
    // The primary may still be starting: try until it listens.
    QDeadlineTimer deadline(deliveryMilliseconds);
    QLocalSocket socket;
    while (true) {
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(qMax<qint64>(1, deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    socket.write(encode(arguments));
    if (!socket.waitForBytesWritten(qMax<qint64>(1, deadline.remainingTime())))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(qMax<qint64>(1, deadline.remainingTime())))
            return false;
    }
    return socket.readLine().trimmed() == "ok";
}

void LocalSingleInstance::accept()
{
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        if (!peerIsThisUser(socket)) {
            trovellaLog(QStringLiteral("Trovella: refused an instance message from another user"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void LocalSingleInstance::read(QLocalSocket *socket)
{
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
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    emit received(*arguments);
}
