/*
 * Stores, finds and changes generic passwords in the Secret Service through libsecret's
 * synchronous calls, identifying an item by its "service" and "account" attributes. Lookups search
 * on those two attributes, unlocking as needed, and use the first item found. Adding stores a new
 * item in the default collection, labelled with the service. Changing rewrites that first item's
 * attributes, then its secret. GLib objects are held in unique_ptrs with matching release functors
 * so every return path frees them, and libsecret errors are logged and reported as Failed.
 */
#include "Keychain.h"

#include "Log.h"

#include <libsecret/secret.h>

#include <memory>
#include <string>

namespace platform {

namespace {

// Storing and searching both build attributes from these names, so an item stored here is found by
// the same keys.
constexpr const char* serviceAttribute = "service";
constexpr const char* accountAttribute = "account";
constexpr const char* secretContentType = "text/plain";

// Each functor releases its GLib type with that type's own release function, so unique_ptr can own
// it.
struct HashTableRelease {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ItemListRelease {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
struct ErrorRelease {
    void operator()(GError* error) const { g_error_free(error); }
};
struct ValueRelease {
    // libsecret keeps secret values in wiped, non-pageable memory and clears it here.
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using HashTablePointer = std::unique_ptr<GHashTable, HashTableRelease>;
using ItemListPointer = std::unique_ptr<GList, ItemListRelease>;
using ErrorPointer = std::unique_ptr<GError, ErrorRelease>;
using ValuePointer = std::unique_ptr<SecretValue, ValueRelease>;

// The table points into `attributes`, which must outlive it.
HashTablePointer attributeTable(const KeychainAttributes& attributes) {
    // The table is created without destroy functions, so it frees no keys or values; the
    // const_cast is needed only because GLib's insert takes non-const pointers.
    HashTablePointer table(g_hash_table_new(g_str_hash, g_str_equal));
    for (const auto& [name, value] : attributes) {
        g_hash_table_insert(table.get(), const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str()));
    }
    return table;
}

KeychainAttributes itemAttributes(std::string_view service, std::string_view account,
                                  const KeychainAttributes& extraAttributes) {
    // The extras go in first and service and account are then assigned over them. For example,
    // extras {"service": "x", "label": "y"} with service "mail" end up as service "mail" and label
    // "y".
    KeychainAttributes attributes = extraAttributes;
    attributes.insert_or_assign(serviceAttribute, std::string(service));
    attributes.insert_or_assign(accountAttribute, std::string(account));
    return attributes;
}

// Takes ownership of the error and frees it on return; a null error logs "no reason given". It
// always returns Failed, so callers can return its result directly.
KeychainStatus logFailure(const char* operation, GError* error) {
    const ErrorPointer owned(error);
    logMessage("Secret Service: could not %s: %s", operation, error ? error->message : "no reason given");
    return KeychainStatus::Failed;
}

struct SearchResult {
    KeychainStatus status = KeychainStatus::Failed;
    ItemListPointer items;
};

SearchResult searchFirstItem(std::string_view service, std::string_view account, SecretSearchFlags flags) {
    // Only service and account go into the query, so extra attributes never narrow the search.
    const KeychainAttributes query = itemAttributes(service, account, {});
    const HashTablePointer table = attributeTable(query);
    GError* error = nullptr;
    GList* items = secret_service_search_sync(nullptr, nullptr, table.get(),
                                              static_cast<SecretSearchFlags>(flags | SECRET_SEARCH_UNLOCK),
                                              nullptr, &error);
    SearchResult result;
    // Owned even when an error is set, so any list returned is freed.
    result.items.reset(items);
    if (error != nullptr) {
        result.status = logFailure("search the keyring", error);
    } else {
        // An empty result comes back as a null list, which means no match.
        result.status = items == nullptr ? KeychainStatus::ItemNotFound : KeychainStatus::Success;
    }
    return result;
}

KeychainAttributes attributesOf(SecretItem* item) {
    KeychainAttributes attributes;
    // A new reference to the item's attributes, released when the copy is done; the strings are
    // copied into std::string before that happens.
    const HashTablePointer table(secret_item_get_attributes(item));
    GHashTableIter iterator;
    gpointer name = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&iterator, table.get());
    while (g_hash_table_iter_next(&iterator, &name, &value)) {
        attributes.emplace(static_cast<const char*>(name), static_cast<const char*>(value));
    }
    return attributes;
}

ValuePointer secretValue(std::string_view secret) {
    // The length is passed explicitly, so the secret need not be NUL-terminated and may contain
    // NUL bytes.
    return ValuePointer(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), secretContentType));
}

}  // namespace

KeychainItem Keychain::findGenericPassword(std::string_view service, std::string_view account) {
    // Secrets are loaded during the search, so the item already holds its value when it is read
    // below.
    SearchResult search = searchFirstItem(service, account, SECRET_SEARCH_LOAD_SECRETS);
    KeychainItem found;
    found.status = search.status;
    if (search.status != KeychainStatus::Success) return found;

    auto* item = static_cast<SecretItem*>(search.items->data);
    const ValuePointer value(secret_item_get_secret(item));
    if (!value) {
        logMessage("Secret Service: the item's secret could not be read");
        found.status = KeychainStatus::Failed;
        return found;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    // Copied into a SecretString before the value is released at the end of scope.
    found.secret = SecretString(std::string_view(bytes, length));
    found.attributes = attributesOf(item);
    return found;
}

KeychainStatus Keychain::addGenericPassword(std::string_view service, std::string_view account,
                                            const KeychainAttributes& extraAttributes,
                                            std::string_view secret) {
    const KeychainAttributes attributes = itemAttributes(service, account, extraAttributes);
    const HashTablePointer table = attributeTable(attributes);
    // The item's label is the service name, copied to get a terminated string.
    const std::string label(service);
    const ValuePointer value = secretValue(secret);
    GError* error = nullptr;
    if (!secret_service_store_sync(nullptr, nullptr, table.get(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                   value.get(), nullptr, &error)) {
        return logFailure("store an item", error);
    }
    return KeychainStatus::Success;
}

KeychainStatus Keychain::changeGenericPassword(std::string_view service, std::string_view account,
                                               const KeychainAttributes& extraAttributes,
                                               std::string_view secret) {
    // Secrets are not loaded, because only the attributes and the secret are written.
    const SearchResult search = searchFirstItem(service, account, SECRET_SEARCH_NONE);
    if (search.status != KeychainStatus::Success) return search.status;

    auto* item = static_cast<SecretItem*>(search.items->data);
    // The full set is rebuilt with service and account included, so the item still matches later
    // searches.
    const KeychainAttributes attributes = itemAttributes(service, account, extraAttributes);
    const HashTablePointer table = attributeTable(attributes);
    GError* error = nullptr;
    if (!secret_item_set_attributes_sync(item, nullptr, table.get(), nullptr, &error)) {
        return logFailure("change an item's attributes", error);
    }
    const ValuePointer value = secretValue(secret);
    // Runs only after the attributes were written; if this step fails, the item keeps the new
    // attributes with its old secret.
    if (!secret_item_set_secret_sync(item, value.get(), nullptr, &error)) {
        return logFailure("change an item's secret", error);
    }
    return KeychainStatus::Success;
}

}  // namespace platform
