/*
 * Waits on descriptors with poll, so a reader sleeps until data, a stop or a hang-up, and a writer
 * sleeps until there is room or its deadline passes. Deadlines here run on steady_clock, not on
 * LinkClock.
 */
#include "descriptorIO.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace descriptorIO {

ReaderEnd readUntilStopped(int fd, int stop, std::size_t chunkSize,
                           const std::function<bool()>& keepGoing,
                           const std::function<void(const std::uint8_t*, std::size_t)>& onData) {
  std::vector<std::uint8_t> chunk(chunkSize);
  while (keepGoing()) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return ReaderEnd::DeviceGone;
    }
    // Tested before the data, so a device that sends without pause can't delay a close. The event
    // is not read, so it stays signalled.
    if (fds[1].revents) return ReaderEnd::Stopped;
    // Read before hang-up is considered, so bytes still queued when the device went away are
    // delivered first.
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(fd, chunk.data(), chunk.size());
      if (n > 0) {
        onData(chunk.data(), static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
      return ReaderEnd::DeviceGone;
    }
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return ReaderEnd::DeviceGone;
  }
  return ReaderEnd::Stopped;
}

bool writeBounded(int fd, const std::uint8_t* data, std::size_t length,
                  std::chrono::duration<double> limit, bool wholeOnly) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd, data + done, length - done);
    if (n > 0) {
      if (wholeOnly && static_cast<std::size_t>(n) != length) return false;
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    // Rounded down to whole milliseconds, so 0.9 ms left counts as 0 and ends the write as timed
    // out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
  }
  return true;
}

platform::OwnedFd makeStopEvent() {
  // Non-blocking, so signalStop can't hang in its write.
  return platform::OwnedFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
}

void signalStop(const platform::OwnedFd& event) {
  if (!event) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(event.get(), &one, sizeof one);
}

}  // namespace descriptorIO
