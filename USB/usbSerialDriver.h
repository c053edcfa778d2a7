// The USB serial transport: opens a meter's serial device for exclusive use, fully raw at
// 115200 baud, runs one reader thread that moves received bytes into a receive buffer,
// writes commands as plain ASCII bytes and hands out replies of a fixed length. On close it
// puts the port's settings back as it found them and gives up its exclusive use, so the next
// open is not shut out. It knows nothing of the meter's commands.
#pragma once

#include <termios.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/OwnedFd.h"

class usbSerialDriver {
public:
  struct Timing {
    std::chrono::duration<double> receiveTimeout{10.0};
    // How often a waiting receive looks whether the device entry is still there.
    std::chrono::duration<double> presenceCheckInterval{0.05};
    // A write that finds no room for this long fails.
    std::chrono::duration<double> writeTimeout{10.0};
  };
  static constexpr speed_t kSpeed = B115200;

  usbSerialDriver();
  explicit usbSerialDriver(Timing timing);
  ~usbSerialDriver();
  usbSerialDriver(const usbSerialDriver&) = delete;
  usbSerialDriver& operator=(const usbSerialDriver&) = delete;

  void awakeFromNib();
  static bool driverUsbSerialCheck(const std::optional<std::string>& path);
  bool openUsbSerial(const std::string& path);
  void closeUsbSerial();
  bool serialSend(const std::string& text);
  std::optional<std::vector<std::uint8_t>> serialReciveData(std::int32_t n);
  std::optional<std::vector<std::uint8_t>> serialReciveData(std::int32_t n,
                                                            std::chrono::duration<double> timeout);
  std::optional<std::string> serialReciveStr(std::int32_t n);
  bool getOpenStauts() const;
  void getAccsessLen(std::int64_t* loadSize, std::int64_t* saveSize) const;
  // Bytes written to the port and bytes the reader has put into the receive buffer, over the
  // driver's life (for tests and statistics; never reset).
  std::uint64_t accsessWriteDataSize() const { return _accsessWriteDataSize.load(); }
  std::uint64_t accsessReceiveDataSize() const { return _accsessReceiveDataSize.load(); }

  // Drops every received byte that nobody took.
  void discardReceived();
  bool readerRunning() const { return bReadThreadActive.load(); }
  // Waits until the reader thread has ended; false after the limit.
  bool waitForReaderEnd(std::chrono::duration<double> limit) const;
  // The settings the open port runs with; false when closed.
  bool terminalSettings(termios& settings) const;

private:
  void deviceReadThread();

  Timing _timing;
  std::mutex _openCloseLock;  // one open or close at a time

  mutable std::mutex _fdLock;  // guards the descriptor against the reader's close
  platform::OwnedFd fFileDescriptor;
  termios fSavedSerialPortState{};
  platform::OwnedFd _stopEvent;
  std::thread _reader;

  std::atomic<bool> reciveLoop{false};
  std::atomic<bool> bReadThreadEndRequest{false};
  std::atomic<bool> bReadThreadActive{false};

  mutable std::mutex lockReciveData;
  // With lockReciveData: bytes came, the link ended or the reader finished.
  mutable std::condition_variable _received;
  std::vector<std::uint8_t> sReciveData;
  bool _linkOpen = false;
  std::string targetDriverName;

  std::atomic<std::int64_t> accsessLoadDataSize{0};
  std::atomic<std::int64_t> accsessSaveDataSize{0};
  std::atomic<std::uint64_t> _accsessWriteDataSize{0};
  std::atomic<std::uint64_t> _accsessReceiveDataSize{0};
};
