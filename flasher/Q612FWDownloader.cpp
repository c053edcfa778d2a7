/*
 * Carries a firmware line file into the meter over the command link, and reads the meter's
 * identity and versions over the same link. The public writers differ in the Variant they hand to
 * write, which loads and checks the whole file, opens the link, passes the lines to handleLine and
 * closes the link; a wrong reply comes back to it as an exception thrown by fail. _lock is held
 * over a whole write or version query, while _stateLock is taken for moments around the error,
 * meter and progress fields; where both are held, _lock comes first. getCurrentVersion fills the
 * meter ID and radio flag from which hasRadioPart and the model type are answered.
 */
#include "flasher/Q612FWDownloader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "deviceDataStream.h"
#include "deviceProgressIndicator.h"
#include "platform/Alert.h"
#include "suite/VersionList.h"

namespace flasher {

namespace {

constexpr const char* kEndCommand = "H00000";
// Sent again and again while the meter answers "Q00001", both after an erase and after the
// completion line; the reply that ends the wait differs, "Q00000" for the erase and "Q00002" for
// the completion.
constexpr const char* kPoll = "Q00000";

constexpr double kProgressMaximum = 1000;
// The two shares must add up to kProgressMaximum: 100 + 900 = 1000.
constexpr double kEraseShare = 100;
constexpr double kLineShare = 900;

// Checked hexadecimal value; a character that is no hexadecimal digit counts 0.
unsigned hexValue(const std::string& text) {
  unsigned v = 0;
  for (char c : text) {
    unsigned d = 0;
    if (c >= '0' && c <= '9')
      d = static_cast<unsigned>(c - '0');
    else if (c >= 'A' && c <= 'F')
      d = static_cast<unsigned>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
      d = static_cast<unsigned>(c - 'a' + 10);
    // One digit shifts the former value by four bits, so "1F" gives 1 * 16 + 15 = 31; an empty
    // text gives 0.
    v = v * 16 + d;
  }
  return v;
}

}  // namespace

Q612FWDownloader::Q612FWDownloader(deviceDataStream& s, Clock& clock, platform::Alert& alert,
                                   WriteTiming timing)
    : stream(s), _clock(clock), _alert(alert), _timing(timing) {}

// ---------------------------------------------------------------- line files

void Q612FWDownloader::chop(std::string& line) {
  while (line.size() > 1 && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
}

// Lines are gathered in a local list and appended at the very end, which is what keeps the
// caller's buffer untouched on a refusal. An empty file is no error: it adds no lines and returns
// true.
bool Q612FWDownloader::loadFormFile(const std::string& path, std::vector<std::string>& buffer) {
  // The whole file in one read, then split: a byte at a time through the stream would cost
  // more than sending the lines.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string text;
  {
    std::ostringstream all;
    // Inserting an empty stream buffer would set the target stream's fail bit, so an empty file is
    // detected by peek and skipped.
    if (in.peek() != std::ifstream::traits_type::eof()) all << in.rdbuf();
    if (in.bad()) return false;
    text = std::move(all).str();
  }
  // A NUL would cut the line short on the meter's side; anything above 7 bits is no
  // firmware line at all.
  if (std::any_of(text.begin(), text.end(), [](char c) {
        // Plain char may be signed, and a byte such as 0xE9 would then compare as negative and
        // slip past the test against 0x80.
        const auto byte = static_cast<unsigned char>(c);
        return byte == 0 || byte >= 0x80;
      }))
    return false;
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t newline = text.find('\n', from);
    const std::size_t end = newline == std::string::npos ? text.size() : newline;
    // The 2 leaves room for line-end characters that chop has yet to remove; the exact limit is
    // tested after it. This first test spares copying a huge line.
    if (end - from > kMaxLineLength + 2) return false;
    // The newline is copied along so that a blank line reaches chop as "\n" and stays one
    // character long. Such a line is shorter than 3 characters and so ends what write sends.
    std::string line(text, from, newline == std::string::npos ? end - from : end - from + 1);
    chop(line);
    if (line.size() > kMaxLineLength) return false;
    lines.push_back(std::move(line));
    // For a last line without a newline this steps one past the text's size, which ends the loop
    // just the same.
    from = end + 1;
  }
  buffer.insert(buffer.end(), std::make_move_iterator(lines.begin()),
                std::make_move_iterator(lines.end()));
  return true;
}

// ---------------------------------------------------------------- last error

std::optional<std::string> Q612FWDownloader::getLastError() const {
  std::lock_guard lock(_stateLock);
  return _lastError;
}

std::uint32_t Q612FWDownloader::getLastErrorAddress() const {
  std::lock_guard lock(_stateLock);
  return _lastErrorAddress;
}

void Q612FWDownloader::clearLastError() {
  std::lock_guard lock(_stateLock);
  _lastError.reset();
  _lastErrorAddress = 0;
}

void Q612FWDownloader::setLastError(const std::string& messageID) {
  setLastErrorWithAddress(messageID, 0);
}

void Q612FWDownloader::setLastErrorWithAddress(const std::string& messageID,
                                               std::uint32_t address) {
  std::lock_guard lock(_stateLock);
  _lastError = messageID;
  _lastErrorAddress = address;
}

// ---------------------------------------------------------------- progress

void Q612FWDownloader::setProgressBar(deviceProgressIndicator* progressBar) {
  std::lock_guard lock(_stateLock);
  _progressBar = progressBar;
}

void Q612FWDownloader::initProgress() {
  deviceProgressIndicator* bar = nullptr;
  {
    std::lock_guard lock(_stateLock);
    _erazeProgValue = 0;
    _shownValue = 0;
    bar = _progressBar;
  }
  // The bar is called after the lock is released: _stateLock is not recursive, so a bar that asked
  // for progressValue during the call would otherwise deadlock.
  if (bar) {
    bar->progressSetMinMax(0, kProgressMaximum);
    bar->progressSetValue(0);
  }
}

void Q612FWDownloader::show(double value) {
  deviceProgressIndicator* bar = nullptr;
  {
    std::lock_guard lock(_stateLock);
    _shownValue = value;
    bar = _progressBar;
  }
  if (bar) bar->progressSetValue(value);
}

// Maps the poll count to 0 to 100 in three ever flatter stretches, as the number of polls is not
// known beforehand: 50 polls show 40, 100 show 80, 200 show 90, and 1000, the default limit, show
// 100.
void Q612FWDownloader::setErazeProgress(int n) {
  int v = 0;
  if (n <= 100)
    v = 8 * n;
  else if (n <= 200)
    v = n + 700;
  else
    v = (n - 200) / 8 + 900;
  const double shown = std::floor(v / 10.0);
  {
    std::lock_guard lock(_stateLock);
    // The bar does not move back, and an equal value is not drawn again. The same test stands in
    // setProgress.
    if (!(_shownValue < shown)) return;
    _erazeProgValue = shown;
  }
  // show takes _stateLock itself, so it has to be called outside the block above.
  show(shown);
}

void Q612FWDownloader::setProgress(double done, double total) {
  // Guards the division below.
  if (total == 0) return;
  double value = 0;
  {
    std::lock_guard lock(_stateLock);
    // An erase that finished early leaves its share partly unused; each call adds 1 until it is
    // full, so the bar closes the gap without a jump. With the erase at 40 and 3 of 1000 lines
    // done, this gives 41 + floor(2.7) = 43.
    _erazeProgValue = _erazeProgValue < kEraseShare ? _erazeProgValue + 1 : kEraseShare;
    value = _erazeProgValue + std::floor(done / total * kLineShare);
    if (!(value > _shownValue)) return;
  }
  show(value);
}

double Q612FWDownloader::progressValue() const {
  std::lock_guard lock(_stateLock);
  return _shownValue;
}

// ---------------------------------------------------------------- writers

bool Q612FWDownloader::openWithRetry() {
  if (stream.deviseOpen()) return true;
  stream.deviseClose();
  return stream.deviseOpen();
}

bool Q612FWDownloader::ensureOpen() {
  // A link that driverOpen left open is used as it is, without a second open.
  if (!openStat) openStat = openWithRetry();
  return openStat;
}

void Q612FWDownloader::closeLink() {
  stream.deviseClose();
  openStat = false;
}

void Q612FWDownloader::sendEnd() {
  std::string ignored;
  stream.devideSendReciveStr(kEndCommand, ignored);
}

// Records the error ID before throwing, since write's handler does not look at the exception.
// handleLine relies on this not returning: its polling loops end by break or by this throw.
void Q612FWDownloader::fail(const Variant& variant) {
  setLastError(variant.errorID);
  throw BadComm{variant.errorID};
}

// Sends one line and judges the reply by the kind of line: erase, the variant's program line,
// completion, or ordinary data. A program line of another variant counts as ordinary data and must
// be answered with "R00000". done grows by one for each line that passes.
void Q612FWDownloader::handleLine(const std::string& line, const Variant& v, double& done,
                                  double total) {
  std::string reply;
  if (line == "Q00001" || line == "Q00011") {
    _clock.sleep(_timing.beforeErase);
    stream.devideSendReciveStrWithSleep(line, reply, _timing.eraseReply);
    for (int n = 0;;) {
      if (reply == "Q00000") break;
      // With the default timing this allows 1000 polls of 0.05 s, some 50 s of pauses, before a
      // meter that stays busy fails the write.
      if (reply == "Q00001" && n < _timing.pollLimit) {
        ++n;
        setErazeProgress(n);
        // Without this, an exchange that leaves the text untouched would be taken for another
        // "Q00001".
        reply.clear();
        stream.devideSendReciveStrWithSleep(kPoll, reply, _timing.erasePoll);
        continue;
      }
      fail(v);  // "QFFFFC", anything else, or busy after the last poll
    }
    done += 1;
    return;
  }
  if (line == v.programLine) {
    stream.devideSendReciveStr(line, reply);
    // OnlyAccepted demands "P00000"; AllButRefused takes every reply except "P00001", an empty one
    // included.
    const bool accepted =
        v.accept == ProgramAccept::OnlyAccepted ? reply == "P00000" : reply != "P00001";
    if (!accepted) fail(v);
    done += 1;
    return;
  }
  if (line == "Q000F1") {
    stream.devideSendReciveStrWithSleep(line, reply, _timing.completionReply);
    for (int j = 0;;) {
      if (reply == "Q00002") break;
      if (reply == "Q00001" && j < _timing.pollLimit) {
        ++j;
        reply.clear();
        stream.devideSendReciveStr(kPoll, reply);
        continue;
      }
      fail(v);
    }
    done += 1;
    setProgress(done, total);
    return;
  }
  stream.devideSendReciveStr(line, reply);
  // Reading the first character is valid because write passes on lines of at least 3 characters.
  if (line[0] != 'Q') {
    if (reply != "R00000") fail(v);
  } else {
    // The meter echoes the line's characters 1 to 4 from its reply's character 2 on.
    if (reply.size() < 6 || reply.compare(2, 4, line, 1, 4) != 0) fail(v);
  }
  done += 1;
  setProgress(done, total);
}

// The order matters: the file is read and checked before the link is opened, and line lengths are
// checked before connection, so a refused file costs the meter nothing. The error left behind
// tells the stage: "50104" file, "50105" open, "50106" connection, or the variant's own ID for a
// wrong reply.
bool Q612FWDownloader::write(const std::string& path, const Variant& v) {
  std::lock_guard lock(_lock);
  clearLastError();
  initProgress();
  std::vector<std::string> lines;
  if (!loadFormFile(path, lines)) {
    setLastError("50104");
    return false;
  }
  // What is sent ends at the first line shorter than 3 characters.
  std::size_t end = 0;
  while (end < lines.size() && lines[end].size() >= 3) ++end;

  if (!ensureOpen()) {
    setLastError("50105");
    return false;
  }
  // A line the link cannot carry whole refuses the file before anything is sent, so that
  // the meter never gets part of it.
  const std::size_t carry = stream.maxStringCommandLength();
  for (std::size_t i = 0; i < end; ++i) {
    if (lines[i].size() > carry) {
      setLastError("50104");
      closeLink();
      return false;
    }
  }
  // Counts all loaded lines, including those behind the cut, which are not sent.
  const double total = static_cast<double>(lines.size());
  double done = 0;
  if (!stream.connection()) {
    setLastError("50106");
    closeLink();
    return false;
  }
  try {
    for (std::size_t i = 0; i < end; ++i) handleLine(lines[i], v, done, total);
  } catch (...) {
    // After a failure the end command goes out for every variant, even those that leave it out on
    // success. The catch takes any exception, so the link is also closed when something other than
    // fail throws.
    sendEnd();
    closeLink();
    return false;
  }
  if (v.endCommand) sendEnd();
  closeLink();
  return true;
}

bool Q612FWDownloader::downloadFirmwareForQ612(const std::string& path) {
  return write(path, {"P0000F", ProgramAccept::OnlyAccepted, "50107", true});
}

// Shares the program line with the Q612 writer but accepts more replies to it and reports a
// failure as "50111".
bool Q612FWDownloader::downloadFirmwareForQ314(const std::string& path) {
  return write(path, {"P0000F", ProgramAccept::AllButRefused, "50111", true});
}

// The three radio writers send no end command on success; a later main write or OnlyShutDown sends
// it.
bool Q612FWDownloader::downloadFirmwareForQ314DR_RFApp(const std::string& path) {
  return write(path, {"P0001F", ProgramAccept::OnlyAccepted, "50111", false});
}

bool Q612FWDownloader::downloadFirmwareForQ314DR_RFLoader(const std::string& path) {
  return write(path, {"P0003F", ProgramAccept::OnlyAccepted, "50111", false});
}

bool Q612FWDownloader::downloadFirmwareForQ314DR_RFLoaderUpdater(const std::string& path) {
  return write(path, {"P0001F", ProgramAccept::OnlyAccepted, "50111", false});
}

// Opens and connects with the same error IDs as write, but the reply to the end command is not
// tested, so true means that it was sent.
bool Q612FWDownloader::OnlyShutDown() {
  std::lock_guard lock(_lock);
  clearLastError();
  if (!ensureOpen()) {
    setLastError("50105");
    return false;
  }
  if (!stream.connection()) {
    setLastError("50106");
    closeLink();
    return false;
  }
  sendEnd();
  closeLink();
  return true;
}

// ---------------------------------------------------------------- identification

std::int32_t Q612FWDownloader::connectionModelTypeOf(std::int32_t id) {
  if (id == 2 || id == 3) return 1;
  if (id >= 10 && id <= 13) return 2;
  if (id == 20) return 3;
  return 0;
}

std::string Q612FWDownloader::modelNameOf(std::int32_t id) {
  switch (id) {
    case 2:
      return "Q-612D/DR";
    case 3:
      return "Q-612CINE";
    case 10:
      return "Q-314D";
    case 11:
      return "Q-314DR";
    case 12:
      return "Q-314DR-EL";
    case 13:
      return "Q-314DR-PX";
    case 20:
      return "Q-905D";
    default:
      return {};
  }
}

std::int32_t Q612FWDownloader::getConnectionModelType() const {
  return connectionModelTypeOf(getConnectionMeterID());
}

std::int32_t Q612FWDownloader::getConnectionMeterID() const {
  std::lock_guard lock(_stateLock);
  return _connectionMeterID;
}

void Q612FWDownloader::setConnectionMeterID(std::int32_t id) {
  std::lock_guard lock(_stateLock);
  _connectionMeterID = id;
}

std::int32_t Q612FWDownloader::getRFmojyuru_umu() const {
  std::lock_guard lock(_stateLock);
  return _RFmojyuru_umu;
}

std::int32_t Q612FWDownloader::getDennpa_Syubetu() const {
  std::lock_guard lock(_stateLock);
  return _Dennpa_Syubetu;
}

bool Q612FWDownloader::hasRadioPart() const {
  std::lock_guard lock(_stateLock);
  // The fields are read directly, because the getters would lock _stateLock a second time.
  return suite::hasRadioKeys(_connectionMeterID) ||
         (_connectionMeterID == 20 && _RFmojyuru_umu == 1);
}

bool Q612FWDownloader::driverCheck() {
  std::uint64_t count = 0;
  if (!stream.deviseOpenCheck(&count)) {
    // Forgets the former meter, so that the model type becomes 0 when nothing is attached.
    setConnectionMeterID(-1);
    return false;
  }
  if (count > 1) {
    platform::AlertRequest request;
    request.titleId = "20000";
    request.messageId = "07027";
    _alert.show(request);
  }
  return true;
}

// Tries once, without the retry of ensureOpen. The next write or query that uses the link also
// closes it, after which driverClose has nothing left to do.
bool Q612FWDownloader::driverOpen() {
  std::lock_guard lock(_lock);
  if (!stream.deviseOpen()) return false;
  openStat = true;
  return true;
}

void Q612FWDownloader::driverClose() {
  std::lock_guard lock(_lock);
  if (openStat) stream.deviseClose();
  openStat = false;
}

// On success the reply is exactly six characters long, NULs included, which is why callers may
// index up to reply[5] without a test. On failure the reply keeps its former content.
bool Q612FWDownloader::ask(const char* command, std::string& reply) {
  std::uint8_t bytes[6] = {};
  if (!stream.sendCommandResponse(command, bytes, 0, 6, false)) return false;
  reply.assign(reinterpret_cast<const char*>(bytes), 6);
  return true;
}

std::string Q612FWDownloader::ChangeRFReleaseVersion(const std::string& release) {
  const std::string hi = release.substr(0, std::min<std::size_t>(2, release.size()));
  const std::string lo = release.size() > 2 ? release.substr(2) : std::string();
  // The first two digits are the high byte: "0105" gives 1 * 256 + 5 = 261, shown as "261", while
  // "0007" becomes "007".
  const unsigned v = hexValue(hi) * 256 + hexValue(lo);
  char text[16];
  std::snprintf(text, sizeof text, v <= 9 ? "00%u" : v <= 99 ? "0%u" : "%u", v);
  return text;
}

// Returns false when the link cannot be opened or a query fails; what was read before the failing
// query stays in the outputs. The queries must keep their order, as the radio ones depend on the
// answers before them.
bool Q612FWDownloader::getCurrentVersion(std::string& model, std::string& version,
                                         std::string& rfClass, std::string& rfRelease) {
  std::lock_guard lock(_lock);
  model.clear();
  version.clear();
  rfClass.clear();
  rfRelease.clear();
  setConnectionMeterID(-1);
  if (!openWithRetry()) return false;
  openStat = true;
  if (!stream.connection()) {
    closeLink();
    // A meter that does not connect is no failure here: the caller gets true with empty texts and
    // the meter ID at -1.
    return true;
  }
  const auto failed = [&] {
    closeLink();
    return false;
  };
  std::string reply;
  if (!ask("G00000", reply)) return failed();
  static constexpr std::pair<const char*, std::int32_t> kModels[] = {
      {"G00003", 3},  {"G00002", 2},  {"G00010", 10}, {"G00011", 11},
      {"G00012", 12}, {"G00013", 13}, {"G00020", 20}};
  // A code that is not in the table leaves the model empty and the ID at -1, and the queries go
  // on.
  for (const auto& [code, id] : kModels) {
    if (reply == code) {
      model = modelNameOf(id);
      setConnectionMeterID(id);
      break;
    }
  }
  if (!ask("G00001", reply)) return failed();
  // The version is the last two characters, so "G00025" gives "25"; a reply of another kind leaves
  // it empty.
  if (reply[0] == 'G') version = reply.substr(4, 2);
  const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : 0; };
  {
    // Reset before asking, so a reply without "G" does not leave the former meter's value. The
    // lock is released before the exchange to keep readers on other threads from waiting for the
    // meter.
    std::lock_guard state(_stateLock);
    _RFmojyuru_umu = 0;
  }
  if (!ask("G00007", reply)) return failed();
  if (reply[0] == 'G') {
    std::lock_guard state(_stateLock);
    _RFmojyuru_umu = digit(reply[5]);
  }
  {
    std::lock_guard state(_stateLock);
    _Dennpa_Syubetu = 0;
  }
  if (!ask("G0000B", reply)) return failed();
  if (reply[0] == 'G') {
    std::lock_guard state(_stateLock);
    _Dennpa_Syubetu = digit(reply[5]);
  }
  // Needs both the ID and the radio flag read above: ID 20 counts as having a radio part when that
  // flag is 1.
  if (hasRadioPart()) {
    if (!ask("G00019", reply)) return failed();
    // Characters 3 and 5 form the class, so "G00102" gives "12".
    if (reply[0] == 'G') rfClass = {reply[3], reply[5]};
    if (!ask("G00009", reply)) return failed();
    if (reply[0] == 'G') rfRelease = ChangeRFReleaseVersion(reply.substr(2, 4));
  }
  closeLink();
  return true;
}

// Delivers the releases as the meter sends them: "G00105" gives "0105" here, where
// getCurrentVersion gives "261". It does not test for a radio part, so that is left to the caller.
// Without a connection it returns true with four empty texts.
bool Q612FWDownloader::getCurrentRFVersion_NoChange(std::string& appClass, std::string& appRelease,
                                                    std::string& loaderClass,
                                                    std::string& loaderRelease) {
  std::lock_guard lock(_lock);
  appClass.clear();
  appRelease.clear();
  loaderClass.clear();
  loaderRelease.clear();
  if (!ensureOpen()) return false;
  if (stream.connection()) {
    std::string reply;
    const struct {
      const char* command;
      std::string& out;
      bool release;
    } queries[] = {{"G00019", appClass, false},
                   {"G00009", appRelease, true},
                   {"G0001A", loaderClass, false},
                   {"G0000A", loaderRelease, true}};
    for (const auto& q : queries) {
      if (!ask(q.command, reply)) {
        closeLink();
        return false;
      }
      // A reply of another kind leaves this one text empty, and the remaining queries are still
      // sent.
      if (reply[0] != 'G') continue;
      q.out = q.release ? reply.substr(2, 4) : std::string{reply[3], reply[5]};
    }
  }
  closeLink();
  return true;
}

}  // namespace flasher
