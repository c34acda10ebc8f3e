/*
 * Keeps a connection's secret fields in the system keyring as one JSON text and turns failures to
 * read or save it into ConnectorError messages. Loading, saving and deleting share one
 * mutex-guarded store, created on first use, and find their item by the connection id under a
 * service name that is fixed once worked out. Loading is all or nothing: one member that is not a
 * string rejects the whole item.
 */
#include "ConnectorSecrets.h"

#include "Connector.h"
#include "Log.h"
#include "SecretStore.h"

#include <nlohmann/json.hpp>

#include <mutex>

namespace {

std::mutex storeLock;
std::shared_ptr<SecretStore> currentStore;

// The same words whatever the reason: the user can act on them, the
// reason (in the log) is for whoever looks further.
ConnectorError unreachable(const QString &what, const SecretStoreError &error)
{
    trovellaLog(QStringLiteral("Trovella: the system keyring could not be reached: ") + error.message());
    return ConnectorError::withMessage(
        QStringLiteral("Trovella could not %1: the system keyring could not be reached.").arg(what));
}

// Unlike unreachable, this puts the reason in the user's message and logs nothing.
ConnectorError readFailure(const QString &reason)
{
    return ConnectorError::withMessage(
        QStringLiteral("Trovella could not read this connector's sign-in from the keyring (%1).").arg(reason));
}

} // namespace

namespace ConnectorSecrets {

QString serviceFor(const QString &home, const QString &defaultsSuite)
{
    const QString base = QStringLiteral("org.trovella.Trovella.connector");
    return home.isEmpty() && defaultsSuite.isEmpty() ? base : base + QStringLiteral(".test");
}

QString service()
{
    static const QString name =
        serviceFor(qEnvironmentVariable("TROVELLA_HOME"), qEnvironmentVariable("TROVELLA_DEFAULTS_SUITE"));
    return name;
}

QString label()
{
    return QStringLiteral("Trovella connector sign-in");
}

std::shared_ptr<SecretStore> store()
{
    // One lock spans the test and the creation, so two threads calling at once cannot each create
    // a store. The returned copy keeps its store alive even if setStore replaces it meanwhile.
    std::lock_guard guard(storeLock);
    if (!currentStore)
        currentStore = SecretStore::createDefault();
    return currentStore;
}

void setStore(std::shared_ptr<SecretStore> store)
{
    std::lock_guard guard(storeLock);
    // After a null store is set, the next store() call creates the default one again.
    currentStore = std::move(store);
}

QMap<QString, QString> load(const QString &id)
{
    std::optional<QByteArray> data;
    // The unreachable case is caught ahead of the general SecretStoreError, whose handler would
    // otherwise take it and show the raw reason to the user.
    try {
        data = store()->lookup(service(), id);
    } catch (const SecretStoreUnreachable &error) {
        throw unreachable(QStringLiteral("read this connector's sign-in"), error);
    } catch (const SecretStoreError &error) {
        throw readFailure(error.message());
    }
    if (!data)
        return {};
    // With exceptions turned off, malformed text parses to a discarded value, which is no object
    // either, so the next test catches both cases.
    const auto json = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
    if (!json.is_object())
        throw readFailure(QStringLiteral("the stored sign-in is not readable"));
    QMap<QString, QString> secrets;
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (!it->is_string())
            throw readFailure(QStringLiteral("the stored sign-in is not readable"));
        secrets.insert(QString::fromStdString(it.key()), QString::fromStdString(it->get<std::string>()));
    }
    return secrets;
}

void save(const QMap<QString, QString> &secrets, const QString &id)
{
    // Since remove swallows exceptions, this path reports no failure to the caller.
    if (secrets.isEmpty()) {
        remove(id);
        return;
    }
    nlohmann::json json = nlohmann::json::object();
    for (auto it = secrets.begin(); it != secrets.end(); ++it)
        json[it.key().toStdString()] = it.value().toStdString();
    const std::string data = json.dump();
    try {
        store()->store(service(), id, label(), QByteArray::fromStdString(data));
    } catch (const SecretStoreUnreachable &error) {
        throw unreachable(QStringLiteral("save the sign-in"), error);
    } catch (const SecretStoreError &error) {
        throw ConnectorError::withMessage(
            QStringLiteral("Trovella could not save the sign-in to the keyring (%1).").arg(error.message()));
    }
}

void remove(const QString &id)
{
    try {
        store()->remove(service(), id);
    } catch (const std::exception &) {
        // Deleting is best effort: a missing or unreachable item changes nothing for the caller.
    }
}

} // namespace ConnectorSecrets
