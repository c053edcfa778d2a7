// The fuzz input as a file, for readers that take paths: the bytes go into an anonymous
// in-memory file that is reached by its /proc path.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

class MemoryFileInput {
public:
  MemoryFileInput() : m_fd(memfd_create("fuzz-input", MFD_CLOEXEC)) {
    if (m_fd < 0) std::abort();
    m_path = "/proc/self/fd/" + std::to_string(m_fd);
  }
  MemoryFileInput(const MemoryFileInput&) = delete;
  MemoryFileInput& operator=(const MemoryFileInput&) = delete;
  ~MemoryFileInput() { close(m_fd); }

  // Replaces the content with the bytes; answers the path of the file.
  const std::string& fill(const std::uint8_t* data, std::size_t size) {
    if (ftruncate(m_fd, 0) != 0) std::abort();
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = pwrite(m_fd, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
    return m_path;
  }
  const std::string& path() const { return m_path; }

private:
  int m_fd;
  std::string m_path;
};
