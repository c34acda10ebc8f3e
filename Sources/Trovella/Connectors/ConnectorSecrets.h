#pragma once

#include <QMap>
#include <QString>

#include <memory>

class SecretStore;

// The secret field values of each connection, one keyring item per connection
// (account: the connection's id) holding a JSON object of texts. Failures are
// ConnectorError texts. The calls block on D-Bus: make them off the UI thread.
namespace ConnectorSecrets {

// "org.trovella.Trovella.connector", or ".connector.test" while TROVELLA_HOME
// or TROVELLA_DEFAULTS_SUITE is set and not empty; worked out once.
QString service();
QString serviceFor(const QString &home, const QString &defaultsSuite);

QString label(); // "Trovella connector sign-in"

// The stored values; empty when the connection has no item.
QMap<QString, QString> load(const QString &id);
// Stores the values as the connection's item; an empty map deletes the item.
void save(const QMap<QString, QString> &secrets, const QString &id);
// Deletes the connection's item; the outcome is ignored.
void remove(const QString &id);

// The keyring in use: the session's Secret Service unless a test sets another.
std::shared_ptr<SecretStore> store();
void setStore(std::shared_ptr<SecretStore> store);

} // namespace ConnectorSecrets
