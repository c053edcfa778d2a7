// Any bytes as what a meter answers: a scripted meter on the in-process HID link or on a
// pseudo-terminal answers each command with the next reply of the input, and the command
// layer identifies the meter and reads its version, names, a slot and its settings. Replies
// cut short, too long, of the wrong letter or of garbage must end as failed reads, never
// as reads past a buffer.
//
// Input: byte 0 chooses the link (bit 0: serial) and the model the image claims (bits 1-2);
// then records, one a reply: a head byte and its bytes. A head below 0x80 gives up to 5
// bytes after the command's own letter, as a meter's reply starts; a head of 0x80 or more
// gives (head & 0x3F) raw bytes. When the records run out the meter stays silent.
#include "../USB/LinkRig.h"
#include "FuzzSupport.h"
#include "USB/meterProtocol.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using linkrig::Seconds;

// The replies of the current input, taken one a command by either link's server.
class Script {
public:
  void set(const std::uint8_t* data, std::size_t size) {
    std::lock_guard lock(_lock);
    _replies.clear();
    for (std::size_t at = 0; at < size;) {
      const std::uint8_t head = data[at++];
      const bool raw = head & 0x80;
      const std::size_t count =
          std::min<std::size_t>(raw ? (head & 0x3F) : std::min(head, std::uint8_t{5}), size - at);
      _replies.push_back({raw, std::string(reinterpret_cast<const char*>(data + at), count)});
      at += count;
    }
  }
  // The reply to a command, or none when the input has no more.
  std::optional<std::string> next(const std::string& command) {
    std::lock_guard lock(_lock);
    if (_replies.empty()) return std::nullopt;
    auto [raw, bytes] = _replies.front();
    _replies.pop_front();
    if (raw || command.empty()) return bytes;
    return command.substr(0, 1) + bytes;
  }
  bool exhausted() {
    std::lock_guard lock(_lock);
    return _replies.empty();
  }

private:
  std::mutex _lock;
  std::deque<std::pair<bool, std::string>> _replies;
};

Script g_script;

// A HID meter whose each output report is answered from the script.
class ScriptedHidMeter {
public:
  explicit ScriptedHidMeter(platform::InProcessHidManager& manager) : _manager(manager) {
    _handle = manager.attach(metersim::HidEndpoint::meterProperties(),
                             [this](platform::OwnedFd fd) { return accept(std::move(fd)); });
  }
  ~ScriptedHidMeter() {
    _manager.detach(_handle);
    for (auto& t : _threads) t.join();
  }

private:
  bool accept(platform::OwnedFd fd) {
    _threads.emplace_back([fd = std::move(fd)]() mutable {
      std::uint8_t report[meterProtocol::kOutputReportBufferSize + 1];
      for (;;) {
        pollfd p{fd.get(), POLLIN, 0};
        if (::poll(&p, 1, -1) <= 0 || !(p.revents & POLLIN)) return;
        const ssize_t n = ::recv(fd.get(), report, sizeof report, 0);
        if (n <= 0) return;
        const std::string command(reinterpret_cast<const char*>(report + 1),
                                  static_cast<std::size_t>(n) - 1);
        const auto reply = g_script.next(command);
        if (!reply) continue;
        const std::string out = std::string(1, '\x01') + *reply;
        ::send(fd.get(), out.data(), out.size(), MSG_NOSIGNAL);
      }
    });
    return true;
  }
  platform::InProcessHidManager& _manager;
  std::uint64_t _handle = 0;
  std::vector<std::thread> _threads;
};

// A serial meter on a pseudo-terminal: every burst of command bytes gets the next reply.
class ScriptedSerialMeter {
public:
  explicit ScriptedSerialMeter(const std::filesystem::path& link) : _link(link) {
    _master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (_master < 0 || ::grantpt(_master) != 0 || ::unlockpt(_master) != 0) std::abort();
    termios t{};
    ::tcgetattr(_master, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(_master, TCSANOW, &t);
    std::filesystem::create_symlink(::ptsname(_master), link);
    ::pipe2(_stop, O_CLOEXEC);
    _thread = std::thread([this] { serve(); });
  }
  ~ScriptedSerialMeter() {
    ::write(_stop[1], "x", 1);
    _thread.join();
    std::error_code ec;
    std::filesystem::remove(_link, ec);
    ::close(_master);
    ::close(_stop[0]);
    ::close(_stop[1]);
  }

private:
  void serve() {
    char chunk[512];
    for (;;) {
      pollfd p[2] = {{_master, POLLIN, 0}, {_stop[0], POLLIN, 0}};
      if (::poll(p, 2, -1) < 0) continue;
      if (p[1].revents) return;
      if (!(p[0].revents & POLLIN)) continue;
      const ssize_t n = ::read(_master, chunk, sizeof chunk);
      if (n <= 0) continue;
      const auto reply = g_script.next(std::string(chunk, static_cast<std::size_t>(n)));
      if (reply && !reply->empty()) ::write(_master, reply->data(), reply->size());
    }
  }
  std::filesystem::path _link;
  int _master = -1;
  int _stop[2] = {-1, -1};
  std::thread _thread;
};

// The link and its timing, made once: a silent meter ends an exchange after a few
// milliseconds.
struct Link {
  Link()
      : folder("vkr-replies-fuzz"),
        serial(linkrig::fastSerial(Seconds{0.005})),
        hid(hidManager, linkrig::fastHid(Seconds{0.005})),
        stream(serial, hid, options(folder.path())) {
    stream.setMediaData(&image);
    stream.setProgressInstances(&progress);
  }
  static deviceDataStream::Options options(const std::filesystem::path& dev) {
    auto o = linkrig::fastOptions(dev);
    o.timing.lateReplyGrace = Seconds{0.002};
    o.timing.commitPollLimit = Seconds{0.02};
    o.timing.busyRetryLimit = Seconds{0.02};
    o.timing.radioUnknownLimit = Seconds{0.02};
    return o;
  }
  fuzz_support::RunFolder folder;
  platform::InProcessHidManager hidManager;
  usbSerialDriver serial;
  HIDDriver hid;
  linkrig::FakeMeterImage image;
  linkrig::RecordingProgress progress;
  deviceDataStream stream;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Link link;
  if (size == 0) return 0;
  const bool serial = data[0] & 1;
  static const std::int32_t kModelTypes[] = {0, 1, 2, 3};
  link.image.modelType = kModelTypes[(data[0] >> 1) & 3];
  link.image.setFirmWareVersion("17");
  g_script.set(data + 1, size - 1);
  {
    std::optional<ScriptedHidMeter> hidMeter;
    std::optional<ScriptedSerialMeter> serialMeter;
    if (serial)
      serialMeter.emplace(link.folder.path() / linkrig::kLinkName);
    else
      hidMeter.emplace(link.hidManager);
    std::uint64_t count = 0;
    std::string text;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[1340 + 64] = {};
    // The meter of the input before is gone: the first check forgets it, the second finds
    // this input's meter.
    const bool found = link.stream.deviseOpenCheck(&count) || link.stream.deviseOpenCheck(&count);
    if (found && link.stream.deviseOpen()) {
      // Each read goes on whatever the one before answered, while replies are left.
      auto more = [] { return !g_script.exhausted(); };
      link.stream.getMeterID(text);
      if (more()) link.stream.getVersion(text);
      if (more()) link.stream.getBStruct(text);
      if (more()) link.stream.getCStructCameraName(text, 1);
      if (more()) link.stream.getCStructCameraData(bytes, 1);
      if (more()) link.stream.sendProfileSettingGetProfileData("W00101", buffer);
      if (more()) link.stream.getCustomSetting(bytes);
      if (more()) link.stream.getUserSetting(bytes);
    }
    link.stream.deviseClose();
  }
  return 0;
}
