#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

// The system's message for a failed keyring call.
class SecretStoreError : public std::runtime_error {
public:
    explicit SecretStoreError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The keyring could not be reached: no Secret Service answers, or the
// keyring that would hold the item stays locked, so whether the item exists
// cannot be told.
class SecretStoreUnreachable : public SecretStoreError {
public:
    using SecretStoreError::SecretStoreError;
};

// Small secrets kept in the desktop's keyring, one item per (service, account).
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The item's secret, or nothing when there is no such item. Throws
    // SecretStoreUnreachable when the keyring cannot be reached or read,
    // SecretStoreError when the item stays locked.
    virtual std::optional<QByteArray> lookup(const QString &service, const QString &account) = 0;
    // Creates the item, or replaces its secret in place. Throws
    // SecretStoreUnreachable or SecretStoreError.
    virtual void store(const QString &service, const QString &account, const QString &label,
                       const QByteArray &secret) = 0;
    // Removes the item; a missing item is no failure. Throws SecretStoreError.
    virtual void remove(const QString &service, const QString &account) = 0;

    // The Secret Service of the session (there is no fallback store).
    static std::shared_ptr<SecretStore> createDefault();
};
