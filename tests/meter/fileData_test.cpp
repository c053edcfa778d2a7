/*
 * Tests how fileData writes a mediaData image to a CSV backup, reads such a file back, and deals
 * with the panels, the viewer and the alerts around it. A typical test fills a source image with
 * sample data, saves it, perhaps spoils the text with linesOf and joinLines, loads it again and
 * compares sections, names and alert ids. The fixture holds the image that is read into, the
 * fileData bound to it, a temporary folder and a recording alert. Alerts and strings tables are
 * installed through static functions, so whoever installs one here has to put the former one back
 * before its own object dies.
 */
#include "BackupSample.h"
#include "DecimalCommaLocale.h"
#include "FullDisk.h"
#include "ResetFiles.h"
#include "TempDir.h"
#include "fileData.h"
#include "platform/RecordingAlert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using Block = mediaData::ISOValueBlock;
using List = mediaData::ISOValueList;

// ----- fixtures of our own -----

class MapStrings final : public platform::Strings {
public:
  explicit MapStrings(std::map<std::string, std::string> texts) : _texts(std::move(texts)) {}
  // An id missing from the table comes back as its own text, so an empty table acts like a
  // language in which nothing is translated.
  std::string text(std::string_view id) const override {
    const auto it = _texts.find(std::string(id));
    return it == _texts.end() ? std::string(id) : it->second;
  }

private:
  std::map<std::string, std::string> _texts;
};

// Installs a strings table for the length of a scope.
class ScopedStrings {
public:
  // The table is built before its address is installed, because _strings is declared ahead of
  // _former and members are initialised in the order of declaration. Keep that order.
  explicit ScopedStrings(std::map<std::string, std::string> texts)
      : _strings(std::move(texts)), _former(platform::Strings::install(&_strings)) {}
  // The destructor body runs before _strings is destroyed, so the installed pointer does not
  // outlive the table. Nested scopes unwind correctly because each one restores what it found.
  ~ScopedStrings() { platform::Strings::install(_former); }

private:
  MapStrings _strings;
  const platform::Strings* _former;
};

// The texts of our English strings table.
std::map<std::string, std::string> englishTable() {
  // A file that can't be opened gives an empty string here and so an empty table, not an error.
  std::ifstream in(VELMORA_SOURCE_DIR "/resources/strings/Velmora.ts");
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::map<std::string, std::string> texts;
  const std::string idTag = "<message id=\"", open = "<translation>", close = "</translation>";
  // Walks from one message id to the next and pairs it with the first translation text that
  // follows. This needs a plain translation element in each message; without one, the text of a
  // later message would be taken. XML escapes stay as they are written.
  for (std::size_t at = xml.find(idTag); at != std::string::npos; at = xml.find(idTag, at + 1)) {
    const std::size_t idStart = at + idTag.size();
    const std::string id = xml.substr(idStart, xml.find('"', idStart) - idStart);
    const std::size_t t = xml.find(open, at) + open.size();
    texts[id] = xml.substr(t, xml.find(close, t) - t);
  }
  return texts;
}

// Routes alerts into a recorder and gives each test an image with default data but no meter ID
// set. Tests choose the family themselves, or let the file that is loaded choose it.
class FileDataTest : public ::testing::Test {
protected:
  // install returns the alert that was active until now. The recorder is already alive at this
  // point because alerts is declared before _former.
  FileDataTest() : _former(platform::Alert::install(&alerts)) {
    files.setMediaData(&image);
    image.createAllData(mediaData::defaultValueTexts());
  }
  // Runs before the members are destroyed, so no alert can reach the recorder after its end.
  ~FileDataTest() override { platform::Alert::install(_former); }

  // Ids in the order they were raised, over the whole test so far. Tests that loop over cases
  // therefore compare counts or look at the last entry.
  std::vector<std::string> messages() const {
    std::vector<std::string> ids;
    for (const auto& r : alerts.requests()) ids.push_back(r.messageId);
    return ids;
  }

  // A backup written from a sample image of the meter ID.
  std::string sampleBackup(int meterID, const std::string& name = "backup.csv") {
    mediaData source;
    metertest::fillSampleImage(source, meterID);
    fileData writer;
    writer.setMediaData(&source);
    const std::string path = (dir / name).string();
    // A fatal ASSERT needs a function returning void, so a failed save is only noted here and the
    // caller goes on with the path.
    EXPECT_TRUE(writer.saveCVSFile(path));
    return path;
  }

  std::string writeText(const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    // Binary mode keeps CR and LF exactly as given. The unnamed stream is closed at the end of
    // this statement, so the contents are on disk before the path is used.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // The order of these members matters: alerts has to exist before _former is set, and image is
  // declared before files, which is bound to it, so that it is destroyed after it.
  platform::RecordingAlert alerts;
  vkr_test::TempDir dir{"velmora-backup"};
  mediaData image;
  fileData files;

private:
  platform::Alert* _former;
};

// Reads the raw bytes without translating line ends. A missing file gives an empty string, so a
// test that relies on a file being there should check for that.
std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Splits at CR LF only; a lone CR or LF stays inside its line. The result has one element more
// than there are separators, so "a\r\nb\r\n" gives "a", "b" and "". Callers drop or subtract that
// last empty element when they count lines.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(text.substr(start, at - start));
  lines.push_back(text.substr(start));
  return lines;
}

// Puts the end between lines and not after the last one. With CR LF it undoes linesOf exactly,
// including a final line end, because that one is kept as an empty last element.
std::string joinLines(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i)
    text += lines[i] + (i + 1 < lines.size() ? end : "");
  return text;
}

// The first count blocks of a slot's four sections.
std::vector<List> sectionsOf(const mediaData& m, int slot, std::size_t count) {
  std::vector<List> out;
  for (int s = 0; s < 4; ++s) {
    // A section the image doesn't have becomes an empty list. Slots 4 to 10 can thus be compared
    // even for a family with three slots, where both sides are empty.
    List list = m.getCM_Section(slot, s).value_or(List{});
    // Cuts longer lists so that families with different numbers of ISO speeds compare over their
    // common part. Shorter lists are not padded, so a missing record still shows as a difference.
    if (list.size() > count) list.resize(count);
    out.push_back(std::move(list));
  }
  return out;
}

// What the tests expect of a meter ID: the model type it belongs to, its number of slots and the
// number of ISO records in each section. Several IDs share one type, as 2 and 3 do.
struct Family {
  int meterID;
  int type;
  std::size_t slots;
  std::size_t isos;
};
constexpr Family kFamilies[] = {
    {2, 1, 3, 35}, {3, 1, 3, 35}, {10, 2, 10, 52}, {13, 2, 10, 52}, {20, 3, 10, 67}};

}  // namespace

// ----- round trips -----

TEST_F(FileDataTest, ABackupReadsBackWithTheSameNamesAndValuesForEveryFamily) {
  for (bool commaLocale : {false, true}) {
    // Under a decimal comma, number formatting that follows the locale would write +2.5 as +2,5
    // and so add a field to the line. The backup has to be the same in either locale.
    metertest::DecimalCommaLocale locale{commaLocale};
    for (const Family& f : kFamilies) {
      SCOPED_TRACE(testing::Message() << "meter " << f.meterID << " comma " << commaLocale);
      mediaData source;
      metertest::fillSampleImage(source, f.meterID);
      fileData writer;
      writer.setMediaData(&source);
      const std::string path = (dir / "Studio A.csv").string();
      ASSERT_TRUE(writer.saveCVSFile(path));

      mediaData target;
      // The target starts in a family other than the file's, so the right type after loading can
      // only come from the file. Type 3 files meet a target with ID 2, the others one with ID 20.
      target.setConnectionMeterID(f.type == 3 ? 2 : 20);
      // The centre of +1.0 is a marker: a record that the load fails to overwrite would stand out
      // in the comparison below.
      target.createAllData({"+1.0", "0", "0", "0", "0"});
      fileData reader;
      reader.setMediaData(&target);
      ASSERT_TRUE(reader.loadCVSFile(path, false));
      EXPECT_TRUE(reader.isSetAllValues());
      EXPECT_EQ(target.getConnectionModelType(), f.type);
      // The setting name isn't stored in the backup; it is the file name without its extension.
      EXPECT_EQ(target.getStructB_cameraInfo(), "Studio A");
      for (int slot = 1; slot <= static_cast<int>(f.slots); ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(target.getStructC_cameraInfo(slot), metertest::sampleSlotName(slot));
        EXPECT_EQ(sectionsOf(target, slot, f.isos), sectionsOf(source, slot, f.isos));
      }
      // Written again from what was read, the file is the same byte for byte.
      const std::string again = (dir / "again.csv").string();
      // Saving from the image just read shows that reading loses nothing the writer needs, beyond
      // what the section comparison covers.
      ASSERT_TRUE(reader.saveCVSFile(again));
      EXPECT_EQ(contentsOf(again), contentsOf(path));
    }
  }
  EXPECT_TRUE(messages().empty());
}

TEST_F(FileDataTest, AQ612SlotReadOverTheSerialLinkIsWrittenToo) {
  mediaData source;
  metertest::fillSampleImage(source, 2);
  // Brings each slot buffer to the size used over the serial link before saving. The backup must
  // still carry all 35 ISO records of each section.
  for (int slot = 1; slot <= 3; ++slot) {
    auto bytes = *source.slotData(slot);
    bytes.resize(mediaData::kSerialSlotSize);
    source.setSlotData(slot, bytes);
  }
  fileData writer;
  writer.setMediaData(&source);
  const std::string path = (dir / "serial.csv").string();
  ASSERT_TRUE(writer.saveCVSFile(path));
  ASSERT_TRUE(files.loadCVSFile(path, false));
  for (int slot = 1; slot <= 3; ++slot)
    EXPECT_EQ(sectionsOf(image, slot, 35), sectionsOf(source, slot, 35));
}

// ----- layout of a written file -----

TEST_F(FileDataTest, AQ612BackupHasItsLinesWhereTheFormatPutsThem) {
  const std::string text = contentsOf(sampleBackup(2));
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // The final line end is taken off first, so that linesOf gives exactly the 123 lines: three
  // slots of 41. Each slot has a header or blank line, the slot number, the name, three heading
  // lines and 35 data lines.
  const auto lines = linesOf(text.substr(0, text.size() - 2));
  ASSERT_EQ(lines.size(), 123u);
  EXPECT_EQ(lines[0], fileData::kFixedHeaderQ612);
  EXPECT_EQ(lines[1], "Slot No.1");
  EXPECT_EQ(lines[2], "Profile name,Studio A");
  EXPECT_EQ(lines[6].substr(0, 5), "ISO3,");
  EXPECT_EQ(lines[21].substr(0, 7), "ISO100,");
  // Slot 1 has its data on 6 to 40, so 41 is the blank line that takes the place of the header for
  // the next slot, and slot 2 starts on 42.
  EXPECT_EQ(lines[41], "");
  EXPECT_EQ(lines[42], "Slot No.2");
  EXPECT_EQ(lines[43], "Profile name,Say \"cheese\"");
  EXPECT_EQ(lines[122].substr(0, 8), "ISO8000,");
  // A line has one ISO field and four sections of five values, 21 fields and hence 20 commas.
  // Index 6 is the first data line and 122 the last; 46 is the heading line just above the data of
  // slot 2, which has the same number of fields.
  for (std::size_t i : {6u, 46u, 122u})
    EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 20);
  // No blanks or quotes around values; nothing but ASCII.
  for (const auto& line : lines)
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return (c & 0x80) == 0; }));
  EXPECT_EQ(text.find(", "), std::string::npos);
}

TEST_F(FileDataTest, TheLineCountsFollowTheFamily) {
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(f.meterID);
    const std::string text = contentsOf(sampleBackup(f.meterID));
    // The six extra lines per slot are the header or blank line, slot number, name and headings.
    // That makes 3 * 41 = 123, 10 * 58 = 580 and 10 * 73 = 730 lines. One is subtracted for the
    // empty element after the final line end.
    EXPECT_EQ(linesOf(text).size() - 1, f.slots * (f.isos + 6));
  }
}

TEST(FileDataValues, AreWrittenWithSignAndOneDecimalAndZeroPlain) {
  // Numbers are rounded to one decimal before the sign is chosen: -0.04 becomes a plain 0 and not
  // -0.0, while -1 gains its decimal and 2.5 its plus sign. OFF passes through unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"0", "0"},     {"-2.5", "-2.5"}, {"OFF", "OFF"}, {"2.5", "+2.5"},
      {"-1", "-1.0"}, {"10", "+10.0"},  {"-0.04", "0"}, {"0.3", "+0.3"}};
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(fileData::valueText(in), out);
  }
}

// ----- the header and the language -----

TEST_F(FileDataTest, ABackupWrittenInAnotherLanguageReadsAfterTheLanguageChanges) {
  // Declared outside the block because the file has to be read again after the German table is
  // gone.
  std::string path;
  {
    ScopedStrings german({{"07100", "Velmora Sicherung Q-612"},
                          {"07144", "Velmora Sicherung Q-314"},
                          {"07199", "Velmora Sicherung Q-905"},
                          {"07101", "Kamera Nr."},
                          {"07102", "Profilname"},
                          {"07103", ",Objektmessung"}});
    path = sampleBackup(10);
    ASSERT_TRUE(files.loadCVSFile(path, false));
    const auto lines = linesOf(contentsOf(path));
    // The table has a German text for this header, yet the fixed one is written. This is what
    // keeps the file readable in other languages; slot, name and heading texts do follow the
    // language.
    EXPECT_EQ(lines[0], fileData::kFixedHeaderQ314);
    EXPECT_EQ(lines[1], "Kamera Nr.1");
    EXPECT_EQ(lines[2], "Profilname,Studio A");
    EXPECT_EQ(lines[3], ",Objektmessung");
  }
  // The first table is empty and hands back bare ids; the second holds the English texts. Neither
  // matches the German words in the file, so the reader can't depend on them.
  for (const auto& table : {std::map<std::string, std::string>{}, englishTable()}) {
    ScopedStrings strings(table);
    // Setting the image to another family first makes the type 2 expected below proof that the
    // file was read.
    image.setConnectionMeterID(2);
    ASSERT_TRUE(files.loadCVSFile(path, false));
    EXPECT_EQ(image.getConnectionModelType(), 2);
  }
  EXPECT_TRUE(messages().empty());
}

TEST_F(FileDataTest, AFileWithTheHeaderOfTheCurrentLanguageReadsOnlyInThatLanguage) {
  auto lines = linesOf(contentsOf(sampleBackup(20)));
  // Only the header is changed. A localized header is accepted as long as it equals the current
  // table's text, which is why the same path loads inside the block and fails after it.
  lines[0] = "Velmora Sicherung Q-905";
  const std::string path = writeText("german.csv", joinLines(lines, "\r\n"));
  {
    ScopedStrings german(std::map<std::string, std::string>{{"07199", "Velmora Sicherung Q-905"}});
    ASSERT_TRUE(files.loadCVSFile(path, false));
    EXPECT_EQ(image.getConnectionModelType(), 3);
  }
  EXPECT_FALSE(files.loadCVSFile(path, false));
  EXPECT_EQ(messages(), std::vector<std::string>{"20009"});
}

TEST_F(FileDataTest, HeadingTextsThatWouldNotReadBackAreWrittenInOurOwnWords) {
  // Written before any table is installed here, as the reference the other files must equal byte
  // for byte.
  const std::string plain = contentsOf(sampleBackup(2, "plain.csv"));
  const std::map<std::string, std::string> unusable[] = {
      {{"07101", "Kamera \xC3\xA4"}},  // not ASCII: the file would be refused
      {{"07102", "Profil,Name"}},      // a comma breaks the name line
      {{"07105", "ISO\tCenter"}},      // a control character
      {{"07103", "one\ntwo"}}};        // a line end shifts every line
  for (const auto& table : unusable) {
    SCOPED_TRACE(table.begin()->first);
    // Each table holds a single id, and MapStrings returns the others as bare ids. As the result
    // must equal the plain file, neither the unusable text nor a bare id may end up in it.
    ScopedStrings strings(table);
    const std::string path = sampleBackup(2, "odd.csv");
    EXPECT_EQ(contentsOf(path), plain);
    EXPECT_TRUE(files.loadCVSFile(path, false));
  }
}

TEST_F(FileDataTest, OurEnglishStringsTableHoldsTheTextsTheWriterUses) {
  // Has to be written before the English table is installed; otherwise both backups would use the
  // same texts and the last comparison would prove nothing.
  const std::string without = contentsOf(sampleBackup(20, "none.csv"));
  ScopedStrings english(englishTable());
  EXPECT_EQ(platform::localizedString("07100"), fileData::kFixedHeaderQ612);
  EXPECT_EQ(platform::localizedString("07144"), fileData::kFixedHeaderQ314);
  EXPECT_EQ(platform::localizedString("07199"), fileData::kFixedHeaderQ905);
  EXPECT_EQ(contentsOf(sampleBackup(20, "english.csv")), without);
}

// ----- slot names -----

TEST_F(FileDataTest, EverySlotNameIsWrittenAsTheReaderGivesItBack) {
  struct Case {
    std::string name;
    std::string readBack;
  };
  // A name is first cut to 31 characters and then checked, as the last length cases show: 30
  // letters and a tab keep the tab and become CAMERA_04, while 31 letters and a tab lose it in the
  // cut and survive. A comma, a control character or a non-ASCII byte replaces the whole name;
  // DEL, quotes and semicolons are kept. The explicit length 5 carries the NUL into the string.
  const Case cases[] = {{"Say \"cheese\"", "Say \"cheese\""},
                        {"semi;colon 'q'", "semi;colon 'q'"},
                        {"", ""},
                        {std::string(31, 'x'), std::string(31, 'x')},
                        {"DEL\x7F", "DEL\x7F"},
                        {"Studio, A", "CAMERA_04"},
                        {"Caf\xC3\xA9", "CAMERA_04"},
                        {"Tab\there", "CAMERA_04"},
                        {std::string(32, 'x'), std::string(31, 'x')},
                        {std::string(30, 'x') + "\t", "CAMERA_04"},
                        {std::string(31, 'x') + "\t", std::string(31, 'x')},
                        {std::string("nul\0x", 5), "CAMERA_04"},
                        {"line\r\nend", "CAMERA_04"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mediaData source;
    metertest::fillSampleImage(source, 10);
    source.setStructC_cameraInfo(4, c.name);
    fileData writer;
    writer.setMediaData(&source);
    // The list names slots whose text will differ in the file and can be asked for before saving.
    // An unchanged name must not be listed.
    EXPECT_EQ(writer.renamedSlots(),
              c.readBack == c.name ? std::vector<int>{} : std::vector<int>{4});
    // The target already exists, so each case also goes through the replacement of an old file.
    const std::string path = writeText("named.csv", "old content");
    ASSERT_TRUE(writer.saveFile(path));
    ASSERT_TRUE(files.loadCVSFile(path, false));
    EXPECT_EQ(image.getStructC_cameraInfo(4), c.readBack);
    // The image itself keeps the meter's name.
    EXPECT_EQ(source.getStructC_cameraInfo(4), c.name);
  }
  EXPECT_TRUE(messages().empty());
  // Only named.csv may be left in the folder: a helper file left behind by saving would raise the
  // count.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

TEST_F(FileDataTest, AValueTheReaderWouldRefuseIsNotWrittenAndTheAlertNamesItsSlot) {
  mediaData source;
  metertest::fillSampleImage(source, 2);
  auto bytes = *source.slotData(2);
  bytes[3] = 0x80;  // the centre of the first record: -12.8 EV, outside every range
  source.setSlotData(2, bytes);
  fileData writer;
  writer.setMediaData(&source);
  const std::string path = writeText("bad.csv", "old content");
  EXPECT_FALSE(writer.saveFile(path));
  // The values are judged before the old file is given up, so a refused save leaves it as it was.
  EXPECT_EQ(contentsOf(path), "old content");
  EXPECT_EQ(writer.refusedSlot(), 2);
  ASSERT_FALSE(alerts.requests().empty());
  EXPECT_EQ(alerts.requests().back().messageId, "20010");
  ASSERT_TRUE(alerts.requests().back().messageText);
  // The text shown to the user has to contain the number of the refused slot, not just the general
  // message.
  EXPECT_NE(alerts.requests().back().messageText->find(" 2"), std::string::npos);
}

TEST_F(FileDataTest, AnImageWithoutFamilyOrWithoutSlotDataWritesNothing) {
  // Two ways to have nothing to write: this image has data but no meter ID, the next one has a
  // meter ID but no data. Each save must fail with one alert and create no file.
  mediaData unknown;
  unknown.createAllData(mediaData::defaultValueTexts());
  mediaData empty;
  empty.setConnectionMeterID(10);
  for (mediaData* source : {&unknown, &empty}) {
    fileData writer;
    writer.setMediaData(source);
    EXPECT_FALSE(writer.saveFile((dir / "none.csv").string()));
    EXPECT_FALSE(fs::exists(dir / "none.csv"));
  }
  EXPECT_EQ(messages(), (std::vector<std::string>{"20010", "20010"}));
}

// ----- replacing a file -----

TEST_F(FileDataTest, ABackupReplacesAnExistingFileOnlyWhenComplete) {
  const std::string path = writeText("existing.csv", "the old backup\r\n");
  mediaData source;
  metertest::fillSampleImage(source, 20);
  fileData writer;
  writer.setMediaData(&source);
  {
    // Limits the disk only within this block, so the second save below runs with normal space.
    vkr_test::FullDisk full(4096);  // far less than a Q-905 backup
    EXPECT_FALSE(writer.saveFile(path));
  }
  EXPECT_EQ(contentsOf(path), "the old backup\r\n");
  EXPECT_EQ(messages(), std::vector<std::string>{"20010"});

  ASSERT_TRUE(writer.saveFile(path));
  EXPECT_TRUE(files.loadCVSFile(path, false));
  // Still the single message of the failed save: neither the successful save nor the load adds
  // one.
  EXPECT_EQ(messages(), std::vector<std::string>{"20010"});
}

// ----- refused files -----

TEST_F(FileDataTest, AMalformedFileIsRefusedWithItsMessageAndLeavesTheImageAlone) {
  // The image gets data and a setting name of its own before the snapshot, so a refused file that
  // had already changed part of it would be noticed.
  metertest::fillSampleImage(image, 13, 5);
  image.setStructB_cameraInfo("BEFORE");
  const metertest::ImageSnapshot before = metertest::snapshotOf(image);
  const std::string good = contentsOf(sampleBackup(10, "good.csv"));
  const auto lines = linesOf(good);
  auto with = [&](std::size_t line, const std::string& text) {
    auto copy = lines;
    copy.at(line) = text;
    return joinLines(copy, "\r\n");
  };
  // Changes the first occurrence only. The text must be present, since replace throws when find
  // returns npos.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  std::string enormous = good;
  // The good backup padded with blanks to one byte over the limit. As lines after the last one
  // needed are ignored, it is the size alone that gets it refused.
  enormous.resize(fileData::kMaxBackupFileSize + 1, ' ');
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  // Message 20009 stands for a file that is not a readable backup: wrong header, line count, field
  // count, bytes or size. Message 20008 stands for a value that is malformed or out of range in a
  // well-formed line. Index 60 is the name line of the second slot (58 + 2), so that check is not
  // limited to the first slot.
  const Case cases[] = {
      {"empty", "", "20009"},
      {"six lines", joinLines({lines.begin(), lines.begin() + 6}, "\r\n"), "20009"},
      {"cut in half", good.substr(0, good.size() / 2), "20009"},
      {"579 lines", joinLines({lines.begin(), lines.begin() + 579}, "\r\n") + "\r\n", "20009"},
      {"wrong header", with(0, "Velmora backup file Q-999"), "20009"},
      {"header with a blank", with(0, std::string(fileData::kFixedHeaderQ314) + " "), "20009"},
      {"LF CR line ends", joinLines(lines, "\n\r"), "20009"},
      {"name line with three fields", with(2, "Profile name,a,b"), "20009"},
      {"name line without comma", with(60, "Profile name"), "20009"},
      {"data line with 22 fields", with(6, lines[6] + ",0"), "20009"},
      {"data line with 20 fields", with(7, lines[7].substr(0, lines[7].rfind(','))), "20009"},
      {"junk value", replaced("ISO100,", "ISO100,abc"), "20008"},
      {"blank before a sign", replaced(",-", ", -"), "20008"},
      {"two points", replaced(",-", ",-1.2."), "20008"},
      {"off in lower case", with(6, "ISO3,0,off,-1.0,+1.0,+1.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"),
       "20008"},
      {"centre above 5", with(6, "ISO3,5.1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"), "20008"},
      {"non-ASCII byte", replaced("Studio A", "Studio \xC3\xA4"), "20009"},
      {"enormous", enormous, "20009"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before_count = alerts.requests().size();
    const std::string path = writeText("bad.csv", c.text);
    EXPECT_FALSE(files.loadCVSFile(path, false));
    // Fatal, because the two checks after it read the last request, which has to belong to this
    // case and not to an earlier one.
    ASSERT_GT(alerts.requests().size(), before_count);
    EXPECT_EQ(alerts.requests().back().messageId, c.message);
    EXPECT_EQ(alerts.requests().back().titleId, "20000");
    EXPECT_TRUE(metertest::snapshotOf(image) == before);
  }
  // A path that doesn't exist, a directory, and a device that delivers bytes without end. For the
  // last one the reader must stop by itself, or the test would never finish.
  for (const std::string& path :
       {(dir / "missing.csv").string(), dir.path().string(), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(files.loadCVSFile(path, true));
    EXPECT_EQ(messages().back(), "20009");
    EXPECT_TRUE(metertest::snapshotOf(image) == before);
  }
}

TEST_F(FileDataTest, AnyLineEndReadsAsCRLF) {
  const std::string path = sampleBackup(20);
  const auto lines = linesOf(contentsOf(path));
  ASSERT_TRUE(files.loadCVSFile(path, false));
  const metertest::ImageSnapshot crlf = metertest::snapshotOf(image);
  for (const char* end : {"\n", "\r"}) {
    SCOPED_TRACE(end[0] == '\n' ? "LF" : "CR");
    // Puts the default data back, so that matching the snapshot requires a real load and not just
    // leftovers from the one before.
    image.createAllData(mediaData::defaultValueTexts());
    // The same file name as before is used on purpose: the setting name is taken from it, and
    // another one would make the images differ.
    ASSERT_TRUE(files.loadCVSFile(writeText("backup.csv", joinLines(lines, end)), false));
    EXPECT_TRUE(metertest::snapshotOf(image) == crlf);
  }
}

TEST_F(FileDataTest, TooFewLinesAreRefusedAndLinesBeyondTheLastAreIgnored) {
  const auto lines = linesOf(contentsOf(sampleBackup(10)));
  ASSERT_EQ(lines.size(), 581u);  // 580 lines and the final line end
  // One line short of the 580 that ten slots of 58 lines need.
  const std::string short579 = joinLines({lines.begin(), lines.begin() + 579}, "\r\n");
  EXPECT_FALSE(files.loadCVSFile(writeText("short.csv", short579), false));
  EXPECT_EQ(messages(), std::vector<std::string>{"20009"});
  std::vector<std::string> longer(lines.begin(), lines.end() - 1);
  for (const char* extra : {"", "anything, at all", "ISO1,1,2,3"}) longer.push_back(extra);
  EXPECT_TRUE(files.loadCVSFile(writeText("long.csv", joinLines(longer, "\r\n")), false));
  // The last line may also lack its line end.
  EXPECT_TRUE(files.loadCVSFile(
      writeText("unended.csv", joinLines({lines.begin(), lines.end() - 1}, "\r\n")), false));
}

// ----- names read from a file -----

TEST_F(FileDataTest, TheSettingNameComesFromTheFileNameOrTheResetFileItEquals) {
  files.setResourceFolder(VELMORA_RESET_FILES_DIR);
  const std::string q314 = contentsOf(VELMORA_RESET_FILES_DIR "/PVKR_Reset314.csv");
  // contentsOf doesn't report a missing file, so without this check the reset case below would
  // load an empty text.
  ASSERT_FALSE(q314.empty());
  struct Case {
    std::string fileName;
    std::string contents;
    std::string setting;
    bool alert;
  };
  const std::string backup = contentsOf(sampleBackup(2));
  // The base name without its extension becomes the setting name, unless the contents equal a
  // reset file, whose fixed name then wins. Only the last extension is removed, and ".csv" counts
  // as a name without one. Over 31 characters the name is cut, and one with a control or non-ASCII
  // character becomes empty; both raise an alert, but the file is still loaded.
  const Case cases[] = {
      {"Studio A.csv", backup, "Studio A", false},
      {"copy of reset.CSV", q314, "Q314_DEFAULT", false},
      {"archive.tar.csv", backup, "archive.tar", false},
      {".csv", backup, ".csv", false},
      {std::string(40, 'n') + ".csv", backup, std::string(31, 'n'), true},
      {"Caf\xC3\xA9.csv", backup, "", true},
      {"tab\there.csv", backup, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    const std::size_t count = alerts.requests().size();
    ASSERT_TRUE(files.loadCVSFile(writeText(c.fileName, c.contents), false));
    EXPECT_EQ(image.getStructB_cameraInfo(), c.setting);
    EXPECT_EQ(alerts.requests().size() - count, c.alert ? 1u : 0u);
    if (c.alert) {
      EXPECT_EQ(messages().back(), "20007");
    }
  }
}

TEST_F(FileDataTest, SlotNamesAreCutOrReplacedAsTheMeterNeedsThem) {
  auto lines = linesOf(contentsOf(sampleBackup(10)));
  // Each slot takes 52 + 6 = 58 lines and has its name on the third, which gives index 176 for
  // slot 4 and 524 for slot 10.
  const std::size_t slot4 = 3 * 58 + 2, slot10 = 9 * 58 + 2;
  lines[2] = "Profile name," + std::string(40, 'L');
  lines[slot4] = "Profile name,with\ttab";
  lines[slot10] = "Profile name,bell\a";
  ASSERT_TRUE(files.loadCVSFile(writeText("names.csv", joinLines(lines, "\r\n")), false));
  EXPECT_EQ(image.getStructC_cameraInfo(1), std::string(31, 'L'));
  EXPECT_EQ(image.getStructC_cameraInfo(4), "CAMERA_04");
  EXPECT_EQ(image.getStructC_cameraInfo(10), "CAMERA_10");
  // Unlike a bad setting name, a slot name that is cut or replaced while reading raises no alert.
  EXPECT_TRUE(messages().empty());
}

// ----- the value check -----

TEST(FileDataValueCheck, JudgesEachKeyByTheFilesOwnFamily) {
  struct Case {
    // The values for keys 1 to 5 of a record, in the order of the file: the centre first, then two
    // that may not be positive and two that may not be negative.
    std::array<const char*, 5> values;
    int type;
    bool passes;
  };
  // The neighbouring rows fit a limit on the sum of each pair: for type 1, -3.6 and -3.4 make -7.0
  // and pass, while -4.0 and -3.5 make -7.5 and fail, though type 2 accepts them. For type 3, 10
  // with OFF passes and 6 with 4.1, making 10.1, fails. The centre must lie within -5 and 5 and
  // can't be OFF. Empty texts and "--" pass, but blanks, exponents and OFF in other spellings
  // don't.
  const Case cases[] = {
      {{"0", "-1.0", "-2.5", "+2.5", "+1.0"}, 1, true},
      {{"", "", "", "", ""}, 1, true},
      {{"", "", "", "", ""}, 3, true},
      {{"+5.0", "OFF", "OFF", "OFF", "OFF"}, 1, true},
      {{"0", "OFF", "OFF", "OFF", "OFF"}, 2, true},
      {{"0", "OFF", "-1", "1", "OFF"}, 3, true},
      {{"0", "off", "-1", "1", "1"}, 2, false},
      {{"0", "-1", "-1", "1", "Off"}, 1, false},
      {{"OFF", "-1", "-1", "1", "1"}, 1, false},
      {{"-5.05", "0", "0", "0", "0"}, 2, false},
      {{"5.000000001", "0", "0", "0", "0"}, 2, false},
      {{"0", "-4.0", "-3.5", "0", "0"}, 1, false},
      {{"0", "-4.0", "-3.5", "0", "0"}, 2, true},
      {{"0", "-3.6", "-3.4", "3.4", "3.6"}, 1, true},
      {{"0", "-7.1", "OFF", "0", "0"}, 1, false},
      {{"0", "-10", "off", "0", "0"}, 3, false},
      {{"0", "-10", "0", "0", "0"}, 3, true},
      {{"0", "0", "0", "6", "4.1"}, 3, false},
      {{"0", "0", "0", "10", "OFF"}, 3, true},
      {{"0", "0.1", "0", "0", "0"}, 2, false},
      {{"0", "0", "0", "-0.1", "0"}, 2, false},
      {{"0", " -1", "0", "0", "0"}, 2, false},
      {{"0", "1e1", "0", "0", "0"}, 2, false},
      {{"0", "--", "0", "0", "0"}, 2, true},
      {{"0", "0", "-99999999999999999999999", "0", "0"}, 2, false},
      {{"0", "-2", "-99999999999999999999999", "0", "0"}, 2, false},
  };
  platform::RecordingAlert alerts;
  // This test has no fixture and restores the alert by hand at its end. Keep the checks in the
  // loop non-fatal: an ASSERT would return early and leave a pointer to the dead recorder
  // installed.
  platform::Alert* former = platform::Alert::install(&alerts);
  fileData files;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.values[0] << "," << c.values[1] << "," << c.values[2] << "," << c.values[3]
                 << "," << c.values[4] << " type " << c.type);
    Block block{{"0", "100"}};
    for (int k = 0; k < 5; ++k) block[std::to_string(k + 1)] = c.values[k];
    const std::size_t count = alerts.requests().size();
    EXPECT_EQ(files.oneDicCheck(block, c.type), c.passes);
    // A refused record raises exactly one alert, even if more than one of its values is bad.
    EXPECT_EQ(alerts.requests().size() - count, c.passes ? 0u : 1u);
    if (!c.passes) {
      EXPECT_EQ(alerts.requests().back().messageId, "20008");
    }
  }
  platform::Alert::install(former);
}

// ----- conversion between families -----

TEST_F(FileDataTest, ReadingForAMeterOfAnotherFamilyConvertsAsTheTableSays) {
  struct Case {
    int meterID;    // the attached meter's, -1 for none
    int fileMeter;  // the family of the file, by a meter ID of it
    bool convert;
    int meterIDAfter;
    bool allSlots;
    bool defaults;  // the image got default data first
  };
  // With convert, an attached meter keeps its family, and a file of another family fills just the
  // first three slots. The ID may still change within the family, as 11 becomes 10 for a type 1
  // file. Without convert, or with no meter attached, the image takes on the file's family under
  // its first ID: meter 2 reading a file of meter 11 ends up as 10.
  const Case cases[] = {
      {2, 2, true, 2, true, false},     {2, 10, true, 2, false, false},
      {3, 20, true, 3, false, false},   {11, 2, true, 10, false, true},
      {12, 13, true, 12, true, false},  {10, 20, true, 10, false, false},
      {20, 2, true, 20, false, true},   {20, 10, true, 20, false, true},
      {20, 20, true, 20, true, false},  {-1, 2, true, 2, true, false},
      {-1, 10, true, 10, true, false},  {-1, 20, true, 20, true, false},
      {20, 2, false, 2, true, false},   {2, 11, false, 10, true, false},
      {13, 20, false, 20, true, false}, {-1, 3, false, 2, true, false},
  };
  const std::map<int, std::string> files_by_meter = {
      {2, sampleBackup(2, "q612.csv")},     {3, sampleBackup(3, "q612cine.csv")},
      {10, sampleBackup(10, "q314.csv")},   {11, sampleBackup(11, "q314dr.csv")},
      {13, sampleBackup(13, "q314px.csv")}, {20, sampleBackup(20, "q905.csv")}};
  const std::vector<std::string> marker = {"+1.0", "-0.5", "-0.5", "+0.5", "+0.5"};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.meterID << " <- " << c.fileMeter << " convert " << c.convert);
    mediaData file;
    metertest::fillSampleImage(file, c.fileMeter);
    // The marker data has to be laid out for the family the image will have afterwards, so the
    // final ID is set while the data is created and the attached meter's ID is put in after that.
    image.setConnectionMeterID(c.meterIDAfter);
    image.createAllData(marker);
    image.setConnectionMeterID(c.meterID);
    for (int slot = 1; slot <= 10; ++slot) image.setStructC_cameraInfo(slot, "OLD");
    mediaData markerImage;
    markerImage.setConnectionMeterID(c.meterIDAfter);
    // Shows what must be found in slots the file doesn't fill: default data where the conversion
    // creates it first, otherwise the untouched marker.
    markerImage.createAllData(c.defaults ? mediaData::defaultValueTexts() : marker);

    // Has to come before the load, which can change the meter ID. The matching
    // loadConnectionModelType below then brings the attached meter's ID back, for example from 10
    // to 11.
    files.saveConnectionModelType();
    ASSERT_TRUE(files.loadCVSFile(files_by_meter.at(c.fileMeter), c.convert));
    EXPECT_EQ(image.getConnectionMeterID(), c.meterIDAfter);
    EXPECT_EQ(files.isSetAllValues(), c.allSlots);
    // Records beyond the smaller family's ISO range have no counterpart in the file and are left
    // out here; the next test looks at them.
    const std::size_t common =
        std::min(file.getISODataArray()->size(), image.getISODataArray()->size());
    for (int slot = 1; slot <= 10; ++slot) {
      SCOPED_TRACE(slot);
      // The first three slots come from the file in every case. The others do so only if all slots
      // were taken over and the file has ten; reading a three-slot file into its own family leaves
      // them alone, name included.
      const bool fromFile = slot <= 3 || (c.allSlots && file.getConnectionModelType() >= 2);
      const mediaData& expected = fromFile ? file : markerImage;
      EXPECT_EQ(image.getStructC_cameraInfo(slot),
                fromFile ? metertest::sampleSlotName(slot) : "OLD");
      auto want = sectionsOf(expected, slot, common);
      // "OFF" has no byte in the wider layouts and is taken there as 0.
      if (image.getConnectionModelType() >= 2)
        for (auto& list : want)
          for (auto& block : list)
            for (auto& [key, value] : block)
              if (value == "OFF") value = "0";
      EXPECT_EQ(sectionsOf(image, slot, common), want);
    }
    files.loadConnectionModelType();
    EXPECT_EQ(image.getConnectionMeterID(), c.meterID);
  }
  EXPECT_TRUE(messages().empty());
}

TEST_F(FileDataTest, AQ612BackupSentToAQ314MeterKeepsDefaultsBeyondItsISOSpeeds) {
  // A type 2 meter with 52 ISO speeds reads a file that has 35, so the records from the 36th on
  // can't come from the file. The last one, ISO 409600, is checked against the defaults.
  image.setConnectionMeterID(11);
  ASSERT_TRUE(files.loadCVSFile(sampleBackup(2), true));
  const List list = image.getCM1_IncidenceRegular().value();
  ASSERT_EQ(list.size(), 52u);
  const Block defaults{{"0", "409600"}, {"1", "0"},   {"2", "-1"},
                       {"3", "-2.5"},   {"4", "2.5"}, {"5", "1"}};
  EXPECT_EQ(list.back(), defaults);
  // "OFF" has no byte in the wider layouts: it is taken as 0.
  mediaData source;
  metertest::fillSampleImage(source, 2);
  const List q612 = source.getCM1_IncidenceRegular().value();
  for (std::size_t i = 0; i < 35; ++i)
    for (const char* key : {"2", "4"})
      if (q612[i].at(key) == "OFF") {
        EXPECT_EQ(list[i].at(key), "0");
      }
}

// ----- the factory reset files -----

TEST_F(FileDataTest, TheResetFilesOfTheBuildReadAsTheFactorySets) {
  files.setResourceFolder(VELMORA_RESET_FILES_DIR);
  vkr_test::TempDir fresh("velmora-reset");
  const std::pair<int, const char*> types[] = {
      {2, "Q612_DEFAULT"}, {10, "Q314_DEFAULT"}, {20, "Q905_DEFAULT"}};
  for (const auto& [meterID, setting] : types) {
    SCOPED_TRACE(setting);
    image.setConnectionMeterID(meterID);
    const auto path = files.loadResetFile(false, false);
    ASSERT_TRUE(path.has_value());
    const int type = image.getConnectionModelType();
    EXPECT_EQ(image.getStructB_cameraInfo(), setting);
    mediaData factory;
    // Builds the expected factory image without going through a CSV file, so an error shared by
    // the reading and writing code is less likely to hide.
    ASSERT_TRUE(reset_files::makeResetImage(factory, type));
    const int slots = type == 1 ? 3 : 10;
    for (int slot = 1; slot <= slots; ++slot) {
      EXPECT_EQ(image.getStructC_cameraInfo(slot), fileData::cameraDefaultName(slot));
      // 67 is the largest ISO count of the families, so nothing is cut off and the whole sections
      // are compared.
      EXPECT_EQ(sectionsOf(image, slot, 67), sectionsOf(factory, slot, 67));
    }
    // The files of the build are the ones our writer makes now.
    ASSERT_TRUE(reset_files::writeResetFile(fresh.path().string(), type));
    fileData other;
    other.setResourceFolder(fresh.path().string());
    EXPECT_EQ(contentsOf(*path), contentsOf(*other.resetFilePath(type)));
  }
  const auto lines = linesOf(contentsOf(VELMORA_RESET_FILES_DIR "/PVKR_Reset905.csv"));
  EXPECT_EQ(lines[6],
            "ISO3,0,-1.0,-2.5,+2.5,+1.0,0,-1.0,-2.5,+2.5,+1.0,0,-1.0,-2.5,+2.5,+1.0,0,-1.0,-2.5,+2."
            "5,+1.0");
  image.setConnectionMeterID(-1);
  // Without a meter ID there is no family to pick a reset file for. The call returns nothing and
  // raises no alert.
  EXPECT_FALSE(files.loadResetFile(false, false).has_value());
  EXPECT_TRUE(messages().empty());
}

// ----- panels and the viewer -----

namespace {

// Notes the calls as text in the order they arrive, so a test can check that the path is set
// before the data is loaded.
struct FakeViewer final : BackUpViewer {
  void setFilePath(const std::optional<std::string>& path) override {
    calls.push_back("setFilePath " + path.value_or("none"));
  }
  void loadData() override { calls.push_back("loadData"); }
  void saveData() override { calls.push_back("saveData"); }
  std::vector<std::string> calls;
};

struct FakePanels final : BackUpFilePanels {
  // An empty choice plays a cancelled panel. Otherwise the caller's own check decides, as in a
  // real panel, so a refused name also ends without a path.
  std::optional<std::string> runOpenPanel(
      const std::string& extension, const std::string& alternate,
      const std::function<bool(const std::string&)>& isValid) override {
    extensions = extension + " " + alternate;
    if (!choice || !isValid(*choice)) return std::nullopt;
    return choice;
  }
  std::optional<std::string> runSavePanel(const std::string& required,
                                          const std::string& proposed) override {
    extensions = required;
    proposedName = proposed;
    return choice;
  }
  std::optional<std::string> choice;
  std::string extensions;
  std::string proposedName;
};

}  // namespace

TEST_F(FileDataTest, AFileOpenedForViewingIsHandedToTheViewer) {
  FakeViewer viewer;
  FakePanels panels;
  files.setBackUpDataSource(&viewer);
  files.setFilePanels(&panels);
  EXPECT_FALSE(files.loadFile(false).has_value());  // cancelled
  panels.choice = sampleBackup(10, "shown.csv");
  // With true the file is loaded and its path returned, but the viewer isn't told; with false it
  // gets the path and then the request to load.
  EXPECT_EQ(files.loadFile(true), panels.choice);
  EXPECT_TRUE(viewer.calls.empty());
  EXPECT_EQ(files.loadFile(false), panels.choice);
  EXPECT_EQ(viewer.calls, (std::vector<std::string>{"setFilePath " + *panels.choice, "loadData"}));
  EXPECT_EQ(panels.extensions, "csv CSV");
  // The file name is acceptable, so the panel lets it through and it is the load that fails. The
  // viewer must hear nothing of a file that was not read.
  panels.choice = writeText("broken.csv", "nothing");
  viewer.calls.clear();
  EXPECT_FALSE(files.loadFile(false).has_value());
  EXPECT_TRUE(viewer.calls.empty());

  files.setResourceFolder(VELMORA_RESET_FILES_DIR);
  image.setConnectionMeterID(20);
  EXPECT_TRUE(files.loadResetFile(true, true).has_value());
  EXPECT_EQ(viewer.calls,
            (std::vector<std::string>{"setFilePath " VELMORA_RESET_FILES_DIR "/PVKR_Reset905.csv",
                                      "loadData"}));

  viewer.calls.clear();
  EXPECT_TRUE(files.saveFile((dir / "saved.csv").string()));
  // Saving asks the viewer for saveData alone and does not hand it a new path.
  EXPECT_EQ(viewer.calls, std::vector<std::string>{"saveData"});
}

TEST_F(FileDataTest, TheOpenPanelTakesOnlyShortPlainFileNames) {
  // Only the file name without its extension is judged: 31 characters fit and 32 don't, and the
  // folder doesn't count. DEL is refused here although slot names may hold it. None of these files
  // needs to exist, since the check works on the text of the path.
  const std::pair<std::string, bool> cases[] = {{"/a/" + std::string(31, 'x') + ".csv", true},
                                                {"/a/" + std::string(32, 'x') + ".csv", false},
                                                {"/a/.csv", true},
                                                {"/a/Caf\xC3\xA9.csv", false},
                                                {"/a/del\x7F.csv", false},
                                                {"/a/Studio A.CSV", true}};
  for (const auto& [path, valid] : cases) {
    SCOPED_TRACE(path);
    const std::size_t count = alerts.requests().size();
    EXPECT_EQ(files.panelIsValidFilename(path), valid);
    EXPECT_EQ(alerts.requests().size() - count, valid ? 0u : 1u);
    if (!valid) {
      EXPECT_EQ(messages().back(), "20007");
    }
  }
}

TEST_F(FileDataTest, TheSavePanelProposesANameWithTheCsvExtension) {
  FakePanels panels;
  files.setFilePanels(&panels);
  panels.choice = "/chosen.csv";
  // The proposal loses the extension it has, in whatever case, and gets .csv instead. An empty
  // proposal stays empty and does not turn into a bare ".csv".
  const std::pair<const char*, const char*> cases[] = {{"Studio", "Studio.csv"},
                                                       {"Studio.txt", "Studio.csv"},
                                                       {"Studio.CSV", "Studio.csv"},
                                                       {"Studio.csv", "Studio.csv"},
                                                       {"", ""}};
  for (const auto& [proposed, shown] : cases) {
    SCOPED_TRACE(proposed);
    // The path chosen in the panel is returned as it is; only the proposed name is adjusted.
    EXPECT_EQ(files.saveFileDialog(proposed), "/chosen.csv");
    EXPECT_EQ(panels.proposedName, shown);
    EXPECT_EQ(panels.extensions, "csv");
  }
}
