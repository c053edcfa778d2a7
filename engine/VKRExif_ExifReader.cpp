/*
 * Turns the EXIF block of a JPEG or TIFF file into one flat list of tag records, each with a
 * numeric value and a display text. The front end opens the file, peeks at its first bytes to pick
 * a format reader, lets that reader's Initialize place the stream's base address on the TIFF
 * header, and then has the directories walked from there. Initialize must come before the walk,
 * because the offsets stored in the data count from that base. The walk shares one byte order, one
 * set of visited directories and two running budgets, for value bytes and for text, which bound
 * the work a single file can cause. Helpers for number texts and tag titles serve the display
 * side.
 */
#include "VKRExif_ExifReader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using VKRExif::ByteOrder;
using VKRExif::Status;
using VKRExif::ValueType;

// Read in the byte order the header has just declared, so a match also confirms that the order
// mark fits the data.
constexpr std::uint16_t kTiffMagic = 42;
constexpr std::uint16_t kMarkerEndOfImage = 0xFFD9;
constexpr std::uint16_t kMarkerApp1 = 0xFFE1;
// Two bytes of tag, two of type, four of count and four that hold either the value or its offset.
constexpr std::size_t kEntrySize = 12;
constexpr std::size_t kInlineValueSize = 4;

// The longest int64 text, "-9223372036854775808", has 20 characters, so the conversion fits the
// buffer and its error code needs no check.
std::string formatInteger(std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Separate from formatInteger so that the full unsigned range prints without a sign; the largest
// value has 20 digits.
std::string formatUnsigned(std::uint64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// The text a C "%f" gives in the "C" locale.
std::string formatFixed(double value) {
  // The largest double has 309 integer digits; with sign, point and six fraction digits that makes
  // 317 characters, so 400 are enough.
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, result.ptr);
}

// Pads to eight digits although 16 bits need at most four: 0x0230 becomes "0x00000230".
std::string formatHex16(std::uint16_t value) {
  char digits[8];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, 16);
  std::string text(digits, result.ptr);
  return "0x" + std::string(8 - text.size(), '0') + text;
}

// Decides how GetValue widens integers and rationals. FLOAT and DFLOAT answer false here, as their
// decoding does not ask.
bool isSignedType(std::uint32_t type) {
  const auto t = static_cast<ValueType>(type);
  return t == ValueType::SBYTE || t == ValueType::SSHORT || t == ValueType::SLONG ||
         t == ValueType::SRATIONAL;
}

// One conversion of a printf-like format, split from the text around it.
struct FormatSpec {
  std::string prefix;
  std::string suffix;
  bool zeroPad = false;
  int width = 0;
  // -1 means that the format gives no precision, which differs from an explicit ".0"; dtoa then
  // takes 6, as C does.
  int precision = -1;
  char conversion = 0;
};

// Splits at the first '%': "%05.2f mm" gives an empty prefix, zero padding, width 5, precision 2,
// conversion 'f' and suffix " mm". On false the callers ignore the format and write the plain
// number, so a half-filled spec is not used.
bool parseFormat(const std::string& format, FormatSpec& spec) {
  const std::size_t percent = format.find('%');
  if (percent == std::string::npos) return false;
  spec.prefix = format.substr(0, percent);
  std::size_t i = percent + 1;
  // A zero directly after '%' is the padding flag and not part of the width; later zeros, as in
  // "%10d", are width digits.
  if (i < format.size() && format[i] == '0') {
    spec.zeroPad = true;
    ++i;
  }
  while (i < format.size() && format[i] >= '0' && format[i] <= '9')
    spec.width = spec.width * 10 + (format[i++] - '0');
  if (i < format.size() && format[i] == '.') {
    spec.precision = 0;
    ++i;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9')
      spec.precision = spec.precision * 10 + (format[i++] - '0');
  }
  while (i < format.size() && (format[i] == 'l' || format[i] == 'h')) ++i;
  // Length modifiers have been skipped, since the callers' argument types are fixed. A format that
  // ends here has no conversion letter.
  if (i >= format.size()) return false;
  spec.conversion = format[i];
  spec.suffix = format.substr(i + 1);
  // The precision limit also protects dtoa's buffer: 309 integer digits, a sign, a point and 64
  // fraction digits make 375 characters, below its 400.
  return spec.width <= 64 && spec.precision <= 64;
}

// Widens the number alone; prefix and suffix do not count towards the width. A body already as
// wide as asked is left whole, not cut.
std::string pad(const FormatSpec& spec, std::string body) {
  if (static_cast<int>(body.size()) < spec.width) {
    const std::size_t fill = spec.width - body.size();
    if (spec.zeroPad) {
      // Zeros go between sign and digits, spaces before the sign: -5 at width 4 becomes "-005" or
      // "  -5".
      const std::size_t sign = (!body.empty() && body[0] == '-') ? 1 : 0;
      body.insert(sign, fill, '0');
    } else {
      body.insert(0, fill, ' ');
    }
  }
  return spec.prefix + body + spec.suffix;
}

}  // namespace

// ---- names ----

namespace VKRExif {

namespace {

// One row of a lookup table that is searched from the top, so the first row with a matching number
// wins.
struct TagTitle {
  unsigned long tag;
  const char* name;
  const char* title;
};

// TIFF, EXIF, GPS and interoperability tags of the published standards.
constexpr TagTitle kTagTitles[] = {
    {0x0001, "InteroperabilityIndex", "Interoperability Identification"},
    {0x0002, "InteroperabilityVersion", "Interoperability Version"},
    {0x00FE, "NewSubfileType", "New Subfile Type"},
    {0x00FF, "SubfileType", "Subfile Type"},
    {0x0100, "ImageWidth", "Image Width"},
    {0x0101, "ImageLength", "Image Height"},
    {0x0102, "BitsPerSample", "Bits per Sample"},
    {0x0103, "Compression", "Compression Scheme"},
    {0x0106, "PhotometricInterpretation", "Pixel Composition"},
    {0x0107, "Threshholding", "Thresholding"},
    {0x0108, "CellWidth", "Cell Width"},
    {0x0109, "CellLength", "Cell Length"},
    {0x010A, "FillOrder", "Fill Order"},
    {0x010D, "DocumentName", "Document Name"},
    {0x010E, "ImageDescription", "Image Title"},
    {0x010F, "Make", "Manufacturer of Image Input Equipment"},
    {0x0110, "Model", "Model of Image Input Equipment"},
    {0x0111, "StripOffsets", "Image Data Location"},
    {0x0112, "Orientation", "Orientation of Image"},
    {0x0115, "SamplesPerPixel", "Number of Components"},
    {0x0116, "RowsPerStrip", "Number of Rows per Strip"},
    {0x0117, "StripByteCounts", "Bytes per Compressed Strip"},
    {0x0118, "MinSampleValue", "Minimum Sample Value"},
    {0x0119, "MaxSampleValue", "Maximum Sample Value"},
    {0x011A, "XResolution", "Image Resolution in Width Direction"},
    {0x011B, "YResolution", "Image Resolution in Height Direction"},
    {0x011C, "PlanarConfiguration", "Image Data Arrangement"},
    {0x011D, "PageName", "Page Name"},
    {0x011E, "XPosition", "X Position"},
    {0x011F, "YPosition", "Y Position"},
    {0x0120, "FreeOffsets", "Free Offsets"},
    {0x0121, "FreeByteCounts", "Free Byte Counts"},
    {0x0122, "GrayResponseUnit", "Gray Response Unit"},
    {0x0123, "GrayResponseCurve", "Gray Response Curve"},
    {0x0124, "T4Options", "T4 Options"},
    {0x0125, "T6Options", "T6 Options"},
    {0x0128, "ResolutionUnit", "Unit of X and Y Resolution"},
    {0x0129, "PageNumber", "Page Number"},
    {0x012D, "TransferFunction", "Transfer Function"},
    {0x0131, "Software", "Software Used"},
    {0x0132, "DateTime", "File Change Date and Time"},
    {0x013B, "Artist", "Person Who Created the Image"},
    {0x013C, "HostComputer", "Host Computer"},
    {0x013D, "Predictor", "Predictor"},
    {0x013E, "WhitePoint", "White Point Chromaticity"},
    {0x013F, "PrimaryChromaticities", "Chromaticities of Primaries"},
    {0x0140, "ColorMap", "Color Map"},
    {0x0141, "HalftoneHints", "Halftone Hints"},
    {0x0142, "TileWidth", "Tile Width"},
    {0x0143, "TileLength", "Tile Length"},
    {0x0144, "TileOffsets", "Tile Offsets"},
    {0x0145, "TileByteCounts", "Tile Byte Counts"},
    {0x014C, "InkSet", "Ink Set"},
    {0x014D, "InkNames", "Ink Names"},
    {0x014E, "NumberOfInks", "Number of Inks"},
    {0x0150, "DotRange", "Dot Range"},
    {0x0151, "TargetPrinter", "Target Printer"},
    {0x0152, "ExtraSamples", "Extra Samples"},
    {0x0153, "SampleFormat", "Sample Format"},
    {0x0154, "SMinSampleValue", "Minimum Sample Value (Typed)"},
    {0x0155, "SMaxSampleValue", "Maximum Sample Value (Typed)"},
    {0x0156, "TransferRange", "Transfer Range"},
    {0x0200, "JPEGProc", "JPEG Process"},
    {0x0201, "JPEGInterchangeFormat", "Offset to JPEG SOI"},
    {0x0202, "JPEGInterchangeFormatLength", "Bytes of JPEG Data"},
    {0x0211, "YCbCrCoefficients", "Color Space Transformation Matrix Coefficients"},
    {0x0212, "YCbCrSubSampling", "Subsampling Ratio of Y to C"},
    {0x0213, "YCbCrPositioning", "Y and C Positioning"},
    {0x0214, "ReferenceBlackWhite", "Pair of Black and White Reference Values"},
    {0x02BC, "XMLPacket", "XMP Metadata"},
    {0x1000, "RelatedImageFileFormat", "Related Image File Format"},
    {0x1001, "RelatedImageWidth", "Related Image Width"},
    {0x1002, "RelatedImageLength", "Related Image Height"},
    {0x8298, "Copyright", "Copyright Holder"},
    {0x829A, "ExposureTime", "Exposure Time"},
    {0x829D, "FNumber", "F Number"},
    {0x83BB, "IPTCNAA", "IPTC Metadata"},
    {0x8649, "ImageResources", "Image Resources"},
    {0x8769, "ExifIFDPointer", "Exif IFD Pointer"},
    {0x8773, "InterColorProfile", "ICC Profile"},
    {0x8822, "ExposureProgram", "Exposure Program"},
    {0x8824, "SpectralSensitivity", "Spectral Sensitivity"},
    {0x8825, "GPSInfoIFDPointer", "GPS Info IFD Pointer"},
    {0x8827, "PhotographicSensitivity", "Photographic Sensitivity"},
    {0x8828, "OECF", "Optoelectric Conversion Factor"},
    {0x8830, "SensitivityType", "Sensitivity Type"},
    {0x8831, "StandardOutputSensitivity", "Standard Output Sensitivity"},
    {0x8832, "RecommendedExposureIndex", "Recommended Exposure Index"},
    {0x8833, "ISOSpeed", "ISO Speed"},
    {0x8834, "ISOSpeedLatitudeyyy", "ISO Speed Latitude yyy"},
    {0x8835, "ISOSpeedLatitudezzz", "ISO Speed Latitude zzz"},
    {0x9000, "ExifVersion", "Exif Version"},
    {0x9003, "DateTimeOriginal", "Date and Time of Original Data Generation"},
    {0x9004, "DateTimeDigitized", "Date and Time of Digital Data Generation"},
    {0x9010, "OffsetTime", "Offset Data of DateTime"},
    {0x9011, "OffsetTimeOriginal", "Offset Data of DateTimeOriginal"},
    {0x9012, "OffsetTimeDigitized", "Offset Data of DateTimeDigitized"},
    {0x9101, "ComponentsConfiguration", "Meaning of Each Component"},
    {0x9102, "CompressedBitsPerPixel", "Image Compression Mode"},
    {0x9201, "ShutterSpeedValue", "Shutter Speed"},
    {0x9202, "ApertureValue", "Aperture"},
    {0x9203, "BrightnessValue", "Brightness"},
    {0x9204, "ExposureBiasValue", "Exposure Bias"},
    {0x9205, "MaxApertureValue", "Maximum Lens Aperture"},
    {0x9206, "SubjectDistance", "Subject Distance"},
    {0x9207, "MeteringMode", "Metering Mode"},
    {0x9208, "LightSource", "Light Source"},
    {0x9209, "Flash", "Flash"},
    {0x920A, "FocalLength", "Lens Focal Length"},
    {0x9214, "SubjectArea", "Subject Area"},
    {0x927C, "MakerNote", "Manufacturer Notes"},
    {0x9286, "UserComment", "User Comments"},
    {0x9290, "SubSecTime", "DateTime Subseconds"},
    {0x9291, "SubSecTimeOriginal", "DateTimeOriginal Subseconds"},
    {0x9292, "SubSecTimeDigitized", "DateTimeDigitized Subseconds"},
    {0x9400, "Temperature", "Temperature"},
    {0x9401, "Humidity", "Humidity"},
    {0x9402, "Pressure", "Pressure"},
    {0x9403, "WaterDepth", "Water Depth"},
    {0x9404, "Acceleration", "Acceleration"},
    {0x9405, "CameraElevationAngle", "Camera Elevation Angle"},
    {0xA000, "FlashpixVersion", "Supported Flashpix Version"},
    {0xA001, "ColorSpace", "Color Space Information"},
    {0xA002, "PixelXDimension", "Valid Image Width"},
    {0xA003, "PixelYDimension", "Valid Image Height"},
    {0xA004, "RelatedSoundFile", "Related Audio File"},
    {0xA005, "InteroperabilityIFDPointer", "Interoperability IFD Pointer"},
    {0xA20B, "FlashEnergy", "Flash Energy"},
    {0xA20C, "SpatialFrequencyResponse", "Spatial Frequency Response"},
    {0xA20E, "FocalPlaneXResolution", "Focal Plane X Resolution"},
    {0xA20F, "FocalPlaneYResolution", "Focal Plane Y Resolution"},
    {0xA210, "FocalPlaneResolutionUnit", "Focal Plane Resolution Unit"},
    {0xA214, "SubjectLocation", "Subject Location"},
    {0xA215, "ExposureIndex", "Exposure Index"},
    {0xA217, "SensingMethod", "Sensing Method"},
    {0xA300, "FileSource", "File Source"},
    {0xA301, "SceneType", "Scene Type"},
    {0xA302, "CFAPattern", "CFA Pattern"},
    {0xA401, "CustomRendered", "Custom Image Processing"},
    {0xA402, "ExposureMode", "Exposure Mode"},
    {0xA403, "WhiteBalance", "White Balance"},
    {0xA404, "DigitalZoomRatio", "Digital Zoom Ratio"},
    {0xA405, "FocalLengthIn35mmFilm", "Focal Length in 35 mm Film"},
    {0xA406, "SceneCaptureType", "Scene Capture Type"},
    {0xA407, "GainControl", "Gain Control"},
    {0xA408, "Contrast", "Contrast"},
    {0xA409, "Saturation", "Saturation"},
    {0xA40A, "Sharpness", "Sharpness"},
    {0xA40B, "DeviceSettingDescription", "Device Settings Description"},
    {0xA40C, "SubjectDistanceRange", "Subject Distance Range"},
    {0xA420, "ImageUniqueID", "Unique Image ID"},
    {0xA430, "CameraOwnerName", "Camera Owner Name"},
    {0xA431, "BodySerialNumber", "Body Serial Number"},
    {0xA432, "LensSpecification", "Lens Specification"},
    {0xA433, "LensMake", "Lens Make"},
    {0xA434, "LensModel", "Lens Model"},
    {0xA435, "LensSerialNumber", "Lens Serial Number"},
    {0xA460, "CompositeImage", "Composite Image"},
    {0xA461, "SourceImageNumberOfCompositeImage", "Source Image Number of Composite Image"},
    {0xA462, "SourceExposureTimesOfCompositeImage", "Source Exposure Times of Composite Image"},
    {0xA500, "Gamma", "Gamma"},
    {0xC4A5, "PrintImageMatching", "Print Image Matching"},
};

// GPS tags share their numbers with IFD0 tags; they have their own table.
constexpr TagTitle kGpsTagTitles[] = {
    {0x00, "GPSVersionID", "GPS Tag Version"},
    {0x01, "GPSLatitudeRef", "North or South Latitude"},
    {0x02, "GPSLatitude", "Latitude"},
    {0x03, "GPSLongitudeRef", "East or West Longitude"},
    {0x04, "GPSLongitude", "Longitude"},
    {0x05, "GPSAltitudeRef", "Altitude Reference"},
    {0x06, "GPSAltitude", "Altitude"},
    {0x07, "GPSTimeStamp", "GPS Time (Atomic Clock)"},
    {0x08, "GPSSatellites", "GPS Satellites Used for Measurement"},
    {0x09, "GPSStatus", "GPS Receiver Status"},
    {0x0A, "GPSMeasureMode", "GPS Measurement Mode"},
    {0x0B, "GPSDOP", "Measurement Precision"},
    {0x0C, "GPSSpeedRef", "Speed Unit"},
    {0x0D, "GPSSpeed", "Speed of GPS Receiver"},
    {0x0E, "GPSTrackRef", "Reference for Direction of Movement"},
    {0x0F, "GPSTrack", "Direction of Movement"},
    {0x10, "GPSImgDirectionRef", "Reference for Direction of Image"},
    {0x11, "GPSImgDirection", "Direction of Image"},
    {0x12, "GPSMapDatum", "Geodetic Survey Data Used"},
    {0x13, "GPSDestLatitudeRef", "Reference for Latitude of Destination"},
    {0x14, "GPSDestLatitude", "Latitude of Destination"},
    {0x15, "GPSDestLongitudeRef", "Reference for Longitude of Destination"},
    {0x16, "GPSDestLongitude", "Longitude of Destination"},
    {0x17, "GPSDestBearingRef", "Reference for Bearing of Destination"},
    {0x18, "GPSDestBearing", "Bearing of Destination"},
    {0x19, "GPSDestDistanceRef", "Reference for Distance to Destination"},
    {0x1A, "GPSDestDistance", "Distance to Destination"},
    {0x1B, "GPSProcessingMethod", "Name of GPS Processing Method"},
    {0x1C, "GPSAreaInformation", "Name of GPS Area"},
    {0x1D, "GPSDateStamp", "GPS Date"},
    {0x1E, "GPSDifferential", "GPS Differential Correction"},
    {0x1F, "GPSHPositioningError", "Horizontal Positioning Error"},
};

}  // namespace

// Opens only regular files; directories, pipes and devices give null. The caller owns the returned
// FILE and must close it with fclose.
std::FILE* OpenRegularFile(const std::string& path) {
  // Without O_NONBLOCK, opening a named pipe that has no writer would hang here, before its kind
  // could be checked.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // The check asks the open descriptor and not the path, so it describes the very file that will
  // be read even if the path is replaced meanwhile.
  struct stat info {};
  const int flags = fcntl(fd, F_GETFL);
  // Once the file is known to be regular, the non-blocking flag is taken off again and the stream
  // reads in the ordinary blocking way.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  // On success the FILE owns the descriptor and fclose closes both. When fdopen fails the
  // descriptor still belongs to this function, so it is closed here.
  std::FILE* file = fdopen(fd, "rb");
  if (!file) ::close(fd);
  return file;
}

// Answers the descriptive title, not the short name: 0x0110 gives "Model of Image Input
// Equipment". A number in neither table gives an empty text.
std::string GetTagName(unsigned long tag) {
  for (const TagTitle& row : kTagTitles)
    if (row.tag == tag) return row.title;
  // The values of a flattened read carry no directory, so a small tag that is no
  // TIFF tag is taken for a GPS one.
  for (const TagTitle& row : kGpsTagTitles)
    if (row.tag == tag) return row.title;
  return {};
}

std::string GetValueTypeName(std::uint32_t type) {
  static const char* const kNames[] = {"BYTE",     "ASCII",     "SHORT",     "LONG",
                                       "RATIONAL", "SBYTE",     "UNDEFINED", "SSHORT",
                                       "SLONG",    "SRATIONAL", "FLOAT",     "DFLOAT"};
  // Type numbers start at 1, hence the shift by one below. Zero and numbers above 12 have no name,
  // and the test keeps them from indexing outside the table.
  if (type < 1 || type > 12) return "---";
  return kNames[type - 1];
}

}  // namespace VKRExif

// ---- value record ----

double VKRExif_ExifValue::GetRationalValue(std::uint8_t* ok) const {
  // For a type that is not rational the answer is 0.0 and *ok is left untouched, so a caller that
  // relies on ok must set it beforehand.
  const auto t = static_cast<ValueType>(m_type);
  if (t != ValueType::RATIONAL && t != ValueType::SRATIONAL) return 0.0;
  // Both parts are taken as their low 32 bits without sign: a stored -1 over 3 reads as 4294967295
  // / 3, which is 1431655765. GetSRationalValue is the reading that keeps the sign.
  const std::uint64_t numerator = static_cast<std::uint32_t>(m_value);
  const std::uint64_t denominator = static_cast<std::uint32_t>(m_denominator);
  // A zero denominator is reported through ok, because the 0.0 returned with it could also be a
  // genuine value. ok may be null.
  if (denominator == 0) {
    if (ok) *ok = 0;
    return 0.0;
  }
  if (ok) *ok = 1;
  return static_cast<double>(numerator) / static_cast<double>(denominator);
}

// Divides the stored numbers with their signs, so -1 over 3 gives about -0.333. The type test and
// the use of ok match GetRationalValue.
double VKRExif_ExifValue::GetSRationalValue(std::uint8_t* ok) const {
  const auto t = static_cast<ValueType>(m_type);
  if (t != ValueType::RATIONAL && t != ValueType::SRATIONAL) return 0.0;
  if (m_denominator == 0) {
    if (ok) *ok = 0;
    return 0.0;
  }
  if (ok) *ok = 1;
  return static_cast<double>(m_value) / static_cast<double>(m_denominator);
}

// ---- stream ----

bool VKRExif_Stream::Open(const std::string& path) {
  // A stream that is already open refuses a second file, which would otherwise lose the first FILE
  // unclosed; callers close first.
  if (m_file) return false;
  m_file = VKRExif::OpenRegularFile(path);
  if (!m_file) return false;
  struct stat info {};
  // The length is taken once, from the open file. GetOffsetedValue measures values against it
  // before it allocates memory for them.
  if (fstat(fileno(m_file), &info) != 0) {
    Close();
    return false;
  }
  m_size = static_cast<std::uint64_t>(info.st_size);
  m_base = 0;
  return true;
}

// May be called on a closed stream and more than once. Base and size are reset too, so that the
// next file does not inherit them.
void VKRExif_Stream::Close() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
  m_base = 0;
  m_size = 0;
}

// Answers the number of bytes actually read, which is smaller at the end of the file. Callers
// compare it with what they asked for, as there is no separate error.
std::size_t VKRExif_Stream::Read(void* buffer, std::size_t n) {
  if (!m_file || n == 0) return 0;
  return std::fread(buffer, 1, n, m_file);
}

// Counts from the start of the file, not from the base address, so a result can go straight back
// into SetPos. Without a file, or when ftello fails, it is 0.
std::uint64_t VKRExif_Stream::GetPos() const {
  if (!m_file) return 0;
  const off_t pos = ftello(m_file);
  return pos < 0 ? 0 : static_cast<std::uint64_t>(pos);
}

// Takes a position from the start of the file and ignores the base address; Offset is the relative
// form.
bool VKRExif_Stream::SetPos(std::uint64_t position) {
  // Positions past the end are allowed: the next read is simply short.
  if (!m_file || position > static_cast<std::uint64_t>(INT64_MAX)) return false;
  return fseeko(m_file, static_cast<off_t>(position), SEEK_SET) == 0;
}

// Seeks to an offset stored in the EXIF data. With the base at 12, an offset of 8 leads to file
// position 20.
bool VKRExif_Stream::Offset(std::uint64_t n) {
  // Tests the room left above the base before adding; a sum that wrapped would land near the start
  // of the file and look like a valid position.
  if (n > UINT64_MAX - m_base) return false;
  return SetPos(m_base + n);
}

// Makes the current position the zero point for later Offset calls, so the stream must stand on
// the TIFF header at that moment.
void VKRExif_Stream::SetBaseAddress() {
  m_base = GetPos();
}

// ---- byte utilities ----

std::uint8_t VKRExif_ExifUtility::GetInt8(const unsigned char* p) {
  return p[0];
}

// The caller must supply two readable bytes. The bytes 2A 00 give 42 in little-endian order, and
// 00 2A give 42 in big-endian order.
std::uint16_t VKRExif_ExifUtility::GetInt16(const unsigned char* p, ByteOrder order) {
  if (order == ByteOrder::LittleEndian) return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t VKRExif_ExifUtility::GetInt32(const unsigned char* p, ByteOrder order) {
  // Each byte is widened to 32 unsigned bits before the shift; a plain byte would be promoted to
  // int, and moving it up by 24 could run into the sign bit.
  if (order == ByteOrder::LittleEndian)
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

float VKRExif_ExifUtility::GetFloat(const unsigned char* p, ByteOrder order) {
  // GetInt32 settles the byte order, then memcpy reinterprets the bits; a pointer cast would break
  // the aliasing rules and could be misaligned.
  const std::uint32_t bits = GetInt32(p, order);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double VKRExif_ExifUtility::GetDouble(const unsigned char* p, ByteOrder order) {
  const std::uint64_t first = GetInt32(p, order);
  const std::uint64_t second = GetInt32(p + 4, order);
  // Each half is already in the right order within itself. What remains is which one is the upper
  // half: the second in little-endian data, the first in big-endian data.
  const std::uint64_t bits =
      order == ByteOrder::LittleEndian ? (second << 32) | first : (first << 32) | second;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Bytes per element, not per value; callers multiply by the count.
std::uint32_t VKRExif_ExifUtility::GetValueSizeByte(std::uint32_t type) {
  static const std::uint32_t kSizes[] = {1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4};
  if (type >= 1 && type <= 11) return kSizes[type - 1];
  // DFLOAT, type 12, ends here, and so do unknown types. An unknown type with a count of at least
  // 1 is thus treated as stored outside its entry, and GetValue then gives it no text.
  return 8;
}

// ---- number texts ----

std::string VKRExif_DataUtility::itoa(long value, const std::string& format) {
  FormatSpec spec;
  // An empty or unusable format still yields the number, in plain decimal.
  if (format.empty() || !parseFormat(format, spec)) return formatInteger(value);
  char digits[32];
  std::to_chars_result result{};
  // With "0x%04x" the value 255 becomes "0x00ff": the prefix comes from the format, the zeros from
  // pad. For 'x' and 'u' a negative value is shown as its unsigned bit pattern; letters not listed
  // give signed decimal.
  switch (spec.conversion) {
    case 'x':
      result = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned long>(value), 16);
      break;
    case 'u':
      result = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned long>(value));
      break;
    default:
      result = std::to_chars(digits, digits + sizeof digits, value);
      break;
  }
  return pad(spec, std::string(digits, result.ptr));
}

std::string VKRExif_DataUtility::dtoa(double value, const std::string& format) {
  FormatSpec spec;
  if (format.empty() || !parseFormat(format, spec)) return formatFixed(value);
  // With "%06.2f s" the value 2.5 becomes "2.50" at precision 2, and pad widens it to "002.50 s".
  const int precision = spec.precision < 0 ? 6 : spec.precision;
  // Fixed notation also serves conversion letters other than 'e' and 'g'.
  std::chars_format style = std::chars_format::fixed;
  if (spec.conversion == 'e')
    style = std::chars_format::scientific;
  else if (spec.conversion == 'g')
    style = std::chars_format::general;
  char digits[400];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, style, precision);
  return pad(spec, std::string(digits, result.ptr));
}

int VKRExif_DataUtility::atoi(const std::string& text) {
  // Reads the whole number at the start and ignores what follows, so "12 mm" gives 12; a text
  // without a number gives 0.
  return std::atoi(text.c_str());
}

// Reads the whole text as hexadecimal, unlike atoi, which accepts a number followed by other
// characters: "0x1F" and "1F" give 31, "1Fz" gives 0.
unsigned long VKRExif_DataUtility::atox(const std::string& text) {
  std::string_view digits(text);
  // from_chars does not accept a "0x" prefix in base 16; left in place, it would end the number
  // after the zero.
  if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    digits.remove_prefix(2);
  unsigned long value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  // Empty text, trailing characters and values too large for unsigned long all answer 0, so a
  // caller cannot tell them from a real zero.
  if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) return 0;
  return value;
}

// ---- format readers ----

Status VKRExif_ExifReaderImpl::ReadExifValues(VKRExif_Stream& stream,
                                              std::vector<VKRExif_ExifValue>& values) {
  // The visited set and both budgets belong to one walk. Left over from an earlier read, they
  // would make this one skip directories and values.
  m_directories.clear();
  m_valueBytesRead = 0;
  m_textBytes = 0;
  unsigned char header[8];
  if (stream.Read(header, sizeof header) != sizeof header) return Status::FileFormatError;
  // The order is taken from the header itself, whatever the reader was created with. It has to be
  // known before the next lines, which already decode with it.
  if (header[0] == 'I' && header[1] == 'I')
    m_order = ByteOrder::LittleEndian;
  else if (header[0] == 'M' && header[1] == 'M')
    m_order = ByteOrder::BigEndian;
  else
    return Status::FileFormatError;
  if (VKRExif_ExifUtility::GetInt16(header + 2, m_order) != kTiffMagic)
    return Status::FileFormatError;
  // The offset of the first directory counts from the base address; 0 means that there is none.
  const std::uint32_t ifd0 = VKRExif_ExifUtility::GetInt32(header + 4, m_order);
  if (ifd0 == 0) return Status::NoExifInfo;
  if (!stream.Offset(ifd0)) return Status::FileFormatError;
  // Recorded before the walk starts, so that a pointer leading back to the first directory is not
  // followed.
  m_directories.insert(ifd0);
  return readDirectory(stream, values, 0);
}

// Starts at the stream's current position with the byte order, visited set and budgets as they
// stand. ReadExifValues is the entry that reads the header and resets them.
Status VKRExif_ExifReaderImpl::ReadDirectoryEntrys(VKRExif_Stream& stream,
                                                   std::vector<VKRExif_ExifValue>& values) {
  return readDirectory(stream, values, 0);
}

// Reads one directory and descends into its sub-directories on the spot, so their records follow
// directly after the pointer record that led to them. The link to a next directory that TIFF keeps
// after the last entry is not followed. On an error the records gathered so far stay in values.
Status VKRExif_ExifReaderImpl::readDirectory(VKRExif_Stream& stream,
                                             std::vector<VKRExif_ExifValue>& values, int depth) {
  unsigned char countBytes[2];
  if (stream.Read(countBytes, sizeof countBytes) != sizeof countBytes)
    return Status::FileFormatError;
  const std::uint16_t count = VKRExif_ExifUtility::GetInt16(countBytes, m_order);
  // TIFF requires at least one entry in a directory, so a zero count is taken as damaged data.
  if (count == 0) return Status::FileFormatError;
  for (std::uint16_t i = 0; i < count; ++i) {
    // values is shared by all levels of the walk, so the limit covers the whole read and not each
    // directory.
    if (values.size() >= VKRExif::kMaxExifRecordsPerRead) return Status::FileFormatError;
    VKRExif_ExifValue value;
    if (ReadDirectoryEntry(stream, value) != Status::Normal) return Status::FileFormatError;
    const std::uint64_t tag = value.GetTag();
    // The cast drops the sign, so an offset of 0x80000010 stays a large positive one. It must be
    // fetched before the next line moves the record away.
    const std::uint64_t offset = static_cast<std::uint32_t>(value.GetInt32Value());
    values.push_back(std::move(value));
    // Only the Exif and GPS pointers lead further; the interoperability pointer is kept as an
    // ordinary value.
    if (tag != VKRExif::kTagExifIFDPointer && tag != VKRExif::kTagGPSIFDPointer) continue;
    // Offset 0 is the TIFF header and never a directory; a directory read already in
    // this walk would lead round in a loop.
    if (offset == 0 || depth + 1 > VKRExif::kMaxExifDirectoryDepth ||
        !m_directories.insert(offset).second)
      continue;
    // Entries lie one after another, so after a sub-directory the stream has to return to just
    // behind the pointer entry for the next pass.
    const std::uint64_t resume = stream.GetPos();
    if (stream.Offset(offset))
      (void)readDirectory(stream, values, depth + 1);  // a broken sub-directory keeps what it gave
    // Unlike a broken sub-directory, a lost position ends the walk, since the following entries
    // could no longer be found.
    if (!stream.SetPos(resume)) return Status::FileFormatError;
  }
  return Status::Normal;
}

Status VKRExif_ExifReaderImpl::ReadDirectoryEntry(VKRExif_Stream& stream,
                                                  VKRExif_ExifValue& value) {
  // Leaves the stream just behind the 12-byte entry. A value that cannot be fetched still gives
  // Normal, with tag, type and count set, so one bad value does not stop the directory.
  unsigned char entry[kEntrySize];
  if (stream.Read(entry, sizeof entry) != sizeof entry) return Status::FileFormatError;
  value.SetTag(VKRExif_ExifUtility::GetInt16(entry, m_order));
  value.SetType(VKRExif_ExifUtility::GetInt16(entry + 2, m_order));
  value.SetCount(VKRExif_ExifUtility::GetInt32(entry + 4, m_order));
  const std::uint64_t offset = GetOffset(
      value.GetType(), VKRExif_ExifUtility::GetInt32(entry + 8, m_order), value.GetCount());
  // Whether the value lies outside the entry follows from its size: an offset of 0 is
  // still an offset (to the header), never a licence to decode more than the entry's
  // 4 bytes.
  const std::uint64_t size =
      VKRExif_ExifUtility::GetValueSizeByte(value.GetType()) * value.GetCount();
  if (size > kInlineValueSize) {
    // The value lies elsewhere in the file; the position is kept so that reading can go on with
    // the next entry.
    const std::uint64_t resume = stream.GetPos();
    if (stream.Offset(offset)) GetOffsetedValue(stream, value);
    if (!stream.SetPos(resume)) return Status::FileFormatError;
  } else {
    // Decoded from the raw bytes and not from the 32-bit number, because short values sit at the
    // front of the field: in big-endian data the bytes 01 02 00 00 hold the SHORT 258.
    GetValue(entry + 8, value);
  }
  return Status::Normal;
}

std::uint64_t VKRExif_ExifReaderImpl::GetOffset(std::uint32_t type, std::uint64_t offset,
                                                std::uint64_t count) {
  // The count is 64 bits wide here, so eight bytes times the largest 32-bit count does not wrap.
  // Two SHORTs take 4 bytes and give 0, three take 6 and give the offset.
  const std::uint64_t size = VKRExif_ExifUtility::GetValueSizeByte(type) * count;
  return size > kInlineValueSize ? offset : 0;
}

// Expects the stream to stand on the value already. Each early return leaves the record without a
// value, and the caller restores the position.
void VKRExif_ExifReaderImpl::GetOffsetedValue(VKRExif_Stream& stream, VKRExif_ExifValue& value) {
  const std::uint64_t size =
      VKRExif_ExifUtility::GetValueSizeByte(value.GetType()) * value.GetCount();
  if (size == 0) return;
  // A value past the end of the file is a short read: the entry keeps no value. That is
  // checked against the real length before anything is allocated.
  const std::uint64_t position = stream.GetPos();
  // The first test keeps the subtraction in the second from going below zero; comparing with the
  // remaining length also avoids a sum of position and size that could wrap.
  if (position > stream.GetSize() || size > stream.GetSize() - position) return;
  // Only as many bytes as the decoding looks at are read: the text of an UNDEFINED value
  // (a maker note, a colour profile) shows its first two bytes.
  std::uint64_t needed = size;
  if (static_cast<ValueType>(value.GetType()) == ValueType::UNDEFINED)
    needed = std::min<std::uint64_t>(size, 2);
  // The inner min keeps the remaining budget from going below zero. A value that does not fit is
  // passed over, while a smaller one later may still be read.
  if (needed > VKRExif::kMaxExifValueBytesPerRead -
                   std::min(m_valueBytesRead, VKRExif::kMaxExifValueBytesPerRead))
    return;
  // Charged before the read, so a read that falls short counts against the budget as well.
  m_valueBytesRead += needed;
  // At least two bytes, because GetValue looks at two for UNDEFINED whatever the count says.
  std::vector<unsigned char> raw(std::max<std::uint64_t>(needed, 2));
  if (stream.Read(raw.data(), needed) != needed) return;
  GetValue(raw.data(), value);
}

// The caller guarantees enough bytes behind raw for type and count. Integers and rationals set
// both number and text; ASCII, UNDEFINED and the floating types set only the text.
void VKRExif_ExifReaderImpl::GetValue(const unsigned char* raw, VKRExif_ExifValue& value) {
  const std::uint32_t type = value.GetType();
  const std::uint64_t count = value.GetCount();
  const bool isSigned = isSignedType(type);
  std::string text;
  // The characters left for this value out of the budget shared by the whole walk.
  const std::uint64_t room =
      VKRExif::kMaxExifTextBytesPerRead - std::min(m_textBytes, VKRExif::kMaxExifTextBytesPerRead);
  bool full = false;
  // Joins elements with ", ", whose two characters count as well. Once an element does not fit,
  // full stays set; otherwise a shorter one later could slip in and hide the gap.
  auto append = [&](const std::string& element) {
    const std::size_t more = element.size() + (text.empty() ? 0 : 2);
    if (full || text.size() + more > room) {
      full = true;
      return;
    }
    if (!text.empty()) text += ", ";
    text += element;
  };
  switch (static_cast<ValueType>(type)) {
    case ValueType::BYTE:
    case ValueType::SBYTE:
    case ValueType::SHORT:
    case ValueType::SSHORT:
    case ValueType::LONG:
    case ValueType::SLONG: {
      const std::uint32_t size = VKRExif_ExifUtility::GetValueSizeByte(type);
      for (std::uint64_t i = 0; i < count; ++i) {
        const unsigned char* p = raw + i * size;
        std::int64_t element = 0;
        // The bits are made signed at their own width before they are widened: the byte 0xFF
        // becomes -1 for SBYTE and 255 for BYTE.
        if (size == 1)
          element = isSigned ? static_cast<std::int8_t>(p[0]) : p[0];
        else if (size == 2) {
          const std::uint16_t bits = VKRExif_ExifUtility::GetInt16(p, m_order);
          element = isSigned ? static_cast<std::int16_t>(bits) : bits;
        } else {
          const std::uint32_t bits = VKRExif_ExifUtility::GetInt32(p, m_order);
          element = isSigned ? static_cast<std::int32_t>(bits) : static_cast<std::int64_t>(bits);
        }
        // Set on each pass, so the number kept is that of the last element: 8, 8, 16 gives the
        // text "8, 8, 16" and the number 16. For that reason the loop runs on after the text is
        // full.
        value.SetValue(element);
        value.SetDenominator(0);
        if (!full) append(formatInteger(element));
      }
      break;
    }
    case ValueType::ASCII: {
      // The text may lack its closing NUL, so the search is bounded by the count; characters after
      // the first NUL are dropped.
      const std::size_t length = strnlen(reinterpret_cast<const char*>(raw), count);
      // A string too long for the remaining room is cut to fit, whereas lists stop at a whole
      // element.
      text.assign(reinterpret_cast<const char*>(raw), std::min<std::uint64_t>(length, room));
      break;
    }
    case ValueType::RATIONAL:
    case ValueType::SRATIONAL: {
      // A value with count 0 is taken from the entry's own four bytes, and reading a pair of eight
      // would run past them. With larger counts the first pair is the one decoded.
      if (count == 0) break;
      const std::uint32_t numerator = VKRExif_ExifUtility::GetInt32(raw, m_order);
      const std::uint32_t denominator = VKRExif_ExifUtility::GetInt32(raw + 4, m_order);
      // The same bits give different texts: FFFFFFFF over 00000003 is "-1/3" for SRATIONAL and
      // "4294967295/3" for RATIONAL.
      if (isSigned) {
        value.SetValue(static_cast<std::int32_t>(numerator));
        value.SetDenominator(static_cast<std::int32_t>(denominator));
        text = formatInteger(static_cast<std::int32_t>(numerator)) + "/" +
               formatInteger(static_cast<std::int32_t>(denominator));
      } else {
        value.SetValue(numerator);
        value.SetDenominator(denominator);
        text = formatUnsigned(numerator) + "/" + formatUnsigned(denominator);
      }
      break;
    }
    case ValueType::UNDEFINED:
      // Shows the first two bytes as a number in the file's byte order: 30 32 becomes "0x00003032"
      // in big-endian data and "0x00003230" in little-endian data.
      text = formatHex16(VKRExif_ExifUtility::GetInt16(raw, m_order));
      break;
    case ValueType::FLOAT:
      // Only text is produced here, so the loop can stop as soon as the room is used up.
      for (std::uint64_t i = 0; i < count && !full; ++i)
        append(formatFixed(VKRExif_ExifUtility::GetFloat(raw + i * 4, m_order)));
      break;
    case ValueType::DFLOAT:
      for (std::uint64_t i = 0; i < count && !full; ++i)
        append(formatFixed(VKRExif_ExifUtility::GetDouble(raw + i * 8, m_order)));
      break;
    // An unknown type leaves before the text is set, so its record keeps only tag, type and count.
    default:
      return;
  }
  // Rational and UNDEFINED texts are assigned without append's check, so they are measured here
  // and dropped whole, as part of a fraction would mislead. The numbers already set remain.
  if (text.size() > room) text.clear();
  m_textBytes += text.size();
  value.SetText(std::move(text));
}

// Steps through the segments up to the first APP1. The stream must stand on the start-of-image
// marker.
Status VKRExif_JpegExifReaderImpl::Initialize(VKRExif_Stream& stream) {
  unsigned char bytes[2];
  // Skips the two bytes of the start-of-image marker, which the factory has already recognised,
  // and reads the marker after it.
  if (!stream.SetPos(stream.GetPos() + 2) || stream.Read(bytes, 2) != 2)
    return Status::FileFormatError;
  // JPEG markers and lengths are big-endian whatever order the EXIF data inside uses.
  std::uint16_t marker = VKRExif_ExifUtility::GetInt16(bytes, ByteOrder::BigEndian);
  for (;;) {
    // A marker has 0xFF as its first byte; a smaller number means that the chain of segments has
    // ended.
    if (marker == kMarkerEndOfImage || marker < 0xFF00) return Status::NoExifInfo;
    if (stream.Read(bytes, 2) != 2) return Status::FileFormatError;
    const std::uint16_t length = VKRExif_ExifUtility::GetInt16(bytes, ByteOrder::BigEndian);
    // The length includes its own two bytes, so a smaller one is impossible and would move the
    // next skip backwards.
    if (length < 2) return Status::NoExifInfo;
    if (marker == kMarkerApp1) break;
    // Two bytes of the length are already read: a segment of length 16 has 14 more to skip before
    // the next marker.
    if (!stream.SetPos(stream.GetPos() + length - 2) || stream.Read(bytes, 2) != 2)
      return Status::FileFormatError;
    marker = VKRExif_ExifUtility::GetInt16(bytes, ByteOrder::BigEndian);
  }
  // The first APP1 segment must be the EXIF one.
  unsigned char identifier[6];
  // Six bytes are read though four are compared, because the identifier is "Exif" and two more
  // bytes, and the TIFF header begins right after them.
  if (stream.Read(identifier, sizeof identifier) != sizeof identifier ||
      std::memcmp(identifier, "Exif", 4) != 0)
    return Status::FileFormatError;
  // When APP1 directly follows the start of the image, the base is 2 + 2 + 2 + 6 = 12: image
  // marker, segment marker, length and identifier.
  stream.SetBaseAddress();
  return Status::Normal;
}

// A TIFF file is its own EXIF block, so the base is the position where the file begins.
Status VKRExif_TiffExifReaderImpl::Initialize(VKRExif_Stream& stream) {
  stream.SetBaseAddress();
  return Status::Normal;
}

std::unique_ptr<VKRExif_ExifReaderImpl> VKRExif_ExifReaderFactory::Create(
    const unsigned char* head) {
  // head must hold at least four bytes; GetExifReader passes eight.
  if (!head) return nullptr;
  if (head[0] == 0xFF && head[1] == 0xD8) return std::make_unique<VKRExif_JpegExifReaderImpl>();
  // '*' is the byte 42, the TIFF magic number; which side its zero byte stands on must agree with
  // the order letters.
  if (head[0] == 'M' && head[1] == 'M' && head[2] == 0x00 && head[3] == '*')
    return std::make_unique<VKRExif_TiffExifReaderImpl>(ByteOrder::BigEndian);
  if (head[0] == 'I' && head[1] == 'I' && head[2] == '*' && head[3] == 0x00)
    return std::make_unique<VKRExif_TiffExifReaderImpl>(ByteOrder::LittleEndian);
  return nullptr;
}

// Answers the first record with the tag in reading order, or null. The pointer leads into the
// caller's vector and is valid only until that vector changes.
const VKRExif_ExifValue* VKRExif_ExifAccessor::findExifValue(
    const std::vector<VKRExif_ExifValue>& values, unsigned long tag) {
  for (const VKRExif_ExifValue& value : values)
    if (value.GetTag() == tag) return &value;
  return nullptr;
}

// ---- front end ----

std::unique_ptr<VKRExif_ExifReaderImpl> VKRExif_ExifReader::GetExifReader() {
  if (!m_stream.IsOpen()) return nullptr;
  // The bytes are only peeked at: the position is put back because the readers' Initialize counts
  // from the start of the file.
  const std::uint64_t position = m_stream.GetPos();
  unsigned char head[8];
  const std::size_t got = m_stream.Read(head, sizeof head);
  m_stream.SetPos(position);
  // Eight bytes are the length of a TIFF header, so a shorter file cannot hold EXIF data; the
  // caller reports it as a wrong file type.
  if (got != sizeof head) return nullptr;
  return VKRExif_ExifReaderFactory::Create(head);
}

Status VKRExif_ExifReader::ReadExifValues(const std::string& path,
                                          std::vector<VKRExif_ExifValue>& values) {
  // Old records go first, so a failed open leaves an empty list. A failure during the walk can
  // leave the records read before it, together with an error status.
  values.clear();
  // Open refuses a stream that is still open, so one left from earlier use is closed first.
  m_stream.Close();
  if (!m_stream.Open(path)) return Status::FileOpenError;
  std::unique_ptr<VKRExif_ExifReaderImpl> reader = GetExifReader();
  // Stands when no reader recognises the file; otherwise the reader's own status replaces it.
  Status status = Status::FileTypeError;
  if (reader) {
    status = reader->Initialize(m_stream);
    if (status == Status::Normal) status = reader->ReadExifValues(m_stream, values);
  }
  // Reached whether reading succeeded or failed, so the file is not held open between calls.
  m_stream.Close();
  return status;
}
