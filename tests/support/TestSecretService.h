// A private session bus (dbus-daemon on a socket in a temporary folder, no service files, so
// nothing is started behind the test's back), and optionally a Secret Service on it:
// gnome-keyring-daemon with only its secrets component, its keyring in the same folder and
// unlocked at start with a password on its standard input. Both end with the object.
#pragma once

#include "ChildProcess.h"
#include "TempDir.h"

#include <memory>
#include <string>

namespace vkr_test {

class TestSecretService {
public:
  enum class Kind { BusOnly, WithKeyring };
  // Throws std::runtime_error when a daemon cannot be started or does not come up in time.
  explicit TestSecretService(Kind kind);
  ~TestSecretService();
  TestSecretService(const TestSecretService&) = delete;
  TestSecretService& operator=(const TestSecretService&) = delete;

  // For DBUS_SESSION_BUS_ADDRESS.
  const std::string& busAddress() const { return _address; }
  std::string log() const;

private:
  TempDir _dir{"velmora-bus"};
  std::string _address;
  std::unique_ptr<ChildProcess> _bus, _keyring;
};

}  // namespace vkr_test
