// Debian's tinyproxy, started by a test on a free loopback port with a configuration of its
// own in a temporary folder, with or without basic authentication; stopped when destroyed.
#pragma once

#include "ChildProcess.h"
#include "TempDir.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vkr_test {

class TestProxy {
public:
  struct Login {
    std::string user, password;
  };
  // Throws std::runtime_error when tinyproxy cannot be started or does not listen in time.
  explicit TestProxy(std::optional<Login> login = std::nullopt);
  ~TestProxy();
  TestProxy(const TestProxy&) = delete;
  TestProxy& operator=(const TestProxy&) = delete;

  std::uint16_t port() const { return _port; }
  // The name the proxy puts into the Via header of what it forwards.
  static constexpr const char* kViaName = "vkrtestproxy";
  // Everything tinyproxy wrote (its log).
  std::string log() const;

private:
  TempDir _dir{"velmora-proxy"};
  std::uint16_t _port = 0;
  std::unique_ptr<ChildProcess> _process;
};

}  // namespace vkr_test
