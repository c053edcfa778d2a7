// The engine's own EXIF reader: opens a JPEG or TIFF file, finds its TIFF-structured
// EXIF block, walks IFD0 with its Exif and GPS sub-directories and returns every
// directory entry as a value record.
//
// The file is read sequentially with explicit seeks; nothing is kept between reads.
// Offsets and counts come from the file and are checked against the file's real size
// before anything is allocated, so a hostile file costs at most the read budgets below.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace VKRExif {

enum class Status : std::int64_t {
  Normal = 0,
  FileOpenError = 1,
  FileTypeError = 2,
  FileFormatError = 3,
  ReadError = 4,  // kept for its number; no read answers it
  NoExifInfo = 5,
};

enum class ByteOrder : int {
  LittleEndian = 1,  // "II"
  BigEndian = 2,     // "MM"
};

// The TIFF field types.
enum class ValueType : std::uint32_t {
  BYTE = 1,
  ASCII = 2,
  SHORT = 3,
  LONG = 4,
  RATIONAL = 5,
  SBYTE = 6,
  UNDEFINED = 7,
  SSHORT = 8,
  SLONG = 9,
  SRATIONAL = 10,
  FLOAT = 11,
  DFLOAT = 12,
};

// Tags the image reader and the directory walk look for.
inline constexpr unsigned long kTagOrientation = 0x0112;
inline constexpr unsigned long kTagExifIFDPointer = 0x8769;
inline constexpr unsigned long kTagGPSIFDPointer = 0x8825;
inline constexpr unsigned long kTagExposureTime = 0x829A;
inline constexpr unsigned long kTagFNumber = 0x829D;
inline constexpr unsigned long kTagPhotographicSensitivity = 0x8827;
inline constexpr unsigned long kTagSensitivityType = 0x8830;
inline constexpr unsigned long kTagISOSpeed = 0x8833;
inline constexpr unsigned long kTagShutterSpeedValue = 0x9201;
inline constexpr unsigned long kTagApertureValue = 0x9202;

// Most bytes of entry values one read decodes from outside the entries themselves.
// Values beyond it are treated like values past the end of the file: the entry is kept
// without a decoded value. Real photographs stay far below it.
inline constexpr std::uint64_t kMaxExifValueBytesPerRead = 16u * 1024u * 1024u;
// Most bytes of value texts one read makes: the text of a list of reals is up to forty
// times as long as its bytes. A text that would go beyond it ends after its last whole
// element (an ASCII text is cut); the values are still decoded.
inline constexpr std::uint64_t kMaxExifTextBytesPerRead = 16u * 1024u * 1024u;
// Most records one read returns; a directory whose entries would go beyond it is
// malformed. A camera file holds a few hundred at most.
inline constexpr std::size_t kMaxExifRecordsPerRead = 8192;
// Deepest chain of sub-directories followed below IFD0.
inline constexpr int kMaxExifDirectoryDepth = 4;

// Opens the file at path for reading when it is a regular file; null for anything else.
// A pipe or a device under a photograph's name would block the open or never end, so the
// open does not wait and the file's kind is checked before anything is read.
std::FILE* OpenRegularFile(const std::string& path);

// The title of a tag from the built-in table, or the empty text.
std::string GetTagName(unsigned long tag);
// "BYTE" .. "DFLOAT" for types 1 to 12, "---" for any other.
std::string GetValueTypeName(std::uint32_t type);

}  // namespace VKRExif

// One directory entry.
//
// The value of the signed types (SBYTE, SSHORT, SLONG, SRATIONAL) is kept sign-extended,
// so that GetSInt32Value and GetSRationalValue give negative values (a shutter-speed value
// of an exposure longer than a second) with their sign; the unsigned accessors give the
// same low bits as for the unsigned types.
class VKRExif_ExifValue {
public:
  VKRExif_ExifValue() = default;

  std::uint64_t GetTag() const { return m_tag; }
  std::uint32_t GetType() const { return m_type; }
  std::uint64_t GetCount() const { return m_count; }
  std::int64_t GetDenominator() const { return m_denominator; }

  // The value's low 32 bits, unsigned.
  std::int64_t GetInt32Value() const {
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(m_value));
  }
  std::int64_t GetSInt32Value() const { return m_value; }
  std::uint16_t GetInt16Value() const { return static_cast<std::uint16_t>(m_value); }
  std::int16_t GetSInt16Value() const {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(m_value));
  }
  std::uint8_t GetInt8Value() const { return static_cast<std::uint8_t>(m_value); }
  std::int8_t GetSInt8Value() const {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(m_value));
  }

  // Numerator over denominator, both taken as unsigned 32-bit numbers, for RATIONAL and
  // SRATIONAL (ok = 1); 0.0 with ok = 0 for a denominator of 0; 0.0 with ok untouched
  // for any other type. ok may be null.
  double GetRationalValue(std::uint8_t* ok) const;
  // The same with both taken signed.
  double GetSRationalValue(std::uint8_t* ok) const;

  const std::string& ToString() const { return m_text; }

  void SetTag(std::uint64_t tag) { m_tag = tag; }
  void SetType(std::uint32_t type) { m_type = type; }
  void SetCount(std::uint64_t count) { m_count = count; }
  void SetValue(std::int64_t value) { m_value = value; }
  void SetDenominator(std::int64_t denominator) { m_denominator = denominator; }
  void SetText(std::string text) { m_text = std::move(text); }

private:
  std::uint64_t m_tag = 0;
  std::uint32_t m_type = static_cast<std::uint32_t>(VKRExif::ValueType::UNDEFINED);
  std::string m_text;
  std::uint64_t m_count = 0;
  std::int64_t m_value = 0;
  std::int64_t m_denominator = 0;
};

// An open file and the base position every offset of the EXIF block is taken from.
class VKRExif_Stream {
public:
  VKRExif_Stream() = default;
  ~VKRExif_Stream() { Close(); }
  VKRExif_Stream(const VKRExif_Stream&) = delete;
  VKRExif_Stream& operator=(const VKRExif_Stream&) = delete;

  // false when a file is open already or the file cannot be opened for reading.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return m_file != nullptr; }
  // The number of bytes read, 0 .. n.
  std::size_t Read(void* buffer, std::size_t n);
  std::uint64_t GetPos() const;
  bool SetPos(std::uint64_t position);
  // Moves to base + n.
  bool Offset(std::uint64_t n);
  void SetBaseAddress();
  std::uint64_t GetBaseAddress() const { return m_base; }
  // The file's length in bytes, known from the open.
  std::uint64_t GetSize() const { return m_size; }

private:
  std::FILE* m_file = nullptr;
  std::uint64_t m_base = 0;
  std::uint64_t m_size = 0;
};

class VKRExif_ExifUtility {
public:
  static std::uint8_t GetInt8(const unsigned char* p);
  static std::uint16_t GetInt16(const unsigned char* p, VKRExif::ByteOrder order);
  static std::uint32_t GetInt32(const unsigned char* p, VKRExif::ByteOrder order);
  static float GetFloat(const unsigned char* p, VKRExif::ByteOrder order);
  static double GetDouble(const unsigned char* p, VKRExif::ByteOrder order);
  // Bytes per element: 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4 for types 1 to 11, else 8.
  static std::uint32_t GetValueSizeByte(std::uint32_t type);
};

// Number texts for the value records, independent of the process locale.
class VKRExif_DataUtility {
public:
  // format holds one integer conversion ("%d", "%u", "%x", "%08x", ...) with optional
  // text around it; empty means "%d".
  static std::string itoa(long value, const std::string& format);
  // format holds one real conversion ("%f", "%.3f", "%e", "%g") with optional text around
  // it; empty means "%f".
  static std::string dtoa(double value, const std::string& format);
  static int atoi(const std::string& text);
  // Hexadecimal digits with an optional "0x" prefix; 0 when any other character occurs.
  static unsigned long atox(const std::string& text);
};

// The format reader: walks the TIFF structure at the stream's base.
class VKRExif_ExifReaderImpl {
public:
  explicit VKRExif_ExifReaderImpl(VKRExif::ByteOrder order)
      : m_createdOrder(order), m_order(order) {}
  virtual ~VKRExif_ExifReaderImpl() = default;

  // Finds the TIFF header and makes its position the stream's base.
  virtual VKRExif::Status Initialize(VKRExif_Stream& stream) = 0;
  virtual VKRExif::Status ReadExifValues(VKRExif_Stream& stream,
                                         std::vector<VKRExif_ExifValue>& values);
  virtual VKRExif::Status ReadDirectoryEntrys(VKRExif_Stream& stream,
                                              std::vector<VKRExif_ExifValue>& values);
  virtual VKRExif::Status ReadDirectoryEntry(VKRExif_Stream& stream, VKRExif_ExifValue& value);
  // The offset of the entry's value when it does not fit into the entry's 4 bytes, else 0.
  virtual std::uint64_t GetOffset(std::uint32_t type, std::uint64_t offset, std::uint64_t count);
  // Decodes raw bytes (count elements of the record's type) into the record.
  virtual void GetValue(const unsigned char* raw, VKRExif_ExifValue& value);
  // Reads and decodes a value that lies at the stream's position.
  virtual void GetOffsetedValue(VKRExif_Stream& stream, VKRExif_ExifValue& value);

  VKRExif::ByteOrder GetCreatedByteOrder() const { return m_createdOrder; }
  VKRExif::ByteOrder GetByteOrder() const { return m_order; }

private:
  VKRExif::Status readDirectory(VKRExif_Stream& stream, std::vector<VKRExif_ExifValue>& values,
                                int depth);

  VKRExif::ByteOrder m_createdOrder;
  VKRExif::ByteOrder m_order;
  // Directories read in this walk (base-relative offsets); a pointer back into one of
  // them would repeat without end.
  std::set<std::uint64_t> m_directories;
  std::uint64_t m_valueBytesRead = 0;
  std::uint64_t m_textBytes = 0;
};

class VKRExif_JpegExifReaderImpl : public VKRExif_ExifReaderImpl {
public:
  VKRExif_JpegExifReaderImpl() : VKRExif_ExifReaderImpl(VKRExif::ByteOrder::BigEndian) {}
  VKRExif::Status Initialize(VKRExif_Stream& stream) override;
};

class VKRExif_TiffExifReaderImpl : public VKRExif_ExifReaderImpl {
public:
  explicit VKRExif_TiffExifReaderImpl(VKRExif::ByteOrder order) : VKRExif_ExifReaderImpl(order) {}
  VKRExif::Status Initialize(VKRExif_Stream& stream) override;
};

class VKRExif_ExifReaderFactory {
public:
  // A reader for the file whose first 8 bytes are head: FF D8 is JPEG, "MM" 0 "*" and
  // "II" "*" 0 are TIFF; null for anything else.
  static std::unique_ptr<VKRExif_ExifReaderImpl> Create(const unsigned char* head);
};

class VKRExif_ExifAccessor {
public:
  // The first record with that tag, or null.
  static const VKRExif_ExifValue* findExifValue(const std::vector<VKRExif_ExifValue>& values,
                                                unsigned long tag);
};

class VKRExif_ExifReader {
public:
  // Reads every entry of IFD0 and its Exif and GPS directories of the file at the UTF-8
  // path. values holds IFD0's entries in file order, each sub-directory's entries right
  // after its pointer entry; on a failure it holds the records read before it.
  VKRExif::Status ReadExifValues(const std::string& path, std::vector<VKRExif_ExifValue>& values);
  // The format reader for the open file, or null when its first bytes are of no known
  // format. The stream's position is left where it was.
  std::unique_ptr<VKRExif_ExifReaderImpl> GetExifReader();

private:
  VKRExif_Stream m_stream;
};
