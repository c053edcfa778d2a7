/*
 * Checks the downloader's firmware writers, its line file reader and its progress arithmetic
 * against a simulated meter. A write sends a text file line by line and checks the replies; the
 * erase line Q00001 and the completion line Q000F1 are followed by Q00000 polls while the meter is
 * busy. A test sets the meter's behaviour or fault first, runs a writer, then compares the
 * commands sent, the last error, the pauses on the virtual clock and the state of the link. A
 * write that fails after sending has begun, with the link still up, ends with H00000 whichever
 * writer ran.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "FlashRig.h"
#include "deviceProgressIndicator.h"

using namespace flashrig;
using flasher::Q612FWDownloader;

namespace {

enum class Writer { Q612, Q314, RFApp, RFLoader, RFLoaderUpdater };

// What sets one writer apart on a successful write: the program line it takes as its own and
// whether H00000 closes the write. The radio writers leave H00000 out on success, yet still send
// it after a failure.
struct WriterCase {
  Writer writer;
  const char* program;
  const char* error;
  bool endCommand;
};

const WriterCase kWriters[] = {
    {Writer::Q612, "P0000F", "50107", true},
    {Writer::Q314, "P0000F", "50111", true},
    {Writer::RFApp, "P0001F", "50111", false},
    {Writer::RFLoader, "P0003F", "50111", false},
    {Writer::RFLoaderUpdater, "P0001F", "50111", false},
};

bool run(Q612FWDownloader& d, Writer w, const std::string& path) {
  switch (w) {
    case Writer::Q612:
      return d.downloadFirmwareForQ612(path);
    case Writer::Q314:
      return d.downloadFirmwareForQ314(path);
    case Writer::RFApp:
      return d.downloadFirmwareForQ314DR_RFApp(path);
    case Writer::RFLoader:
      return d.downloadFirmwareForQ314DR_RFLoader(path);
    case Writer::RFLoaderUpdater:
      return d.downloadFirmwareForQ314DR_RFLoaderUpdater(path);
  }
  // The switch has no default, so this covers a value outside the enum; without it the function
  // would run off its end.
  return false;
}

// Tests in which the meter stays silent or vanishes pass a short receive time-out, so that waiting
// for the missing reply does not take the full default.
std::unique_ptr<FlashRig> serialRig(std::int32_t id = 11,
                                    Seconds receive = linkrig::kReceiveTimeout) {
  auto rig = std::make_unique<FlashRig>(id, receive);
  rig->plugSerial();
  EXPECT_TRUE(rig->downloader.driverCheck());
  return rig;
}

// The lines a write sends for the simulator's default erase (one busy reply, so one poll)
// and completion (one busy reply, one poll).
std::vector<std::string> expectedTraffic(const std::string& program, bool endCommand) {
  // The file itself has seven lines: the erase, the program line, three data lines, the echo line
  // Q12340 and the completion Q000F1. The two Q00000 are polls the writer adds after the erase and
  // after the completion, so nine commands go out, or ten with the end command.
  std::vector<std::string> v = {"Q00001", "Q00000", program};
  for (int i = 0; i < 3; ++i) v.push_back("S1" + std::to_string(1000 + i) + "ABCDEF0123");
  v.insert(v.end(), {"Q12340", "Q000F1", "Q00000"});
  if (endCommand) v.push_back("H00000");
  return v;
}

// The lock is free again: a second operation does not wait for a first one.
void expectLockFree(Q612FWDownloader& d) {
  // The query runs on a second thread because a lock its owner may take again would look free from
  // the owner's own thread. Its result does not matter, just that it returns: if the lock were
  // still held, the join would hang instead of the expectation failing.
  std::atomic<bool> done{false};
  std::thread t([&] {
    d.clearLastError();
    std::string a, b, c, e;
    d.getCurrentRFVersion_NoChange(a, b, c, e);
    done = true;
  });
  t.join();
  EXPECT_TRUE(done);
}

}  // namespace

TEST(FirmwareWrite, EveryWriterSendsTheWholeFileInOrder) {
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.program);
    // Each writer gets a new rig, so the traffic and the count of completed writes start from
    // nothing.
    auto rig = serialRig();
    const auto path = rig->file("fw.dlf", mainFirmware(w.program));
    ASSERT_TRUE(run(rig->downloader, w.writer, path));
    EXPECT_FALSE(rig->downloader.getLastError());
    EXPECT_EQ(rig->sent(), expectedTraffic(w.program, w.endCommand));
    EXPECT_EQ(rig->meter.completedWrites(), 1);
    EXPECT_EQ(rig->serial.getOpenStauts(), false);
  }
}

TEST(FirmwareWrite, PausesComeThroughTheClockBeforeTheEraseAndBetweenPolls) {
  auto rig = serialRig();
  metersim::FirmwareBehaviour fw;
  fw.eraseBusyReplies = 5;
  rig->meter.setFirmwareBehaviour(fw);
  ASSERT_TRUE(rig->downloader.downloadFirmwareForQ314(rig->file("fw.dlf", mainFirmware())));
  const auto record = rig->meter.record();
  // The probe and everything the erase sent, in virtual time.
  std::vector<double> polls;
  double probe = -1, erase = -1;
  for (auto& r : record) {
    // A later probe replaces an earlier one, so the pause is measured from the last probe before
    // the erase.
    if (r.command == "[") probe = r.at.count();
    if (r.command == "Q00001") erase = r.at.count();
    // The completion polls with Q00000 too. Taking the first four after the erase, which has five
    // here, keeps the completion's poll out of the list.
    if (r.command == "Q00000" && erase >= 0 && polls.size() < 4) polls.push_back(r.at.count());
  }
  EXPECT_DOUBLE_EQ(erase - probe, 1.0);
  ASSERT_EQ(polls.size(), 4u);
  EXPECT_DOUBLE_EQ(polls[0] - erase, 0.4);
  // The five polls have four gaps between them, of which three are checked here. The sum below
  // counts five pauses of 0.05, as one also follows the last poll.
  for (std::size_t i = 1; i < polls.size(); ++i) EXPECT_NEAR(polls[i] - polls[i - 1], 0.05, 1e-9);
  // 1.0 + 0.4 + 5 x 0.05 for the erase, 0.4 for the completion.
  EXPECT_NEAR(rig->clock.slept().count(), 1.0 + 0.4 + 5 * 0.05 + 0.4, 1e-9);
}

TEST(FirmwareWrite, AnEmptyFileSendsOnlyTheEndCommandOfTheMainWriters) {
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.program);
    auto rig = serialRig();
    // An empty file is a success, not an error: no erase, no poll, and for the radio writers no
    // command at all.
    ASSERT_TRUE(run(rig->downloader, w.writer, rig->file("empty.dlf", "")));
    EXPECT_EQ(rig->sent(),
              w.endCommand ? std::vector<std::string>{"H00000"} : std::vector<std::string>{});
  }
}

TEST(FirmwareWrite, AShortLineEndsTheFileNormally) {
  auto rig = serialRig();
  // The blank line is cut from "\r\n" to the single character "\r", which is too short to be a
  // command and ends the file. S1LOST and the completion are never sent, and the write still
  // succeeds.
  const auto path = rig->file("fw.dlf", "Q00001\nP0000F\nS1ABCD\n\r\nS1LOST\nQ000F1\n");
  ASSERT_TRUE(rig->downloader.downloadFirmwareForQ612(path));
  EXPECT_EQ(rig->sent(),
            (std::vector<std::string>{"Q00001", "Q00000", "P0000F", "S1ABCD", "H00000"}));
}

TEST(FirmwareWrite, EraseGivesUpAfterTheThousandthBusyPoll) {
  // The reply to Q00001 is the first busy one. With 1000 busy replies, 999 polls are therefore
  // answered busy and the thousandth finds the erase done; with 1001 the thousandth is still busy
  // and the write gives up. An erase that fails at once is not polled.
  struct Case {
    int busy;
    bool eraseFails;
    bool ok;
    std::size_t polls;
  } cases[] = {{1000, false, true, 1000},
               {1001, false, false, 1000},
               {-1, false, false, 1000},
               {0, true, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.busy);
    auto rig = serialRig();
    metersim::FirmwareBehaviour fw;
    fw.eraseBusyReplies = c.busy;
    fw.eraseFails = c.eraseFails;
    rig->meter.setFirmwareBehaviour(fw);
    EXPECT_EQ(rig->downloader.downloadFirmwareForQ612(rig->file("fw.dlf", mainFirmware())), c.ok);
    const auto sent = rig->sent();
    // Counts within the erase command, its polls and the one command after them. The completion's
    // own Q00000 comes later in a successful write and would make the count one too high; the min
    // keeps the range inside a shorter list.
    const auto polls = static_cast<std::size_t>(std::count(
        sent.begin(),
        sent.begin() + static_cast<long>(std::min<std::size_t>(sent.size(), 1 + c.polls + 1)),
        std::string("Q00000")));
    EXPECT_EQ(polls, c.polls);
    if (!c.ok) {
      EXPECT_EQ(rig->downloader.getLastError(), "50107");
      EXPECT_EQ(sent.back(), "H00000");
      // The erase command, its polls and H00000: no program line is sent after a failed erase.
      EXPECT_EQ(sent.size(), 1 + c.polls + 1);
    }
    EXPECT_FALSE(rig->serial.getOpenStauts());
  }
}

TEST(FirmwareWrite, CompletionPollsAtMostAThousandTimes) {
  // The count works as for the erase: the reply to Q000F1 is the first busy one, so 1000 busy
  // replies need exactly the thousand polls allowed.
  for (int busy : {1000, 1001}) {
    SCOPED_TRACE(busy);
    auto rig = serialRig();
    metersim::FirmwareBehaviour fw;
    fw.completionBusyReplies = busy;
    rig->meter.setFirmwareBehaviour(fw);
    EXPECT_EQ(rig->downloader.downloadFirmwareForQ314(rig->file("fw.dlf", mainFirmware())),
              busy == 1000);
    // The completion's polls take no pause.
    EXPECT_NEAR(rig->clock.slept().count(), 1.0 + 0.4 + 0.05 + 0.4, 1e-9);
  }
}

TEST(FirmwareWrite, ProgramModeRepliesByWriter) {
  using P = metersim::FirmwareBehaviour::ProgramReply;
  // The Q314 writer fails on a refusal but goes on after an odd reply or none. The Q612 writer
  // needs the proper acceptance, and the radio writers fail in the cases tried here.
  struct Case {
    P reply;
    Writer writer;
    bool ok;
  } cases[] = {
      {P::Accept, Writer::Q612, true},   {P::Refuse, Writer::Q612, false},
      {P::Odd, Writer::Q612, false},     {P::Silent, Writer::Q612, false},
      {P::Refuse, Writer::Q314, false},  {P::Odd, Writer::Q314, true},
      {P::Silent, Writer::Q314, true},   {P::Odd, Writer::RFApp, false},
      {P::Odd, Writer::RFLoader, false}, {P::Silent, Writer::RFLoaderUpdater, false},
  };
  for (const auto& c : cases) {
    // The last digit is the writer and the digits before it the reply, so a trace ending in 3 is
    // the RFLoader.
    SCOPED_TRACE(static_cast<int>(c.reply) * 10 + static_cast<int>(c.writer));
    auto rig = serialRig(11, Seconds{0.2});
    metersim::FirmwareBehaviour fw;
    fw.programReply = c.reply;
    rig->meter.setFirmwareBehaviour(fw);
    // The program line has to be the writer's own; another one would be sent as a data line and
    // its program reply would not be judged.
    const char* program = c.writer == Writer::RFLoader                             ? "P0003F"
                          : (c.writer == Writer::Q612 || c.writer == Writer::Q314) ? "P0000F"
                                                                                   : "P0001F";
    EXPECT_EQ(run(rig->downloader, c.writer, rig->file("fw.dlf", mainFirmware(program))), c.ok);
    if (!c.ok) {
      EXPECT_EQ(rig->sent().back(), "H00000");
    }
  }
}

TEST(FirmwareWrite, AnotherWritersProgramLineIsADataLine) {
  auto rig = serialRig();
  // There is no Q00001 in this file, so nothing is erased and the single Q00000 expected belongs
  // to the completion.
  const auto path = rig->file("fw.dlf", "P0000F\nP0001F\nQ000F1\n");
  ASSERT_TRUE(rig->downloader.downloadFirmwareForQ612(path));
  // The meter answered the second line "R00000" as a data line.
  EXPECT_EQ(rig->sent(),
            (std::vector<std::string>{"P0000F", "P0001F", "Q000F1", "Q00000", "H00000"}));
}

TEST(FirmwareWrite, AWrongOrMissingReplyAtLineNFails) {
  struct Case {
    metersim::LineFault fault;
    int line;
  } cases[] = {{metersim::LineFault::WrongReply, 4},   // a data line: "R00001"
               {metersim::LineFault::WrongReply, 6},   // the echo line: one character off
               {metersim::LineFault::NoReply, 5},      // a data line never answered
               {metersim::LineFault::WrongReply, 7}};  // the completion
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto rig = serialRig(11, Seconds{0.2});
    rig->meter.injectLineFault(c.fault, c.line);
    ASSERT_FALSE(rig->downloader.downloadFirmwareForQ314(rig->file("fw.dlf", mainFirmware())));
    EXPECT_EQ(rig->downloader.getLastError(), "50111");
    EXPECT_EQ(rig->sent().back(), "H00000");
    EXPECT_EQ(rig->meter.completedWrites(), 0);
    EXPECT_FALSE(rig->serial.getOpenStauts());
    expectLockFree(rig->downloader);
  }
}

TEST(FirmwareWrite, AnUnplugMidWriteFailsAndFreesTheLink) {
  auto rig = serialRig(11, Seconds{0.2});
  // The link is gone after this, so unlike the other failures no closing H00000 is expected.
  rig->meter.injectLineFault(metersim::LineFault::Unplug, 4);
  ASSERT_FALSE(rig->downloader.downloadFirmwareForQ612(rig->file("fw.dlf", mainFirmware())));
  EXPECT_EQ(rig->downloader.getLastError(), "50107");
  EXPECT_FALSE(rig->serial.getOpenStauts());
  EXPECT_FALSE(rig->downloader.driverCheck());
  EXPECT_EQ(rig->downloader.getConnectionMeterID(), -1);
  // Plugged in again, the next write runs.
  rig->plugSerial();
  ASSERT_TRUE(rig->downloader.driverCheck());
  EXPECT_TRUE(rig->downloader.downloadFirmwareForQ612(rig->file("fw.dlf", mainFirmware())))
      << rig->downloader.getLastError().value_or("") << " "
      << ::testing::PrintToString(rig->sent());
}

TEST(FirmwareWrite, AnEchoPassesWhateverItsFirstTwoCharactersAre) {
  // The simulator answers "Q0" and the line's characters 1 to 4; a line whose character 5
  // differs from its reply's still passes, as only characters 1 to 4 are compared.
  auto rig = serialRig();
  // QABCDZ is answered Q0ABCD: the reply's last four characters match the line's ABCD, and the Z
  // is not looked at.
  ASSERT_TRUE(rig->downloader.downloadFirmwareForQ612(rig->file("fw.dlf", "QABCDZ\nQ000F1\n")));
}

TEST(FirmwareWrite, LongLinesGoWholeAndTheRestOfTheFileFollows) {
  // A line of 511 characters and one of 512: read as whole lines, not as 511-character
  // pieces whose short tail would end the file early.
  for (std::size_t length : {511u, 512u, 513u, 600u, 1022u}) {
    SCOPED_TRACE(length);
    for (const char* ending : {"\n", "\r\n"}) {
      auto rig = serialRig();
      const std::string line = "S" + std::string(length - 1, '7');
      const auto path = rig->file("fw.dlf", "P0000F" + std::string(ending) + line + ending +
                                                "S2ABCD" + ending + "Q000F1" + ending);
      ASSERT_TRUE(rig->downloader.downloadFirmwareForQ612(path));
      EXPECT_EQ(rig->sent(),
                (std::vector<std::string>{"P0000F", line, "S2ABCD", "Q000F1", "Q00000", "H00000"}));
    }
  }
}

TEST(FirmwareWrite, AFileTheLinkCannotCarryFailsBeforeAnythingIsSent) {
  struct Case {
    // A std::string holds the zero byte; a plain literal would end there when converted, and the
    // bad line would be lost from the test.
    std::string content;
    bool overHid;
  } cases[] = {
      {"P0000F\nS1AB" + std::string(1, '\0') + "CD\nQ000F1\n", false},
      {"P0000F\nS1\xC3\xA9\nQ000F1\n", false},
      {"P0000F\n" + std::string(Q612FWDownloader::kMaxLineLength + 1, 'S') + "\n", false},
      // 64 characters do not fit a 64-byte output report with its report ID.
      {"P0000F\n" + std::string(64, 'S') + "\nQ000F1\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.size());
    auto rig = std::make_unique<FlashRig>(11);
    if (c.overHid)
      rig->plugHid();
    else
      rig->plugSerial();
    ASSERT_TRUE(rig->downloader.driverCheck());
    EXPECT_FALSE(rig->downloader.downloadFirmwareForQ612(rig->file("bad.dlf", c.content)));
    EXPECT_EQ(rig->downloader.getLastError(), "50104");
    // Not even the probe or H00000 was sent, so the whole file is checked before the link is used.
    EXPECT_TRUE(rig->meter.transcript().empty());
    EXPECT_FALSE(rig->serial.getOpenStauts());
    EXPECT_FALSE(rig->hid.getOpenStauts());
  }
}

TEST(FirmwareWrite, OverHidEachLineIsOneReportOfItsOwnLength) {
  FlashRig rig(11);
  auto p = metersim::HidEndpoint::meterProperties();
  // With a 64-byte report the 300-character line would be refused before sending.
  p.maxOutputReportSize = 512;
  rig.plugHid(p);
  ASSERT_TRUE(rig.downloader.driverCheck());
  const std::string line63 = "S" + std::string(62, '3'), line300 = "S" + std::string(299, '9');
  const auto path = rig.file("fw.dlf", "Q00001\nP0000F\n" + line63 + "\n" + line300 + "\nQ000F1\n");
  ASSERT_TRUE(rig.downloader.downloadFirmwareForQ612(path));
  EXPECT_EQ(rig.sent(), (std::vector<std::string>{"Q00001", "Q00000", "P0000F", line63, line300,
                                                  "Q000F1", "Q00000", "H00000"}));
  // Each size is the line plus one byte of report ID: 6 + 1 = 7, 63 + 1 = 64 and 300 + 1 = 301.
  // Nothing is padded to the maximum.
  EXPECT_EQ(rig.endpoint->reportSizes(), (std::vector<std::size_t>{7, 7, 7, 64, 301, 7, 7, 7}));
}

TEST(FirmwareWrite, AMissingFileOrMeter) {
  {
    auto rig = serialRig();
    EXPECT_FALSE(rig->downloader.downloadFirmwareForQ612((rig->dev.path() / "none.dlf").string()));
    EXPECT_EQ(rig->downloader.getLastError(), "50104");
    EXPECT_TRUE(rig->meter.transcript().empty());
  }
  {
    FlashRig rig(11);  // nothing plugged in
    // The file is good, so the error can come just from the missing meter.
    EXPECT_FALSE(rig.downloader.downloadFirmwareForQ612(rig.file("fw.dlf", mainFirmware())));
    EXPECT_EQ(rig.downloader.getLastError(), "50105");
    EXPECT_FALSE(rig.downloader.OnlyShutDown());
    EXPECT_EQ(rig.downloader.getLastError(), "50105");
  }
}

TEST(FirmwareWrite, OnlyShutDownSendsTheEndCommand) {
  auto rig = serialRig();
  // The transcript is compared here because sent() leaves the probes out.
  ASSERT_TRUE(rig->downloader.OnlyShutDown());
  // The open checks the link, and so does the shut-down itself.
  EXPECT_EQ(rig->meter.transcript(), (std::vector<std::string>{"[", "[", "H00000"}));
  EXPECT_FALSE(rig->serial.getOpenStauts());
}

TEST(FirmwareWrite, ACompletedWriteShowsTheNewVersion) {
  auto rig = serialRig(12);
  metersim::FirmwareBehaviour fw;
  // Once a write in this program mode completes, the meter answers the version query with 0018, so
  // the second reading must ask again rather than repeat 17.
  fw.afterWrite["P0000F"] = {{"G00001", "0018"}};
  rig->meter.setFirmwareBehaviour(fw);
  std::string model, version, rfClass, rfRelease;
  ASSERT_TRUE(rig->downloader.getCurrentVersion(model, version, rfClass, rfRelease));
  EXPECT_EQ(version, "17");
  ASSERT_TRUE(rig->downloader.downloadFirmwareForQ314(rig->file("fw.dlf", mainFirmware())));
  ASSERT_TRUE(rig->downloader.getCurrentVersion(model, version, rfClass, rfRelease));
  EXPECT_EQ(model, "Q-314DR-EL");
  EXPECT_EQ(version, "18");
}

namespace {
// Records what the downloader shows. The limits start at -1, so a range that was never set cannot
// pass for a real one.
struct Bar : deviceProgressIndicator {
  void progressSetMinMax(double lo, double hi) override {
    minimum = lo;
    maximum = hi;
  }
  void progressSetMaximum(double hi) override { maximum = hi; }
  void progressSetValue(double v) override { values.push_back(v); }
  void progressSetDeterminate(bool) override {}
  double minimum = -1, maximum = -1;
  std::vector<double> values;
};
}  // namespace

TEST(FirmwareProgress, EraseShareAndLineShare) {
  FlashRig rig(11);
  Bar bar;
  rig.downloader.setProgressBar(&bar);
  rig.downloader.initProgress();
  EXPECT_EQ(bar.maximum, 1000);
  // The erase share climbs fast and then slowly: 40 after 50 polls, 85 after 150, and just 5 more
  // over the last 400. Its top of 100 and the 900 for the lines make the maximum of 1000.
  for (auto [polls, shown] : {std::pair{50, 40.0}, {150, 85.0}, {600, 95.0}, {1000, 100.0}}) {
    SCOPED_TRACE(polls);
    rig.downloader.setErazeProgress(polls);
    EXPECT_EQ(rig.downloader.progressValue(), shown);
  }
  rig.downloader.initProgress();
  // 900 x 150 / 300 = 450 for the lines.
  rig.downloader.setProgress(150, 300);
  // The erase share crept up by one, the line share is 450.
  EXPECT_EQ(rig.downloader.progressValue(), 451);
  // Never backwards.
  rig.downloader.setErazeProgress(10);
  // Alone this would be a line share of 30, far below what is already shown.
  rig.downloader.setProgress(10, 300);
  EXPECT_EQ(rig.downloader.progressValue(), 451);
  // A total of zero must neither divide nor move the bar.
  rig.downloader.setProgress(1, 0);
  EXPECT_EQ(bar.values.back(), 451);
}

TEST(FirmwareProgress, AWriteEndsWithTheFullBar) {
  auto rig = serialRig();
  Bar bar;
  rig->downloader.setProgressBar(&bar);
  ASSERT_TRUE(rig->downloader.downloadFirmwareForQ612(rig->file("fw.dlf", mainFirmware())));
  ASSERT_FALSE(bar.values.empty());
  EXPECT_TRUE(std::is_sorted(bar.values.begin(), bar.values.end()));
  // Seven lines, five of them reported: the erase share (0 after one poll) crept by five.
  EXPECT_EQ(bar.values.back(), 5 + 900);
}

TEST(LineFile, ChopKeepsTheFirstCharacter) {
  // Line ends are stripped from the back, but the first character stays even if it is one itself.
  // A blank line thus keeps a length of one.
  for (auto [in, out] : {std::pair<std::string, std::string>{"\n", "\n"},
                         {"\r\n", "\r"},
                         {"AB\r\n", "AB"},
                         {"ABC\n\n", "ABC"},
                         {"ABC", "ABC"}}) {
    std::string s = in;
    Q612FWDownloader::chop(s);
    EXPECT_EQ(s, out);
  }
}

TEST(LineFile, ReadsWholeLinesWithEitherEnding) {
  linkrig::TempFolder dir;
  const auto path = (dir.path() / "a.ver").string();
  // Binary mode keeps the "\r\n" as written. The temporary stream closes at the end of this
  // statement, so the content is on file before it is loaded.
  std::ofstream(path, std::ios::binary) << "12\r\n" << std::string(700, 'x') << "\nlast";
  std::vector<std::string> lines;
  ASSERT_TRUE(Q612FWDownloader::loadFormFile(path, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"12", std::string(700, 'x'), "last"}));
}
