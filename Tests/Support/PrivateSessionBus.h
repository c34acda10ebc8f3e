#pragma once

#include <QString>

// A D-Bus session bus of the test's own: a dbus-daemon that knows none of the
// machine's services, only the service files the test puts into
// servicesFolder(). Nothing installed on the machine, and nothing another
// test started, answers on it.
//
// Start it before anything reaches the session bus, in the test class's
// static initMain(): Qt's platform plugin and QDBusConnection::sessionBus()
// read DBUS_SESSION_BUS_ADDRESS once. The process and its children then use
// it; the daemon ends with the process.
class PrivateSessionBus {
public:
    // Starts the bus once per process; later calls return the same one.
    // Aborts the test program when no bus can be started.
    static PrivateSessionBus &start();

    QString address() const { return address_; }
    QString servicesFolder() const { return folder_ + QStringLiteral("/services"); }
    // Makes the daemon read servicesFolder() again.
    bool reloadServices() const;

    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

private:
    PrivateSessionBus() = default;

    QString folder_;
    QString address_;
    long pid_ = 0;
};
