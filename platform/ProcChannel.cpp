#include "platform/ProcChannel.h"

#include "platform/OwnedFd.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace platform {

namespace {

namespace fs = std::filesystem;

struct MessageName {
  ProcMessage message;
  const char* name;
  bool takesFlag;
};
constexpr std::array<MessageName, 5> kMessages = {{
    {ProcMessage::ResultClientExecute, "resultClientExecuteNotification:", true},
    {ProcMessage::ResultFileDownload, "resultFileDownloadNotification:", true},
    {ProcMessage::ResultFirmDownload, "resultFirmDownloadNotification:", true},
    {ProcMessage::ResultFileUpdate, "resultFileUpdateNotification:", true},
    {ProcMessage::RequestShutDown, "requestProcessShutDownNotification", false},
}};

// Connections served at once; one more drops the idlest, so a crowd of idle or trickling
// clients of the same user cannot keep a real message out.
constexpr std::size_t kMaxPeers = 16;
// The time a client has from its connection to send its line; a message is one short line
// sent at once, so a client still connected after this is stuck or stalling and is dropped.
constexpr int kPeerReadTimeoutMs = 2000;
// Connections the kernel queues before the server takes them (the server takes them all at
// once, so the queue rarely fills).
constexpr int kListenBacklog = 128;
// How long a sender retries a connection or a send the server's queue is too full to take.
constexpr int kSendRetryBoundMs = 2000;
constexpr int kSendRetryPauseMs = 5;
// New connections a sender makes when the server closed on it before its line was in (it
// cannot tell a crowded server from one that refuses it, so the tries are few).
constexpr int kSendReconnects = 4;

void consoleLine(const std::string& what) {
  std::fprintf(stderr, "ProcChannel: %s\n", what.c_str());
}

// A folder only this user may enter: a real folder (no link), ours, no access for others.
bool isPrivateFolder(const fs::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

bool fillAddress(const fs::path& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// Connects without waiting; the socket in OwnedFd is valid only on success, error says why
// not.
OwnedFd connectTo(const fs::path& path, int* error = nullptr) {
  sockaddr_un address;
  if (!fillAddress(path, address)) return {};
  OwnedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return {};
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (error) *error = errno;
    return {};
  }
  return fd;
}

}  // namespace

std::string encodeProcMessage(const ProcNotification& notification) {
  for (const MessageName& entry : kMessages) {
    if (entry.message != notification.message) continue;
    std::string line = entry.name;
    if (entry.takesFlag) line += notification.ok ? "YES" : "NO";
    return line;
  }
  return {};
}

std::optional<ProcNotification> decodeProcMessage(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  for (const MessageName& entry : kMessages) {
    const std::string_view name = entry.name;
    if (!entry.takesFlag) {
      if (line == name) return ProcNotification{entry.message, true};
      continue;
    }
    if (line.substr(0, name.size()) != name) continue;
    const std::string_view flag = line.substr(name.size());
    if (flag == "YES") return ProcNotification{entry.message, true};
    if (flag == "NO") return ProcNotification{entry.message, false};
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<fs::path> procChannelFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    const fs::path folder(runtime);
    if (folder.is_absolute() && isPrivateFolder(folder)) return folder;
  }
  const char* tmp = std::getenv("TMPDIR");
  fs::path base = tmp && fs::path(tmp).is_absolute() ? fs::path(tmp) : fs::path("/tmp");
  const fs::path folder = base / ("BRIVANT-" + std::to_string(::geteuid()));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    consoleLine("cannot create " + folder.string() + ": " + std::strerror(errno));
    return std::nullopt;
  }
  if (!isPrivateFolder(folder)) {
    consoleLine(folder.string() + " is not a private folder of this user; no channel");
    return std::nullopt;
  }
  return folder;
}

ProcChannelServer::ProcChannelServer(Handler handler) : _handler(std::move(handler)) {}

ProcChannelServer::~ProcChannelServer() {
  if (_thread.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(_wakeFd, &one, sizeof one);
    _thread.join();
  }
  if (_listenFd >= 0) {
    // Removed only while it is still our socket: a later server may have replaced it.
    struct stat info {};
    if (::lstat(_socketPath.c_str(), &info) == 0 && info.st_dev == _socketDevice &&
        info.st_ino == _socketInode)
      ::unlink(_socketPath.c_str());
    ::close(_listenFd);
  }
  if (_wakeFd >= 0) ::close(_wakeFd);
}

ProcChannelServer::Start ProcChannelServer::start(std::optional<fs::path> folder) {
  if (_thread.joinable()) return Start::Listening;
  if (!folder) folder = procChannelFolder();
  if (!folder || !isPrivateFolder(*folder)) return Start::Failed;
  const fs::path path = *folder / kProcChannelName;
  sockaddr_un address;
  if (!fillAddress(path, address)) return Start::Failed;

  struct stat existing {};
  if (::lstat(path.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode)) {
      consoleLine(path.string() + " exists and is no socket; left alone");
      return Start::Failed;
    }
    // A server that answers is another Velmora's; a socket nobody answers was left behind.
    if (connectTo(path)) return Start::AlreadyServed;
    ::unlink(path.c_str());
  }

  OwnedFd listenFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listenFd) return Start::Failed;
  if (::bind(listenFd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // Another server bound it between our look and our bind.
    if (errno == EADDRINUSE) return Start::AlreadyServed;
    consoleLine("cannot bind " + path.string() + ": " + std::strerror(errno));
    return Start::Failed;
  }
  struct stat bound {};
  if (::lstat(path.c_str(), &bound) != 0 || ::listen(listenFd.get(), kListenBacklog) != 0) {
    ::unlink(path.c_str());
    return Start::Failed;
  }
  OwnedFd wakeFd(::eventfd(0, EFD_CLOEXEC));
  if (!wakeFd) {
    ::unlink(path.c_str());
    return Start::Failed;
  }
  _socketPath = path;
  _socketDevice = bound.st_dev;
  _socketInode = bound.st_ino;
  _listenFd = listenFd.release();
  _wakeFd = wakeFd.release();
  _thread = std::thread([this] { run(); });
  return Start::Listening;
}

void ProcChannelServer::run() {
  using Clock = std::chrono::steady_clock;
  struct Peer {
    OwnedFd fd;
    std::string pending;
    Clock::time_point connected;
    Clock::time_point lastHeard;
    bool done = false;
  };
  std::vector<Peer> peers;
  const uid_t ownUid = ::geteuid();

  // Reads what the peer has sent and hands on every whole line.
  auto readFrom = [this](Peer& peer, Clock::time_point now) {
    char buffer[kMaxMessageBytes];
    const ssize_t n = ::recv(peer.fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      peer.lastHeard = now;
      peer.pending.append(buffer, static_cast<std::size_t>(n));
      std::size_t start = 0;
      for (std::size_t end; (end = peer.pending.find('\n', start)) != std::string::npos;
           start = end + 1) {
        // A long line ends its connection however its pieces arrived.
        if (end - start >= kMaxMessageBytes) {
          start = peer.pending.size();
          peer.done = true;
          break;
        }
        const std::string_view line(peer.pending.data() + start, end - start);
        if (auto notification = decodeProcMessage(line)) {
          _handler(*notification);
        } else {
          ++_ignoredLines;
        }
      }
      peer.pending.erase(0, start);
      if (peer.done || peer.pending.size() >= kMaxMessageBytes) {
        ++_ignoredLines;
        peer.done = true;
      }
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      peer.done = true;  // a last line without its line feed is not a whole message
    }
  };

  for (;;) {
    std::vector<pollfd> fds;
    fds.push_back({_wakeFd, POLLIN, 0});
    fds.push_back({_listenFd, POLLIN, 0});
    for (const Peer& peer : peers) fds.push_back({peer.fd.get(), POLLIN, 0});
    // Woken in time for the earliest read time-out.
    int timeoutMs = -1;
    if (!peers.empty()) {
      auto first = peers.front().connected;
      for (const Peer& peer : peers) first = std::min(first, peer.connected);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          first + std::chrono::milliseconds(kPeerReadTimeoutMs) - Clock::now());
      timeoutMs = static_cast<int>(std::max<long long>(left.count(), 0) + 1);
    }
    const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
    if (ready < 0 && errno != EINTR) return;
    if (fds[0].revents) return;

    // In the order accepted, so lines from one utility keep the order they were sent in.
    auto now = Clock::now();
    for (std::size_t i = 0; i < peers.size(); ++i) {
      Peer& peer = peers[i];
      if (fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) readFrom(peer, now);
      if (!peer.done && now - peer.connected >= std::chrono::milliseconds(kPeerReadTimeoutMs)) {
        readFrom(peer, now);  // a line come in since the poll is still taken
        peer.done = true;
      }
    }
    std::erase_if(peers, [](const Peer& peer) { return peer.done; });

    if (fds[1].revents & POLLIN) {
      for (;;) {
        OwnedFd fd(::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd) break;
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
            peer.uid != ownUid) {
          ++_refusedPeers;
          consoleLine("refused a peer of another user");
          continue;
        }
        now = Clock::now();
        Peer added{std::move(fd), {}, now, now, false};
        // A sender writes its line right after connecting: most often it is already here.
        readFrom(added, now);
        if (added.done) continue;
        if (peers.size() >= kMaxPeers) {
          // The one heard from longest ago goes (the earliest connected among equals).
          auto idlest = std::min_element(peers.begin(), peers.end(),
                                         [](const Peer& a, const Peer& b) {
                                           return a.lastHeard < b.lastHeard;
                                         });
          // Its line may have come in since the poll: taken before the connection goes.
          readFrom(*idlest, now);
          peers.erase(idlest);
          ++_droppedPeers;
        }
        peers.push_back(std::move(added));
      }
    }
  }
}

bool sendProcMessage(const ProcNotification& notification, std::optional<fs::path> folder) {
  if (!folder) folder = procChannelFolder();
  if (!folder) return false;
  const fs::path path = *folder / kProcChannelName;
  const std::string line = encodeProcMessage(notification) + "\n";
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendRetryBoundMs);
  auto retry = [&] {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kSendRetryPauseMs));
    return true;
  };
  // A full queue at the server (EAGAIN) is waited out for a bounded time; no server at all
  // (ENOENT, ECONNREFUSED) drops the message at once. A server crowded by other clients may
  // close this connection before the line is in: its line feed is not, so nothing was taken,
  // and the whole line goes again on a new connection.
  for (int connection = 0;; ++connection) {
    OwnedFd fd;
    for (;;) {
      int error = 0;
      fd = connectTo(path, &error);
      if (fd) break;
      if (error != EAGAIN || !retry()) return false;
    }
    std::size_t sent = 0;
    bool closedByServer = false;
    while (sent < line.size()) {
      const ssize_t n =
          ::send(fd.get(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
      } else if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) {
        closedByServer = true;
        break;
      } else if ((n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) ||
                 !retry()) {
        return false;
      }
    }
    if (!closedByServer) break;
    if (connection == kSendReconnects || !retry()) return false;
  }
  return true;
}

}  // namespace platform
