#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QThread;
class QTcpServer;

// One request as the server received it.
struct RecordedRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;

    // The value of a header (name compared without case), or a null array.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    QByteArray path() const;
    QByteArray query() const;
};

// What the server answers to one request.
struct ScriptedReply {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool sendLength = true; // false: no Content-Length, the end of the body closes the connection
    int delayMs = 0;        // wait before answering at all

    static ScriptedReply json(const QByteArray &body, int status = 200);
};

// An HTTP/1.1 server on 127.0.0.1 that runs on its own thread, records every
// request and answers each with whatever the handler returns (called on the
// server's thread). Every reply closes its connection.
class TestHTTPServer {
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest &)>;

    explicit TestHTTPServer(Handler handler = {});
    ~TestHTTPServer();
    TestHTTPServer(const TestHTTPServer &) = delete;
    TestHTTPServer &operator=(const TestHTTPServer &) = delete;

    void setHandler(Handler handler);
    quint16 port() const { return port_; }
    QString base() const; // "http://127.0.0.1:<port>"
    QList<RecordedRequest> requests() const;
    void clearRequests();

private:
    friend class TestHTTPConnection;
    ScriptedReply answer(const RecordedRequest &request);

    std::unique_ptr<QThread> thread_;
    QTcpServer *server_ = nullptr; // lives on thread_
    quint16 port_ = 0;
    mutable std::mutex lock_;
    Handler handler_;
    QList<RecordedRequest> requests_;
};
