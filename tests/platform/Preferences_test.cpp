/*
 * Checks the preferences store, which keeps each domain as one JSON file, named after the domain,
 * under a root folder. A value set through one Preferences object is usually read back through a
 * second one on the same root, so that the answer must come from the disk. Look-ups fall back to
 * registered defaults, and writes keep the keys that other writers stored. Much of the rest is
 * about failure: a refused value leaves the file as it was, a damaged file is moved aside before
 * it is replaced, and one that merely cannot be opened stays untouched.
 */
#include "platform/Preferences.h"

#include "DecimalCommaLocale.h"
#include "FolderFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <limits>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::Preferences;
using Value = Preferences::Value;
using Data = Preferences::Data;

using vkr_test::folderNames;
using vkr_test::readFile;
using vkr_test::writeFile;

class PreferencesTest : public ::testing::Test {
protected:
  // The members are initialised in this order and each builds on the ones before it. The root
  // folder is only named here, not made, so a test can check that a refused write creates nothing.
  // In the reverse order of destruction, prefs goes before the folder does.
  vkr_test::TempDir dir{"prefs"};
  fs::path root = dir / "BRIVANT";
  fs::path file = root / "com.example.velmora.json";
  Preferences prefs{"com.example.velmora", root};
};

TEST_F(PreferencesTest, EveryTypeReadsBackFromTheFileAsItWasSet) {
  // Mixes types and hides bytes inside an array and a dictionary, since nested binary values have
  // to be translated for JSON just like those at the top.
  const Value array = Value::array({1, "two", Value::binary(Data{0, 255}), Value::array({true})});
  const Value dictionary = {{"x", 0.25}, {"nested", {{"bytes", Value::binary(Data{7})}}}};
  ASSERT_TRUE(prefs.setObject("BaseURL", "http://example.invalid/"));
  // Does not fit into 32 bits, so a narrower integer on the way would change it.
  ASSERT_TRUE(prefs.setObject("Count", -12345678901LL));
  ASSERT_TRUE(prefs.setObject("Gamma", 0.1));
  ASSERT_TRUE(prefs.setObject("ProxyEnableSettings", true));
  ASSERT_TRUE(prefs.setObject("List", array));
  ASSERT_TRUE(prefs.setObject("Frame", dictionary));
  // Lengths 0 to 4 cover every padding of the stored text.
  for (std::size_t n = 0; n <= 4; ++n) {
    Data bytes;
    // The cast wraps at 256 and gives 253, 38, 79, 120 for the four indices, so values above 127
    // are covered too.
    for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(0xFD + i * 41));
    ASSERT_TRUE(prefs.setData("Data" + std::to_string(n), bytes));
  }

  // A second object has nothing of the first one's state; what it answers has gone through the
  // file.
  Preferences fresh("com.example.velmora", root);
  EXPECT_EQ(fresh.stringForKey("BaseURL"), "http://example.invalid/");
  EXPECT_EQ(fresh.integerForKey("Count"), -12345678901LL);
  EXPECT_EQ(fresh.doubleForKey("Gamma"), 0.1);
  // doubleForKey would convert other types as well, so the stored type is checked separately.
  EXPECT_TRUE(fresh.objectForKey("Gamma")->is_number_float());
  EXPECT_TRUE(fresh.boolForKey("ProxyEnableSettings"));
  EXPECT_TRUE(fresh.objectForKey("ProxyEnableSettings")->is_boolean());
  EXPECT_EQ(Value(*fresh.arrayForKey("List")), array);
  EXPECT_EQ(Value(*fresh.dictionaryForKey("Frame")), dictionary);
  for (std::size_t n = 0; n <= 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(fresh.dataForKey("Data" + std::to_string(n)),
              prefs.dataForKey("Data" + std::to_string(n)));
    // The comparison above would also hold if both objects had lost the bytes in the same way; the
    // length rules that out.
    EXPECT_EQ(fresh.dataForKey("Data" + std::to_string(n))->size(), n);
  }
}

TEST_F(PreferencesTest, RealsAreWrittenAndReadAlikeUnderADecimalCommaLocale) {
  const struct {
    Value stored;
    double real;
    // The text expected after the key in the file. The string case keeps its quotes there,
    // although doubleForKey reads it as the number 2.5.
    const char* inFile;
  } cases[] = {{0.25, 0.25, "0.25"}, {-1.5e-7, -1.5e-7, "-1.5e-07"}, {"2.5", 2.5, "\"2.5\""}};
  // In force for both the write and the read. A formatter that follows the locale would write
  // 0,25, which is no JSON number.
  metertest::DecimalCommaLocale comma(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inFile);
    ASSERT_TRUE(prefs.setObject("Key", c.stored));
    EXPECT_NE(readFile(file).find(std::string("\"Key\": ") + c.inFile), std::string::npos)
        << readFile(file);
    EXPECT_EQ(Preferences("com.example.velmora", root).doubleForKey("Key"), c.real);
  }
}

TEST_F(PreferencesTest, TypedLookUpsOfAnotherTypeOrAMissingKeyAnswerNothing) {
  ASSERT_TRUE(prefs.setObject("Text", "abc"));
  ASSERT_TRUE(prefs.setObject("Number", 3));
  // Look-ups of texts, data, arrays and dictionaries do not convert: a stored 3 is not offered as
  // "3".
  EXPECT_EQ(prefs.stringForKey("Number"), std::nullopt);
  EXPECT_EQ(prefs.dataForKey("Text"), std::nullopt);
  EXPECT_EQ(prefs.arrayForKey("Text"), std::nullopt);
  EXPECT_EQ(prefs.dictionaryForKey("Number"), std::nullopt);
  EXPECT_EQ(prefs.objectForKey("Missing"), std::nullopt);
  // Numbers and booleans have no empty answer, so a missing or unsuitable value reads as 0 or
  // false. A caller that must tell the two apart needs objectForKey.
  EXPECT_EQ(prefs.integerForKey("Missing"), 0);
  EXPECT_EQ(prefs.doubleForKey("Text"), 0.0);
  EXPECT_FALSE(prefs.boolForKey("Missing"));
}

TEST_F(PreferencesTest, NumbersBooleansAndNumericTextsConvert) {
  struct Case {
    Value stored;
    long long integer;
    double real;
    bool boolean;
  };
  // Reals lose their fraction towards zero, so -2.75 gives -2. A text counts as a number only as a
  // whole: "12abc" gives 0, and "1.5" gives 1.5 as a real but 0 as an integer and false as a
  // boolean. Out of range, the two large values differ: the real 1e300 gives the integer 0, while
  // the largest unsigned value is held at the largest long long.
  const Case cases[] = {
      {7, 7, 7.0, true},
      {0, 0, 0.0, false},
      {2.75, 2, 2.75, true},
      {-2.75, -2, -2.75, true},
      {true, 1, 1.0, true},
      {false, 0, 0.0, false},
      {"42", 42, 42.0, true},
      {"0", 0, 0.0, false},
      {"1.5", 0, 1.5, false},
      {"YES", 0, 0.0, true},
      {"true", 0, 0.0, true},
      {"no", 0, 0.0, false},
      {"12abc", 0, 0.0, false},
      {1e300, 0, 1e300, true},
      {Value(std::numeric_limits<std::uint64_t>::max()), std::numeric_limits<long long>::max(),
       1.8446744073709552e19, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    ASSERT_TRUE(prefs.setObject("Key", c.stored));
    EXPECT_EQ(prefs.integerForKey("Key"), c.integer);
    EXPECT_EQ(prefs.doubleForKey("Key"), c.real);
    EXPECT_EQ(prefs.boolForKey("Key"), c.boolean);
  }
}

TEST_F(PreferencesTest, RegisteredDefaultsAnswerMissingKeysAndNeverReachTheDisk) {
  prefs.registerDefaults({{"ClipingPointPSettings", 3}, {"BaseURL", "http://default.invalid/"}});
  // A second registration is merged into the first: it replaces 3 by 4 and leaves the default of
  // BaseURL in place.
  prefs.registerDefaults({{"ClipingPointPSettings", 4}});
  EXPECT_EQ(prefs.integerForKey("ClipingPointPSettings"), 4);
  EXPECT_EQ(prefs.stringForKey("BaseURL"), "http://default.invalid/");
  EXPECT_FALSE(fs::exists(file));

  ASSERT_TRUE(prefs.setObject("BaseURL", "http://own.invalid/"));
  EXPECT_EQ(prefs.stringForKey("BaseURL"), "http://own.invalid/");
  // The persistent domain holds the stored values alone; the registered number is absent although
  // integerForKey answers it.
  EXPECT_EQ(Value(prefs.persistentDomainForName("com.example.velmora")),
            Value({{"BaseURL", "http://own.invalid/"}}));
  EXPECT_EQ(readFile(file).find("ClipingPointPSettings"), std::string::npos);

  // Removal takes away the stored value only, so the default that it covered shows again.
  ASSERT_TRUE(prefs.removeObjectForKey("BaseURL"));
  EXPECT_EQ(prefs.stringForKey("BaseURL"), "http://default.invalid/");
}

TEST_F(PreferencesTest, ANullValueRemovesTheKey) {
  ASSERT_TRUE(prefs.setObject("NewVersion", "1.2"));
  // Null means removal only as the value of the key itself; inside an array it makes the whole
  // value invalid, as a later test shows.
  ASSERT_TRUE(prefs.setObject("NewVersion", nullptr));
  EXPECT_EQ(prefs.objectForKey("NewVersion"), std::nullopt);
}

TEST_F(PreferencesTest, LookUpsSeeWhatAnotherWriterStored) {
  Preferences other("com.example.velmora", root);
  ASSERT_TRUE(prefs.setObject("VkrSoftwareInstallFolder", "/a"));
  EXPECT_EQ(other.stringForKey("VkrSoftwareInstallFolder"), "/a");
  // The other object has already looked this key up once. It must notice the change of the file
  // and not answer from its first reading.
  ASSERT_TRUE(prefs.setObject("VkrSoftwareInstallFolder", "/b"));
  EXPECT_EQ(other.stringForKey("VkrSoftwareInstallFolder"), "/b");
  // This object did not write the folder key itself. Its write must start from what the file holds
  // now, or the key would be lost.
  ASSERT_TRUE(other.setObject("BootMode", "-vkrboot"));
  EXPECT_EQ(prefs.stringForKey("BootMode"), "-vkrboot");
  EXPECT_EQ(prefs.stringForKey("VkrSoftwareInstallFolder"), "/b");
}

TEST_F(PreferencesTest, AnUpdateChangesSeveralKeysAndKeepsTheOthers) {
  ASSERT_TRUE(prefs.setObject("Kept", 1));
  // The function receives the values already stored and changes them in place, so Kept survives
  // without being named.
  ASSERT_TRUE(prefs.update([](Preferences::Dictionary& values) {
    values["A"] = "a";
    values["B"] = 2;
  }));
  EXPECT_EQ(Value(prefs.persistentDomainForName("com.example.velmora")),
            Value({{"Kept", 1}, {"A", "a"}, {"B", 2}}));
}

TEST_F(PreferencesTest, OtherDomainsAreReadWrittenAndRemovedByName) {
  const Preferences::Dictionary task = {{"BootMode", "-vkrboot"}, {"TargetMeter", "-Q612D_DR"}};
  ASSERT_TRUE(prefs.setPersistentDomain(task, "com.example.velflash"));
  EXPECT_EQ(Preferences("com.example.velflash", root).stringForKey("TargetMeter"), "-Q612D_DR");
  EXPECT_EQ(prefs.persistentDomainForName("com.example.velflash"), task);
  // Changes one key of a domain other than the object's own, under the same rules as update().
  ASSERT_TRUE(prefs.updatePersistentDomain(
      "com.example.velflash", [](Preferences::Dictionary& values) { values["BootMode"] = ""; }));
  EXPECT_EQ(Preferences("com.example.velflash", root).stringForKey("BootMode"), "");
  ASSERT_TRUE(prefs.removePersistentDomainForName("com.example.velflash"));
  EXPECT_TRUE(prefs.persistentDomainForName("com.example.velflash").empty());
  // The file itself must go; an empty domain left on disk would pass the check above.
  EXPECT_FALSE(fs::exists(root / "com.example.velflash.json"));
}

TEST_F(PreferencesTest, ADomainNameThatIsNoFileNameIsRefused) {
  // A domain name becomes part of a path. These would name no file, a folder, or a place outside
  // the root.
  for (const char* name : {"", ".", "..", "../outside", "a/b"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(prefs.pathForDomain(name).empty());
    EXPECT_FALSE(prefs.setPersistentDomain({{"k", 1}}, name));
    EXPECT_TRUE(prefs.persistentDomainForName(name).empty());
  }
  // Not even the root folder has been made: the names are refused before anything touches the
  // disk.
  EXPECT_EQ(folderNames(dir.path()), std::set<std::string>{});
}

TEST_F(PreferencesTest, AValueThatCannotBeStoredIsRefusedAndTheFileKept) {
  ASSERT_TRUE(prefs.setObject("Kept", "yes"));
  const std::string before = readFile(file);
  // JSON has no form for NaN or infinity. A dictionary whose one key is $data looks like the
  // stored form of binary data, so it would read back as bytes and not as the dictionary that was
  // set.
  const struct {
    const char* what;
    Value value;
  } cases[] = {
      {"not a number", std::nan("")},
      {"infinite", std::numeric_limits<double>::infinity()},
      {"null inside an array", Value::array({1, nullptr})},
      {"a dictionary like a stored data value", Value{{"$data", "AAAA"}}},
      {"text that is not UTF-8", std::string("\xff\xfe")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(prefs.setObject("Bad", c.value));
    // The return value says only that it failed; the reason goes to stderr, which is captured so
    // that its presence can be checked.
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(readFile(file), before);
  }
  // No temporary file and no .bad copy may be left by the refusals. The lock file stays beside the
  // domain file.
  EXPECT_EQ(folderNames(root),
            (std::set<std::string>{"com.example.velmora.json", "com.example.velmora.json.lock"}));
}

TEST_F(PreferencesTest, ValuesNestUpToTheLimitThatTheFileCanBeReadWith) {
  // Arrays nested that many levels below the domain, the innermost holding the leaf.
  auto nested = [](int levels, Value leaf) {
    Value v = std::move(leaf);
    // Each turn wraps the value in one more array: two levels around 1 give [[1]].
    for (int i = 0; i < levels; ++i) v = Value::array({v});
    return v;
  };
  // The domain's own object takes up one level, which leaves one less for the arrays below it.
  const int deepest = Preferences::kMaxNestingDepth - 1;
  const Value kept = nested(deepest, 1);
  ASSERT_TRUE(prefs.setObject("Deep", kept));
  EXPECT_EQ(Preferences("com.example.velmora", root).objectForKey("Deep"), kept);
  const std::string before = readFile(file);
  // Both go one level too deep. The second has no more arrays than the value kept above, but
  // binary data is stored as a dictionary and so adds a level of its own.
  for (const Value& tooDeep : {nested(deepest + 1, 1), nested(deepest, Value::binary(Data{1}))}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(prefs.setObject("TooDeep", tooDeep));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(readFile(file), before);
  }
}

TEST_F(PreferencesTest, TheDomainFileIsReplacedWholeAndPrivate) {
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(prefs.setObject("Key" + std::to_string(i), i));
  // Nothing is left beside the file: each write went to a temporary name renamed over it.
  EXPECT_EQ(folderNames(root),
            (std::set<std::string>{"com.example.velmora.json", "com.example.velmora.json.lock"}));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits. What remains must let the owner read and write and give
  // nobody else access.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(Value::parse(readFile(file)).is_object());
}

TEST_F(PreferencesTest, AWriteIntoAFolderThatCannotBeMadeFailsAndSaysWhy) {
  // A plain file stands where a parent folder is needed. This blocks the creation for every user,
  // whereas permissions would not stop root.
  writeFile(dir / "plainfile", "x");
  Preferences blocked("d", dir / "plainfile" / "BRIVANT");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(blocked.setObject("k", 1));
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

// A domain whose one value is an array nested that many levels deep.
std::string nestedArrays(int depth) {
  // A depth of 2 gives {"a": [[]]}. Together with the domain's object that makes depth + 1 levels,
  // so a depth equal to the limit is already one too many.
  return "{\"a\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// Contents that are no preferences domain of ours.
const struct BadFile {
  const char* what;
  std::string text;
} kBadFiles[] = {
    {"empty", ""},
    {"not JSON", "PrintInfo = yes"},
    {"cut short", "{\"BaseURL\": \"http://a"},
    {"an array", "[1, 2]"},
    {"a null value", "{\"a\": null}"},
    {"a data value that is not base64", "{\"a\": {\"$data\": \"!!!!\"}}"},
    {"a data value that is not text", "{\"a\": {\"$data\": 5}}"},
    {"text that is not UTF-8", "{\"a\": \"\xff\"}"},
    {"a number beyond any real", "{\"a\": 1e999}"},
    {"nested deeper than any domain", nestedArrays(Preferences::kMaxNestingDepth)},
    // Deep enough to exhaust the stack of a reader that walks values recursively.
    {"nested far too deep", nestedArrays(200000)},
};

TEST_F(PreferencesTest, ABadFileReadsAsAnEmptyDomainSaysSoAndIsLeftAlone) {
  prefs.registerDefaults({{"Registered", 1}});
  for (const BadFile& bad : kBadFiles) {
    SCOPED_TRACE(bad.what);
    writeFile(file, bad.text);
    Preferences reader("com.example.velmora", root);
    reader.registerDefaults({{"Registered", 1}});
    testing::internal::CaptureStderr();
    // Several of the bad files do contain a key named a. Nothing is salvaged from them: one bad
    // value makes the whole domain read as empty.
    EXPECT_EQ(reader.objectForKey("a"), std::nullopt);
    // Registered defaults do not depend on the file and keep answering.
    EXPECT_EQ(reader.integerForKey("Registered"), 1);
    EXPECT_TRUE(reader.persistentDomainForName("com.example.velmora").empty());
    const std::string console = testing::internal::GetCapturedStderr();
    // The message must name the file, so that a user can find the one that was ignored.
    EXPECT_NE(console.find(file.string()), std::string::npos) << console;
    EXPECT_EQ(readFile(file), bad.text);
  }
}

TEST_F(PreferencesTest, ABadFileIsKeptAsideBeforeAWriteReplacesIt) {
  for (const BadFile& bad : kBadFiles) {
    SCOPED_TRACE(bad.what);
    // A folder for each case, so that the name d.json.bad is still free every time.
    vkr_test::TempDir own{"prefs-bad"};
    Preferences writer("d", own.path());
    writeFile(own / "d.json", bad.text);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(writer.setObject("New", 1));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(own / "d.json.bad"), bad.text);
    // The new domain starts from nothing and holds just the key that was written.
    EXPECT_EQ(Value(writer.persistentDomainForName("d")), Value({{"New", 1}}));
  }
  // A second bad file does not replace the first one kept aside.
  writeFile(file, "first");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(prefs.setObject("k", 1));
  writeFile(file, "second");
  // Removing a key is a write too, so it moves the second bad file aside. The name .bad is taken
  // by then, and the file goes to .bad.1.
  ASSERT_TRUE(prefs.removeObjectForKey("k"));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(readFile(root / "com.example.velmora.json.bad"), "first");
  EXPECT_EQ(readFile(root / "com.example.velmora.json.bad.1"), "second");
}

TEST_F(PreferencesTest, AnUnreadableFileIsAnEmptyDomainAndKeptAsideOnWrite) {
  // A folder in place of the file cannot be read as one, whoever runs the test.
  fs::create_directories(file);
  writeFile(file / "inside", "kept");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(prefs.persistentDomainForName("com.example.velmora").empty());
  // Reading alone must not move anything; the folder is set aside only by the write that follows.
  EXPECT_TRUE(fs::is_directory(file));
  ASSERT_TRUE(prefs.setObject("k", "v"));
  testing::internal::GetCapturedStderr();
  // The folder kept its contents, so it was moved as a whole.
  EXPECT_EQ(readFile(root / "com.example.velmora.json.bad" / "inside"), "kept");
  EXPECT_EQ(prefs.stringForKey("k"), "v");
}

TEST_F(PreferencesTest, APipeInPlaceOfTheFileIsReadWithoutWaitingForAWriter) {
  fs::create_directories(root);
  // Opening a pipe for reading normally blocks until somebody opens it for writing, and here
  // nobody does.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  testing::internal::CaptureStderr();
  // Runs on a second thread so that a blocked read shows up as a timeout and does not hang the
  // whole test program.
  auto read = std::async(std::launch::async,
                         [&] { return prefs.persistentDomainForName("com.example.velmora"); });
  if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Release the reader that waits for a writer, so that the test can end.
    const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
    read.wait();
    if (writer >= 0) ::close(writer);
    testing::internal::GetCapturedStderr();
    FAIL() << "reading the domain waited for a writer of the pipe";
  }
  EXPECT_TRUE(read.get().empty());
  EXPECT_TRUE(prefs.setObject("k", 1));
  testing::internal::GetCapturedStderr();
  struct stat st {};
  // lstat looks at the entry itself and does not open it. That it is still a pipe shows that it
  // was renamed; copying it would have meant reading from it.
  ASSERT_EQ(::lstat((root / "com.example.velmora.json.bad").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(prefs.integerForKey("k"), 1);
}

// For the length of a scope the process may open only that many more descriptors.
class FreeDescriptors {
public:
  explicit FreeDescriptors(int count) {
    ::getrlimit(RLIMIT_NOFILE, &_saved);
    // Descriptors are handed out lowest first: count free numbers from the bottom.
    rlim_t limit = 0;
    // The limit is one above the highest number that may be handed out. With 0 to 4 open and a
    // count of 1, the loop passes the five used numbers, counts 5 as free and stops at 6, so only
    // 5 can still be opened. With a count of 0 it stops at 5.
    for (int free = 0; free < count || ::fcntl(static_cast<int>(limit), F_GETFD) != -1; ++limit) {
      if (::fcntl(static_cast<int>(limit), F_GETFD) == -1) ++free;
    }
    rlimit lowered = _saved;
    // Only the soft limit is lowered. The hard one stays as it was, so the destructor can raise
    // the soft limit again without special rights.
    lowered.rlim_cur = limit;
    _set = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~FreeDescriptors() { ::setrlimit(RLIMIT_NOFILE, &_saved); }
  FreeDescriptors(const FreeDescriptors&) = delete;
  FreeDescriptors& operator=(const FreeDescriptors&) = delete;
  // Tests check this first, since without the lowered limit they would pass or fail for other
  // reasons.
  bool isSet() const { return _set; }

private:
  rlimit _saved{};
  bool _set = false;
};

TEST_F(PreferencesTest, AFileThatCannotBeOpenedJustNowIsNeitherKeptAsideNorForgotten) {
  ASSERT_TRUE(prefs.setObject("Kept", 1));
  const std::string before = readFile(file);
  Preferences reader("com.example.velmora", root);
  testing::internal::CaptureStderr();
  {
    FreeDescriptors none(0);
    ASSERT_TRUE(none.isSet());
    // With no descriptor left the file cannot be opened, and the look-up answers as if the key
    // were missing. The same reader is asked again at the end, so this answer must not be
    // remembered.
    EXPECT_EQ(reader.objectForKey("Kept"), std::nullopt);
  }
  {
    // Enough for the lock, not for the domain file.
    FreeDescriptors one(1);
    ASSERT_TRUE(one.isSet());
    // The write has to fail here. If it took the file for an empty domain and went on, it would
    // replace it and lose Kept.
    EXPECT_FALSE(prefs.setObject("New", 2));
    EXPECT_FALSE(prefs.removeObjectForKey("Kept"));
  }
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(readFile(file), before);
  EXPECT_EQ(folderNames(root),
            (std::set<std::string>{"com.example.velmora.json", "com.example.velmora.json.lock"}));
  // Once the file can be opened again it is read again.
  EXPECT_EQ(reader.integerForKey("Kept"), 1);
}

TEST(Preferences, DefaultRootFollowsTheConfigurationHome) {
  vkr_test::TempXdgHome home;
  EXPECT_EQ(Preferences::defaultRoot(), home.configHome() / "BRIVANT");
  ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
  // A relative path does not count: the XDG rules ask for an absolute one, so the answer is the
  // same as with the variable unset.
  EXPECT_EQ(Preferences::defaultRoot(), home.home() / ".config" / "BRIVANT");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(Preferences::defaultRoot(), home.home() / ".config" / "BRIVANT");
  EXPECT_EQ(Preferences("d").root(), home.home() / ".config" / "BRIVANT");
}

TEST(Preferences, SharedAnswersTheInstalledPreferences) {
  vkr_test::TempDir dir{"prefs"};
  Preferences prefs("d", dir.path());
  // Shared by the whole process, like the installed main thread: the former object is put back in
  // the last line, before the local one is destroyed.
  Preferences* former = Preferences::install(nullptr);
  EXPECT_THROW(Preferences::shared(), std::logic_error);
  Preferences::install(&prefs);
  EXPECT_EQ(&Preferences::shared(), &prefs);
  EXPECT_EQ(Preferences::install(former), &prefs);
}

// A write replaces the whole file, so two writers that both read it first would each overwrite the
// other's new key. The lock must cover the reading as well as the replacing, and only separate
// processes show that it holds between them.
TEST_F(PreferencesTest, TwoProcessesWritingDifferentKeysOfOneDomainLoseNeither) {
  constexpr int kKeys = 60;
  // A starting gate: the child blocks on the pipe until the parent writes one byte, so that the
  // two series of writes overlap.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  auto writeKeys = [&](const char* who) {
    // Made after the fork, so that parent and child each work with an object of their own.
    Preferences writer("com.example.velmora", root);
    bool ok = true;
    // The call stands before the && in the loop, so a failed write does not stop the ones after
    // it.
    for (int i = 0; i < kKeys; ++i)
      ok = writer.setObject(std::string(who) + std::to_string(i), i) && ok;
    return ok;
  };
  // The child leaves through _exit, so neither the rest of the test nor the fixture's destructors
  // run a second time there. Its exit status carries the result: 0 if it was started and all its
  // writes succeeded.
  if (child == 0) {
    ::close(start[1]);
    char go;
    const bool started = ::read(start[0], &go, 1) == 1;  // both begin together
    ::_exit(started && writeKeys("child") ? 0 : 1);
  }
  ::close(start[0]);
  ASSERT_EQ(::write(start[1], "g", 1), 1);
  ::close(start[1]);
  const bool parentOk = writeKeys("parent");
  int status = 0;
  // Waits for the child's last write before the domain is read; until then keys could be missing
  // without having been lost.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(parentOk);

  const Preferences::Dictionary values =
      Preferences("com.example.velmora", root).persistentDomainForName("com.example.velmora");
  // 60 keys from each process make 120. The loop below then names the key that is missing if the
  // sum is wrong.
  EXPECT_EQ(values.size(), 2u * kKeys);
  for (int i = 0; i < kKeys; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(values.count("child" + std::to_string(i)), 1u);
    EXPECT_EQ(values.count("parent" + std::to_string(i)), 1u);
  }
}

}  // namespace
