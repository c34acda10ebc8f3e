#include "PrivateSessionBus.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void giveUp(const char *what)
{
    std::fprintf(stderr, "PrivateSessionBus: %s\n", what);
    std::fflush(stderr);
    std::exit(1);
}

// A session bus that offers only the services in its own folder.
QByteArray configuration(const QString &folder)
{
    const QByteArray base = QFile::encodeName(folder);
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path=" + base + "/bus</listen>\n"
           "  <servicedir>" + base + "/services</servicedir>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

} // namespace

PrivateSessionBus &PrivateSessionBus::start()
{
    static const std::unique_ptr<PrivateSessionBus> bus = [] {
        std::unique_ptr<PrivateSessionBus> made(new PrivateSessionBus);
        QByteArray pattern = qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
        pattern += "/trovella-bus.XXXXXX";
        if (!::mkdtemp(pattern.data()))
            giveUp("cannot make its folder");
        made->folder_ = QFile::decodeName(pattern);
        if (!QDir().mkpath(made->servicesFolder()))
            giveUp("cannot make its services folder");
        const QString configPath = made->folder_ + QStringLiteral("/bus.conf");
        QFile config(configPath);
        if (!config.open(QIODevice::WriteOnly) || config.write(configuration(made->folder_)) < 0)
            giveUp("cannot write its configuration");
        config.close();

        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            giveUp("cannot make a pipe");
        const QByteArray configArgument = "--config-file=" + QFile::encodeName(configPath);
        const QByteArray printArgument = "--print-address=" + QByteArray::number(pipeFds[1]);
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0)
            giveUp("cannot fork");
        if (pid == 0) {
            // The daemon goes when the test does, however it ends.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(1);
            ::close(pipeFds[0]);
            ::execlp("dbus-daemon", "dbus-daemon", configArgument.constData(), "--nofork", "--nopidfile",
                     printArgument.constData(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        made->pid_ = pid;
        QByteArray address;
        char c = 0;
        ssize_t n = 0;
        while ((n = ::read(pipeFds[0], &c, 1)) == 1 || (n < 0 && errno == EINTR)) {
            if (n == 1 && c == '\n')
                break;
            if (n == 1)
                address += c;
        }
        ::close(pipeFds[0]);
        if (address.isEmpty())
            giveUp("dbus-daemon did not start");
        made->address_ = QString::fromUtf8(address);
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        return made;
    }();
    return *bus;
}

bool PrivateSessionBus::reloadServices() const
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig"));
    return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (pid_ > 0) {
        ::kill(pid_t(pid_), SIGTERM);
        ::waitpid(pid_t(pid_), nullptr, 0);
    }
    if (!folder_.isEmpty())
        QDir(folder_).removeRecursively();
}
