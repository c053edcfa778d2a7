// An encoder of profile files for the tests, written apart from the engine's writer:
// it lays a profile description out field by field as the format gives it. Reals are
// taken only from a table of values whose FLT64 bytes are known, so a fixture never
// depends on the engine's own real encoding.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace profile_file_bytes {

using Bytes = std::vector<unsigned char>;

struct KnownReal {
  double value;
  unsigned char bytes[8];
};

inline constexpr KnownReal kKnownReals[] = {
    {1.0, {0x01, 0x00, 0x00, 0x20, 0x3D, 0x88, 0x79, 0x2D}},
    {-2.5, {0x02, 0x00, 0x00, 0x68, 0x4C, 0xEA, 0xD7, 0xB8}},
    {0.0, {0, 0, 0, 0, 0, 0, 0, 0}},
    {255.0, {0x08, 0x00, 0xC0, 0xC5, 0x69, 0x1D, 0x98, 0x5A}},
    {0.1, {0xFD, 0xFF, 0x00, 0x00, 0x95, 0x73, 0xC2, 0x48}},
};

class Encoder {
public:
  Encoder& Tag(const char* tag) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(tag[i]));
    return *this;
  }
  // A tag followed by its marker 1.
  Encoder& Chunk(const char* tag) { return Tag(tag).I32(1); }
  Encoder& I16(std::int16_t v) { return Little(static_cast<std::uint16_t>(v), 2); }
  Encoder& I32(std::int32_t v) { return Little(static_cast<std::uint32_t>(v), 4); }
  Encoder& U8(std::uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Encoder& Real(double v) {
    for (const auto& known : kKnownReals) {
      if (known.value == v) {
        bytes.insert(bytes.end(), known.bytes, known.bytes + 8);
        return *this;
      }
    }
    throw std::invalid_argument("no known FLT64 bytes for this value");
  }

  Bytes bytes;

private:
  Encoder& Little(std::uint32_t v, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    return *this;
  }
};

struct Shot {
  std::int32_t iso = 100;
  std::int32_t shutter = 40;
  std::int32_t aperture = 20;
  double quantLight = 0.0;
  std::vector<std::pair<double, double>> points;
};

struct ValueSet {
  std::uint8_t valid = 0;
  // CPM, DRM, Center, DRP, CPP as x, y pairs.
  double xy[10] = {};
  double centerValue = 0.0;
};

struct Element {
  // ISOSpeed, SourceLight, ILShutterSpeed, ILApertureValue, IL10Value, RLShutterSpeed,
  // RLApertureValue, RL10Value.
  std::int32_t identifier[8] = {100, 0, 40, 20, 0, 40, 20, 0};
  std::vector<Shot> shots;
  ValueSet il;
  ValueSet rl;
  std::int32_t patchType = 0;
};

struct Profile {
  std::int16_t version = 3;
  std::int16_t profileClass = 0;
  std::vector<Element> elements;
  double cineI = 0.0;
  double cineR = 0.0;
  std::int32_t patchType = 0;
};

// Where the encoder stops: the whole file, or a file that ends after its element list.
enum class Ending { Full, AfterElements };

inline void EncodeSet(Encoder& e, const ValueSet& set, bool withCenterValue) {
  e.U8(set.valid);
  for (double v : set.xy) e.Real(v);
  if (withCenterValue) e.Real(set.centerValue);
}

// The file of `p`; the class field is written as given, so that tests can also encode
// files that the writer would never produce.
inline Bytes Encode(const Profile& p, Ending ending = Ending::Full) {
  Encoder e;
  const bool withCenterValue = p.version == 3 && p.profileClass == 1;
  e.Tag("PPPM").I16(p.version).I16(p.profileClass);
  e.Chunk("PPTL").I32(static_cast<std::int32_t>(p.elements.size()));
  for (const auto& element : p.elements) {
    e.Chunk("PPTE");
    e.Chunk("PPID");
    for (std::int32_t v : element.identifier) e.I32(v);
    e.Chunk("PPCL").I32(static_cast<std::int32_t>(element.shots.size()));
    for (const auto& shot : element.shots) {
      e.Chunk("PPCE");
      e.Chunk("PEID").I32(shot.iso).I32(shot.shutter).I32(shot.aperture).Real(shot.quantLight);
      e.Chunk("ZCPL").I32(static_cast<std::int32_t>(shot.points.size()));
      for (const auto& [x, y] : shot.points) e.Real(x).Real(y);
    }
    EncodeSet(e, element.il, withCenterValue);
    EncodeSet(e, element.rl, withCenterValue);
    e.I32(element.patchType);
  }
  if (ending == Ending::Full) e.Real(p.cineI).Real(p.cineR).I32(p.patchType);
  return e.bytes;
}

}  // namespace profile_file_bytes
