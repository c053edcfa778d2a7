/*
 * Tests that patch profiles survive being written to and read from their binary file form, and
 * that a refused or failed write leaves the old file alone. A plain description of a profile is
 * turned into bytes by a separate encoder and into a model object by BuildProfile, so the writer
 * can be held against the encoder byte for byte and the reader against the description. Cut and
 * damaged files are made by changing encoded bytes, and the quick check has to agree with the full
 * read on them. The tests of failed writes compare the old file's bytes and the folder's entries
 * before and after.
 */
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "FullDisk.h"
#include "ProfileFileBytes.h"
#include "StorageTestFolder.h"
#include "VKRLib_Brivant.h"
#include "VKRLib_BrivantPatchParameter.h"
#include "VKRLib_StorageFile.h"

namespace {

namespace pf = profile_file_bytes;
using pf::Bytes;
using VKRLib_BrivantTypeDefine::BRIVANT_MEASUREMENT_IL;
using VKRLib_BrivantTypeDefine::BRIVANT_MEASUREMENT_RL;

// A profile of two elements: ISO 100 in continuous light with two measured shots and
// incident-light values, ISO 200 with flash typed in by hand with reflected-light values.
// Every real is one whose FLT64 bytes the encoder knows.
pf::Profile SampleDescription(short version, short profileClass) {
  pf::Profile p;
  p.version = version;
  p.profileClass = profileClass;
  p.cineI = 0.1;
  p.cineR = -2.5;
  p.patchType = 1;

  pf::Element measured;
  measured.identifier[0] = 100;
  measured.identifier[1] = 0;
  // Shots in descending order of TV + AV - light quantity.
  measured.shots.push_back({100, 40, 20, 0.0, {{0.0, 255.0}, {1.0, 0.1}}});
  measured.shots.push_back({100, 30, 20, 1.0, {{-2.5, 1.0}, {0.0, 0.1}, {1.0, 255.0}}});
  measured.il.valid = 1;
  // Five x, y pairs. Pair 2 is the Center slot, which BuildProfile addresses by that number.
  const double il[10] = {-2.5, 0.1, -2.5, 1.0, 0.0, 0.1, 1.0, 255.0, 1.0, 255.0};
  std::copy(il, il + 10, measured.il.xy);
  measured.il.centerValue = 0.1;
  measured.patchType = 1;
  p.elements.push_back(measured);

  pf::Element typed;
  // In the order BuildProfile takes them: ISO speed, light source, then shutter, aperture and 10
  // value for incident light, then the same three for reflected light. The eight numbers all
  // differ, so swapped fields would show.
  const std::int32_t id[8] = {200, 1, 41, 21, 3, 42, 22, 9};
  std::copy(id, id + 8, typed.identifier);
  typed.rl.valid = 1;
  const double rl[10] = {-2.5, 1.0, 0.1, 0.1, 0.0, 0.0, 1.0, 1.0, 1.0, 255.0};
  std::copy(rl, rl + 10, typed.rl.xy);
  // In the measured element the centre value and the level in the Center slot are both 0.1. Here
  // they are -2.5 and 0.0, so a mix-up of the two would show.
  typed.rl.centerValue = -2.5;
  p.elements.push_back(typed);
  return p;
}

VKRLib_Vector2 Point(const double* xy, int slot) {
  return VKRLib_Vector2(xy[2 * slot], xy[2 * slot + 1]);
}

// The same profile made through the model's own operations.
void BuildProfile(const pf::Profile& d, VKRLib_BrivantPatchParameter& profile) {
  // Shots are added first, and an element without shots is made by its first value set. A failed
  // ASSERT leaves only this function, not the test that called it.
  for (const auto& e : d.elements) {
    VKRLib_BrivantPatchIdentifier id;
    id.SetISOSpeed(e.identifier[0]);
    id.SetSourceLight(e.identifier[1]);
    id.SetILShutterSpeed(e.identifier[2]);
    id.SetILApertureValue(e.identifier[3]);
    id.SetIL10Value(e.identifier[4]);
    id.SetRLShutterSpeed(e.identifier[5]);
    id.SetRLApertureValue(e.identifier[6]);
    id.SetRL10Value(e.identifier[7]);
    id.SetPatchType(e.patchType);
    for (const auto& s : e.shots) {
      VKRLib_BrivantExifIdentifier exif;
      exif.SetExifISOSpeed(s.iso);
      exif.SetExifShutterSpeed(s.shutter);
      exif.SetExifApertureValue(s.aperture);
      exif.SetQuantLight(s.quantLight);
      std::vector<_VKRLIB_VECTOR2> points;
      for (const auto& [x, y] : s.points) points.push_back({x, y});
      VKRLib_CnvPolyLine levels;
      levels.SetPoint(points.data(), static_cast<int>(points.size()), 0);
      ASSERT_EQ(profile.AddPatchElement(id, exif, levels), 0);
    }
    for (int method : {BRIVANT_MEASUREMENT_IL, BRIVANT_MEASUREMENT_RL}) {
      const pf::ValueSet& set = method == BRIVANT_MEASUREMENT_IL ? e.il : e.rl;
      // The description gives no values for this method, so the element's set stays as the model
      // made it.
      if (!set.valid) continue;
      // The four-point form makes a missing element and sets the centre value; the
      // five-point form then sets the Center slot as well.
      ASSERT_EQ(profile.SetExpMeterValue(id, method, Point(set.xy, 0), Point(set.xy, 1),
                                         Point(set.xy, 3), Point(set.xy, 4), set.centerValue),
                0);
      ASSERT_EQ(profile.SetExpMeterValue(id, method, Point(set.xy, 0), Point(set.xy, 1),
                                         Point(set.xy, 3), Point(set.xy, 4), Point(set.xy, 2)),
                0);
    }
    ASSERT_NE(profile.SearchPatchElement(id, nullptr), nullptr);
    // The element has a patch type of its own beside the one in its identifier. The file keeps the
    // element's; after a read the identifier's is 0.
    profile.SearchPatchElement(id, nullptr)->SetPatchType(e.patchType);
  }
  profile.version = d.version;
  profile.profileClass = d.profileClass;
  profile.QuantLight_CINE_I = d.cineI;
  profile.QuantLight_CINE_R = d.cineR;
  profile.SetPatchType(d.patchType);
}

// Shots of a 7-patch step target at three ISO speeds, with levels of every kind of real.
void AddStepTargetShots(VKRLib_BrivantPatchParameter& profile) {
  for (int iso : {100, 400, 1600}) {
    VKRLib_BrivantPatchIdentifier id;
    id.SetISOSpeed(iso);
    id.SetPatchType(1);
    // Shutter steps 30, 32 and 34 give three shots for each ISO speed.
    for (int shutter = 30; shutter < 36; shutter += 2) {
      VKRLib_BrivantExifIdentifier exif;
      exif.SetExifISOSpeed(iso);
      exif.SetExifShutterSpeed(shutter);
      exif.SetExifApertureValue(18);
      // Dividing by 7 gives fractions that never end, such as 30 / 7 = 4.2857..., beside the short
      // values of the sample.
      exif.SetQuantLight(shutter / 7.0);
      std::vector<_VKRLIB_VECTOR2> points;
      // Levels rise by 33.3 per patch, from 12.5 + 30 / 3.0 = 22.5 at the lowest to about 223.6 at
      // the highest, so every shot gives a rising curve.
      for (int patch = 0; patch < 7; ++patch)
        points.push_back({static_cast<double>(patch), 12.5 + patch * 33.3 + shutter / 3.0});
      VKRLib_CnvPolyLine levels;
      levels.SetPoint(points.data(), 7, 0);
      profile.AddPatchElement(id, exif, levels);
    }
    profile.SetExpMeterValue(id, BRIVANT_MEASUREMENT_IL, {-3.3, 10}, {-2.1, 30.5}, {2.2, 220},
                             {3.1, 250}, {0, 118});
  }
}

int Write(const std::string& path, VKRLib_BrivantPatchParameter& profile) {
  VKRLib_PathSpecA spec(path.c_str());
  return VKRLib_Brivant::WritePatchParamFile(&spec, &profile);
}

int Read(const std::string& path, VKRLib_BrivantPatchParameter& profile) {
  VKRLib_PathSpecA spec(path.c_str());
  return VKRLib_Brivant::ReadPatchParamFile(&spec, &profile);
}

// Each call overwrites the same file, so a loop over many variants leaves a single fixture behind.
int ReadBytes(StorageTestFolder& dir, const Bytes& bytes, VKRLib_BrivantPatchParameter& profile) {
  const std::string path = dir.file("fixture.PPF");
  StorageTestFolder::WriteAll(path, bytes);
  return Read(path, profile);
}

// Starts at -1, so a count that was never filled in cannot pass for an empty profile.
int ElementCount(const VKRLib_BrivantPatchParameter& profile) {
  int count = -1;
  profile.GetElementCount(&count);
  return count;
}

// Directory iteration has no fixed order, so the names are sorted before a test compares them. A
// leftover temporary file would appear in the list.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

const Bytes kEmptyProfile = {0x50, 0x50, 0x50, 0x4D, 0x03, 0x00, 0x00, 0x00, 0x50, 0x50,
                             0x54, 0x4C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                             0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                             0,    0,    0,    0,    0,    0,    0,    0,    0,    0};

}  // namespace

TEST(ProfileFile, EmptyProfileIsFortyBytesAndReadsBack) {
  StorageTestFolder dir;
  VKRLib_BrivantPatchParameter empty;
  empty.version = 3;
  empty.profileClass = 0;
  const std::string path = dir.file("empty.PPF");
  ASSERT_EQ(Write(path, empty), 0);
  // The literal bytes anchor both sides: the writer and the encoder each have to match them, and
  // the other tests can then use the encoder as their yardstick.
  EXPECT_EQ(StorageTestFolder::ReadAll(path), kEmptyProfile);
  EXPECT_EQ(pf::Encode(pf::Profile{}), kEmptyProfile);

  VKRLib_BrivantPatchParameter back;
  ASSERT_EQ(Read(path, back), 0);
  EXPECT_EQ(back.version, 3);
  EXPECT_EQ(back.profileClass, 0);
  EXPECT_EQ(ElementCount(back), 0);
}

TEST(ProfileFile, EveryVersionAndClassIsWrittenByteForByteAndReadsBackEqual) {
  struct Case {
    short version;
    short profileClass;
    short fileClass;  // what the file and the profile read back hold
  };
  // Version 2 stores class 0 whatever the profile holds, and so accepts even -1, which version 3
  // refuses. Version 3 stores classes 0 and 1 as they are.
  const std::vector<Case> cases = {{3, 0, 0}, {3, 1, 1}, {2, 0, 0}, {2, 1, 0}, {2, -1, 0}};
  StorageTestFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " class " << c.profileClass);
    VKRLib_BrivantPatchParameter profile;
    BuildProfile(SampleDescription(c.version, c.profileClass), profile);
    const std::string path = dir.file("sample.PPF");
    ASSERT_EQ(Write(path, profile), 0);
    // The expected bytes come from the encoder and the class the file should hold, not from the
    // model, so a mistake shared by writer and reader would still show.
    const pf::Profile expected = SampleDescription(c.version, c.fileClass);
    EXPECT_EQ(StorageTestFolder::ReadAll(path), pf::Encode(expected));

    VKRLib_BrivantPatchParameter back;
    // A mark that the check at the end of the loop looks for.
    back.SetProfileMode(5);
    ASSERT_EQ(Read(path, back), 0);
    // Equality is expected even where the class or the centre values differ, as after writing
    // class 1 in version 2. It therefore proves nothing about those fields, and they are checked
    // one by one below.
    EXPECT_TRUE(back == profile);
    EXPECT_EQ(back.version, c.version);
    EXPECT_EQ(back.profileClass, c.fileClass);
    // Compared without a tolerance: the reals of the sample have to come back exactly.
    EXPECT_EQ(back.QuantLight_CINE_I, 0.1);
    EXPECT_EQ(back.QuantLight_CINE_R, -2.5);
    EXPECT_EQ(back.GetPatchType(), 1);
    ASSERT_EQ(ElementCount(back), 2);
    // Only version 3 files of class 1 hold the centre value. From the others it comes back as 0,
    // although the profile written had one.
    const bool withCenterValue = c.version == 3 && c.fileClass == 1;
    for (int i = 0; i < 2; ++i) {
      const auto* element = back.GetElement(i);
      const auto& described = expected.elements[i];
      EXPECT_EQ(element->GetPatchType(), described.patchType);
      EXPECT_EQ(element->GetValueSet(BRIVANT_MEASUREMENT_IL)->CenterValue,
                withCenterValue ? described.il.centerValue : 0.0);
      EXPECT_EQ(element->GetValueSet(BRIVANT_MEASUREMENT_RL)->CenterValue,
                withCenterValue ? described.rl.centerValue : 0.0);
      // What the file does not hold comes back at its initial value.
      EXPECT_EQ(element->Identifier().GetPhotoMode(), 0);
      EXPECT_EQ(element->Identifier().GetPatchType(), 0);
    }
    // The file holds no profile mode: the read does not touch it.
    EXPECT_EQ(back.GetProfileMode(), 5);
  }
}

TEST(ProfileFile, ReadsWhatTheFormatAllows) {
  StorageTestFolder dir;
  struct Case {
    const char* what;
    pf::Profile description;
    pf::Ending ending;
  };
  // The writer would store class 0 here, so only the encoder can make this file. The reader
  // accepts it and reports class 0.
  pf::Profile version2WithClass = SampleDescription(2, 1);
  pf::Profile reversed = SampleDescription(3, 0);
  // Elements have to come back in the order of the file, not sorted by ISO speed.
  std::swap(reversed.elements[0], reversed.elements[1]);
  pf::Profile noPoints = SampleDescription(3, 0);
  // An empty point list is accepted, unlike a list of a single point, which is among the malformed
  // cases further down.
  noPoints.elements[0].shots[1].points.clear();
  const std::vector<Case> cases = {
      {"a version 2 file whose class field holds 1", version2WithClass, pf::Ending::Full},
      {"elements of ISO 200 and 100 in that order", reversed, pf::Ending::Full},
      {"a file that ends after its element list", SampleDescription(3, 1),
       pf::Ending::AfterElements},
      {"a shot without points", noPoints, pf::Ending::Full},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VKRLib_BrivantPatchParameter back;
    ASSERT_EQ(ReadBytes(dir, pf::Encode(c.description, c.ending), back), 0);
    ASSERT_EQ(ElementCount(back), 2);
    EXPECT_EQ(back.profileClass, c.description.version == 3 ? c.description.profileClass : 0);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(back.GetElement(i)->Identifier().GetISOSpeed(),
                c.description.elements[i].identifier[0]);
      EXPECT_EQ(back.GetElement(i)->GetShotCount(),
                static_cast<int>(c.description.elements[i].shots.size()));
    }
    // Closing fields that the file lacks come back as 0.
    const bool ended = c.ending == pf::Ending::AfterElements;
    EXPECT_EQ(back.QuantLight_CINE_I, ended ? 0.0 : c.description.cineI);
    EXPECT_EQ(back.QuantLight_CINE_R, ended ? 0.0 : c.description.cineR);
    EXPECT_EQ(back.GetPatchType(), ended ? 0 : c.description.patchType);
  }
  VKRLib_BrivantPatchParameter back;
  // The shot counts do not show that the emptied shot came back without points, so read that file
  // once more and look at its curve.
  ASSERT_EQ(ReadBytes(dir, pf::Encode(noPoints), back), 0);
  EXPECT_EQ(back.GetElement(0)->GetShot(1)->Component().m_nPointCount, 0);
}

TEST(ProfileFile, RefusesMalformedFiles) {
  StorageTestFolder dir;
  const Bytes good = pf::Encode(SampleDescription(3, 1));
  // Offsets in the sample: 0 "PPPM", 4 version, 6 class, 8 "PPTL", 12 its marker,
  // 16 element count, 20 "PPTE", 28 "PPID", 32 its marker, 68 "PPCL", 76 shot count,
  // 80 "PPCE", 88 "PEID", 116 "ZCPL", 120 its marker, 124 point count.
  struct Case {
    const char* what;
    std::size_t offset;
    Bytes bytes;
  };
  // Each case overwrites a few bytes of a valid file and leaves its length alone. Numbers are
  // stored low byte first, so {4, 0} makes version 4 and {0xFF, 0xFF} makes class -1.
  const std::vector<Case> cases = {
      {"first tag", 0, {'P', 'P', 'P', 'X'}},
      {"version 4", 4, {4, 0}},
      {"version 1", 4, {1, 0}},
      {"class 2", 6, {2, 0}},
      {"class -1", 6, {0xFF, 0xFF}},
      {"list tag", 8, {'P', 'P', 'T', 'M'}},
      {"marker 2 after the list tag", 12, {2, 0, 0, 0}},
      {"element tag", 20, {'X', 'P', 'T', 'E'}},
      {"identifier tag", 28, {'P', 'P', 'I', 'E'}},
      {"identifier marker 0", 32, {0, 0, 0, 0}},
      {"shot list tag", 68, {'P', 'P', 'C', 'M'}},
      {"shot tag", 80, {'P', 'P', 'C', 'F'}},
      {"exposure tag", 88, {'P', 'E', 'I', 'E'}},
      {"point list tag", 116, {'Z', 'C', 'P', 'M'}},
      {"point list marker -1", 120, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"one point", 124, {1, 0, 0, 0}},
  };
  // Guards the offsets above: a change to the sample that moves the bytes ahead of this tag would
  // make the cases hit other fields than their names say.
  ASSERT_EQ(std::string(good.begin() + 116, good.begin() + 120), "ZCPL");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bad = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.offset));
    VKRLib_BrivantPatchParameter back;
    EXPECT_EQ(ReadBytes(dir, bad, back), -1);
  }
}

TEST(ProfileFile, CountsThatTheFileCannotHoldFailWithoutAllocating) {
  StorageTestFolder dir;
  const Bytes good = pf::Encode(SampleDescription(3, 0));
  // A count of 2^31-1 points, shots or elements would ask for gigabytes; the reader
  // holds every count against the bytes left before it allocates or loops.
  const std::vector<std::pair<const char*, std::size_t>> counts = {
      {"elements", 16}, {"shots", 76}, {"points", 124}};
  for (const auto& [what, offset] : counts) {
    SCOPED_TRACE(what);
    // The first is the largest signed 32-bit count. The second, times 16 bytes for a point, is
    // 2^32, which would wrap to 0 in 32-bit arithmetic. The third is modest but still more than
    // the remaining bytes can hold.
    for (std::uint32_t count : {0x7FFFFFFFu, 0x10000000u, 100u}) {
      Bytes bad = good;
      for (int i = 0; i < 4; ++i) bad[offset + i] = static_cast<unsigned char>(count >> (8 * i));
      VKRLib_BrivantPatchParameter back;
      EXPECT_EQ(ReadBytes(dir, bad, back), -1) << count;
    }
  }
  // A count of 0 or below reads nothing: the closing fields follow at once.
  pf::Profile none;
  none.cineI = 1.0;
  Bytes negative = pf::Encode(none);
  // Four bytes of 0xFF make the element count -1. The file has no elements, so its closing fields
  // already stand right behind the count, and the 1.0 read back shows that the reader went on
  // there.
  for (int i = 0; i < 4; ++i) negative[16 + i] = 0xFF;
  VKRLib_BrivantPatchParameter back;
  ASSERT_EQ(ReadBytes(dir, negative, back), 0);
  EXPECT_EQ(ElementCount(back), 0);
  EXPECT_EQ(back.QuantLight_CINE_I, 1.0);
}

TEST(ProfileFile, CutFilesFailUntilTheLastValueSetsAreComplete) {
  StorageTestFolder dir;
  for (short profileClass : {0, 1}) {
    SCOPED_TRACE(profileClass);
    const pf::Profile description = SampleDescription(3, profileClass);
    const Bytes whole = pf::Encode(description);
    // The last element's type and the closing fields may be missing.
    const std::size_t needed = pf::Encode(description, pf::Ending::AfterElements).size() - 4;
    // Runs from the empty file up to and including the whole one.
    for (std::size_t length = 0; length <= whole.size(); ++length) {
      VKRLib_BrivantPatchParameter back;
      const int result = ReadBytes(dir, Bytes(whole.begin(), whole.begin() + length), back);
      ASSERT_EQ(result, length >= needed ? 0 : -1) << length;
    }
  }
}

TEST(ProfileFile, DamagedBytesNeverCrashTheReader) {
  StorageTestFolder dir;
  const Bytes good = pf::Encode(SampleDescription(3, 1));
  int refused = 0;
  for (std::size_t i = 0; i < good.size(); ++i) {
    // Changes the lowest bit, the highest bit and then all bits of the byte.
    for (unsigned char flip : {0x01, 0x80, 0xFF}) {
      Bytes bad = good;
      bad[i] ^= flip;
      VKRLib_BrivantPatchParameter back;
      const int result = ReadBytes(dir, bad, back);
      // Damage to a level, for example, can still leave a readable file, so either answer is
      // accepted and only crashes or other return values are ruled out.
      ASSERT_TRUE(result == 0 || result == -1);
      if (result != 0) ++refused;
      // Holds after failed reads too: a raised count must not leave more elements behind than the
      // file has.
      ASSERT_LE(ElementCount(back), 2);
    }
  }
  EXPECT_GT(refused, 0);
}

TEST(ProfileFile, TheCheckAnswersAsTheFullReadOnEveryCutDamagedAndOtherFile) {
  // Files of every kind the reader meets: whole ones of each version and class, each of them
  // cut at every length, two of them with every byte damaged two ways, and forms whose only
  // fault is deep inside (a shot of one point, which only the shot's curve refuses; a count
  // beyond the file). The check must answer as the full read, with the same version and class.
  pf::Profile onePoint = SampleDescription(3, 0);
  onePoint.elements[0].shots[1].points = {{1.0, 0.1}};
  pf::Profile manyElements = SampleDescription(3, 0);
  Bytes tooMany = pf::Encode(manyElements);
  // Claims a third element where the file has two.
  tooMany[16] = 3;
  // The order matters: the last loop of this test picks entries 0, 1 and 3 by index and leaves out
  // entry 2, the valid empty profile. Entry 3 is a file of no bytes.
  std::vector<Bytes> files = {pf::Encode(onePoint), tooMany, kEmptyProfile, {}};
  struct Form {
    short version, profileClass;
    bool damaged;
  };
  // One form of each version is damaged as well; the other two are only cut.
  for (const Form form : {Form{3, 0, false}, Form{3, 1, true}, Form{2, 0, true}, Form{2, 1, false}}) {
    const Bytes whole = pf::Encode(SampleDescription(form.version, form.profileClass));
    for (std::size_t length = 0; length <= whole.size(); ++length)
      files.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    if (!form.damaged) continue;
    for (std::size_t i = 0; i < whole.size(); ++i) {
      for (unsigned char flip : {0x01, 0xFF}) {
        Bytes bad = whole;
        bad[i] ^= flip;
        files.push_back(std::move(bad));
      }
    }
  }
  StorageTestFolder dir;
  const std::string path = dir.file("fixture.PPF");
  std::map<std::pair<int, int>, int> seen;  // (answer, version) -> files
  for (std::size_t n = 0; n < files.size(); ++n) {
    StorageTestFolder::WriteAll(path, files[n]);
    VKRLib_BrivantPatchParameter full;
    // The full read gives the answer that the check has to match on the same file.
    const int read = Read(path, full);
    short version = -1, profileClass = -1;
    VKRLib_PathSpecA spec(path.c_str());
    const int checked = VKRLib_Brivant::CheckPatchParamFile(&spec, &version, &profileClass);
    ASSERT_EQ(checked, read) << "file " << n;
    // Version and class are compared only for accepted files; what a refused check leaves in its
    // outputs is not tested.
    if (read == 0) {
      ASSERT_EQ(version, full.version) << "file " << n;
      ASSERT_EQ(profileClass, full.profileClass) << "file " << n;
    }
    // Refused files are all counted under version 0. The lower limits below keep the comparison
    // from passing merely because every file was refused.
    ++seen[{read, read == 0 ? version : 0}];
  }
  // Both answers came up, and whole files of both versions.
  EXPECT_GT((seen[{-1, 0}]), 1000);
  EXPECT_GT((seen[{0, 3}]), 100);
  EXPECT_GT((seen[{0, 2}]), 100);
  // The forms refused only deep inside are refused by both.
  for (std::size_t n : {0, 1, 3}) {
    // The path still holds the last file of the loop above, so the wanted one has to be written
    // again.
    StorageTestFolder::WriteAll(path, files[n]);
    VKRLib_PathSpecA spec(path.c_str());
    EXPECT_EQ(VKRLib_Brivant::CheckPatchParamFile(&spec, nullptr, nullptr), -1) << n;
  }
}

TEST(ProfileFile, ReadEmptiesTheProfileAndFailsOnWhatIsNoProfile) {
  StorageTestFolder dir;
  VKRLib_BrivantPatchParameter profile;
  BuildProfile(SampleDescription(3, 0), profile);
  ASSERT_EQ(ElementCount(profile), 2);
  // Reading replaces what the profile held: the two elements built above are gone after an empty
  // file is read.
  ASSERT_EQ(ReadBytes(dir, kEmptyProfile, profile), 0);
  EXPECT_EQ(ElementCount(profile), 0);

  // A folder of that name, a missing file and a file of no bytes all have to fail with the same
  // -1.
  std::filesystem::create_directory(dir.path() / "folder.PPF");
  EXPECT_EQ(Read(dir.file("folder.PPF"), profile), -1);
  EXPECT_EQ(Read(dir.file("missing.PPF"), profile), -1);
  EXPECT_EQ(ReadBytes(dir, {}, profile), -1);
  VKRLib_PathSpecA spec(dir.file("missing.PPF").c_str());
  EXPECT_EQ(VKRLib_Brivant::ReadPatchParamFile(nullptr, &profile), -1);
  EXPECT_EQ(VKRLib_Brivant::ReadPatchParamFile(&spec, nullptr), -1);
}

// A folder holding one profile written by the writer, and its bytes.
class ExistingProfile : public testing::Test {
protected:
  // The bytes are read back from the disk, so the tests compare with what was really stored.
  void SetUp() override {
    BuildProfile(SampleDescription(3, 1), old);
    ASSERT_EQ(Write(path, old), 0);
    before = StorageTestFolder::ReadAll(path);
  }

  // Has to stand before path, whose initializer calls dir.file: members are initialized in the
  // order of their declaration.
  StorageTestFolder dir;
  const std::string path = dir.file("Camera.PPF");
  VKRLib_BrivantPatchParameter old;
  Bytes before;
};

TEST_F(ExistingProfile, RefusedFormsLeaveTheOldFileAsItWas) {
  // Versions -1, 1 and 4 are refused, and for version 3 the classes -1 and 2. Version 2 has no
  // entry with a bad class because it stores class 0 in any of the tested cases.
  const std::vector<std::pair<short, short>> refused = {{-1, 0}, {4, 0}, {1, 0}, {3, -1}, {3, 2}};
  for (const auto& [version, profileClass] : refused) {
    SCOPED_TRACE(testing::Message() << "version " << version << " class " << profileClass);
    VKRLib_BrivantPatchParameter profile;
    // Starts from a valid profile, so the two fields set next are the only reason to refuse it.
    BuildProfile(SampleDescription(3, 0), profile);
    profile.version = version;
    profile.profileClass = profileClass;
    EXPECT_EQ(Write(path, profile), -1);
    EXPECT_EQ(StorageTestFolder::ReadAll(path), before);
    // A single name in the folder means that no temporary file was left behind.
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"Camera.PPF"});
    // Nothing is created when there was no file either.
    EXPECT_EQ(Write(dir.file("New.PPF"), profile), -1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("New.PPF")));
  }
  VKRLib_PathSpecA spec(path.c_str());
  EXPECT_EQ(VKRLib_Brivant::WritePatchParamFile(nullptr, &old), -1);
  EXPECT_EQ(VKRLib_Brivant::WritePatchParamFile(&spec, nullptr), -1);
  EXPECT_EQ(Write("", old), -1);
  // A missing folder fails, and so does a folder standing where the file should go, which has to
  // survive the attempt.
  EXPECT_EQ(Write(dir.file("no folder/x.PPF"), old), -1);
  std::filesystem::create_directory(dir.path() / "folder.PPF");
  EXPECT_EQ(Write(dir.file("folder.PPF"), old), -1);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "folder.PPF"));
  EXPECT_EQ(StorageTestFolder::ReadAll(path), before);
}

TEST_F(ExistingProfile, AFullDiskLeavesTheOldFileAsItWas) {
  // A large profile fails while it is written; a small one (still larger than the
  // limit) only when its buffered bytes are written out at the end.
  for (int points : {4000, 40}) {
    SCOPED_TRACE(points);
    VKRLib_BrivantPatchParameter big;
    BuildProfile(SampleDescription(3, 1), big);
    std::vector<_VKRLIB_VECTOR2> levels;
    for (int i = 0; i < points; ++i) levels.push_back({static_cast<double>(i), 100.0 + i % 50});
    VKRLib_CnvPolyLine polyline;
    ASSERT_EQ(polyline.SetPoint(levels.data(), points, 0), 0);
    VKRLib_BrivantPatchIdentifier id;
    id.SetISOSpeed(400);
    VKRLib_BrivantExifIdentifier exif;
    ASSERT_EQ(big.AddPatchElement(id, exif, polyline), 0);
    int result = 0;
    {
      // The limit ends with this block, so the checks and the repeated write after it run without
      // it.
      vkr_test::FullDisk full(before.size() + 16);
      result = Write(path, big);
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(StorageTestFolder::ReadAll(path), before);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"Camera.PPF"});
    // Without the limit the same profile is written.
    ASSERT_EQ(Write(path, big), 0);
    // Puts the old file back, so the next round compares with the same bytes.
    ASSERT_EQ(Write(path, old), 0);
  }
}

TEST(ProfileFile, ReplacingKeepsPermissionsAndLinks) {
  StorageTestFolder dir;
  const std::string path = dir.file("Camera.PPF");
  VKRLib_BrivantPatchParameter profile;
  BuildProfile(SampleDescription(3, 0), profile);
  ASSERT_EQ(Write(path, profile), 0);
  // 0640 differs from the 0644 that a new file usually gets, so a replacement that lost the mode
  // would show.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const std::string link = dir.file("Link.PPF");
  std::filesystem::create_symlink(path, link);

  // A new version changes the bytes, so the comparison below proves that the content was really
  // replaced.
  profile.version = 2;
  // Written through the link: the link has to stay a link, and the file behind it has to get the
  // new bytes.
  ASSERT_EQ(Write(link, profile), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(StorageTestFolder::ReadAll(path), pf::Encode(SampleDescription(2, 0)));

  // Only a privileged process can give a file to another owner.
  if (geteuid() != 0) return;
  // The ids are plain numbers that need no account on the system. The write that follows has to
  // keep both.
  ASSERT_EQ(chown(path.c_str(), 4321, 4322), 0);
  ASSERT_EQ(Write(path, profile), 0);
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
}

TEST(ProfileFile, NonAsciiPathsWorkEndToEnd) {
  StorageTestFolder dir;
  std::filesystem::create_directory(dir.path() / "Profilé 写真");
  // In UTF-8 the accented letters take two bytes, the Japanese ones three and the camera sign
  // four, so the path covers each length beyond ASCII.
  const std::string path = dir.file("Profilé 写真/Ünïcødé カメラ 📷.PPF");
  VKRLib_BrivantPatchParameter profile;
  BuildProfile(SampleDescription(3, 1), profile);
  ASSERT_EQ(Write(path, profile), 0);
  EXPECT_EQ(StorageTestFolder::ReadAll(path), pf::Encode(SampleDescription(3, 1)));
  VKRLib_BrivantPatchParameter back;
  ASSERT_EQ(Read(path, back), 0);
  EXPECT_TRUE(back == profile);
  // The folder has to list the name exactly as given, with nothing else beside it.
  EXPECT_EQ(FolderEntries(dir.path() / "Profilé 写真"),
            std::vector<std::string>{"Ünïcødé カメラ 📷.PPF"});
}

TEST(ProfileFile, StorageFilesAreMadeForAnyPath) {
  StorageTestFolder dir;
  const std::string path = dir.file("ç.bin");
  // One object is made from a plain path and one from a path spec. The caller owns both, and
  // unique_ptr frees them.
  std::unique_ptr<VKRLib_StorageFile> first(VKRLib_Brivant::CreateStorageFile(path.c_str(), 0));
  VKRLib_PathSpecA spec(path.c_str());
  std::unique_ptr<VKRLib_StorageFile> second(VKRLib_Brivant::CreateStorageFile(spec, 1));
  ASSERT_EQ(first->Create(VKRLIB_OPENPERM_WRITE), 0);
  ASSERT_EQ(first->Close(), 0);
  // The second object was made before the first one created the file, so its answer has to reflect
  // the disk at the time of the call.
  EXPECT_EQ(second->IsExist(), 1);
}

TEST(ProfileFile, MantissasNoWriterMakesMakeTheFileMalformed) {
  // Files whose reals carry more than 14 mantissa digits: once read and written back, two
  // distinct points became one and the next read flattened the curve.
  const std::filesystem::path corpus =
      std::filesystem::path(VELMORA_SOURCE_DIR) / "tests/fuzz/corpus/profile_reader";
  StorageTestFolder dir;
  for (const char* name : {"roundtrip_long_mantissa.PPF", "roundtrip_long_mantissa_2.PPF"}) {
    SCOPED_TRACE(name);
    VKRLib_BrivantPatchParameter back;
    EXPECT_EQ(ReadBytes(dir, StorageTestFolder::ReadAll((corpus / name).string()), back), -1);
  }
  // The same in a closing field, where a missing value is allowed but a wrong one is not.
  const Bytes bytes = pf::Encode(SampleDescription(3, 0), pf::Ending::AfterElements);
  VKRLib_BrivantPatchParameter good;
  // Without closing fields the file is accepted, so the eight bytes appended below are the sole
  // cause of the refusal. They stand in the place of the first closing field.
  ASSERT_EQ(ReadBytes(dir, bytes, good), 0);
  const Bytes tooLong = {0x01, 0x00, 0x00, 0x40, 0x7A, 0x10, 0xF3, 0x5A};
  Bytes withClosing = bytes;
  withClosing.insert(withClosing.end(), tooLong.begin(), tooLong.end());
  VKRLib_BrivantPatchParameter back;
  EXPECT_EQ(ReadBytes(dir, withClosing, back), -1);
}

// The seeds of the reader's fuzz target are files of our own writer; this keeps them so.
// With VELMORA_REFRESH_FUZZ_SEEDS set, the seeds are written anew instead.
TEST(ProfileFile, FuzzSeedsAreWhatTheWriterWrites) {
  const std::filesystem::path corpus =
      std::filesystem::path(VELMORA_SOURCE_DIR) / "tests/fuzz/corpus/profile_reader";
  // Only the presence of the variable counts; setting it to an empty value switches the refresh on
  // as well.
  const bool refresh = std::getenv("VELMORA_REFRESH_FUZZ_SEEDS") != nullptr;
  StorageTestFolder dir;
  struct Seed {
    const char* name;
    short version;
    short profileClass;
    bool empty;
    bool steps;
  };
  // The step target seed is marked empty too. That leaves the sample out, so it holds nothing but
  // the step target shots.
  const std::vector<Seed> seeds = {{"empty_v3.PPF", 3, 0, true, false},
                                   {"measured_v3_class0.PPF", 3, 0, false, false},
                                   {"typed_v3_class1.PPF", 3, 1, false, false},
                                   {"export_v2.PPF", 2, 0, false, false},
                                   {"step7_v3_class0.PPF", 3, 0, true, true}};
  for (const auto& seed : seeds) {
    SCOPED_TRACE(seed.name);
    VKRLib_BrivantPatchParameter profile;
    if (!seed.empty) BuildProfile(SampleDescription(seed.version, seed.profileClass), profile);
    if (seed.steps) AddStepTargetShots(profile);
    // Needed for the seeds that skip BuildProfile, which sets both fields for the others.
    profile.version = seed.version;
    profile.profileClass = seed.profileClass;
    // A refresh writes into the corpus itself, so the comparison below then reads one file twice.
    // Otherwise a new file in the test folder is held against the stored seed.
    const std::string written = refresh ? (corpus / seed.name).string() : dir.file(seed.name);
    ASSERT_EQ(Write(written, profile), 0);
    EXPECT_EQ(StorageTestFolder::ReadAll((corpus / seed.name).string()),
              StorageTestFolder::ReadAll(written));
  }
}
