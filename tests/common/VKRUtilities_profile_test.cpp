/*
 * Tests reading and rewriting the version and class stored in a profile file, using a real profile
 * that the fixture writes to a temporary folder. Successful rewrites are read back and compared
 * with a freshly built profile. For refused values, failed reads, failed writes and bad paths, the
 * tests compare file bytes or folder contents before and after, since a failed call must leave the
 * disk as it was.
 */
#include "VKRUtilities.h"

#include "FolderFiles.h"
#include "FullDisk.h"
#include "TempDir.h"
#include "cppstring_additions.h"

#include "VKRLib_Brivant.h"
#include "VKRLib_BrivantPatchParameter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A profile made from shots of a 7-patch step target at two ISO speeds, with meter values.
void makeProfile(VKRLib_BrivantPatchParameter& profile) {
  // The ASSERT macros return only from this helper, so a failure here is recorded but the caller
  // carries on.
  for (int iso : {100, 400}) {
    VKRLib_BrivantPatchIdentifier id;
    id.SetISOSpeed(iso);
    id.SetPatchType(1);
    // Three shots are added under the same identifier, differing in shutter value. Levels rise
    // with both patch and shutter: patch 2 at shutter 33 gets 10 + 70 + 33 = 113.
    for (int shutter : {30, 33, 36}) {
      VKRLib_BrivantExifIdentifier exif;
      exif.SetExifISOSpeed(iso);
      exif.SetExifShutterSpeed(shutter);
      exif.SetExifApertureValue(18);
      std::vector<_VKRLIB_VECTOR2> points;
      for (int patch = 0; patch < 7; ++patch)
        points.push_back({double(patch), 10.0 + patch * 35.0 + shutter});
      VKRLib_CnvPolyLine levels;
      // The count must match the number of points pushed above.
      levels.SetPoint(points.data(), 7, 0);
      ASSERT_EQ(profile.AddPatchElement(id, exif, levels), 0);
    }
    ASSERT_EQ(
        profile.SetExpMeterValue(id, VKRLib_BrivantTypeDefine::BRIVANT_MEASUREMENT_IL, {-3.3, 10},
                                 {-2.1, 30.5}, {2.2, 220}, {3.1, 250}, {0.0, 118}),
        0);
  }
  // These are the starting values the tests rely on: a later class of 1 can only come from a
  // rewrite.
  profile.version = 3;
  profile.profileClass = 0;
}

using vkr_test::folderNames;
using vkr_test::readFile;

class ProfileInfoTest : public ::testing::Test {
protected:
  // Runs before each test, so each one starts from a newly written version 3, class 0 profile.
  void SetUp() override {
    VKRLib_BrivantPatchParameter profile;
    makeProfile(profile);
    VKRLib_PathSpecA spec;
    VKRUtilities::islYPathSpec(&spec, path());
    ASSERT_EQ(VKRLib_Brivant::WritePatchParamFile(&spec, &profile), 0);
  }

  QString path() const { return QString::fromStdString((_dir / "Camera A.PPF").string()); }

  vkr_test::TempDir _dir{"velmora-common-profile"};
};

TEST_F(ProfileInfoTest, ReadsVersionAndClass) {
  std::int16_t version = 0, profileClass = 0;
  EXPECT_EQ(VKRUtilities::getPpfProfileInfo(path(), &version, &profileClass), 0);
  EXPECT_EQ(version, 3);
  EXPECT_EQ(profileClass, 0);
}

TEST_F(ProfileInfoTest, MissingOrDamagedFileLeavesBothUnset) {
  // The stream is a temporary and closes at the end of the statement, so the five bytes are on
  // disk before the file is read.
  std::ofstream(_dir / "damaged.PPF", std::ios::binary) << "PPPM\x04";
  for (const auto& name : {"missing.PPF", "damaged.PPF"}) {
    SCOPED_TRACE(name);
    // Starting from 7 shows that the failing call itself stores -1 in both outputs.
    std::int16_t version = 7, profileClass = 7;
    EXPECT_NE(VKRUtilities::getPpfProfileInfo(QString::fromStdString((_dir / name).string()),
                                              &version, &profileClass),
              0);
    EXPECT_EQ(version, -1);
    EXPECT_EQ(profileClass, -1);
  }
}

TEST_F(ProfileInfoTest, RewritesVersionAndClassKeepingTheProfile) {
  struct Case {
    std::int16_t version, profileClass;
    std::int16_t readVersion, readClass;  // a version-2 file holds class 0
  };
  // The rows run in order on the same file, so each rewrite starts from the result of the one
  // before. The third asks for class 1 in version 2 and reads back 0; the fourth then goes from
  // version 2 up to 3.
  const Case cases[] = {{3, 1, 3, 1}, {2, 0, 2, 0}, {2, 1, 2, 0}, {3, 0, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + "/" + std::to_string(c.profileClass));
    ASSERT_EQ(VKRUtilities::setPpfProfileInfo(path(), c.version, c.profileClass), 0);
    std::int16_t version = 0, profileClass = 0;
    ASSERT_EQ(VKRUtilities::getPpfProfileInfo(path(), &version, &profileClass), 0);
    EXPECT_EQ(version, c.readVersion);
    EXPECT_EQ(profileClass, c.readClass);

    VKRLib_BrivantPatchParameter read, original;
    VKRLib_PathSpecA spec;
    VKRUtilities::islYPathSpec(&spec, path());
    ASSERT_EQ(VKRLib_Brivant::ReadPatchParamFile(&spec, &read), 0);
    makeProfile(original);
    // The two rewritten fields are copied over so that they cannot cause a mismatch; the
    // comparison is then about the rest of the profile.
    original.version = read.version;
    original.profileClass = read.profileClass;
    EXPECT_TRUE(read == original);
    EXPECT_EQ(folderNames(_dir.path()).size(), 1u);  // nothing left beside the profile
  }
}

TEST_F(ProfileInfoTest, RefusesOtherVersionsAndClassesWithoutTouchingTheFile) {
  const std::string before = readFile(_dir / "Camera A.PPF");
  // Versions other than 2 and 3 are refused, and so are classes other than 0 and 1. {2, -1} is
  // refused even though {2, 1} is accepted and stored as class 0.
  const std::pair<std::int16_t, std::int16_t> cases[] = {{4, 0}, {1, 0},  {-1, 0}, {0, 0},
                                                         {3, 2}, {3, -1}, {2, -1}, {3, 0x7FFF}};
  for (const auto& [version, profileClass] : cases) {
    SCOPED_TRACE(std::to_string(version) + "/" + std::to_string(profileClass));
    EXPECT_EQ(VKRUtilities::setPpfProfileInfo(path(), version, profileClass),
              VKRUtilities::kInvalidProfileInfo);
    // A missing file gives the same code here, not the -1 of a failed read, so the values must be
    // checked before the file is opened.
    EXPECT_EQ(VKRUtilities::setPpfProfileInfo(
                  QString::fromStdString((_dir / "missing.PPF").string()), version, profileClass),
              VKRUtilities::kInvalidProfileInfo);
  }
  EXPECT_EQ(readFile(_dir / "Camera A.PPF"), before);
  // The count also shows that the calls on the missing path created no file.
  EXPECT_EQ(folderNames(_dir.path()).size(), 1u);
}

TEST_F(ProfileInfoTest, FailedReadLeavesTheFileAsItWas) {
  std::ofstream(_dir / "damaged.PPF", std::ios::binary) << "PPPM\x03";
  const QString damaged = QString::fromStdString((_dir / "damaged.PPF").string());
  // Version 3 and class 1 are valid, so the -1 comes from reading the file and not from the value
  // check.
  EXPECT_EQ(VKRUtilities::setPpfProfileInfo(damaged, 3, 1), -1);
  EXPECT_EQ(readFile(_dir / "damaged.PPF"), std::string("PPPM\x03"));
  EXPECT_EQ(VKRUtilities::setPpfProfileInfo(QString::fromStdString((_dir / "missing.PPF").string()),
                                            3, 1),
            -1);
  EXPECT_FALSE(std::filesystem::exists(_dir / "missing.PPF"));
}

TEST_F(ProfileInfoTest, FailedWriteLeavesTheProfileAsItWas) {
  const std::string before = readFile(_dir / "Camera A.PPF");
  // The profile has to be well over the 100 given to FullDisk below, or the write might fit and
  // the test would prove nothing.
  ASSERT_GT(before.size(), 200u);
  int status = 0;
  {
    // Kept in an inner scope so that the object is gone before the checks below use the disk
    // again.
    vkr_test::FullDisk full(100);
    status = VKRUtilities::setPpfProfileInfo(path(), 3, 1);
  }
  EXPECT_EQ(status, -1);
  EXPECT_EQ(readFile(_dir / "Camera A.PPF"), before);
  EXPECT_EQ(folderNames(_dir.path()).size(), 1u);
  std::int16_t version = 0, profileClass = 0;
  EXPECT_EQ(VKRUtilities::getPpfProfileInfo(path(), &version, &profileClass), 0);
  // Still the original class; 1 would mean the failed write had reached the profile.
  EXPECT_EQ(profileClass, 0);
}

TEST_F(ProfileInfoTest, PathHoldingNulIsRefusedRatherThanCutShort) {
  // Cut at the NUL, the path would name the profile in the folder.
  const QString cut = path() + QChar(u'\0') + QStringLiteral(".bak");
  const std::string before = readFile(_dir / "Camera A.PPF");
  std::int16_t version = 0, profileClass = 0;
  EXPECT_EQ(VKRUtilities::getPpfProfileInfo(cut, &version, &profileClass), -1);
  EXPECT_EQ(version, -1);
  // Version and class are valid here, so a path cut at the NUL would succeed and change the
  // profile to class 1.
  EXPECT_EQ(VKRUtilities::setPpfProfileInfo(cut, 3, 1), -1);
  EXPECT_EQ(readFile(_dir / "Camera A.PPF"), before);
}

TEST_F(ProfileInfoTest, NonAsciiPathsReachTheEngineAsUtf8) {
  const std::filesystem::path accented = _dir / "Kamera M\xC3\xBCller.PPF";
  // Working on a copy with class 0 means that the class 1 read back at the end was written through
  // the accented path.
  std::filesystem::copy_file(_dir / "Camera A.PPF", accented);
  const QString qpath = cppstring_additions::stringWithstring(accented.string()).value();
  ASSERT_EQ(VKRUtilities::setPpfProfileInfo(qpath, 3, 1), 0);
  std::int16_t version = 0, profileClass = 0;
  EXPECT_EQ(VKRUtilities::getPpfProfileInfo(qpath, &version, &profileClass), 0);
  EXPECT_EQ(profileClass, 1);
}

}  // namespace
