/*
 * Answers HTTP requests on a private thread with replies that a test scripts. A connection gathers
 * bytes until the blank line that ends the head, parses them into a request and hands it to
 * answer(), which records it and asks the handler. The reply is written after its delay and the
 * socket is closed. The handler and the recorded requests are shared with the test's thread under
 * lock_, while port_ is set before the constructor returns.
 */
#include "TestHTTPServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray RecordedRequest::path() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

QByteArray RecordedRequest::query() const
{
    const qsizetype mark = target.indexOf('?');
    // For "/feed.xml?copy" this gives "copy", and path() gives "/feed.xml".
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

ScriptedReply ScriptedReply::json(const QByteArray &body, int status)
{
    ScriptedReply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = body;
    return reply;
}

// Reads one request from a socket and writes the scripted reply.
class TestHTTPConnection : public QObject {
public:
    // The socket is the parent, so the deleteLater on disconnect takes this object along with it.
    TestHTTPConnection(QTcpSocket *socket, TestHTTPServer *owner) : QObject(socket), socket_(socket), owner_(owner)
    {
        connect(socket, &QTcpSocket::readyRead, this, [this] { read(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void read()
    {
        if (answered_)
            return;
        buffer_ += socket_->readAll();
        // The head may arrive in several pieces; buffer_ keeps them until the blank line is there.
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        answered_ = true;
        RecordedRequest request;
        // Splitting at '\n' leaves a '\r' on the lines, removed by trimmed() here and by
        // chopped(1) below. "GET /a?b HTTP/1.1" gives the method "GET" and the target "/a?b";
        // value() yields an empty array for a missing part.
        const QList<QByteArray> lines = buffer_.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        const ScriptedReply reply = owner_->answer(request);
        // With this as context, the timer does nothing if the client leaves and the connection is
        // deleted during the delay.
        QTimer::singleShot(reply.delayMs, this, [this, reply] { write(reply); });
    }

    void write(const ScriptedReply &reply)
    {
        if (socket_->state() != QAbstractSocket::ConnectedState)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
        for (const auto &[name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        if (reply.sendLength)
            head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket_->write(head);
        socket_->write(reply.body);
        // Qt sends the bytes still waiting before it closes the socket.
        socket_->disconnectFromHost();
    }

    QTcpSocket *socket_;
    TestHTTPServer *owner_;
    QByteArray buffer_;
    bool answered_ = false;
};

TestHTTPServer::TestHTTPServer(Handler handler) : thread_(std::make_unique<QThread>()), handler_(std::move(handler))
{
    thread_->setObjectName(QStringLiteral("test-http-server"));
    thread_->start();
    auto *server = new QTcpServer;
    server->moveToThread(thread_.get());
    // The call blocks until the server listens, so port_ holds the port the system picked for 0
    // before a test can ask for base().
    QMetaObject::invokeMethod(
        server,
        [this, server] {
            server->listen(QHostAddress::LocalHost, 0);
            port_ = server->serverPort();
            QObject::connect(server, &QTcpServer::newConnection, server, [this, server] {
                while (QTcpSocket *socket = server->nextPendingConnection())
                    new TestHTTPConnection(socket, this);
            });
        },
        Qt::BlockingQueuedConnection);
    server_ = server;
}

TestHTTPServer::~TestHTTPServer()
{
    // The server belongs to thread_ and must be deleted there, while its event loop still runs;
    // quit() therefore comes after.
    QMetaObject::invokeMethod(server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

void TestHTTPServer::setHandler(Handler handler)
{
    std::lock_guard guard(lock_);
    handler_ = std::move(handler);
}

QString TestHTTPServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

QList<RecordedRequest> TestHTTPServer::requests() const
{
    std::lock_guard guard(lock_);
    return requests_;
}

void TestHTTPServer::clearRequests()
{
    std::lock_guard guard(lock_);
    requests_.clear();
}

ScriptedReply TestHTTPServer::answer(const RecordedRequest &request)
{
    // The handler is copied under the lock and called without it, so a handler may itself call
    // requests() or setHandler(); lock_ is not recursive.
    Handler handler;
    {
        std::lock_guard guard(lock_);
        requests_.append(request);
        handler = handler_;
    }
    if (!handler)
        return ScriptedReply{404, {}, {}, true, 0};
    return handler(request);
}
