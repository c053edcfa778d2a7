#include "usbSerialDriver.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "LinkClock.h"
#include "descriptorIO.h"

namespace {
// Bytes taken from the port per read; replies are six bytes, so one read takes a reply whole.
constexpr std::size_t kReadChunk = 256;
// How long a close waits for written output to leave; a meter that takes no more bytes must
// not keep the close (and the thread that asked for it) waiting for ever.
constexpr std::chrono::milliseconds kCloseDrainLimit{500};
constexpr std::chrono::milliseconds kCloseDrainStep{10};

void drainOutput(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kCloseDrainLimit;
  int pending = 0;
  while (::ioctl(fd, TIOCOUTQ, &pending) == 0 && pending > 0 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(kCloseDrainStep);
}

// Gives the port back as it was found. The exclusive flag belongs to the terminal, not to our
// descriptor: it outlives our close for as long as anyone else (the meter's own side, another
// program) holds the terminal open, and then shuts every later open out but an
// administrator's. So it is cleared here, with the lock, before the descriptor goes.
void releasePort(int fd, const termios& saved) {
  ::tcsetattr(fd, TCSANOW, &saved);
  ::ioctl(fd, TIOCNXCL);
  ::flock(fd, LOCK_UN);
}
}  // namespace

usbSerialDriver::usbSerialDriver() : usbSerialDriver(Timing{}) {}

usbSerialDriver::usbSerialDriver(Timing timing) : _timing(timing) {
  awakeFromNib();
}

usbSerialDriver::~usbSerialDriver() {
  closeUsbSerial();
}

void usbSerialDriver::awakeFromNib() {
  reciveLoop = false;
  bReadThreadEndRequest = false;
  bReadThreadActive = false;
}

bool usbSerialDriver::driverUsbSerialCheck(const std::optional<std::string>& path) {
  std::error_code ec;
  return path && !path->empty() && std::filesystem::exists(*path, ec);
}

bool usbSerialDriver::openUsbSerial(const std::string& path) {
  std::lock_guard oc(_openCloseLock);
  {
    // The meter images share one link and each keeps its own idea of whether it is open:
    // an image that counts it closed opens it while another holds it. That open is the link
    // already there, as on the HID transport; another device is refused.
    std::lock_guard fdLock(_fdLock);
    if (fFileDescriptor) {
      std::lock_guard buf(lockReciveData);
      return _linkOpen && targetDriverName == path;
    }
  }
  if (_reader.joinable()) _reader.join();  // a reader that ended when its meter went away
  platform::OwnedFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return false;
  // Exclusive use: the lock keeps out a second open from a process that TIOCEXCL lets through
  // (one with administrator rights); TIOCEXCL keeps out other programs. The lock comes first,
  // so that an open that loses it never touches the exclusive flag of its holder.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  termios saved{};
  if (::tcgetattr(fd.get(), &saved) != 0) return false;
  if (::ioctl(fd.get(), TIOCEXCL) != 0) return false;

  // Fully raw: no CR/LF translation, no XON/XOFF flow control (an XOFF byte from the meter
  // must not stop our output), no parity marks or stripping, receiver on, 8 data bits,
  // modem lines ignored, no echo, no canonical input, no signals.
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | IMAXBEL | INPCK | IUCLC);
  raw.c_oflag = 0;
  raw.c_cflag = CS8 | CLOCAL | CREAD;
  raw.c_lflag = 0;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcflush(fd.get(), TCIFLUSH);
  platform::OwnedFd stop;
  if (::cfsetispeed(&raw, kSpeed) != 0 || ::cfsetospeed(&raw, kSpeed) != 0 ||
      ::tcsetattr(fd.get(), TCSANOW, &raw) != 0 || !(stop = descriptorIO::makeStopEvent())) {
    releasePort(fd.get(), saved);
    return false;
  }
  // The descriptor stays non-blocking: the reader waits in poll and writes are bounded.
  {
    std::lock_guard buf(lockReciveData);
    targetDriverName = path;
    sReciveData.clear();
    _linkOpen = true;
  }
  {
    std::lock_guard fdLock(_fdLock);
    fSavedSerialPortState = saved;
    fFileDescriptor = std::move(fd);
  }
  _stopEvent = std::move(stop);
  reciveLoop = true;
  bReadThreadEndRequest = false;
  accsessLoadDataSize = 0;
  accsessSaveDataSize = 0;
  bReadThreadActive = true;
  _reader = std::thread([this] { deviceReadThread(); });
  return true;
}

void usbSerialDriver::deviceReadThread() {
  int fd;
  {
    std::lock_guard fdLock(_fdLock);
    fd = fFileDescriptor.get();
  }
  const bool lost = descriptorIO::readUntilStopped(
                        fd, _stopEvent.get(), kReadChunk,
                        [this] { return reciveLoop.load() && !bReadThreadEndRequest.load(); },
                        [this](const std::uint8_t* bytes, std::size_t n) {
                          std::lock_guard buf(lockReciveData);
                          sReciveData.insert(sReciveData.end(), bytes, bytes + n);
                          _accsessReceiveDataSize += n;
                          _received.notify_all();
                        }) == descriptorIO::ReaderEnd::DeviceGone;
  if (lost) {
    // Close the link here, so the exclusive use ends and waiting receives end at once.
    {
      std::lock_guard fdLock(_fdLock);
      if (fFileDescriptor) {
        releasePort(fFileDescriptor.get(), fSavedSerialPortState);
        fFileDescriptor.reset();
      }
    }
  }
  std::lock_guard buf(lockReciveData);
  bReadThreadActive = false;
  if (lost) _linkOpen = false;
  _received.notify_all();
}

bool usbSerialDriver::waitForReaderEnd(std::chrono::duration<double> limit) const {
  std::unique_lock buf(lockReciveData);
  return _received.wait_for(buf, limit, [&] { return !bReadThreadActive.load(); });
}

void usbSerialDriver::closeUsbSerial() {
  std::lock_guard oc(_openCloseLock);
  reciveLoop = false;
  bReadThreadEndRequest = true;
  descriptorIO::signalStop(_stopEvent);
  if (_reader.joinable()) _reader.join();
  _stopEvent.reset();
  {
    std::lock_guard fdLock(_fdLock);
    if (fFileDescriptor) {
      drainOutput(fFileDescriptor.get());
      releasePort(fFileDescriptor.get(), fSavedSerialPortState);
      fFileDescriptor.reset();
    }
  }
  {
    std::lock_guard buf(lockReciveData);
    sReciveData.clear();
    _linkOpen = false;
    targetDriverName.clear();
    _received.notify_all();
  }
  accsessLoadDataSize = 0;
  accsessSaveDataSize = 0;
}

bool usbSerialDriver::serialSend(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (c >= 0x80) return false;  // commands are ASCII
  std::lock_guard fdLock(_fdLock);
  if (!fFileDescriptor) return false;
  if (!descriptorIO::writeBounded(fFileDescriptor.get(),
                                  reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                  _timing.writeTimeout, false))
    return false;
  accsessSaveDataSize += static_cast<std::int64_t>(text.size());
  _accsessWriteDataSize += text.size();
  return true;
}

std::optional<std::vector<std::uint8_t>> usbSerialDriver::serialReciveData(std::int32_t n) {
  return serialReciveData(n, _timing.receiveTimeout);
}

std::optional<std::vector<std::uint8_t>> usbSerialDriver::serialReciveData(
    std::int32_t n, std::chrono::duration<double> timeout) {
  if (n < 0) return std::nullopt;
  const std::size_t want = static_cast<std::size_t>(n);
  LinkClock& clock = LinkClock::current();
  const auto deadline = clock.now() + LinkClock::span(timeout);
  const auto slice = LinkClock::span(_timing.presenceCheckInterval);
  std::unique_lock buf(lockReciveData);
  if (!_linkOpen && sReciveData.size() < want) return std::nullopt;
  const std::string path = targetDriverName;
  for (;;) {
    if (sReciveData.size() >= want) {
      std::vector<std::uint8_t> reply(sReciveData.begin(), sReciveData.begin() + want);
      sReciveData.erase(sReciveData.begin(), sReciveData.begin() + want);
      accsessLoadDataSize += n;
      return reply;
    }
    if (!_linkOpen) return std::nullopt;
    const auto now = clock.now();
    if (now >= deadline) return std::nullopt;
    // The meter was unplugged: its device entry is gone.
    buf.unlock();
    const bool present = driverUsbSerialCheck(path);
    buf.lock();
    if (!present) return std::nullopt;
    clock.waitUntil(_received, buf, std::min(deadline, now + slice),
                    [&] { return sReciveData.size() >= want || !_linkOpen; });
  }
}

std::optional<std::string> usbSerialDriver::serialReciveStr(std::int32_t n) {
  auto bytes = serialReciveData(n);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

bool usbSerialDriver::getOpenStauts() const {
  std::lock_guard fdLock(_fdLock);
  return fFileDescriptor.valid();
}

void usbSerialDriver::getAccsessLen(std::int64_t* loadSize, std::int64_t* saveSize) const {
  if (loadSize) *loadSize = accsessLoadDataSize;
  if (saveSize) *saveSize = accsessSaveDataSize;
}

void usbSerialDriver::discardReceived() {
  std::lock_guard buf(lockReciveData);
  sReciveData.clear();
}

bool usbSerialDriver::terminalSettings(termios& settings) const {
  std::lock_guard fdLock(_fdLock);
  return fFileDescriptor && ::tcgetattr(fFileDescriptor.get(), &settings) == 0;
}
