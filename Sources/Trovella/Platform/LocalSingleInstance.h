#pragma once

#include "SingleInstance.h"

#include <QString>

#include <memory>

class QDeadlineTimer;
class QLocalServer;
class QLocalSocket;
class QLockFile;

// The primary holds a lock file and listens on a local socket, both in a
// private folder (0700) of the runtime directory and named after the
// library, so two libraries can run side by side. A later launch finds the
// lock taken and writes its arguments to the socket as one JSON array; the
// primary answers "ok".
class LocalSingleInstance final : public SingleInstance {
    Q_OBJECT
public:
    // `folder` holds the lock and the socket; `key` names them; a later
    // launch keeps offering its arguments for `patienceMilliseconds`.
    LocalSingleInstance(const QString &folder, const QString &key,
                        int patienceMilliseconds = deliveryMilliseconds, QObject *parent = nullptr);
    ~LocalSingleInstance() override;

    Claim claim(const QStringList &arguments) override;
    void listen() override;
    QString failureText() const override { return failure_; }

    QString socketPath() const;
    QString lockPath() const;
    // The runtime folder's "Trovella" subfolder and the key for a library root.
    static QString defaultFolder();
    static QString keyFor(const QString &root);

    // How long a later launch waits for the primary to listen and answer.
    static constexpr int deliveryMilliseconds = 10000;
    // Longest message accepted from a later launch.
    static constexpr qint64 maximumMessageBytes = 1 << 20;

private:
    bool deliver(const QByteArray &message, const QDeadlineTimer &deadline) const;
    void accept();
    void read(QLocalSocket *socket);

    QString folder_;
    QString key_;
    int patience_;
    QString failure_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer *server_ = nullptr;
};
