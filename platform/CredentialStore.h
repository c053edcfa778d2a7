// The proxy password in the Secret Service (the desktop's keyring), the one item that
// Velmora, Velflash and Velupdate share. The password is never written to a preferences file
// or the console. When no Secret Service answers, nothing is stored and the caller is told
// (NoService), so the sheet can say so.
//
// Calls block on the session bus for a moment; make them off the GUI thread where a delay
// matters.
#pragma once

#include "platform/Preferences.h"

#include <optional>
#include <string>

namespace platform {

class CredentialStore {
public:
  enum class Result {
    Ok,
    NotFound,   // lookups only: the store answers but holds no proxy password
    NoService,  // no session bus, or no Secret Service on it
    Failed,     // the service refused (a locked keyring the user did not open, ...)
  };
  struct Lookup {
    Result result = Result::NotFound;
    std::optional<std::string> password;  // set exactly when result is Ok
  };

  // The key under which older versions kept the password in Velmora's plain preferences.
  static constexpr const char* kLegacyPasswordKey = "ProxyPasswordSettings";

  // Stores the password (an empty one too), replacing the one there.
  static Result storeProxyPassword(const std::string& password);
  static Lookup lookupProxyPassword();
  // Ok also when there was none.
  static Result removeProxyPassword();

  // The proxy password as every fetch and the proxy sheet read it: from the store; when the
  // store holds none but Velmora's preferences still have one under kLegacyPasswordKey, that
  // one is moved into the store and the key removed. Without a Secret Service the legacy
  // value is answered and left where it is, so it is not lost (result NoService).
  static Lookup readProxyPassword(Preferences& velmoraPreferences);
};

// A name for console lines.
const char* describe(CredentialStore::Result result);

}  // namespace platform
