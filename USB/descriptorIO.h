// Waiting and writing on a device descriptor, shared by the two transports: readers wait in
// poll on the descriptor and a stop signal (never spin), and writes wait a bounded time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/OwnedFd.h"

namespace descriptorIO {

enum class ReaderEnd { Stopped, DeviceGone };

// Reads until the stop signal fires or keepGoing answers false (Stopped), or until the device
// ends: end of file, an I/O error or a hang-up (DeviceGone). Every chunk read goes to onData.
ReaderEnd readUntilStopped(int fd, int stop, std::size_t chunkSize,
                           const std::function<bool()>& keepGoing,
                           const std::function<void(const std::uint8_t*, std::size_t)>& onData);

// Writes the bytes, waiting at most `limit` for room. With wholeOnly a short write fails
// (an output report never goes out in pieces).
bool writeBounded(int fd, const std::uint8_t* data, std::size_t length,
                  std::chrono::duration<double> limit, bool wholeOnly);

// A non-blocking event descriptor for stop signals, and its signal.
platform::OwnedFd makeStopEvent();
void signalStop(const platform::OwnedFd& event);

}  // namespace descriptorIO
