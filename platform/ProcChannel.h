// The channel "VKRServerProcCommProtocol" on which Velflash and Velupdate report to Velmora:
// a Unix-domain socket of that name in the user's runtime folder, one text line per message.
// Velmora runs the server for its whole run; a utility sends each message on a connection of
// its own and never waits: with no server the message is lost, as the protocol allows.
//
// Only the user's own processes may talk to the server: the socket lives in a folder only the
// user can enter, and a peer whose user ID differs is refused all the same. A line longer
// than kMaxMessageBytes ends its connection, and a line that is none of the five messages is
// ignored. No client can hold up another: each has a short time from its connection to send
// its line, the number served at once is capped (a new client drops the idlest), and a
// sender waits out a full queue for a bounded time instead of losing its message.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace platform {

// The five messages of the protocol `VKRProcessCommunicationProtocol`.
enum class ProcMessage {
  ResultClientExecute,  // resultClientExecuteNotification: (ok)
  ResultFileDownload,   // resultFileDownloadNotification: (ok)
  ResultFirmDownload,   // resultFirmDownloadNotification: (ok)
  ResultFileUpdate,     // resultFileUpdateNotification: (ok)
  RequestShutDown,      // requestProcessShutDownNotification (ok is always true)
};

struct ProcNotification {
  ProcMessage message = ProcMessage::ResultClientExecute;
  bool ok = true;
  friend bool operator==(const ProcNotification&, const ProcNotification&) = default;
};

inline constexpr const char* kProcChannelName = "VKRServerProcCommProtocol";
// Longest line the server reads, its line feed included; every real message is far shorter.
inline constexpr std::size_t kMaxMessageBytes = 128;

// The line of a message, without its line feed: "resultFileDownloadNotification:YES",
// "requestProcessShutDownNotification".
std::string encodeProcMessage(const ProcNotification& notification);
// The message of a line (a trailing CR or LF allowed); none for anything else.
std::optional<ProcNotification> decodeProcMessage(std::string_view line);

// The folder that holds the socket: $XDG_RUNTIME_DIR when it is an absolute path to a folder
// of the user's own that nobody else may enter; otherwise "BRIVANT-<uid>" in $TMPDIR (or
// /tmp), created with mode 0700, refused (none) when it exists and is not such a folder.
std::optional<std::filesystem::path> procChannelFolder();

class ProcChannelServer {
public:
  // Called on the server's own thread, one message after another; the program hops to its
  // main thread with platform::MainThread.
  using Handler = std::function<void(const ProcNotification&)>;

  enum class Start {
    Listening,      // this server now serves the channel
    AlreadyServed,  // another live server has it (a second Velmora): left alone
    Failed,         // no safe folder, or the socket could not be made
  };

  explicit ProcChannelServer(Handler handler);
  // Stops the thread and removes the socket, when it is still this server's.
  ~ProcChannelServer();
  ProcChannelServer(const ProcChannelServer&) = delete;
  ProcChannelServer& operator=(const ProcChannelServer&) = delete;

  // Binds the socket in the folder (default procChannelFolder()) and starts serving. A socket
  // left by a server that has ended is replaced; one that answers is not touched.
  Start start(std::optional<std::filesystem::path> folder = std::nullopt);
  bool listening() const { return _thread.joinable(); }
  const std::filesystem::path& socketPath() const { return _socketPath; }

  // Peers refused for another user ID, and lines ignored (unknown or too long), so far.
  std::size_t refusedPeers() const { return _refusedPeers; }
  std::size_t ignoredLines() const { return _ignoredLines; }
  // Clients dropped to make room for a new one.
  std::size_t droppedPeers() const { return _droppedPeers; }

private:
  void run();

  Handler _handler;
  std::filesystem::path _socketPath;
  int _listenFd = -1;
  int _wakeFd = -1;
  unsigned long long _socketDevice = 0, _socketInode = 0;
  std::atomic<std::size_t> _refusedPeers{0}, _ignoredLines{0}, _droppedPeers{0};
  std::thread _thread;
};

// Sends one message to the server in the folder (default procChannelFolder()); it waits only
// while the server's queue is full or a crowded server closed on it before the line was in,
// for two seconds at most. True when it was handed to a live server, false when it was
// dropped.
bool sendProcMessage(const ProcNotification& notification,
                     std::optional<std::filesystem::path> folder = std::nullopt);

}  // namespace platform
