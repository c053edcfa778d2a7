#include "TestProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace vkr_test {

namespace {

constexpr const char* kTinyproxy = "/usr/bin/tinyproxy";
// Generous: only a proxy that never comes up reaches it.
constexpr auto kStartBound = std::chrono::seconds(20);

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// A port nobody listens on just now; tinyproxy binds it a moment later.
std::uint16_t freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

bool accepts(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(port);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

TestProxy::TestProxy(std::optional<Login> login) {
  _port = freePort();
  const auto config = _dir / "tinyproxy.conf";
  {
    std::ofstream out(config);
    out << "Port " << _port << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
        << "LogLevel Info\nLogFile \"" << (_dir / "tinyproxy.log").string() << "\"\n"
        << "Allow 127.0.0.1\nViaProxyName \"" << kViaName << "\"\n";
    if (login) out << "BasicAuth " << login->user << ' ' << login->password << '\n';
  }
  const std::string configText = config.string();
  std::vector<char*> argv = {const_cast<char*>(kTinyproxy), const_cast<char*>("-d"),
                             const_cast<char*>("-c"), const_cast<char*>(configText.c_str()),
                             nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string output = (_dir / "stdout.txt").string();
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const int spawned = posix_spawn(&_pid, kTinyproxy, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("TestProxy: tinyproxy cannot be started");

  // tinyproxy says nothing when it is ready; it is when its port accepts.
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  while (!accepts(_port)) {
    int status = 0;
    if (::waitpid(_pid, &status, WNOHANG) == _pid || std::chrono::steady_clock::now() > deadline) {
      _pid = -1;
      throw std::runtime_error("TestProxy: tinyproxy did not come up: " + log());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TestProxy::~TestProxy() {
  if (_pid > 0) {
    ::kill(_pid, SIGTERM);
    int status = 0;
    ::waitpid(_pid, &status, 0);
  }
}

std::string TestProxy::log() const {
  std::ostringstream text;
  for (const char* name : {"stdout.txt", "tinyproxy.log"}) {
    std::ifstream in(_dir / name);
    text << in.rdbuf();
  }
  return text.str();
}

}  // namespace vkr_test
