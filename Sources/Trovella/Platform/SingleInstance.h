#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// One running app per user and library. The holder of the instance lock is
// the primary and hears about later launches; a later launch hands its
// arguments to the primary and then exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    enum class Claim {
        primary,   // this launch holds the lock and runs the app
        delivered, // the running app took the arguments
        failed,    // neither; failureText() says why
    };

    // Runs before the application object exists, so a later launch never
    // opens a display connection. While another launch holds the lock the
    // arguments (absolute paths or URLs) are offered to it again and again;
    // a lock whose holder died is taken over.
    virtual Claim claim(const QStringList &arguments) = 0;
    // For the primary, once the application object exists: starts hearing
    // later launches.
    virtual void listen() = 0;
    // Why the last claim failed, for the user.
    virtual QString failureText() const = 0;

    // The instance layer for the library folder `root`: a lock and a local
    // socket in the user's runtime folder.
    static std::unique_ptr<SingleInstance> create(const QString &root, QObject *parent = nullptr);

signals:
    // A later launch's arguments (empty: it only wants the library window).
    void received(const QStringList &arguments);
};

// Every launch is the primary and none is ever heard of.
class NullSingleInstance final : public SingleInstance {
    Q_OBJECT
public:
    using SingleInstance::SingleInstance;
    Claim claim(const QStringList &) override { return Claim::primary; }
    void listen() override {}
    QString failureText() const override { return {}; }
};
