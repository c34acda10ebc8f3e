/*
 * Checks how sign-ins are saved, loaded and removed in the system keyring, mostly against the real
 * keyring of the session and once against a fake store with failures set on demand. main() first
 * points TROVELLA_HOME at a temporary folder, which selects a separate service name for tests, and
 * initTestCase() confirms that name before anything is written. Cases that need a broken or
 * restarted session bus start this same program again with a flag. The child prints one result per
 * line, and the parent test compares those lines.
 */
#include "ConnectorSecrets.h"
#include "Connector.h"
#include "ConnectorFailure.h"
#include "FakeSecretStore.h"
#include "LibsecretSecretStore.h"
#include "PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <functional>

namespace {

// Id128 gives 32 hex digits without braces or dashes, and nine of them follow the "ck". A fresh id
// for each use keeps items left by an earlier run out of the results.
QString newAccount()
{
    return "ck" + QUuid::createUuid().toString(QUuid::Id128).left(9);
}

// What secret-tool, another client of the keyring, sees of an item.
QString secretTool(const QStringList &arguments)
{
    // Both output streams are joined, so a check finds a line whichever stream carries it, and an
    // error message shows up in the failing test. If the tool cannot be started, the result is
    // empty.
    QProcess tool;
    tool.start("secret-tool", arguments);
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
}

// The three flags are compared in main() before Qt Test sees the arguments.
const char *childFlag = "--keyring-without-bus";

// Run in a child process whose session bus address leads nowhere.
int keyringWithoutBus()
{
    const QString read = failure([] { ConnectorSecrets::load("ckmissing01"); });
    const QString saved = failure([] { ConnectorSecrets::save({{"token", "t"}}, "ckmissing01"); });
    std::printf("%s\n%s\n", read.toUtf8().constData(), saved.toUtf8().constData());
    return 0;
}

// The restart test uses two levels of child processes: restartFlag runs keyringRestarted(), which
// in turn starts a process with readFlag.
const char *restartFlag = "--keyring-restarted";
const char *readFlag = "--keyring-read";

// Prints an empty line if load() throws nothing, so a locked keyring mistaken for a missing
// sign-in would be visible to the parent. The account is the one keyringRestarted() saved.
int keyringRead()
{
    std::printf("%s\n", failure([] { ConnectorSecrets::load("ckrestart01"); }).toUtf8().constData());
    return 0;
}
const QString secretsName = QStringLiteral("org.freedesktop.secrets");

// Polls every 50 ms up to 200 times, so it gives up after about ten seconds. Pass true to wait for
// a daemon to appear on the bus and false to wait until it has gone.
bool waitForOwner(bool owned)
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    for (int i = 0; i < 200; ++i) {
        if (bus->isServiceRegistered(secretsName).value() == owned)
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Run in a child process on a bus of its own, where the keyring starts on
// demand as in a desktop session: an unlocked keyring holds a sign-in, its
// daemon dies, and the next read meets a new daemon whose keyring is locked.
// Prints the token read first, then what the later read says.
int keyringRestarted()
{
    QTemporaryDir dir;
    // Set before the bus and the daemon start, because they inherit these variables. It keeps the
    // keyring files of this run in the temporary folder, away from the user's own.
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
    qputenv("XDG_RUNTIME_DIR", dir.filePath("runtime").toUtf8());
    QDir().mkpath(dir.filePath("runtime"));
    // The runtime folder has to belong to its owner alone, as the XDG rules for it demand.
    QFile::setPermissions(dir.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const PrivateSessionBus &bus = PrivateSessionBus::start();
    const QString daemon = QStandardPaths::findExecutable("gnome-keyring-daemon");
    // This entry tells D-Bus which program to start when somebody calls the name and nobody owns
    // it. That is how the second daemon comes up later without any help from this code.
    QFile entry(bus.servicesFolder() + "/org.freedesktop.secrets.service");
    // Each step that can fail returns a number of its own, from 2 to 6, so the exit code compared
    // in the parent test tells where the run stopped.
    if (daemon.isEmpty() || !entry.open(QIODevice::WriteOnly))
        return 2;
    entry.write("[D-BUS Service]\nName=org.freedesktop.secrets\nExec=" + daemon.toUtf8() +
                " --start --foreground --components=secrets\n");
    entry.close();
    // The bus has to read its service folder again to learn of the entry just written.
    if (!bus.reloadServices())
        return 3;

    QProcess unlock;
    unlock.start(daemon, {"--unlock", "--components=secrets"});
    unlock.write("trovella-test");
    // The daemon reads the password from standard input up to its end, so the channel must be
    // closed or it would go on waiting.
    unlock.closeWriteChannel();
    // The end of the launched process is not enough: the daemon must also own its name on the bus
    // before the save below can reach it.
    if (!unlock.waitForFinished(10000) || !waitForOwner(true))
        return 4;
    ConnectorSecrets::save({{"token", "t"}}, "ckrestart01");
    std::printf("%s\n", ConnectorSecrets::load("ckrestart01").value("token").toUtf8().constData());

    QDBusConnectionInterface *owners = QDBusConnection::sessionBus().interface();
    ::kill(pid_t(owners->servicePid(secretsName).value()), SIGTERM);
    // Without this wait the reader could still meet the old daemon with its unlocked keyring, and
    // would find the sign-in.
    if (!waitForOwner(false))
        return 5;
    // Read as the app's next start does, by a process that never met the
    // first daemon.
    QProcess reader;
    reader.start(QCoreApplication::applicationFilePath(), {readFlag});
    if (!reader.waitForFinished(30000))
        return 6;
    // Passes the reader's text on as the second line, after the token printed above.
    std::printf("%s", reader.readAllStandardOutput().constData());
    // The daemon the read started on demand.
    if (const uint started = owners->servicePid(secretsName).value())
        ::kill(pid_t(started), SIGTERM);
    return 0;
}

} // namespace

class ConnectorSecretsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void serviceName_data();
    void serviceName();

    void roundTrip();
    void updateInPlace();
    void emptyMapDeletes();
    void unreadableItem_data();
    void unreadableItem();
    void testModeIsolation();
    void noSessionBus();
    void restartedKeyringIsUnreachable();

    void failuresOfTheStore();

private:
    QStringList accounts; // removed again at the end
    // Records the id before the test uses it, so cleanupTestCase() removes the item even if a
    // check fails halfway.
    QString account()
    {
        accounts << newAccount();
        return accounts.last();
    }
};

void ConnectorSecretsTest::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "run under scripts/with-desktop");
    // Guards the user's real sign-ins: if the test name is not in effect, this fails and no test
    // function runs.
    QCOMPARE(ConnectorSecrets::service(), QString("org.trovella.Trovella.connector.test"));
}

void ConnectorSecretsTest::cleanupTestCase()
{
    LibsecretSecretStore keyring;
    // Removes each id under both service names, because testModeIsolation() also writes under the
    // one used outside tests. Ids that hold nothing are fine here.
    for (const auto &id : accounts) {
        ConnectorSecrets::remove(id);
        keyring.remove("org.trovella.Trovella.connector", id);
    }
}

void ConnectorSecretsTest::serviceName_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("suite");
    QTest::addColumn<QString>("service");

    // An empty string stands for a variable that is not set. Either of the two being set is enough
    // to get the test name.
    QTest::newRow("neither set") << "" << "" << "org.trovella.Trovella.connector";
    QTest::newRow("test library") << "/tmp/library" << "" << "org.trovella.Trovella.connector.test";
    QTest::newRow("test settings") << "" << "tests" << "org.trovella.Trovella.connector.test";
    QTest::newRow("both") << "/tmp/library" << "tests" << "org.trovella.Trovella.connector.test";
}

void ConnectorSecretsTest::serviceName()
{
    QFETCH(QString, home);
    QFETCH(QString, suite);
    QFETCH(QString, service);
    QCOMPARE(ConnectorSecrets::serviceFor(home, suite), service);
}

void ConnectorSecretsTest::roundTrip()
{
    const QString id = account();
    // An account without an item loads as an empty map and is not an error.
    QCOMPARE(ConnectorSecrets::load(id), (QMap<QString, QString>()));
    // The umlaut and the quotes must survive both UTF-8 and JSON escaping, and an empty value must
    // come back as a key with an empty value, not be dropped.
    ConnectorSecrets::save({{"token", "ghp_ä\"quoted\""}, {"other", ""}}, id);
    QCOMPARE(ConnectorSecrets::load(id), (QMap<QString, QString>{{"token", "ghp_ä\"quoted\""}, {"other", ""}}));

    const QStringList attributes{"service", "org.trovella.Trovella.connector.test", "account", id};
    const QString search = secretTool(QStringList{"search", "--all"} + attributes);
    QVERIFY2(search.contains("label = Trovella connector sign-in"), qPrintable(search));
    // Reads the item through another program, which fixes the stored format: a JSON object, found
    // by the attributes service and account.
    const auto stored = nlohmann::json::parse(secretTool(QStringList{"lookup"} + attributes).toStdString());
    QVERIFY(stored == (nlohmann::json{{"token", "ghp_ä\"quoted\""}, {"other", ""}}));
}

void ConnectorSecretsTest::updateInPlace()
{
    const QString id = account();
    ConnectorSecrets::save({{"token", "first"}}, id);
    ConnectorSecrets::save({{"token", "second"}}, id);
    QCOMPARE(ConnectorSecrets::load(id), (QMap<QString, QString>{{"token", "second"}}));
    const QString search =
        secretTool({"search", "--all", "service", "org.trovella.Trovella.connector.test", "account", id});
    // A second label line would mean that saving again had added an item next to the old one.
    QCOMPARE(search.count("label = "), 1);
}

void ConnectorSecretsTest::emptyMapDeletes()
{
    const QString id = account();
    ConnectorSecrets::save({{"token", "abc"}}, id);
    // Saving an empty map removes the item, so no empty entry stays in the keyring.
    ConnectorSecrets::save({}, id);
    QCOMPARE(ConnectorSecrets::load(id), (QMap<QString, QString>()));
    ConnectorSecrets::remove(id); // missing: nothing happens
    ConnectorSecrets::remove(account());
}

void ConnectorSecretsTest::unreadableItem_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("not JSON") << QByteArray("token=abc");
    QTest::newRow("array") << QByteArray(R"(["abc"])");
    // This is a proper JSON object, but the values have to be strings.
    QTest::newRow("number value") << QByteArray(R"({"token":5})");
}

void ConnectorSecretsTest::unreadableItem()
{
    QFETCH(QByteArray, data);
    const QString id = account();
    // Writes the bytes straight to the store, since save() could not produce such an item. load()
    // must then report an error, as an empty map would look like an account that never signed in.
    ConnectorSecrets::store()->store(ConnectorSecrets::service(), id, ConnectorSecrets::label(), data);
    QCOMPARE(failure([&] { ConnectorSecrets::load(id); }),
             QString("Trovella could not read this connector's sign-in from the keyring (the stored sign-in is not "
                     "readable)."));
}

void ConnectorSecretsTest::testModeIsolation()
{
    const QString id = account();
    LibsecretSecretStore keyring;
    // Puts an item with the same account under the name used outside tests. Loading must not see
    // it, and the save that follows must leave it as it is.
    keyring.store("org.trovella.Trovella.connector", id, ConnectorSecrets::label(), R"({"token":"real"})");
    QCOMPARE(ConnectorSecrets::load(id), (QMap<QString, QString>()));
    ConnectorSecrets::save({{"token", "test"}}, id);
    QCOMPARE(keyring.lookup("org.trovella.Trovella.connector", id), std::optional<QByteArray>(R"({"token":"real"})"));
    QCOMPARE(ConnectorSecrets::load(id), (QMap<QString, QString>{{"token", "test"}}));
}

void ConnectorSecretsTest::noSessionBus()
{
    QProcess child;
    // The address is changed only for the child. A process keeps its session bus connection once
    // made, so changing it here would come too late and could disturb the other tests.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/trovella-bus");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {childFlag});
    QVERIFY(child.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
    // value() returns an empty string for a line that is not there, so a child that printed
    // nothing fails the comparison and does not cause an access out of range.
    QCOMPARE(lines.value(0), "Trovella could not read this connector's sign-in: the system keyring could not be reached.");
    QCOMPARE(lines.value(1), "Trovella could not save the sign-in: the system keyring could not be reached.");
}

// A keyring daemon that died and was started again by D-Bus has its keyring
// locked: a search finds nothing there, which must not read as "no sign-in".
void ConnectorSecretsTest::restartedKeyringIsUnreachable()
{
    QVERIFY2(!QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty(), "gnome-keyring is not installed");
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {restartFlag});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
    QCOMPARE(lines.value(0), "t");
    QCOMPARE(lines.value(1), "Trovella could not read this connector's sign-in: the system keyring could not be reached.");
}

void ConnectorSecretsTest::failuresOfTheStore()
{
    // The store is shared by all of ConnectorSecrets, so the real one is kept and put back at the
    // end. cleanupTestCase() needs it to remove the items of the earlier tests.
    const auto keyring = ConnectorSecrets::store();
    const auto fake = std::make_shared<FakeSecretStore>();
    ConnectorSecrets::setStore(fake);

    ConnectorSecrets::save({{"token", "abc"}}, "ck1");
    QCOMPARE(fake->item(ConnectorSecrets::service(), "ck1")->label, QString("Trovella connector sign-in"));
    fake->setFailure(QString("the keyring is locked"));
    QCOMPARE(failure([] { ConnectorSecrets::load("ck1"); }),
             QString("Trovella could not read this connector's sign-in from the keyring (the keyring is locked)."));
    QCOMPARE(failure([] { ConnectorSecrets::save({{"token", "new"}}, "ck1"); }),
             QString("Trovella could not save the sign-in to the keyring (the keyring is locked)."));
    // Unlike load() and save(), remove() reports no error when the store fails.
    QCOMPARE(failure([] { ConnectorSecrets::remove("ck1"); }), QString());
    fake->setFailure(std::nullopt);
    // With the failure lifted the first token is still there, so neither the failed save nor the
    // failed remove changed the item.
    QCOMPARE(ConnectorSecrets::load("ck1"), (QMap<QString, QString>{{"token", "abc"}}));

    ConnectorSecrets::setStore(keyring);
}

// Written by hand because the flags have to be handled before Qt Test parses the arguments. The
// variable is set ahead of every branch, so the child processes use the test service name too, and
// the folder lasts until main() returns.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("TROVELLA_HOME", home.path().toUtf8());
    if (argc > 1 && qstrcmp(argv[1], childFlag) == 0)
        return keyringWithoutBus();
    if (argc > 1 && qstrcmp(argv[1], restartFlag) == 0)
        return keyringRestarted();
    if (argc > 1 && qstrcmp(argv[1], readFlag) == 0)
        return keyringRead();
    ConnectorSecretsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_connector_secrets.moc"
