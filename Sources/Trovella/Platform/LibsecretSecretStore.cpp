// GLib's headers name struct members "signals", which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include "LibsecretSecretStore.h"

#include <mutex>

namespace {

// Built on the first call and kept for the life of the process, so the returned pointer stays
// valid for libsecret.
const SecretSchema *schema()
{
    static const SecretSchema schema = [] {
        // Zero-filling leaves the name after the two attributes null, which ends the list for
        // libsecret.
        SecretSchema s{};
        s.name = "org.trovella.Trovella.ConnectorSignIn";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// One keyring call at a time: libsecret's shared service proxy is set up lazily.
std::mutex &callLock()
{
    static std::mutex lock;
    return lock;
}

// Errors of the Secret Service itself say what it refused; any other (D-Bus,
// no session bus, a service that left) means it could not be reached.
[[noreturn]] void fail(GError *error)
{
    const QString message = QString::fromUtf8(error->message);
    const bool reached = error->domain == SECRET_ERROR;
    g_error_free(error);
    if (!reached)
        throw SecretStoreUnreachable(message);
    throw SecretStoreError(message);
}

QString lockedText()
{
    return QStringLiteral("the keyring is locked");
}

// A search leaves out the items of a keyring that stays locked (a keyring
// daemon started again after a crash has not been unlocked): "no item" is
// then no answer.
bool defaultKeyringIsLocked()
{
    GError *error = nullptr;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (error)
        fail(error);
    SecretCollection *collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                    SECRET_COLLECTION_NONE, nullptr, &error);
    g_object_unref(service);
    if (error)
        fail(error);
    if (!collection)
        return false;
    const bool locked = secret_collection_get_locked(collection);
    g_object_unref(collection);
    return locked;
}

} // namespace

std::optional<QByteArray> LibsecretSecretStore::lookup(const QString &service, const QString &account)
{
    std::lock_guard guard(callLock());
    const QByteArray serviceText = service.toUtf8();
    const QByteArray accountText = account.toUtf8();
    GHashTable *attributes = secret_attributes_build(schema(), "service", serviceText.constData(), "account",
                                                     accountText.constData(), static_cast<const char *>(nullptr));
    GError *error = nullptr;
    // A plain password lookup answers "nothing" for a locked item; searching
    // with UNLOCK tells a locked keyring apart from a missing item.
    GList *items = secret_service_search_sync(
        nullptr, schema(), attributes, SecretSearchFlags(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &error);
    g_hash_table_unref(attributes);
    if (error)
        fail(error);
    if (!items) {
        if (defaultKeyringIsLocked())
            throw SecretStoreUnreachable(lockedText());
        return std::nullopt;
    }

    auto *item = SECRET_ITEM(items->data);
    SecretValue *value = secret_item_get_locked(item) ? nullptr : secret_item_get_secret(item);
    g_list_free_full(items, g_object_unref);
    if (!value)
        throw SecretStoreError(lockedText());
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    QByteArray secret(bytes, qsizetype(length));
    secret_value_unref(value);
    return secret;
}

// Service and account identify the item, so storing the same pair again replaces its secret; the
// label is only for display.
void LibsecretSecretStore::store(const QString &service, const QString &account, const QString &label,
                                 const QByteArray &secret)
{
    std::lock_guard guard(callLock());
    GError *error = nullptr;
    // The toUtf8() temporaries live until the end of this statement, which the blocking call
    // needs.
    const gboolean stored = secret_password_store_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(), secret.constData(), nullptr, &error,
        "service", service.toUtf8().constData(), "account", account.toUtf8().constData(),
        static_cast<const char *>(nullptr));
    if (error)
        fail(error);
    if (!stored)
        throw SecretStoreError(lockedText());
}

// The call's result is dropped, so removing an item that does not exist passes silently; only a
// reported error throws.
void LibsecretSecretStore::remove(const QString &service, const QString &account)
{
    std::lock_guard guard(callLock());
    GError *error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "service", service.toUtf8().constData(), "account",
                               account.toUtf8().constData(), static_cast<const char *>(nullptr));
    if (error)
        fail(error);
}

std::shared_ptr<SecretStore> SecretStore::createDefault()
{
    // Separate stores still take turns, since callLock() is one mutex for the process.
    return std::make_shared<LibsecretSecretStore>();
}
