// The engine's binary file stream: a buffered file bound to one location, with typed
// little-endian reads and writes and the portable 8-byte real (FLT64).
#pragma once

#include <cstdint>
#include <cstdio>
#include <atomic>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "VKRLib_FileSpecify.h"
#include "VKRLib_Types.h"

// Open modes (EOpenPerm).
enum EOpenPerm : std::int32_t {
  VKRLIB_OPENPERM_NONE = 0,
  VKRLIB_OPENPERM_READ = 1,
  VKRLIB_OPENPERM_READWRITE = 2,
  VKRLIB_OPENPERM_WRITE = 3,
};

// Status codes of the storage file.
inline constexpr int VKRLIB_SF_ERR_GENERAL = -10001;
inline constexpr int VKRLIB_SF_ERR_BADMODE = -10002;
inline constexpr int VKRLIB_SF_ERR_CREATE = -10004;
inline constexpr int VKRLIB_SF_ERR_PATH_LENGTH = -10318;
inline constexpr int VKRLIB_SF_ERR_EXISTS = -10501;
inline constexpr int VKRLIB_SF_ERR_ALREADY_OPEN = -10502;
inline constexpr int VKRLIB_SF_ERR_NOT_OPEN = -10503;
inline constexpr int VKRLIB_SF_ERR_MISSING = -10504;
inline constexpr int VKRLIB_SF_ERR_DOREAD_SHORT = -10510;
inline constexpr int VKRLIB_SF_ERR_OPEN = -10513;
inline constexpr int VKRLIB_SF_ERR_DELETE = -10514;
inline constexpr int VKRLIB_SF_ERR_DOWRITE_SHORT = -10515;
inline constexpr int VKRLIB_SF_ERR_POSITION = -10519;
inline constexpr int VKRLIB_SF_ERR_WRITE = -10601;
inline constexpr int VKRLIB_SF_ERR_READ = -10605;

class VKRLib_StorageFile {
public:
  explicit VKRLib_StorageFile(const VKRLib_FileSpecify4html* location);
  VKRLib_StorageFile(const VKRLib_StorageFile&) = delete;
  VKRLib_StorageFile& operator=(const VKRLib_StorageFile&) = delete;
  virtual ~VKRLib_StorageFile();

  // Modes 2 and 3 create the file exclusively, so a file that appears between the
  // check and the creation is never truncated.
  int Create(int mode);
  int Open(int mode);
  // Opens the file for reading only when it is a regular file, and never waits on anything
  // else (a pipe, a device): VKRLIB_SF_ERR_MISSING when there is no such file,
  // VKRLIB_SF_ERR_OPEN when it cannot be opened or is no regular file. Reads as Open(1).
  int OpenRegularFile();
  int CreateOpen(int mode);
  // A stream whose buffered data cannot be written out, or that the system fails to
  // close, answers -10601: a failed close is a failed write.
  int Close();
  // Flushes the buffered data and makes them durable on the storage device; -10503
  // when not open, -10601 when either step fails.
  int Sync();
  int IsExist() const;
  int Delete();
  int GetItsFileLocation(VKRLib_FileSpecify4html* location) const;

  int GetLength(unsigned int* length) const;
  virtual unsigned int GetLength() const;
  int GetPosition(unsigned int* position) const;
  // The bytes between the stream position and the end of the file as it is now;
  // readers bound every count they take from the file by it. -10503 when not open.
  int GetBytesLeft(std::uint64_t* left) const;

  virtual int Write(const void* data, int& size);
  virtual int Read(void* data, int& size);
  int DoWrite(const void* data, int size, int* written);
  int DoRead(void* data, int size, int* read);

  static int ConvertErrorNumber(int code);

  int Write_INT32S(int value);
  int Read_INT32S(int& value);
  int Write_INT32U(unsigned int value);
  int Read_INT32U(unsigned int& value);
  int Write_INT16S(short value);
  int Read_INT16S(short& value);
  int Write_INT16U(unsigned short value);
  int Read_INT16U(unsigned short& value);
  int Write_INT8S(signed char value);
  int Read_INT8S(signed char& value);
  int Write_INT8U(unsigned char value);
  int Read_INT8U(unsigned char& value);
  int Write_Boolean(unsigned char value);
  int Read_Boolean(unsigned char& value);
  int Write_Point(const VKRLib_Point& value);
  int Read_Point(VKRLib_Point& value);
  int Write_FLT64(double value);
  // A mantissa of more than 14 digits is no value of the format: VKRLIB_SF_ERR_GENERAL, and
  // the value is left as it was.
  int Read_FLT64(double& value);

  // Number of storage files open in the process.
  // Atomic: profiles may be read on several threads at once (a large library is listed so).
  static std::atomic<std::int32_t> m_sFileOpenCount;

private:
  struct StreamCloser {
    void operator()(std::FILE* fp) const { std::fclose(fp); }
  };

  const char* Path() const { return m_location.GetFullPathName().m_buff; }
  int OpenStream(const char* streamMode, int mode);
  // Makes the opened stream this file's; a read of a file whose facts are given (a regular
  // file within the limit) is then served from memory.
  void AdoptStream(std::FILE* fp, int mode, const struct stat* facts);
  int WriteBytes(const unsigned char* bytes, int count);
  int ReadBytes(unsigned char* bytes, int count);
  // The next count bytes when the file is served from memory and holds them, the position
  // moved past them; else null, and the position is unchanged.
  const unsigned char* TakeFromMemory(std::size_t count) {
    if (m_readBytes.empty() || !m_stream || m_readBytes.size() - m_readPosition < count)
      return nullptr;
    const unsigned char* bytes = m_readBytes.data() + m_readPosition;
    m_readPosition += count;
    return bytes;
  }
  template <typename T>
  int WriteLittleEndian(T value);
  template <typename T>
  int ReadLittleEndian(T& value);
  static constexpr int kLastRead = 1;
  static constexpr int kLastWrite = 2;
  void SwitchDirection(int direction);

  VKRLib_FileSpecify4html m_location;
  std::int32_t m_nOpenPerm = VKRLIB_OPENPERM_NONE;
  // A regular file opened only for reading is read whole at the open and served from
  // memory: a profile is read in thousands of small fields, each otherwise a library call,
  // and the checks of counts against the bytes left would each ask the system for the
  // file's size and position.
  static constexpr std::uint64_t kInMemoryReadLimit = 16u << 20;
  std::vector<unsigned char> m_readBytes;
  mutable std::size_t m_readPosition = 0;
  std::unique_ptr<std::FILE, StreamCloser> m_stream;
  int m_lastDirection = 0;
  bool LoadIntoMemory(const struct stat& st);
};
