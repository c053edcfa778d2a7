#include "platform/CredentialStore.h"

#include "platform/SharedLibrary.h"

#include <libsecret/secret.h>

#include <cstdio>
#include <memory>

namespace platform {

namespace {

// The item's attributes, the same for the three programs. Ours to choose.
const SecretSchema* proxySchema() {
  static const SecretSchema schema = [] {
    SecretSchema made{};
    made.name = "org.brivant.Velmora.ProxyPassword";
    made.flags = SECRET_SCHEMA_NONE;
    made.attributes[0] = {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return made;
  }();
  return &schema;
}
constexpr const char* kPurpose = "proxy";
constexpr const char* kLabel = "BRIVANT proxy password";

// libsecret and the GIO stack under it are loaded with the first use of the store, not with
// every start of the programs.
constexpr const char* kSecretLibrary = "libsecret-1.so.0";

struct Secret {
  decltype(&secret_password_store_sync) storeSync = nullptr;
  decltype(&secret_password_lookup_sync) lookupSync = nullptr;
  decltype(&secret_password_clear_sync) clearSync = nullptr;
  decltype(&secret_password_free) passwordFree = nullptr;
  // GLib's and GIO's, reached through libsecret's own dependencies.
  decltype(&g_error_free) errorFree = nullptr;
  decltype(&g_dbus_error_quark) dbusErrorQuark = nullptr;
  decltype(&g_io_error_quark) ioErrorQuark = nullptr;
  std::string error;  // empty once every function is there
};

Secret loadSecret() {
  Secret secret;
  SharedLibrary library = SharedLibrary::open(kSecretLibrary);
  const bool complete = library.resolve("secret_password_store_sync", secret.storeSync) &&
                        library.resolve("secret_password_lookup_sync", secret.lookupSync) &&
                        library.resolve("secret_password_clear_sync", secret.clearSync) &&
                        library.resolve("secret_password_free", secret.passwordFree) &&
                        library.resolve("g_error_free", secret.errorFree) &&
                        library.resolve("g_dbus_error_quark", secret.dbusErrorQuark) &&
                        library.resolve("g_io_error_quark", secret.ioErrorQuark);
  if (!complete) {
    secret.error = library.error();
    std::fprintf(stderr, "CredentialStore: %s\n", secret.error.c_str());
  }
  return secret;
}

// Loaded once for the process, on the first use of any thread; null when the library is not
// there, which counts as a store that is not there.
const Secret* secretLibrary() {
  static const Secret secret = loadSecret();
  return secret.error.empty() ? &secret : nullptr;
}

struct ErrorDeleter {
  void operator()(GError* error) const { secretLibrary()->errorFree(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

// No bus, no service on it, or no service that can be started: the store is not there.
bool isNoService(const GError* error) {
  const Secret& api = *secretLibrary();
  if (error->domain == api.dbusErrorQuark()) {
    return error->code == G_DBUS_ERROR_SERVICE_UNKNOWN ||
           error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
           error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND ||
           error->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED ||
           error->code == G_DBUS_ERROR_FILE_NOT_FOUND || error->code == G_DBUS_ERROR_NO_SERVER ||
           error->code == G_DBUS_ERROR_NOT_SUPPORTED || error->code == G_DBUS_ERROR_SPAWN_FAILED;
  }
  // No session bus address at all (and no display to autolaunch one).
  return error->domain == api.ioErrorQuark();
}

CredentialStore::Result resultOf(GError* raw) {
  ErrorPtr error(raw);
  if (!error) return CredentialStore::Result::Ok;
  // The message names the bus or the service, never the secret.
  std::fprintf(stderr, "CredentialStore: %s\n", error->message);
  return isNoService(error.get()) ? CredentialStore::Result::NoService
                                  : CredentialStore::Result::Failed;
}

}  // namespace

CredentialStore::Result CredentialStore::storeProxyPassword(const std::string& password) {
  const Secret* api = secretLibrary();
  if (!api) return Result::NoService;
  GError* error = nullptr;
  api->storeSync(proxySchema(), SECRET_COLLECTION_DEFAULT, kLabel, password.c_str(), nullptr,
                 &error, "purpose", kPurpose, nullptr);
  return resultOf(error);
}

CredentialStore::Lookup CredentialStore::lookupProxyPassword() {
  const Secret* api = secretLibrary();
  if (!api) return {Result::NoService, std::nullopt};
  GError* error = nullptr;
  gchar* secret = api->lookupSync(proxySchema(), nullptr, &error, "purpose", kPurpose, nullptr);
  Lookup lookup;
  lookup.result = resultOf(error);
  if (lookup.result != Result::Ok) return lookup;
  if (!secret) {
    lookup.result = Result::NotFound;
    return lookup;
  }
  lookup.password = std::string(secret);
  api->passwordFree(secret);  // wipes the service's copy
  return lookup;
}

CredentialStore::Result CredentialStore::removeProxyPassword() {
  const Secret* api = secretLibrary();
  if (!api) return Result::NoService;
  GError* error = nullptr;
  api->clearSync(proxySchema(), nullptr, &error, "purpose", kPurpose, nullptr);
  return resultOf(error);
}

CredentialStore::Lookup CredentialStore::readProxyPassword(Preferences& velmoraPreferences) {
  Lookup lookup = lookupProxyPassword();
  if (lookup.result == Result::Ok || lookup.result == Result::Failed) return lookup;
  const auto legacy = velmoraPreferences.stringForKey(kLegacyPasswordKey);
  if (!legacy) return lookup;
  if (lookup.result == Result::NoService) {
    lookup.password = legacy;
    return lookup;
  }
  // Moved only once the store holds it, so a failure loses nothing.
  const Result stored = storeProxyPassword(*legacy);
  if (stored == Result::Ok) velmoraPreferences.removeObjectForKey(kLegacyPasswordKey);
  return {Result::Ok, legacy};
}

const char* describe(CredentialStore::Result result) {
  switch (result) {
    case CredentialStore::Result::Ok:
      return "stored";
    case CredentialStore::Result::NotFound:
      return "no proxy password stored";
    case CredentialStore::Result::NoService:
      return "no Secret Service";
    case CredentialStore::Result::Failed:
      return "the Secret Service refused";
  }
  return "";
}

}  // namespace platform
