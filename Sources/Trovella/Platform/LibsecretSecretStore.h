#pragma once

#include "SecretStore.h"

// The Secret Service (gnome-keyring, KWallet's bridge, KeePassXC) over libsecret,
// with an own schema whose attributes are "service" and "account". Calls are
// blocking D-Bus round trips: make them off the UI thread.
class LibsecretSecretStore : public SecretStore {
public:
    std::optional<QByteArray> lookup(const QString &service, const QString &account) override;
    void store(const QString &service, const QString &account, const QString &label,
               const QByteArray &secret) override;
    void remove(const QString &service, const QString &account) override;
};
