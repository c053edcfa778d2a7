// The credential store in a process of its own, for tests that need another session bus
// than their own process has (libsecret keeps its connection for the process's life).
//   vkr_credential_tool store            (the password on standard input)
//   vkr_credential_tool lookup
//   vkr_credential_tool read ROOT DOMAIN (the legacy move, with the preferences in ROOT)
// Exit status: the Result (0 Ok, 1 NotFound, 2 NoService, 3 Failed); 9 for bad arguments.
// Nothing is printed: the password stays in this process.
#include "platform/CredentialStore.h"

#include <iostream>
#include <iterator>
#include <string>

using platform::CredentialStore;

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "store" && argc == 2) {
    const std::string password{std::istreambuf_iterator<char>(std::cin), {}};
    return static_cast<int>(CredentialStore::storeProxyPassword(password));
  }
  if (command == "lookup" && argc == 2)
    return static_cast<int>(CredentialStore::lookupProxyPassword().result);
  if (command == "read" && argc == 4) {
    platform::Preferences preferences(argv[3], argv[2]);
    return static_cast<int>(CredentialStore::readProxyPassword(preferences).result);
  }
  return 9;
}
