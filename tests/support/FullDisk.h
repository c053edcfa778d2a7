// A disk that is full after a given number of bytes per file, for the length of a scope: the
// process's file size limit, with the signal that exceeding it raises ignored, so that a
// write past the limit fails with EFBIG as on a full disk.
#pragma once

#include <csignal>

#include <sys/resource.h>

namespace vkr_test {

class FullDisk {
public:
  explicit FullDisk(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &_saved);
    _handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = _saved;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &_saved);
    std::signal(SIGXFSZ, _handler);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

private:
  rlimit _saved{};
  void (*_handler)(int) = nullptr;
};

}  // namespace vkr_test
