/*
 * Checks text conversion between UTF-8, UTF-16 names, Latin-1 script text and Pascal strings, and
 * then file specs working on a real temporary folder. A spec comes either from a path, which has
 * to exist, or from a parent reference plus a name, which need not exist yet. The file operation
 * tests are sequences on one spec: later expectations rely on the files, names and folders that
 * earlier calls left behind. Results are compared both with the returned status and with what the
 * disk holds.
 */
#include "VKRLib_MacFileSpec.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StorageTestFolder.h"
#include "VKRLib_FileSpecify.h"
#include "VKRLib_MacTextConvert.h"

namespace {

// Takes exactly length units, so no terminator is needed and whatever lies beyond the name in the
// fixed array cannot affect a comparison.
std::vector<std::uint16_t> Units(const HFSUniStr255& name) {
  return std::vector<std::uint16_t>(name.unicode, name.unicode + name.length);
}

}  // namespace

TEST(MacTextConvert, Utf8NamesRoundTripThroughUtf16) {
  VKRLib_MacTextConvert convert;
  // "Żółw", a CJK word, and a character outside the 16-bit range.
  const std::string text = "\xC5\xBB\xC3\xB3\xC5\x82w \xE7\x8C\xAB \xF0\x9F\x93\xB7";
  HFSUniStr255 name;
  convert.UTF8StringToHFSUniStr255(text, name);
  // The last character, U+1F4F7, needs a surrogate pair: 0x1F4F7 - 0x10000 = 0xF4F7, whose upper
  // ten bits 0x3D give 0xD83D and lower ten bits 0xF7 give 0xDCF7.
  EXPECT_EQ(Units(name), (std::vector<std::uint16_t>{0x17B, 0xF3, 0x142, 'w', ' ', 0x732B, ' ',
                                                     0xD83D, 0xDCF7}));
  std::string back;
  EXPECT_EQ(convert.HFSUniStr255ToUTF8String(name, back), 0);
  EXPECT_EQ(back, text);

  std::u16string platform;
  EXPECT_EQ(convert.UTF8StringToCFString(text, &platform), 0);
  // Size counts UTF-16 units, not characters: seven single units, spaces included, plus the two of
  // the pair.
  EXPECT_EQ(platform.size(), 9u);
  std::string again;
  EXPECT_EQ(convert.CFStringToUTF8String(&platform, again), 0);
  EXPECT_EQ(again, text);
  EXPECT_EQ(convert.CFStringToUTF8String(nullptr, again), VKRLIB_TEXT_NO_INPUT);
}

TEST(MacTextConvert, LongNamesAreCutAtTwoHundredFiftyFiveUnitsWithoutSplittingAPair) {
  VKRLib_MacTextConvert convert;
  HFSUniStr255 name;
  convert.UTF8StringToHFSUniStr255(std::string(300, 'a'), name);
  EXPECT_EQ(name.length, 255);
  // 254 letters, then a pair that does not fit whole.
  convert.UTF8StringToHFSUniStr255(std::string(254, 'a') + "\xF0\x9F\x93\xB7", name);
  // 254 + 2 units would be 256, one too many. The pair is dropped whole, because its first half
  // alone would be invalid UTF-16.
  EXPECT_EQ(name.length, 254);
}

TEST(MacTextConvert, MalformedUtf8IsReplacedAndReported) {
  VKRLib_MacTextConvert convert;
  // In order: a byte that never occurs in UTF-8, an overlong slash, an encoded surrogate, a
  // sequence cut short, and a value just above U+10FFFF.
  const std::vector<std::string> bad = {"a\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xE2\x82",
                                        "\xF4\x90\x80\x80"};
  for (const auto& text : bad) {
    SCOPED_TRACE(text.size());
    std::string script;
    EXPECT_EQ(convert.UTF8StringToText(text, script), VKRLIB_TEXT_MALFORMED_INPUT);
    HFSUniStr255 name;
    convert.UTF8StringToHFSUniStr255(text, name);
    ASSERT_GT(name.length, 0);
    // Only the last unit is checked, so the test leaves open how many replacement characters one
    // bad sequence yields.
    EXPECT_EQ(name.unicode[name.length - 1], 0xFFFD);
  }
}

TEST(MacTextConvert, ScriptTextIsLatin1WithDecomposedUnicode) {
  VKRLib_MacTextConvert convert;
  struct Case {
    std::string utf8;
    std::string script;
  };
  // Composed and decomposed spellings must reach the same single byte. A character without a
  // Latin-1 byte becomes a question mark, and the status still reports success.
  const std::vector<Case> cases = {
      {"caf\xC3\xA9", "caf\xE9"},   // precomposed e acute
      {"cafe\xCC\x81", "caf\xE9"},  // e followed by the combining acute accent
      {"\xC3\x85ngstr\xC3\xB6m", "\xC5ngstr\xF6m"},
      {"5 \xE2\x82\xAC", "5 ?"},         // the euro sign has no Latin-1 byte
      {"\xC3\x86\xC3\x97", "\xC6\xD7"},  // letters without decomposition
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::string script;
    EXPECT_EQ(convert.UTF8StringToText(c.utf8, script), 0);
    EXPECT_EQ(script, c.script);
  }
  // The one-argument overloads convert in place. Going to UTF-8 splits 0xE9 into e plus U+0301 and
  // 0xFF into y plus U+0308; going back must join them again, or the round trip would not end at
  // the starting bytes.
  std::string text = "caf\xE9 \xFF";
  EXPECT_EQ(convert.TextToUTF8String(text), 0);
  EXPECT_EQ(text, "cafe\xCC\x81 y\xCC\x88");
  EXPECT_EQ(convert.UTF8StringToText(text), 0);
  EXPECT_EQ(text, "caf\xE9 \xFF");
}

TEST(MacTextConvert, PascalStringsCarryTheirLength) {
  VKRLib_MacTextConvert convert;
  unsigned char pascal[256];
  EXPECT_EQ(convert.UTF8StringToPascalText("R\xC3\xA9sum\xC3\xA9", pascal), 0);
  // The length byte counts script bytes, not UTF-8 bytes: eight bytes of input become six here.
  EXPECT_EQ(pascal[0], 6);
  EXPECT_EQ(std::memcmp(pascal + 1, "R\xE9sum\xE9", 6), 0);
  std::string utf8;
  EXPECT_EQ(convert.PascalTextToUTF8String(pascal, utf8), 0);
  EXPECT_EQ(utf8, "Re\xCC\x81sume\xCC\x81");
  HFSUniStr255 name;
  convert.PascalTextToHFSUniStr255(pascal, name);
  // Six letters plus two combining accents, since script text is decomposed on its way to Unicode.
  EXPECT_EQ(name.length, 8);
  std::string fromName;
  EXPECT_EQ(convert.HFSUniStr255ToText(name, fromName), 0);
  EXPECT_EQ(fromName, "R\xE9sum\xE9");

  EXPECT_EQ(convert.UTF8StringToPascalText(std::string(300, 'x'), pascal), 0);
  // One length byte can count to 255 at most, which together with that byte fills the 256-byte
  // buffer. The cut is not reported as an error.
  EXPECT_EQ(pascal[0], 255);
  EXPECT_EQ(convert.UTF8StringToPascalText("\xFF", pascal), VKRLIB_TEXT_MALFORMED_INPUT);
  // Malformed input leaves an empty Pascal string, whereas the HFSUniStr255 conversion keeps a
  // replacement character.
  EXPECT_EQ(pascal[0], 0);
}

TEST(MacFileSpec, PathOfAnExistingFileOrFolderComesBackNormalised) {
  StorageTestFolder dir;
  std::filesystem::create_directory(dir.path() / "Pictures");
  const std::string file = dir.file("Pictures/IMG_0001.JPG");
  StorageTestFolder::WriteAll(file, {1});

  VKRLib_MacFileSpec spec(file.c_str());
  EXPECT_FALSE(spec.IsEmpty());
  EXPECT_FALSE(spec.IsDirectory());
  EXPECT_EQ(spec.GetFullPathUTF8String(), file);
  EXPECT_EQ(spec.GetFileNameUTF8String(), "IMG_0001.JPG");

  // Another spelling of the same path gives the file system's own form.
  const std::string roundabout = dir.file("Pictures/../Pictures/./IMG_0001.JPG");
  EXPECT_EQ(VKRLib_MacFileSpec(roundabout.c_str()).GetFullPathUTF8String(), file);

  VKRLib_MacFileSpec folder(dir.file("Pictures").c_str());
  EXPECT_TRUE(folder.IsDirectory());
  // A folder's path ends in a slash, while the root below must stay a single slash and not gain a
  // second one.
  EXPECT_EQ(folder.GetFullPathUTF8String(), dir.file("Pictures") + "/");
  EXPECT_EQ(VKRLib_MacFileSpec("/").GetFullPathUTF8String(), "/");

  VKRLib_MacFileSpec missing(dir.file("Pictures/none.jpg").c_str());
  // A path that leads to no node leaves the spec empty instead of keeping the text.
  EXPECT_TRUE(missing.IsEmpty());
  EXPECT_EQ(missing.GetFullPathUTF8String(), "");
  EXPECT_FALSE(missing.InitializeWithUTF8String(nullptr));
}

TEST(MacFileSpec, NamesSplitAtTheirLastDot) {
  struct Case {
    const char* name;
    const char* withoutExtension;
    const char* extension;     // without the dot
    const char* dotExtension;  // with the dot
  };
  // A leading dot does not start an extension, so .profile is all name. For a trailing dot the
  // extension is empty, yet the dotted form keeps the dot, so name and dotted extension still join
  // to the full name.
  const std::vector<Case> cases = {
      {"photo.jpg", "photo", "jpg", ".jpg"}, {".profile", ".profile", "", ""},
      {"README", "README", "", ""},          {"a.b.PPF", "a.b", "PPF", ".PPF"},
      {"trailing.", "trailing", "", "."},
  };
  StorageTestFolder dir;
  VKRLib_FSRef parent;
  ASSERT_TRUE(parent.Make(dir.path().string()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // None of these files is created: splitting works on the name alone.
    VKRLib_MacFileSpec spec(parent, c.name);
    EXPECT_EQ(spec.GetFileNameWithoutExtensionUTF8String(), c.withoutExtension);
    EXPECT_EQ(spec.GetFileExtensionUTF8String(), c.extension);
    VKRLib_FileSpecify specify(spec);
    EXPECT_STREQ(specify.GetName().m_buff, c.name);
    EXPECT_STREQ(specify.GetNameWithoutExtension().m_buff, c.withoutExtension);
    EXPECT_STREQ(specify.GetExtension().m_buff, c.dotExtension);
    EXPECT_EQ(std::string(specify.GetFullPathName().m_buff), dir.file(c.name));
  }
}

TEST(MacFileSpec, EqualityComparesTheFolderNodeAndTheWholeName) {
  StorageTestFolder dir;
  VKRLib_FSRef parent;
  ASSERT_TRUE(parent.Make(dir.path().string()));
  VKRLib_FSRef sameFolder;
  // The differently spelled path must compare equal, so equality cannot rest on the path text as
  // given.
  ASSERT_TRUE(sameFolder.Make(dir.path().string() + "/."));
  EXPECT_TRUE(VKRLib_MacFileSpec(parent, "a") == VKRLib_MacFileSpec(sameFolder, "a"));
  EXPECT_TRUE(VKRLib_MacFileSpec(parent, "a") != VKRLib_MacFileSpec(parent, "ab"));
  // Two empty specs are unequal, so a comparison cannot serve as a test for emptiness; IsEmpty
  // does that.
  EXPECT_FALSE(VKRLib_MacFileSpec() == VKRLib_MacFileSpec());

  VKRLib_MacFileSpec copy(VKRLib_MacFileSpec(parent, "a"));
  EXPECT_TRUE(copy == VKRLib_MacFileSpec(parent, "a"));
  copy = VKRLib_MacFileSpec();
  EXPECT_TRUE(copy.IsEmpty());
}

TEST(MacFileSpec, FileOperationsAnswerTheirStatuses) {
  StorageTestFolder dir;
  VKRLib_FSRef parent;
  ASSERT_TRUE(parent.Make(dir.path().string()));
  VKRLib_MacFileSpec spec(parent, "n\xC3\xA4me.txt");
  EXPECT_FALSE(spec.IsExistFileOrDirectory());
  EXPECT_EQ(spec.DeleteFile(), VKRLIB_FILE_NOT_FOUND);
  std::uint64_t length = 7;
  EXPECT_EQ(spec.GetLogicalFileLength(length), VKRLIB_FILE_NOT_FOUND);

  EXPECT_EQ(spec.CreateFile(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "n\xC3\xA4me.txt"));
  StorageTestFolder::WriteAll(spec.GetFullPathUTF8String(), {1, 2, 3});
  EXPECT_EQ(spec.CreateFile(), 0);  // exists already: unchanged
  EXPECT_EQ(spec.GetLogicalFileLength(length), 0);
  // Three bytes remain, which shows that the second CreateFile did not truncate the file.
  EXPECT_EQ(length, 3u);

  StorageTestFolder::WriteAll(dir.file("taken"), {9});
  // An existing target is refused and keeps its content; a plain POSIX rename would replace it.
  EXPECT_EQ(spec.RenameFileUTF8String("taken"), -EEXIST);
  EXPECT_EQ(StorageTestFolder::ReadAll(dir.file("taken")), std::vector<unsigned char>{9});
  // A new name must not lead out of the folder. After both refusals the spec still refers to its
  // old file, which the next rename moves.
  EXPECT_EQ(spec.RenameFileUTF8String("../escape"), -EINVAL);
  EXPECT_EQ(spec.RenameFileUTF8String("renamed.txt"), 0);
  // A successful rename updates the spec too, so the later DeleteFile acts on the new name.
  EXPECT_EQ(spec.GetFullPathUTF8String(), dir.file("renamed.txt"));
  EXPECT_EQ(StorageTestFolder::ReadAll(dir.file("renamed.txt")),
            (std::vector<unsigned char>{1, 2, 3}));

  EXPECT_EQ(spec.DeleteFile(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("renamed.txt")));

  VKRLib_MacFileSpec folder(dir.path().string().c_str());
  EXPECT_EQ(folder.CreateFile(), VKRLIB_FILE_NOT_APPLICABLE);
  EXPECT_EQ(folder.DeleteFile(), VKRLIB_FILE_NOT_APPLICABLE);
  VKRLib_FSRef gone;
  // The path is set directly, without Make, to get a reference to a folder that does not exist.
  gone.path = dir.file("no-such-folder");
  EXPECT_EQ(VKRLib_MacFileSpec(gone, "x").CreateFile(), VKRLIB_FILE_NOT_FOUND);
}

TEST(MacFileSpec, FoldersAreCreatedEnteredAndDeleted) {
  StorageTestFolder dir;
  VKRLib_MacFileSpec folder(dir.path().string().c_str());
  VKRLib_MacFileSpec created;
  EXPECT_EQ(folder.CreateDirectoryWithUTF8String("Profil\xC3\xA9s", &created), 0);
  EXPECT_EQ(created.GetFullPathUTF8String(), dir.file("Profil\xC3\xA9s") + "/");
  // The output spec is optional, and an existing folder is reported as an error, unlike an
  // existing file in CreateFile.
  EXPECT_EQ(folder.CreateDirectoryWithUTF8String("Profil\xC3\xA9s", nullptr), -EEXIST);
  VKRLib_FSRef parent;
  EXPECT_EQ(VKRLib_MacFileSpec(parent, "file").CreateDirectoryWithUTF8String("x", nullptr),
            VKRLIB_FILE_NOT_APPLICABLE);

  EXPECT_EQ(created.CreateDirectoryWithUTF8String("inner", nullptr), 0);
  StorageTestFolder::WriteAll(dir.file("Profil\xC3\xA9s/inner/a.PPF"), {1});
  StorageTestFolder::WriteAll(dir.file("Profil\xC3\xA9s/b.PPF"), {2});

  // A failed enter leaves the spec in its folder, since the next call enters a child from there.
  EXPECT_FALSE(folder.EnterDirectoryUTF8String("missing"));
  EXPECT_TRUE(folder.EnterDirectoryUTF8String("Profil\xC3\xA9s"));
  EXPECT_TRUE(folder == created);
  // With false the contents go, nested folders included, but the folder itself stays; with true it
  // is removed as well.
  EXPECT_EQ(folder.DeleteDirectory(false), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "Profil\xC3\xA9s"));
  EXPECT_EQ(folder.DeleteDirectory(true), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Profil\xC3\xA9s"));
  EXPECT_EQ(folder.DeleteDirectory(true), VKRLIB_FILE_NOT_FOUND);
}

TEST(MacFileSpec, ReferenceAndAliasFindTheNode) {
  StorageTestFolder dir;
  const std::string file = dir.file("\xE5\x86\x99\xE7\x9C\x9F.tif");
  StorageTestFolder::WriteAll(file, {1});
  VKRLib_MacFileSpec spec(file.c_str());
  VKRLib_FSRef ref;
  ASSERT_TRUE(spec.GetFSRef(ref));
  EXPECT_EQ(ref.path, file);
  EXPECT_EQ(VKRLib_MacFileSpec(ref).GetFullPathUTF8String(), file);
  auto alias = spec.GetAliasHandle();
  ASSERT_NE(alias, nullptr);
  EXPECT_TRUE(alias->IsSameNode(ref));
  std::filesystem::remove(file);
  // The same spec succeeded before the removal, so the lookup consults the disk at the time of the
  // call.
  EXPECT_FALSE(spec.GetFSRef(ref));
  EXPECT_EQ(spec.GetAliasHandle(), nullptr);
}

TEST(FileSpecify, KeepsThePathOfAFileNotCreatedYet) {
  StorageTestFolder dir;
  const std::string path = dir.file("new profile.PPF");
  VKRLib_FileSpecify spec(path.c_str());
  EXPECT_STREQ(spec.GetFullPathName().m_buff, path.c_str());
  // The path text survives although no node exists, while the Mac spec built from it is empty.
  EXPECT_TRUE(spec.GetMacFileSpec().IsEmpty());

  StorageTestFolder::WriteAll(path, {1});
  // Setting the same path again, now that the file exists, fills the Mac spec.
  spec.SetFullPathName(path.c_str());
  EXPECT_FALSE(spec.GetMacFileSpec().IsEmpty());
  // Only the last path component changes; the folder is kept and no file of the new name is
  // needed.
  spec.SetName("other.PPF");
  EXPECT_EQ(std::string(spec.GetFullPathName().m_buff), dir.file("other.PPF"));

  VKRLib_FileSpecify4html copy;
  copy = VKRLib_FileSpecify4html(path.c_str());
  VKRLib_FileSpecify4html second(copy);
  EXPECT_STREQ(second.GetFullPathName().m_buff, path.c_str());
  EXPECT_STREQ(second.GetName().m_buff, "new profile.PPF");
}
