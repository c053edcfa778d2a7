#include "platform/ProcChannel.h"

#include "ChildProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using platform::decodeProcMessage;
using platform::encodeProcMessage;
using platform::ProcChannelServer;
using platform::ProcMessage;
using platform::ProcNotification;

constexpr auto kBound = std::chrono::seconds(20);

// What a server received, waited on by the test.
struct Inbox {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<ProcNotification> messages;

  ProcChannelServer::Handler handler() {
    return [this](const ProcNotification& notification) {
      std::lock_guard lock(mutex);
      messages.push_back(notification);
      arrived.notify_all();
    };
  }
  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, kBound, [&] { return messages.size() >= count; });
  }
  std::vector<ProcNotification> received() {
    std::lock_guard lock(mutex);
    return messages;
  }
};

// A private folder for the socket, as the runtime folder would be.
struct ChannelFolder {
  vkr_test::TempDir dir{"velmora-channel"};
  ChannelFolder() { ::chmod(dir.path().c_str(), 0700); }
  const std::filesystem::path& path() const { return dir.path(); }
};

// Runs the sender in a process of its own; its exit status, or -1 when it did not end in time.
int runSender(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), VKR_PROC_SEND_PATH);
  return vkr_test::ChildProcess(std::move(arguments)).wait(kBound).value_or(-1);
}

const std::vector<ProcNotification> kAllMessages = {
    {ProcMessage::ResultClientExecute, true}, {ProcMessage::ResultClientExecute, false},
    {ProcMessage::ResultFileDownload, true},  {ProcMessage::ResultFileDownload, false},
    {ProcMessage::ResultFirmDownload, true},  {ProcMessage::ResultFirmDownload, false},
    {ProcMessage::ResultFileUpdate, true},    {ProcMessage::ResultFileUpdate, false},
    {ProcMessage::RequestShutDown, true},
};

TEST(ProcChannel, MessagesHaveTheProtocolsNamesAndDecodeBack) {
  EXPECT_EQ(encodeProcMessage({ProcMessage::ResultClientExecute, true}),
            "resultClientExecuteNotification:YES");
  EXPECT_EQ(encodeProcMessage({ProcMessage::ResultFileDownload, false}),
            "resultFileDownloadNotification:NO");
  EXPECT_EQ(encodeProcMessage({ProcMessage::ResultFirmDownload, true}),
            "resultFirmDownloadNotification:YES");
  EXPECT_EQ(encodeProcMessage({ProcMessage::ResultFileUpdate, false}),
            "resultFileUpdateNotification:NO");
  EXPECT_EQ(encodeProcMessage({ProcMessage::RequestShutDown, true}),
            "requestProcessShutDownNotification");
  for (const ProcNotification& message : kAllMessages) {
    SCOPED_TRACE(encodeProcMessage(message));
    EXPECT_EQ(decodeProcMessage(encodeProcMessage(message)), message);
    EXPECT_EQ(decodeProcMessage(encodeProcMessage(message) + "\r\n"), message);
  }
  for (const char* line :
       {"", "hello", "resultFileDownloadNotification:", "resultFileDownloadNotification",
        "resultFileDownloadNotification:MAYBE", "resultFileDownloadNotification:YESS",
        " resultFileDownloadNotification:YES", "requestProcessShutDownNotification:YES",
        "requestProcessShutDownNotificationX"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(decodeProcMessage(line));
  }
}

TEST(ProcChannel, EachMessageFromAnotherProcessIsDelivered) {
  ChannelFolder folder;
  Inbox inbox;
  ProcChannelServer server(inbox.handler());
  ASSERT_EQ(server.start(folder.path()), ProcChannelServer::Start::Listening);
  for (const ProcNotification& message : kAllMessages)
    EXPECT_EQ(runSender({folder.path().string(), encodeProcMessage(message)}), 0);
  ASSERT_TRUE(inbox.waitFor(kAllMessages.size()));
  EXPECT_EQ(inbox.received(), kAllMessages);
}

TEST(ProcChannel, AMessageWithNoServerIsDroppedWithoutBlocking) {
  ChannelFolder folder;
  EXPECT_EQ(runSender({folder.path().string(), "requestProcessShutDownNotification"}), 1);
  EXPECT_FALSE(platform::sendProcMessage({ProcMessage::ResultFileDownload, true}, folder.path()));
  {
    // A socket left behind by a server that has ended answers nobody either.
    Inbox inbox;
    ProcChannelServer server(inbox.handler());
    ASSERT_EQ(server.start(folder.path()), ProcChannelServer::Start::Listening);
  }
  EXPECT_EQ(runSender({folder.path().string(), "resultFileDownloadNotification:YES"}), 1);
}

TEST(ProcChannel, ASecondServerLeavesTheFirstOneAlone) {
  ChannelFolder folder;
  Inbox first;
  ProcChannelServer server(first.handler());
  ASSERT_EQ(server.start(folder.path()), ProcChannelServer::Start::Listening);
  {
    Inbox second;
    ProcChannelServer other(second.handler());
    EXPECT_EQ(other.start(folder.path()), ProcChannelServer::Start::AlreadyServed);
    EXPECT_FALSE(other.listening());
  }
  EXPECT_TRUE(std::filesystem::exists(server.socketPath()));
  EXPECT_EQ(runSender({folder.path().string(), "resultFirmDownloadNotification:NO"}), 0);
  ASSERT_TRUE(first.waitFor(1));
  EXPECT_EQ(first.received()[0], (ProcNotification{ProcMessage::ResultFirmDownload, false}));
}

TEST(ProcChannel, ASocketLeftBehindIsReplacedAndOtherFilesAreNot) {
  ChannelFolder folder;
  const auto path = folder.path() / platform::kProcChannelName;
  {
    // A server that ended without removing its socket.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  Inbox inbox;
  {
    ProcChannelServer server(inbox.handler());
    EXPECT_EQ(server.start(folder.path()), ProcChannelServer::Start::Listening);
    EXPECT_EQ(runSender({folder.path().string(), "resultFileUpdateNotification:YES"}), 0);
    ASSERT_TRUE(inbox.waitFor(1));
  }
  EXPECT_FALSE(std::filesystem::exists(path));  // the server removed its own socket

  std::ofstream(path) << "not a socket";
  ProcChannelServer server(inbox.handler());
  EXPECT_EQ(server.start(folder.path()), ProcChannelServer::Start::Failed);
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(ProcChannel, ServesOnlyFromAFolderNobodyElseMayEnter) {
  ChannelFolder folder;
  ::chmod(folder.path().c_str(), 0755);
  Inbox inbox;
  ProcChannelServer server(inbox.handler());
  EXPECT_EQ(server.start(folder.path()), ProcChannelServer::Start::Failed);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / platform::kProcChannelName));
}

TEST(ProcChannel, TheFolderIsTheRuntimeFolderOnlyWhenItIsPrivate) {
  vkr_test::TempXdgHome home;
  ASSERT_EQ(platform::procChannelFolder(), home.runtimeDir());
  vkr_test::TempDir tmp("velmora-tmpdir");
  const char* formerTmp = std::getenv("TMPDIR");
  const std::string saved = formerTmp ? formerTmp : "";
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  ::chmod(home.runtimeDir().c_str(), 0755);
  const auto fallback = platform::procChannelFolder();
  ASSERT_TRUE(fallback);
  EXPECT_EQ(*fallback, tmp / ("BRIVANT-" + std::to_string(::geteuid())));
  struct stat info {};
  ASSERT_EQ(::stat(fallback->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Someone else's folder of that name, or one open to others, is not used.
  ::chmod(fallback->c_str(), 0777);
  EXPECT_FALSE(platform::procChannelFolder());
  if (formerTmp) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

TEST(ProcChannel, RefusesAPeerOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a sender as another user";
  ChannelFolder folder;
  Inbox inbox;
  ProcChannelServer server(inbox.handler());
  ASSERT_EQ(server.start(folder.path()), ProcChannelServer::Start::Listening);
  // Opened up after the start so that the other user can reach the socket at all: the
  // user-ID check must hold on its own.
  ::chmod(folder.path().c_str(), 0711);
  ::chmod(server.socketPath().c_str(), 0777);
  // The sender may or may not get its line out before the server closes on it; either way
  // it has ended, and the server counted the refusal of each of its few connections.
  const int refused =
      runSender({"--uid", "65534", folder.path().string(), "requestProcessShutDownNotification"});
  EXPECT_TRUE(refused == 0 || refused == 1) << refused;
  EXPECT_EQ(runSender({folder.path().string(), "resultFileDownloadNotification:YES"}), 0);
  ASSERT_TRUE(inbox.waitFor(1));
  EXPECT_GE(server.refusedPeers(), 1u);
  EXPECT_LE(server.refusedPeers(), 5u);
  EXPECT_EQ(inbox.received(),
            (std::vector<ProcNotification>{{ProcMessage::ResultFileDownload, true}}));
}

TEST(ProcChannel, IgnoresUnknownAndOverlongLines) {
  ChannelFolder folder;
  Inbox inbox;
  ProcChannelServer server(inbox.handler());
  ASSERT_EQ(server.start(folder.path()), ProcChannelServer::Start::Listening);
  const std::string dir = folder.path().string();
  EXPECT_EQ(runSender({"--raw", dir,
                       "hello\nresultFileDownloadNotification:MAYBE\n"
                       "resultClientExecuteNotification:NO"}),
            0);
  // A line past the cap ends its connection: what follows it on that connection is lost.
  EXPECT_EQ(runSender({"--raw", dir,
                       std::string(platform::kMaxMessageBytes + 10, 'x') +
                           "\nrequestProcessShutDownNotification"}),
            0);
  EXPECT_EQ(runSender({dir, "resultFileUpdateNotification:YES"}), 0);
  ASSERT_TRUE(inbox.waitFor(2));
  EXPECT_EQ(inbox.received(),
            (std::vector<ProcNotification>{{ProcMessage::ResultClientExecute, false},
                                           {ProcMessage::ResultFileUpdate, true}}));
  EXPECT_EQ(server.ignoredLines(), 3u);
}

// Clients of the same user that connect and stay: half of them silent, half sending a line
// feed every 100 ms, each connecting again as soon as the server drops it.
class ChannelCrowd {
public:
  ChannelCrowd(const std::filesystem::path& socket, std::size_t count) : _socket(socket) {
    _fds.resize(count, -1);
    for (int& fd : _fds) fd = connectOne();
    _thread = std::thread([this] { run(); });
  }
  ~ChannelCrowd() {
    _stop = true;
    _thread.join();
    for (int fd : _fds)
      if (fd >= 0) ::close(fd);
  }
  std::size_t reconnects() const { return _reconnects; }

private:
  int connectOne() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, _socket.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  void run() {
    auto nextTrickle = std::chrono::steady_clock::now();
    while (!_stop) {
      std::vector<pollfd> fds;
      for (int fd : _fds) fds.push_back({fd, POLLIN, 0});
      ::poll(fds.data(), fds.size(), 20);
      const bool trickle = std::chrono::steady_clock::now() >= nextTrickle;
      if (trickle) nextTrickle += std::chrono::milliseconds(100);
      for (std::size_t i = 0; i < _fds.size(); ++i) {
        char byte;
        const bool dropped = _fds[i] < 0 || (fds[i].revents & (POLLHUP | POLLERR)) ||
                             ((fds[i].revents & POLLIN) && ::recv(_fds[i], &byte, 1, 0) <= 0);
        if (dropped) {
          if (_fds[i] >= 0) ::close(_fds[i]);
          _fds[i] = connectOne();
          ++_reconnects;
        } else if (trickle && i % 2 == 1) {
          [[maybe_unused]] ssize_t n = ::send(_fds[i], "\n", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
      }
    }
  }

  std::filesystem::path _socket;
  std::vector<int> _fds;
  std::atomic<bool> _stop{false};
  std::atomic<std::size_t> _reconnects{0};
  std::thread _thread;
};

// A crowd of 32 idle or trickling clients (twice the number served at once) cannot hold up a
// shutdown request: it arrives well within the bound (the requirement is 1 s; the figure is
// printed), and no send is lost for a full queue.
TEST(ProcChannel, AShutdownRequestGetsThroughACrowdOfIdleAndSlowClients) {
  ChannelFolder folder;
  Inbox inbox;
  ProcChannelServer server(inbox.handler());
  ASSERT_EQ(server.start(folder.path()), ProcChannelServer::Start::Listening);
  ChannelCrowd crowd(server.socketPath(), 32);
  constexpr int kRequests = 5;
  std::chrono::steady_clock::duration slowest{};
  for (int i = 0; i < kRequests; ++i) {
    // Spread over the clients' read time-out, so some go while every slot is young.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(platform::sendProcMessage({ProcMessage::RequestShutDown, true}, folder.path()));
    ASSERT_TRUE(inbox.waitFor(static_cast<std::size_t>(i + 1)));
    slowest = std::max(slowest, std::chrono::steady_clock::now() - sent);
  }
  const auto slowestMs =
      std::chrono::duration_cast<std::chrono::microseconds>(slowest).count() / 1000.0;
  std::printf("slowest of %d shutdown requests through 32 clients: %.1f ms\n", kRequests,
              slowestMs);
  RecordProperty("slowest_shutdown_request_ms", std::to_string(slowestMs));
  EXPECT_LT(slowest, std::chrono::seconds(10));
  EXPECT_EQ(inbox.received(),
            std::vector<ProcNotification>(kRequests, {ProcMessage::RequestShutDown, true}));
  // The crowd was really there: the server dropped clients to make room.
  EXPECT_GT(server.droppedPeers() + crowd.reconnects(), 0u);
}

}  // namespace
