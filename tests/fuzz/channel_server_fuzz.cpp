// Any bytes as what utilities write to Velmora's channel server: up to three connections at
// a time, each sending its bytes in pieces of any size, cut anywhere, and closing when it
// likes. Each piece is sent only after the server has read the one before, so the server
// sees the pieces as they were cut. Whatever the cut, the server hands on the messages of
// the whole lines in the order they were completed; a line longer than the longest message
// line ends its connection, and a last line without its line feed is no message.
//
// Input: records of an op byte (bits 0-1: the connection; bit 2 set: close it, else send)
// and, for a send, a length byte and that many bytes.
#include "FuzzSupport.h"
#include "platform/ProcChannel.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <linux/sockios.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::ProcNotification;

// Only ever reached when the server has already failed to read or to answer.
constexpr auto kBound = std::chrono::seconds(20);
constexpr int kConnections = 3;

std::mutex g_lock;
std::condition_variable g_heard;
std::vector<ProcNotification> g_received;

int connectTo(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    std::abort();
  return fd;
}

// Waits until the server has read everything sent on the connection (or has closed it).
void waitUntilRead(int fd) {
  const auto end = std::chrono::steady_clock::now() + kBound;
  for (int unread = 1; unread > 0;) {
    if (::ioctl(fd, SIOCOUTQ, &unread) != 0) std::abort();
    if (unread > 0) {
      if (std::chrono::steady_clock::now() > end) std::abort();
      std::this_thread::yield();
    }
  }
}

// One connection as the server must take it.
struct Connection {
  int fd = -1;
  std::string pending;
  bool ended = false;  // the server has ended it for a line too long

  void send(const std::uint8_t* bytes, std::size_t size, std::vector<ProcNotification>& expected,
            const std::string& socket) {
    if (fd < 0) {
      fd = connectTo(socket);
      pending.clear();
      ended = false;
    }
    if (size == 0) return;
    if (!ended) {
      for (std::size_t i = 0; i < size && !ended; ++i) {
        const char c = static_cast<char>(bytes[i]);
        if (c != '\n') {
          pending.push_back(c);
          ended = pending.size() >= platform::kMaxMessageBytes;
          continue;
        }
        if (pending.size() >= platform::kMaxMessageBytes) {
          ended = true;
        } else if (auto message = platform::decodeProcMessage(pending)) {
          expected.push_back(*message);
        }
        pending.clear();
      }
    }
    // A server that ended the connection may make the send fail; that is its right.
    (void)::send(fd, bytes, size, MSG_NOSIGNAL);
    waitUntilRead(fd);
  }
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

struct Server {
  fuzz_support::RunFolder folder{"vkr-channel-fuzz"};
  platform::ProcChannelServer server{[](const ProcNotification& n) {
    std::lock_guard lock(g_lock);
    g_received.push_back(n);
    g_heard.notify_all();
  }};
  std::string socket;
  Server() {
    if (server.start(folder.path()) != platform::ProcChannelServer::Start::Listening) std::abort();
    socket = server.socketPath().string();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Server s;
  {
    std::lock_guard lock(g_lock);
    g_received.clear();
  }
  std::vector<ProcNotification> expected;
  Connection connections[kConnections];
  for (std::size_t at = 0; at < size;) {
    const std::uint8_t op = data[at++];
    Connection& c = connections[(op & 3) % kConnections];
    if (op & 4) {
      c.close();
      continue;
    }
    std::size_t length = 0;
    if (at < size) {
      const std::size_t wanted = data[at++];
      length = std::min(wanted, size - at);
    }
    c.send(data + at, length, expected, s.socket);
    at += length;
  }
  for (Connection& c : connections) c.close();

  // A last message on a connection of its own: once it is heard, everything sent before has
  // been handed on.
  const ProcNotification last{platform::ProcMessage::RequestShutDown, true};
  expected.push_back(last);
  const std::string line = platform::encodeProcMessage(last) + "\n";
  Connection closing;
  std::vector<ProcNotification> unused;
  closing.send(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(), unused, s.socket);
  std::unique_lock lock(g_lock);
  const auto heardLast = [&] {
    std::size_t count = 0;
    for (const auto& n : g_received) count += n == last;
    std::size_t want = 0;
    for (const auto& n : expected) want += n == last;
    return count >= want;
  };
  if (!g_heard.wait_for(lock, kBound, heardLast)) std::abort();
  if (g_received != expected) std::abort();
  lock.unlock();
  closing.close();
  return 0;
}
