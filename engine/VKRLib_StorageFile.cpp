#include "VKRLib_StorageFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <climits>
#include <cmath>
#include <fcntl.h>
#include <type_traits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The largest mantissa magnitude an FLT64 holds: 14 decimal digits.
constexpr std::uint64_t kFlt64MaxMagnitude = 99999999999999ULL;
constexpr double kFlt64Scale = 1e14;
constexpr std::uint64_t kFlt64SignBit = 1ULL << 47;

bool IsValidMode(int mode) {
  return mode == VKRLIB_OPENPERM_READ || mode == VKRLIB_OPENPERM_READWRITE ||
         mode == VKRLIB_OPENPERM_WRITE;
}

std::uint64_t LittleEndian(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// Within this range of exponents a mantissa of the format (below 1, and 0 or at least 1e-14)
// times the power of two is a normal double, so the product is exact and equals ldexp's; the
// multiplication spares ldexp's call, which was a good part of a profile's read.
constexpr int kExactScalingExponent = 960;

double TimesPowerOfTwo(double mantissa, int exponent) {
  if (exponent < -kExactScalingExponent || exponent > kExactScalingExponent)
    return std::ldexp(mantissa, exponent);
  return mantissa * std::bit_cast<double>(static_cast<std::uint64_t>(exponent + 1023) << 52);
}

void PutLittleEndian(std::uint64_t value, unsigned char* bytes, int count) {
  for (int i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

std::atomic<std::int32_t> VKRLib_StorageFile::m_sFileOpenCount{0};

VKRLib_StorageFile::VKRLib_StorageFile(const VKRLib_FileSpecify4html* location) {
  if (location != nullptr) m_location = *location;
}

VKRLib_StorageFile::~VKRLib_StorageFile() {
  if (m_stream) Close();
}

int VKRLib_StorageFile::OpenStream(const char* streamMode, int mode) {
  std::FILE* fp = std::fopen(Path(), streamMode);
  if (fp == nullptr) return errno == EEXIST ? VKRLIB_SF_ERR_EXISTS : VKRLIB_SF_ERR_GENERAL;
  struct stat st {};
  const bool known = mode == VKRLIB_OPENPERM_READ && fstat(fileno(fp), &st) == 0;
  AdoptStream(fp, mode, known ? &st : nullptr);
  return 0;
}

void VKRLib_StorageFile::AdoptStream(std::FILE* fp, int mode, const struct stat* facts) {
  m_stream.reset(fp);
  m_nOpenPerm = mode;
  m_lastDirection = 0;
  ++m_sFileOpenCount;
  if (mode == VKRLIB_OPENPERM_READ && facts != nullptr) LoadIntoMemory(*facts);
}

int VKRLib_StorageFile::OpenRegularFile() {
  if (m_stream) return VKRLIB_SF_ERR_ALREADY_OPEN;
  // Without O_NONBLOCK the open of a pipe would wait for a writer.
  const int fd = ::open(Path(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? VKRLIB_SF_ERR_MISSING : VKRLIB_SF_ERR_OPEN;
  struct stat st {};
  std::FILE* fp = nullptr;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (fp = fdopen(fd, "rb")) == nullptr) {
    ::close(fd);
    return VKRLIB_SF_ERR_OPEN;
  }
  AdoptStream(fp, VKRLIB_OPENPERM_READ, &st);
  return 0;
}

bool VKRLib_StorageFile::LoadIntoMemory(const struct stat& st) {
  if (!S_ISREG(st.st_mode) || st.st_size <= 0 ||
      static_cast<std::uint64_t>(st.st_size) > kInMemoryReadLimit)
    return false;
  // Read straight from the descriptor, before the stream has read anything: one system call
  // for a whole profile. A byte more is asked for: a regular file answers less than asked
  // only at its end, so a short answer shows the end without another call.
  const int fd = fileno(m_stream.get());
  const auto size = static_cast<std::size_t>(st.st_size);
  std::vector<unsigned char> bytes(size + 1);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const std::size_t asked = bytes.size() - got;
    const ssize_t n = ::read(fd, bytes.data() + got, asked);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(n) < asked) break;
  }
  if (got != size) {
    // The file changed under the read (or could not be read): it is read as a stream after
    // all, from its start.
    ::lseek(fd, 0, SEEK_SET);
    return false;
  }
  bytes.resize(size);
  m_readBytes = std::move(bytes);
  m_readPosition = 0;
  return true;
}

int VKRLib_StorageFile::Create(int mode) {
  if (m_stream) return VKRLIB_SF_ERR_ALREADY_OPEN;
  if (!IsValidMode(mode)) return VKRLIB_SF_ERR_BADMODE;
  if (IsExist()) return VKRLIB_SF_ERR_EXISTS;
  // "x" makes the creation exclusive (the file must not exist when it is opened).
  static const char* const kCreateModes[] = {nullptr, "rb", "wb+x", "wbx"};
  const int result = OpenStream(kCreateModes[mode], mode);
  return result == VKRLIB_SF_ERR_GENERAL ? VKRLIB_SF_ERR_CREATE : result;
}

int VKRLib_StorageFile::Open(int mode) {
  if (m_stream) return VKRLIB_SF_ERR_ALREADY_OPEN;
  if (!IsValidMode(mode)) return VKRLIB_SF_ERR_BADMODE;
  if (!IsExist()) return VKRLIB_SF_ERR_MISSING;
  static const char* const kOpenModes[] = {nullptr, "rb", "rb+", "wb"};
  const int result = OpenStream(kOpenModes[mode], mode);
  return result == 0 ? 0 : VKRLIB_SF_ERR_OPEN;
}

int VKRLib_StorageFile::CreateOpen(int mode) {
  const int created = Create(mode);
  return created == 0 ? 0 : Open(mode);
}

int VKRLib_StorageFile::Close() {
  if (!m_stream) return VKRLIB_SF_ERR_NOT_OPEN;
  // fclose writes out what is still buffered; its failure is the write's failure, and
  // so is any earlier failed write on a stream opened for writing.
  std::FILE* fp = m_stream.release();
  const bool writing = m_nOpenPerm != VKRLIB_OPENPERM_READ;
  const bool failedBefore = writing && std::ferror(fp) != 0;
  const int closed = std::fclose(fp);
  m_readBytes.clear();
  m_readBytes.shrink_to_fit();
  --m_sFileOpenCount;
  return (closed == 0 && !failedBefore) ? 0 : VKRLIB_SF_ERR_WRITE;
}

int VKRLib_StorageFile::Sync() {
  if (!m_stream) return VKRLIB_SF_ERR_NOT_OPEN;
  if (std::fflush(m_stream.get()) != 0 || fsync(fileno(m_stream.get())) != 0)
    return VKRLIB_SF_ERR_WRITE;
  return 0;
}

int VKRLib_StorageFile::IsExist() const {
  struct stat st {};
  return stat(Path(), &st) == 0 ? 1 : 0;
}

int VKRLib_StorageFile::Delete() {
  return std::remove(Path()) == 0 ? 0 : VKRLIB_SF_ERR_DELETE;
}

int VKRLib_StorageFile::GetItsFileLocation(VKRLib_FileSpecify4html* location) const {
  if (location != nullptr) *location = m_location;
  return 0;
}

int VKRLib_StorageFile::GetLength(unsigned int* length) const {
  if (!m_stream) {
    struct stat st {};
    if (stat(Path(), &st) != 0 || st.st_size < 0 ||
        static_cast<std::uint64_t>(st.st_size) > UINT_MAX) {
      return VKRLIB_SF_ERR_PATH_LENGTH;
    }
    if (length != nullptr) *length = static_cast<unsigned int>(st.st_size);
    return 0;
  }
  std::FILE* fp = m_stream.get();
  if (!m_readBytes.empty()) {
    // As with the stream, asking the length leaves the position at the end.
    m_readPosition = m_readBytes.size();
    if (length != nullptr) *length = static_cast<unsigned int>(m_readBytes.size());
    return 0;
  }
  if (m_nOpenPerm == VKRLIB_OPENPERM_WRITE) std::fflush(fp);
  if (std::fseek(fp, 0, SEEK_END) != 0) return VKRLIB_SF_ERR_POSITION;
  const long end = std::ftell(fp);
  if (end < 0 || static_cast<unsigned long>(end) > UINT_MAX) return VKRLIB_SF_ERR_POSITION;
  if (length != nullptr) *length = static_cast<unsigned int>(end);
  return 0;
}

unsigned int VKRLib_StorageFile::GetLength() const {
  unsigned int length = 0;
  return GetLength(&length) == 0 ? length : 0;
}

int VKRLib_StorageFile::GetPosition(unsigned int* position) const {
  if (!m_stream) return VKRLIB_SF_ERR_NOT_OPEN;
  if (!m_readBytes.empty()) {
    if (position != nullptr) *position = static_cast<unsigned int>(m_readPosition);
    return 0;
  }
  const long at = std::ftell(m_stream.get());
  if (at < 0 || static_cast<unsigned long>(at) > UINT_MAX) return VKRLIB_SF_ERR_POSITION;
  if (position != nullptr) *position = static_cast<unsigned int>(at);
  return 0;
}

int VKRLib_StorageFile::GetBytesLeft(std::uint64_t* left) const {
  if (!m_stream) return VKRLIB_SF_ERR_NOT_OPEN;
  if (!m_readBytes.empty()) {
    if (left != nullptr) *left = m_readBytes.size() - m_readPosition;
    return 0;
  }
  struct stat st {};
  const long at = std::ftell(m_stream.get());
  if (at < 0 || fstat(fileno(m_stream.get()), &st) != 0) return VKRLIB_SF_ERR_POSITION;
  const auto size = static_cast<std::uint64_t>(st.st_size < 0 ? 0 : st.st_size);
  const auto position = static_cast<std::uint64_t>(at);
  if (left != nullptr) *left = size > position ? size - position : 0;
  return 0;
}

void VKRLib_StorageFile::SwitchDirection(int direction) {
  // A stream opened for both reading and writing must be positioned between a read and
  // a following write (and back); seeking by zero does that without moving.
  if (m_lastDirection != 0 && m_lastDirection != direction) std::fseek(m_stream.get(), 0, SEEK_CUR);
  m_lastDirection = direction;
}

int VKRLib_StorageFile::Write(const void* data, int& size) {
  if (!m_stream) return VKRLIB_SF_ERR_GENERAL;
  const int asked = size;
  size = 0;
  if (asked < 0 || (asked > 0 && data == nullptr)) return VKRLIB_SF_ERR_WRITE;
  SwitchDirection(kLastWrite);
  if (asked > 0) size = static_cast<int>(std::fwrite(data, 1, asked, m_stream.get()));
  return size == asked ? 0 : VKRLIB_SF_ERR_WRITE;
}

int VKRLib_StorageFile::Read(void* data, int& size) {
  if (!m_stream) return VKRLIB_SF_ERR_GENERAL;
  const int asked = size;
  size = 0;
  if (asked < 0 || (asked > 0 && data == nullptr)) return VKRLIB_SF_ERR_READ;
  if (!m_readBytes.empty()) {
    const auto count =
        std::min<std::size_t>(static_cast<std::size_t>(asked), m_readBytes.size() - m_readPosition);
    if (count > 0) std::memcpy(data, m_readBytes.data() + m_readPosition, count);
    m_readPosition += count;
    size = static_cast<int>(count);
    return size == asked ? 0 : VKRLIB_SF_ERR_READ;
  }
  SwitchDirection(kLastRead);
  if (asked > 0) size = static_cast<int>(std::fread(data, 1, asked, m_stream.get()));
  return size == asked ? 0 : VKRLIB_SF_ERR_READ;
}

int VKRLib_StorageFile::DoWrite(const void* data, int size, int* written) {
  if (!m_stream) return VKRLIB_SF_ERR_NOT_OPEN;
  int count = size;
  const int result = Write(data, count);
  if (written != nullptr) *written = count;
  return result == 0 ? 0 : VKRLIB_SF_ERR_DOWRITE_SHORT;
}

int VKRLib_StorageFile::DoRead(void* data, int size, int* read) {
  if (!m_stream) return VKRLIB_SF_ERR_NOT_OPEN;
  int count = size;
  const int result = Read(data, count);
  if (read != nullptr) *read = count;
  return result == 0 ? 0 : VKRLIB_SF_ERR_DOREAD_SHORT;
}

int VKRLib_StorageFile::ConvertErrorNumber(int code) {
  switch (code) {
    case 0:
      return 0;
    case -10521:
      return -10603;
    case -10518:
      return -10604;
    case -10516:
      return -10602;
    case -10515:
      return -10601;
    case -10510:
      return -10605;
    default:
      return VKRLIB_SF_ERR_GENERAL;
  }
}

int VKRLib_StorageFile::WriteBytes(const unsigned char* bytes, int count) {
  int size = count;
  return Write(bytes, size);
}

int VKRLib_StorageFile::ReadBytes(unsigned char* bytes, int count) {
  int size = count;
  return Read(bytes, size);
}

template <typename T>
int VKRLib_StorageFile::WriteLittleEndian(T value) {
  unsigned char bytes[sizeof(T)];
  PutLittleEndian(static_cast<std::make_unsigned_t<T>>(value), bytes, sizeof(T));
  return WriteBytes(bytes, sizeof(T));
}

template <typename T>
int VKRLib_StorageFile::ReadLittleEndian(T& value) {
  using Unsigned = std::make_unsigned_t<T>;
  if (const unsigned char* held = TakeFromMemory(sizeof(T))) {
    value = static_cast<T>(static_cast<Unsigned>(LittleEndian(held, sizeof(T))));
    return 0;
  }
  unsigned char bytes[sizeof(T)];
  const int result = ReadBytes(bytes, sizeof(T));
  if (result == 0)
    value = static_cast<T>(static_cast<std::make_unsigned_t<T>>(LittleEndian(bytes, sizeof(T))));
  return result;
}

int VKRLib_StorageFile::Write_INT32S(int value) {
  return WriteLittleEndian(value);
}
int VKRLib_StorageFile::Read_INT32S(int& value) {
  return ReadLittleEndian(value);
}
int VKRLib_StorageFile::Write_INT32U(unsigned int value) {
  return WriteLittleEndian(value);
}
int VKRLib_StorageFile::Read_INT32U(unsigned int& value) {
  return ReadLittleEndian(value);
}
int VKRLib_StorageFile::Write_INT16S(short value) {
  return WriteLittleEndian(value);
}
int VKRLib_StorageFile::Read_INT16S(short& value) {
  return ReadLittleEndian(value);
}
int VKRLib_StorageFile::Write_INT16U(unsigned short value) {
  return WriteLittleEndian(value);
}
int VKRLib_StorageFile::Read_INT16U(unsigned short& value) {
  return ReadLittleEndian(value);
}
int VKRLib_StorageFile::Write_INT8S(signed char value) {
  return WriteLittleEndian(value);
}
int VKRLib_StorageFile::Read_INT8S(signed char& value) {
  return ReadLittleEndian(value);
}
int VKRLib_StorageFile::Write_INT8U(unsigned char value) {
  return WriteLittleEndian(value);
}
int VKRLib_StorageFile::Read_INT8U(unsigned char& value) {
  return ReadLittleEndian(value);
}
int VKRLib_StorageFile::Write_Boolean(unsigned char value) {
  return WriteLittleEndian(value);
}
int VKRLib_StorageFile::Read_Boolean(unsigned char& value) {
  return ReadLittleEndian(value);
}

int VKRLib_StorageFile::Write_Point(const VKRLib_Point& value) {
  const int result = Write_INT32S(value.x);
  return result != 0 ? result : Write_INT32S(value.y);
}

int VKRLib_StorageFile::Read_Point(VKRLib_Point& value) {
  int x = 0;
  int y = 0;
  int result = Read_INT32S(x);
  if (result == 0) result = Read_INT32S(y);
  if (result == 0) value = VKRLib_Point{x, y};
  return result;
}

int VKRLib_StorageFile::Write_FLT64(double value) {
  int exponent = 0;
  std::uint64_t magnitude = 0;
  const bool negative = std::signbit(value) && value != 0.0;
  if (std::isinf(value)) {
    // The largest exponent with the largest mantissa reads back as an infinity.
    exponent = 32767;
    magnitude = kFlt64MaxMagnitude;
  } else if (value != 0.0 && !std::isnan(value)) {
    // A NaN has no value to keep and is written as zero.
    const double mantissa = std::frexp(value, &exponent);
    const double scaled = std::floor(std::fabs(mantissa) * kFlt64Scale + 0.5);
    magnitude = scaled < static_cast<double>(kFlt64MaxMagnitude)
                    ? static_cast<std::uint64_t>(scaled)
                    : kFlt64MaxMagnitude;
    exponent = exponent < -32768 ? -32768 : (exponent > 32767 ? 32767 : exponent);
  }
  if (negative && magnitude != 0) magnitude |= kFlt64SignBit;
  const int result = Write_INT16S(static_cast<short>(exponent));
  if (result != 0) return result;
  unsigned char bytes[6];
  PutLittleEndian(magnitude, bytes, 6);
  return WriteBytes(bytes, 6);
}

int VKRLib_StorageFile::Read_FLT64(double& value) {
  short exponent = 0;
  std::uint64_t raw = 0;
  if (const unsigned char* held = TakeFromMemory(8)) {
    exponent = static_cast<short>(static_cast<std::uint16_t>(LittleEndian(held, 2)));
    raw = LittleEndian(held + 2, 6);
  } else {
    int result = Read_INT16S(exponent);
    if (result != 0) return result;
    unsigned char bytes[6];
    result = ReadBytes(bytes, 6);
    if (result != 0) return result;
    raw = LittleEndian(bytes, 6);
  }
  // No writer of the format makes a mantissa of more than 14 digits. Taking one would let
  // two stored values that differ only past the 14th digit be written back as one, so a
  // read, write and read could change a curve.
  if ((raw & (kFlt64SignBit - 1)) > kFlt64MaxMagnitude) return VKRLIB_SF_ERR_GENERAL;
  const double magnitude = static_cast<double>(raw & (kFlt64SignBit - 1)) / kFlt64Scale;
  value = TimesPowerOfTwo((raw & kFlt64SignBit) ? -magnitude : magnitude, exponent);
  return 0;
}
