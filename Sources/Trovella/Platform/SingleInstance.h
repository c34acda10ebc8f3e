#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

// One running app per user and library. The first launch becomes the
// primary instance and hears about later launches; a later launch hands its
// arguments to the primary and should then exit.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Becomes the primary instance (true), or delivers `arguments` to the
    // running one (false). Arguments are absolute paths or URLs.
    virtual bool claim(const QStringList &arguments) = 0;

    // The instance layer for the library folder `root`: a local socket in
    // the user's runtime folder.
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
    bool claim(const QStringList &) override { return true; }
};
