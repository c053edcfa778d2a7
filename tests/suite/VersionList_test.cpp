/*
 * Covers the way from a server's text to the decision to offer an update. VersionList::parse turns
 * lines of key, version and date into entries, makeUpdateTexts joins them with a meter's facts
 * into the texts to show, and shouldOfferUpdate, isFirmWareUpdate and isVKRUpdate judge by those
 * texts. Other tests hold the rules for file lists, path templates and meter ids. Much of this
 * concerns bad input: an unusable line is dropped and must not hide a good one before it.
 */
#include "suite/VersionList.h"

#include "LocalHttpServer.h"
#include "SampleMeterFacts.h"

#include <gtest/gtest.h>

namespace {

using namespace suite;

TEST(VersionList, ReadsKeyVersionAndTheDatesFirstEightCharacters) {
  const VersionList list = VersionList::parse(
      "APLM,5.02,20240301 build 7\r\nQ-314D,12,20231201,extra,fields\n\nnot a line\n"
      "Q-905RFA,01.0009,2024\nOTHER,1,20240101\n");
  ASSERT_TRUE(list.find("APLM"));
  EXPECT_EQ(list.find("APLM")->version, "5.02");
  EXPECT_EQ(list.find("APLM")->date, "20240301");
  EXPECT_EQ(list.version("Q-314D"), "12");
  // fields keeps the whole line split at the commas, with key, version and date among the five.
  EXPECT_EQ(list.find("Q-314D")->fields.size(), 5u);
  EXPECT_EQ(list.find("Q-905RFA")->date, "2024");  // shorter than 8: all of it
  // OTHER has a well-formed line but is not a key the list takes; Q-612CINE is one, but has no
  // line.
  EXPECT_FALSE(list.find("OTHER"));
  EXPECT_FALSE(list.find("Q-612CINE"));
}

TEST(VersionList, TheLastUsableLineOfAKeyWins) {
  // The lines with 12 and "1 3" come later but cannot be used, one for its missing date and one
  // for the blank in its version. They leave the 11 in place.
  const VersionList list = VersionList::parse(
      "Q-314DR,10,20230101\nQ-314DR,11,20230601\nQ-314DR,12\nQ-314DR,1 3,20240101\n");
  EXPECT_EQ(list.version("Q-314DR"), "11");
  EXPECT_EQ(list.find("Q-314DR")->date, "20230601");
}

TEST(VersionList, ALineAConsumerCannotUseIsAbsent) {
  // One character over the limit. The last check of this test drops one again and expects the line
  // to be taken, so both sides of the bound are covered.
  const std::string tooLong(kMaxVersionLength + 1, '1');
  const struct {
    const char* why;
    std::string line;
  } cases[] = {
      {"key alone", "Q-314D"},
      {"no date", "Q-314D,12"},
      {"empty version", "Q-314D,,20240101"},
      {"blank in version", "Q-314D,1 2,20240101"},
      {"slash in version", "Q-314D,../12,20240101"},
      {"query in version", "Q-314D,12?x=1,20240101"},
      {"too long", "Q-314D," + tooLong + ",20240101"},
      {"not ASCII", "Q-314D,1\xc3\xa9,20240101"},
      {"an error page", "<html><body>502 Bad Gateway</body></html>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(VersionList::parse(c.line + "\n").find("Q-314D"));
  }
  EXPECT_TRUE(VersionList::parse("Q-314D," + tooLong.substr(1) + ",1\n").find("Q-314D"));
}

TEST(VersionList, ADateThatIsNotPlainTextIsEmpty) {
  // The entry stays and only its date is emptied, since both bad characters fall within the first
  // eight. The literal is split after \xa9 because the digits behind it would be read as part of
  // the hex escape.
  const VersionList list = VersionList::parse(
      "APLM,5.02,2024\xc3\xa9"
      "0101\nQ-314D,12,2024\t0101\n");
  EXPECT_EQ(list.find("APLM")->date, "");
  EXPECT_EQ(list.find("Q-314D")->date, "");
}

// fillPathTemplate puts a version into a server path, where a slash or a percent sign would change
// the address. Letters, digits, dot, hyphen and underscore pass; the empty text does not.
TEST(VersionList, SafeVersionsAreFromABoundedAlphabet) {
  for (const char* good : {"5.02", "12", "01.0102", "A-b_9", "x"})
    EXPECT_TRUE(isSafeVersion(good)) << good;
  for (const char* bad : {"", "5 02", "5/02", "5%2F", "5\n", "a,b", "\xc3\xa9"})
    EXPECT_FALSE(isSafeVersion(bad)) << bad;
}

TEST(VersionList, FetchTakesOnlyAGoodReply) {
  vkr_test::LocalHttpServer server;
  server.serve("/ver_info/Velmora5/check_version.txt", "APLM,5.02,20240301\nQ-314D,12,20231201\n");
  // The error and slow routes carry well-formed lines, so the status and the delay have to fail
  // them, not the content.
  server.serve("/error/check_version.txt",
               vkr_test::LocalHttpServer::Reply::withStatus(500, "APLM,9.99,20240301\n"));
  server.serve("/slow/check_version.txt", vkr_test::LocalHttpServer::Reply::slow(
                                              "APLM,5.02,20240301\n", std::chrono::seconds(30)));
  server.serve("/short/check_version.txt",
               vkr_test::LocalHttpServer::Reply::cutShort("APLM,5.02,2024", 300));
  server.serve("/malformed/check_version.txt", "APLM\nQ-314D;12;20231201\n");

  VersionListSource source;
  source.baseURL = server.url();
  source.versionConfirmURL = "ver_info/Velmora5/check_version.txt";
  // Far below the slow route's 30 seconds, so that fetch ends by its timeout.
  source.timeout = std::chrono::milliseconds(2000);
  const auto good = fetchVersionList(source);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->version("APLM"), "5.02");

  for (const char* path : {"error", "slow", "short"}) {
    SCOPED_TRACE(path);
    source.versionConfirmURL = std::string(path) + "/check_version.txt";
    platform::HttpResponse error;
    EXPECT_FALSE(fetchVersionList(source, nullptr, &error));
    EXPECT_FALSE(error.ok());
  }
  source.versionConfirmURL = "malformed/check_version.txt";
  const auto malformed = fetchVersionList(source);
  // A good reply without a usable line is an empty list, not a failed fetch; the optional keeps
  // the two apart.
  ASSERT_TRUE(malformed);
  EXPECT_TRUE(malformed->empty());
}

TEST(VersionList, PathTemplatesTakeModelAndVersion) {
  EXPECT_EQ(serverURL("http://h", fillPathTemplate("ver_info/Velmora5/APLM/<VERSION>/file_list.txt",
                                                   "APLM", "5.02")),
            "http://h/ver_info/Velmora5/APLM/5.02/file_list.txt");
  // A placeholder is replaced wherever it occurs, here the model twice. Without its closing
  // bracket it is ordinary text and stays.
  EXPECT_EQ(fillPathTemplate("fw/<MODEL>/<VERSION>/<MODEL>.txt", "Q-314DR", "13"),
            "fw/Q-314DR/13/Q-314DR.txt");
  EXPECT_EQ(fillPathTemplate("<VERSION", "m", "v"), "<VERSION");
}

// The folder is the second line whatever it holds: with [Files] on the first line, "1,first.dlf"
// is both the folder and the first entry. A name is the second comma field, so "2,readme.txt,x"
// gives readme.txt. Reading stops at [Status], which leaves out late.dlf, or at the end of the
// text if there is none.
TEST(FileList, ReadsTheFolderAndTheNamesBetweenFilesAndStatus) {
  const struct {
    const char* why;
    std::string body;
    std::string folder;
    std::vector<std::string> files;
  } cases[] = {
      {"LF",
       "head\nver_info/Q-314D/12\n[Files]\n1,Q314D.dlf\n2,readme.txt,x\n[Status]\n3,late.dlf\n",
       "ver_info/Q-314D/12",
       {"Q314D.dlf", "readme.txt"}},
      {"CR LF",
       "head\r\nver_info/Q-314D/12\r\n[Files]\r\n1,Q314D.dlf\r\n[Status]\r\n",
       "ver_info/Q-314D/12",
       {"Q314D.dlf"}},
      {"[Files] on line 0",
       "[Files]\n1,first.dlf\n2,second.dlf\n",
       "1,first.dlf",
       {"first.dlf", "second.dlf"}},
      {"no [Status]", "h\nfolder\n[Files]\n1,a.zip\n", "folder", {"a.zip"}},
      {"entry without a name",
       "h\nfolder\n[Files]\nonly-one-field\n1,a.zip\n",
       "folder",
       {"a.zip"}},
      {"no [Files]", "h\nfolder\n1,a.zip\n", "folder", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const auto list = parseFileList(c.body);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->folder, c.folder);
    EXPECT_EQ(list->files, c.files);
  }
}

// A line end does not open another line: "one line\n" counts as one, while "a\nb" has two without
// a final line end.
TEST(FileList, FewerThanTwoLinesIsAFailedList) {
  for (const char* body : {"", "one line", "one line\n", "one line\r\n"})
    EXPECT_FALSE(parseFileList(body)) << body;
  EXPECT_TRUE(parseFileList("a\nb"));
}

// This reading asks for less than VersionList::parse: a second field is enough, no date is needed,
// and the text comes back as listed, even "../x" or nothing. A later line with the key alone is
// passed over and leaves 1.27. Upper and lower case are told apart.
TEST(VersionList, VelflashsReadingTakesTheLastKeyLineWithASecondField) {
  const struct {
    const char* body;
    std::optional<std::string> version;
  } cases[] = {
      {"Q-314DR,1.10,20240101\nQ-314DR,1.27\r\n", "1.27"},
      {"Q-314DR,1.27\nQ-314DR\nAPLM,5.02,20240301\n", "1.27"},
      {"Q-314DR,1.27\nQ-314DR,../x,20240101,more\n", "../x"},
      {"Q-314DR,1.27\nQ-314DR,\n", ""},
      {"Q-314D,1.27\nq-314dr,1.30\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(lastListedVersion(c.body, "Q-314DR"), c.version);
  }
}

TEST(FileList, KnowsTheLinesOfItsFilesAndOfItsEnd) {
  const auto ended = parseFileList("h\nfolder\n[Files]\n1,a.dlf\n\n2,../b\n3,c.dlf\n[Status]\nx,d\n");
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->files, (std::vector<std::string>{"a.dlf", "c.dlf"}));
  // Lines count from 0, blank and refused ones included: a.dlf is on 3, the blank line is 4,
  // "../b" is 5 and c.dlf is on 6. The numbers run parallel to files, so a dropped entry leaves
  // none here.
  EXPECT_EQ(ended->fileLines, (std::vector<std::size_t>{3, 6}));
  EXPECT_EQ(ended->lineCount, 9u);
  EXPECT_EQ(ended->statusLine, std::optional<std::size_t>(7));
  const auto open = parseFileList("[Files]\n1,a.dlf");
  ASSERT_TRUE(open);
  EXPECT_EQ(open->folder, "1,a.dlf");
  EXPECT_EQ(open->fileLines, std::vector<std::size_t>{1});
  EXPECT_EQ(open->lineCount, 2u);
  // Without [Status] there is no line number, which tells a list with an end mark from one
  // without.
  EXPECT_FALSE(open->statusLine);
}

TEST(FileList, TakesOnlyPlainFileNames) {
  const auto list = parseFileList(
      "h\nfolder\n[Files]\n1,../../.bashrc\n2,a/b.dlf\n3,\n4,.\n5,..\n6,bad\x01name\n7,ok.dlf\n");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->files, std::vector<std::string>{"ok.dlf"});
  // Six of the seven entries are refused: two with a slash, the empty name, the two dot names and
  // the one with a control character. The count lets a caller notice that names were dropped.
  EXPECT_EQ(list->refusedNames, 6u);
}

TEST(Meters, KeysAndTargetMetersByMeterID) {
  // The target is the main key with a dash in front and without the dash after the Q, so
  // Q-314DR_EL becomes -Q314DR_EL. The way back from the target must give the same id.
  const struct {
    int id;
    const char* mainKey;
    const char* target;
    bool radio;
  } cases[] = {
      {2, "Q-612D_DR", "-Q612D_DR", false},   {3, "Q-612CINE", "-Q612CINE", false},
      {10, "Q-314D", "-Q314D", false},        {11, "Q-314DR", "-Q314DR", true},
      {12, "Q-314DR_EL", "-Q314DR_EL", true}, {13, "Q-314DR_PX", "-Q314DR_PX", true},
      {20, "Q-905D", "-Q905D", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(mainKeyForMeterID(c.id), c.mainKey);
    EXPECT_EQ(targetMeterForMeterID(c.id), c.target);
    EXPECT_EQ(meterIDForTargetMeter(c.target), c.id);
    EXPECT_EQ(hasRadioKeys(c.id), c.radio);
  }
  // These ids lie beside the known ones and in their gaps, where a plain range check would accept
  // them.
  for (int id : {-1, 0, 1, 4, 14, 21}) {
    EXPECT_FALSE(mainKeyForMeterID(id));
    EXPECT_FALSE(targetMeterForMeterID(id));
  }
  // The leading dash is part of the target; without it there is no match, and -1 stands for none.
  EXPECT_EQ(meterIDForTargetMeter("Q314D"), -1);
  EXPECT_EQ(meterIDForTargetMeter(""), -1);
}

// Four hex digits are read as one number: 0102 is 1 * 256 + 2 = 258, and 0010 is 16, padded to
// 016. Three digits are a minimum, so ffff gives all of 65535. Another length or a character that
// is no hex digit gives "***".
TEST(UpdateTexts, RadioReleasesReadAsDecimalOfAtLeastThreeDigits) {
  const std::pair<const char*, const char*> cases[] = {
      {"0102", "258"}, {"0010", "016"}, {"0009", "009"}, {"ffff", "65535"}, {"0064", "100"},
      {"01", "***"},   {"zz01", "***"}, {"", "***"},     {"01020", "***"}};
  for (const auto& [release, text] : cases)
    EXPECT_EQ(ChangeRFReleaseVersion(release), text) << release;
}

TEST(UpdateTexts, TheSheetsVersionTexts) {
  const VersionList list = VersionList::parse(
      "APLM,5.02,20240301\nQ-314DR,14,20240101\nQ-314DR_EL,14,20240101\nQ-905D,15,20240101\n"
      "Q-314RFA,12.0102,20240101\nQ-314RFL,13.0009,20240101\n");

  UpdateTexts texts =
      makeUpdateTexts(vkr_test::sampleRadioMeter(11), &list, "4.10", std::string("20230715"));
  // Firmware, an underscore, then the radio application with its release in decimal: 13 and
  // 12.0102 give 13_12.258. The loader's release is not converted and stays 13.0009.
  EXPECT_EQ(texts.currentFirmware, "13_12.258");
  EXPECT_EQ(texts.newFirmware, "14_12.258");
  EXPECT_EQ(texts.currentRFLoader, "13.0009");
  EXPECT_EQ(texts.newRFLoader, "13.0009");
  EXPECT_EQ(texts.firmwareUpdateDate, "2023/12/01");
  EXPECT_EQ(texts.currentVkr, "4.10");
  EXPECT_EQ(texts.newVkr, "5.02");
  EXPECT_EQ(texts.vkrUpdateDate, "2023/07/15");

  MeterFacts el = vkr_test::sampleRadioMeter(11);
  el.meterID = 12;
  // Meter 12 gets the placeholder although the list has a radio application line, so its current
  // and new texts can agree only in the firmware part before the underscore.
  EXPECT_EQ(makeUpdateTexts(el, &list, "4.10", std::nullopt).newFirmware, "14_**.***");

  MeterFacts q905;
  q905.meterID = 20;
  q905.modelType = 3;
  q905.rfModuleUmu = 0;
  q905.firmwareVersion = "12";
  texts = makeUpdateTexts(q905, &list, "4.10", std::nullopt);
  EXPECT_EQ(texts.currentFirmware, "12");
  EXPECT_EQ(texts.newFirmware, "15");
  EXPECT_EQ(texts.currentRFLoader, "---");
  EXPECT_EQ(texts.newRFLoader, "---");
  // A meter without a date shows 36 blanks, while no meter at all gives an empty text, as checked
  // further down.
  EXPECT_EQ(texts.firmwareUpdateDate, std::string(36, ' '));
  EXPECT_EQ(texts.vkrUpdateDate, std::string(36, ' '));

  // No usable radio entries: the placeholder in the new text, "---" for the loader.
  const VersionList noRadio =
      VersionList::parse("APLM,5.02,1\nQ-314DR,14,1\nQ-314RFA,12,1\nQ-314RFL,13.01,1\n");
  // In this list, "12" has no release after the dot and "13.01" has two digits where four are
  // needed, so neither can be shown.
  texts = makeUpdateTexts(vkr_test::sampleRadioMeter(11), &noRadio, "4.10", std::nullopt);
  EXPECT_EQ(texts.newFirmware, "14_**.***");
  EXPECT_EQ(texts.newRFLoader, "---");

  // No list at all, or no meter.
  texts = makeUpdateTexts(vkr_test::sampleRadioMeter(11), nullptr, "4.10", std::nullopt);
  // With no list the whole text is "---", not firmware with a placeholder behind it.
  EXPECT_EQ(texts.newFirmware, "---");
  EXPECT_EQ(texts.newVkr, "---");
  texts = makeUpdateTexts(MeterFacts{}, &list, "4.10", std::nullopt);
  EXPECT_EQ(texts.currentFirmware, "---");
  EXPECT_EQ(texts.newFirmware, "---");
  EXPECT_EQ(texts.firmwareUpdateDate, "");
  // Without a meter the loader text is unset, which differs from the "---" of a meter that has no
  // radio module.
  EXPECT_FALSE(texts.newRFLoader);

  // Short meter texts are cut within what is there.
  MeterFacts shortFacts = vkr_test::sampleRadioMeter(11);
  shortFacts.rfFirmClass = "0";
  shortFacts.rfFirmRelease = "1";
  shortFacts.romMakeYmd = "2023";
  texts = makeUpdateTexts(shortFacts, &list, "4.10", std::string("2023"));
  // The one-character class leaves nothing before the dot, and the one-character release cannot be
  // read as four hex digits. The dates of four characters become blanks in the same way.
  EXPECT_EQ(texts.currentFirmware, "13_.***");
  EXPECT_EQ(texts.firmwareUpdateDate, std::string(36, ' '));
  EXPECT_EQ(texts.vkrUpdateDate, std::string(36, ' '));
}

TEST(UpdateTexts, LeadingNumbers) {
  // Reading stops at the first character that does not continue a plain decimal number:
  // "12_01.258" is 12, "1e5" is 1 and not 100000, and the second dot of "10.5.1" ends it. A sign,
  // other text or nothing at the start gives 0.
  const std::pair<std::optional<std::string>, double> cases[] = {
      {"5.02", 5.02}, {"12_01.258", 12}, {"---", 0}, {std::nullopt, 0}, {"", 0},
      {"4.", 4},      {"1e5", 1},        {"-3", 0},  {"10.5.1", 10.5}};
  for (const auto& [text, number] : cases)
    EXPECT_DOUBLE_EQ(leadingNumber(text), number) << text.value_or("(none)");
}

// list is the server's text and is parsed anew for each case. The application's own version is
// fixed at 4.10 in the loop, so an APLM line of 4.10 means nothing new there.
struct DecisionCase {
  const char* why;
  MeterFacts meter;
  std::string list;
  bool userAsked, firmwareSwitch, vkrSwitch;
  bool offers;
};

TEST(UpdateDecision, OffersByMeterModelRadioModuleAndSwitches) {
  MeterFacts q314d;
  q314d.meterID = 10;
  q314d.modelType = 2;
  q314d.firmwareVersion = "13";
  MeterFacts el = vkr_test::sampleRadioMeter(11);
  el.meterID = 12;
  // The copied sample keeps firmware 13, so a list line of 13 under the new id means no update.
  MeterFacts q905radio = vkr_test::sampleRadioMeter(11);
  q905radio.meterID = 20;
  q905radio.rfModuleUmu = 1;

  // The meter's own texts for the Q-314DR: firmware 13, radio application 12.0102, loader 13.0009.
  const std::string same314dr =
      "APLM,4.10,1\nQ-314DR,13,1\nQ-314RFA,12.0102,1\nQ-314RFL,13.0009,1\n";
  // The two versions are judged differently. For the Q-314D's firmware a difference is enough, so
  // 12 against 13 is offered, while the application has to be higher, so 4.01 against 4.10 is not.
  // Without an APLM line nothing is offered, even with firmware 14 listed; without a line for the
  // meter, "---" counts as a difference. A check the user asked for is offered with both switches
  // off.
  const DecisionCase cases[] = {
      {"Q-314DR, same firmware, other radio loader", vkr_test::sampleRadioMeter(11),
       "APLM,4.10,1\nQ-314DR,13,1\nQ-314RFA,12.0102,1\nQ-314RFL,13.000A,1\n", false, true, false,
       true},
      {"Q-314DR, everything the same", vkr_test::sampleRadioMeter(11), same314dr, false, true,
       false, false},
      {"Q-314DR, same, asked from the menu", vkr_test::sampleRadioMeter(11), same314dr, true, false,
       false, true},
      {"Q-314D, list older than the meter", q314d, "APLM,4.10,1\nQ-314D,12,1\n", false, true, false,
       true},
      {"Q-314D, same firmware", q314d, "APLM,4.10,1\nQ-314D,13,1\n", false, true, false, false},
      {"Q-314D, newer firmware, firmware switch off", q314d, "APLM,4.10,1\nQ-314D,14,1\n", false,
       false, true, false},
      {"application switch off, versions equal", q314d, "APLM,4.10,1\nQ-314D,13,1\n", false, true,
       false, false},
      {"newer application, switch on", q314d, "APLM,5.02,1\nQ-314D,13,1\n", false, false, true,
       true},
      {"newer application, switch off", q314d, "APLM,5.02,1\nQ-314D,13,1\n", false, true, false,
       false},
      {"older application", q314d, "APLM,4.01,1\nQ-314D,13,1\n", false, false, true, false},
      {"no APLM: nothing at all, firmware included", q314d, "Q-314D,14,1\n", false, true, true,
       false},
      {"no line for the meter: offered", q314d, "APLM,4.10,1\n", false, true, false, true},
      {"Q-314DR-EL, same beginning", el, "APLM,4.10,1\nQ-314DR_EL,13,1\n", false, true, false,
       false},
      {"Q-314DR-EL, newer", el, "APLM,4.10,1\nQ-314DR_EL,14,1\n", false, true, false, true},
      {"Q-905D with radio, newer", q905radio, "APLM,4.10,1\nQ-905D,14,1\n", false, true, false,
       true},
      {"Q-905D with radio, same", q905radio, "APLM,4.10,1\nQ-905D,13,1\n", false, true, false,
       false},
  };
  for (const DecisionCase& c : cases) {
    SCOPED_TRACE(c.why);
    const VersionList list = VersionList::parse(c.list);
    const UpdateTexts texts = makeUpdateTexts(c.meter, &list, "4.10", std::nullopt);
    UpdateDecisionInputs inputs{c.userAsked, c.firmwareSwitch, c.vkrSwitch, c.meter.meterID,
                                c.meter.rfModuleUmu};
    EXPECT_EQ(shouldOfferUpdate(inputs, texts), c.offers);
  }
}

TEST(UpdateDecision, AFailedFetchOffersOnlyWhenAskedFor) {
  const UpdateTexts texts =
      makeUpdateTexts(vkr_test::sampleRadioMeter(11), nullptr, "4.10", std::nullopt);
  // Both switches are on in this call and off in the next, with opposite results: after a failed
  // fetch it counts only whether the user asked.
  EXPECT_FALSE(shouldOfferUpdate({false, true, true, 11, 1}, texts));
  EXPECT_TRUE(shouldOfferUpdate({true, false, false, 11, 1}, texts));
  EXPECT_FALSE(isFirmWareUpdate(vkr_test::sampleRadioMeter(11), texts, nullptr));
  EXPECT_FALSE(isVKRUpdate(texts));
}

TEST(UpdateDecision, TheSheetsButtons) {
  MeterFacts q314d;
  q314d.meterID = 10;
  q314d.firmwareVersion = "13";
  // The buttons follow a rule of their own: without a line for the meter the firmware button stays
  // off, though the offer above is made in that case. The switches are no input here.
  const struct {
    const char* why;
    MeterFacts meter;
    std::string list;
    bool firmware, vkr;
  } cases[] = {
      {"older firmware on the server counts", q314d, "APLM,4.10,1\nQ-314D,12,1\n", true, false},
      {"same firmware", q314d, "APLM,4.10,1\nQ-314D,13,1\n", false, false},
      {"no entry for the meter", q314d, "APLM,5.02,1\n", false, true},
      {"Q-314DR radio application differs", vkr_test::sampleRadioMeter(11),
       "APLM,4.10,1\nQ-314DR,13,1\nQ-314RFA,12.0103,1\nQ-314RFL,13.0009,1\n", true, false},
      {"Q-314DR all the same", vkr_test::sampleRadioMeter(11),
       "APLM,4.10,1\nQ-314DR,13,1\nQ-314RFA,12.0102,1\nQ-314RFL,13.0009,1\n", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const VersionList list = VersionList::parse(c.list);
    const UpdateTexts texts = makeUpdateTexts(c.meter, &list, "4.10", std::nullopt);
    // In the radio case the firmware number is the same and the difference lies behind the
    // underscore, 13_12.259 against 13_12.258.
    EXPECT_EQ(isFirmWareUpdate(c.meter, texts, &list), c.firmware);
    EXPECT_EQ(isVKRUpdate(texts), c.vkr);
  }
}

}  // namespace
