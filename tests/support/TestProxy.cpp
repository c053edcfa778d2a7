/*
 * Writes a tinyproxy configuration into a temporary folder, starts the program with it and leaves
 * the constructor only once the chosen loopback port accepts a connection. The port is picked
 * before anything else, because the configuration has to name it. The process object is declared
 * after the folder, so on destruction it goes before the folder its files lie in.
 */
#include "TestProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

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
  // Port 0 lets the kernel choose a free port; getsockname then tells which one it took.
  sockaddr_in address = loopback(0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// A completed connect is the whole proof; the connection is closed again without a byte sent.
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
    // The inner scope closes the stream, so the configuration is complete on disk before tinyproxy
    // reads it.
    std::ofstream out(config);
    out << "Port " << _port << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
        << "LogLevel Info\nLogFile \"" << (_dir / "tinyproxy.log").string() << "\"\n"
        << "Allow 127.0.0.1\nViaProxyName \"" << kViaName << "\"\n";
    if (login) out << "BasicAuth " << login->user << ' ' << login->password << '\n';
  }
  // With -d tinyproxy stays in the foreground, so the child that running() watches is the proxy
  // itself.
  _process = std::make_unique<ChildProcess>(
      std::vector<std::string>{kTinyproxy, "-d", "-c", config.string()},
      ChildProcess::Options{{}, {}, "", _dir / "stdout.txt"});

  // tinyproxy says nothing when it is ready; it is when its port accepts.
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  while (!accepts(_port)) {
    // A process that has ended will not accept any more, so the wait stops then and not after the
    // full 20 seconds.
    if (!_process->running() || std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("TestProxy: tinyproxy did not come up: " + log());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TestProxy::~TestProxy() = default;

std::string TestProxy::log() const {
  std::ostringstream text;
  for (const char* name : {"stdout.txt", "tinyproxy.log"}) {
    std::ifstream in(_dir / name);
    text << in.rdbuf();
  }
  return text.str();
}

}  // namespace vkr_test
