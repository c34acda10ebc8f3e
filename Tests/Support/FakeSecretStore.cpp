#include "FakeSecretStore.h"

void FakeSecretStore::checkFailure()
{
    ++calls_;
    if (failure_ && unreachable_)
        throw SecretStoreUnreachable(*failure_);
    if (failure_)
        throw SecretStoreError(*failure_);
}

std::optional<QByteArray> FakeSecretStore::lookup(const QString &service, const QString &account)
{
    std::lock_guard guard(lock_);
    checkFailure();
    const auto it = items_.constFind({service, account});
    if (it == items_.constEnd())
        return std::nullopt;
    return it->secret;
}

void FakeSecretStore::store(const QString &service, const QString &account, const QString &label,
                            const QByteArray &secret)
{
    // Called without the lock, so the hook may use this store, for example setFailure, without a
    // deadlock.
    if (beforeStore)
        beforeStore();
    std::lock_guard guard(lock_);
    checkFailure();
    // Storing under an existing pair replaces its label and secret.
    items_.insert({service, account}, {label, secret});
}

void FakeSecretStore::remove(const QString &service, const QString &account)
{
    std::lock_guard guard(lock_);
    checkFailure();
    items_.remove({service, account});
}

void FakeSecretStore::setFailure(const std::optional<QString> &message, bool unreachable)
{
    std::lock_guard guard(lock_);
    failure_ = message;
    unreachable_ = unreachable;
}

std::optional<FakeSecretStore::Item> FakeSecretStore::item(const QString &service, const QString &account) const
{
    std::lock_guard guard(lock_);
    const auto it = items_.constFind({service, account});
    if (it == items_.constEnd())
        return std::nullopt;
    return *it;
}

int FakeSecretStore::count() const
{
    std::lock_guard guard(lock_);
    return int(items_.size());
}

int FakeSecretStore::calls() const
{
    std::lock_guard guard(lock_);
    return calls_;
}
