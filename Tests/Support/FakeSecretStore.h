#pragma once

#include "SecretStore.h"

#include <QHash>
#include <QPair>

#include <functional>
#include <mutex>

// An in-memory keyring for tests; it can be told to fail like a locked one.
class FakeSecretStore : public SecretStore {
public:
    struct Item {
        QString label;
        QByteArray secret;
    };

    std::optional<QByteArray> lookup(const QString &service, const QString &account) override;
    void store(const QString &service, const QString &account, const QString &label,
               const QByteArray &secret) override;
    void remove(const QString &service, const QString &account) override;

    // Runs at the start of every store, outside the store's lock.
    std::function<void()> beforeStore;

    // While set, every call throws SecretStoreError with this message
    // (SecretStoreUnreachable when `unreachable`).
    void setFailure(const std::optional<QString> &message, bool unreachable = false);
    std::optional<Item> item(const QString &service, const QString &account) const;
    int count() const;
    // How many calls were made, failed ones included.
    int calls() const;

private:
    void checkFailure();

    mutable std::mutex lock_;
    QHash<QPair<QString, QString>, Item> items_;
    std::optional<QString> failure_;
    bool unreachable_ = false;
    int calls_ = 0;
};
