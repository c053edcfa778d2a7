// Velflash's meter-side worker: writes firmware line files (".dlf") into the meter line by
// line, one command and one six-character reply per line, with an erase step, a program-mode
// step and a completion step between, and identifies the meter and reads its versions.
//
// All meter traffic goes through the command layer; one lock serialises the writers and the
// queries on the one meter link. Pauses go through the clock handed in (the command layer's
// pause between sending and reading must be wired to the same clock).
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "flasher/FlashClock.h"

class deviceDataStream;
class deviceProgressIndicator;
namespace platform {
class Alert;
}

namespace flasher {

// Pauses and limits of the write protocol. Tests may shorten them; the defaults are the
// meter's.
struct WriteTiming {
  double beforeErase = 1.0;
  double eraseReply = 0.4;
  double erasePoll = 0.05;
  double completionReply = 0.4;
  int pollLimit = 1000;
};

class Q612FWDownloader {
public:
  // A line longer than this makes the file unreadable as firmware: no writer variant sends
  // such a line, and the read keeps a bound on what one line may hold. Ours to choose.
  static constexpr std::size_t kMaxLineLength = 4096;

  Q612FWDownloader(deviceDataStream& stream, Clock& clock, platform::Alert& alert,
                   WriteTiming timing = {});
  Q612FWDownloader(const Q612FWDownloader&) = delete;
  Q612FWDownloader& operator=(const Q612FWDownloader&) = delete;

  // ---- Line files ----
  // Appends each whole line of the file, its trailing CR and LF removed, to the buffer. NO
  // when the file cannot be opened or read, or holds a byte outside 7-bit ASCII, a NUL byte
  // or a line longer than kMaxLineLength; the buffer is then left as it was.
  static bool loadFormFile(const std::string& path, std::vector<std::string>& buffer);
  // Removes the trailing CR and LF characters, but never the line's first character.
  static void chop(std::string& line);

  // ---- Writers: YES when the whole file was sent and every tested reply was right ----
  bool downloadFirmwareForQ612(const std::string& path);
  bool downloadFirmwareForQ314(const std::string& path);
  bool downloadFirmwareForQ314DR_RFApp(const std::string& path);
  bool downloadFirmwareForQ314DR_RFLoader(const std::string& path);
  bool downloadFirmwareForQ314DR_RFLoaderUpdater(const std::string& path);
  // Ends a write without main firmware: only "H00000".
  bool OnlyShutDown();

  std::optional<std::string> getLastError() const;
  std::uint32_t getLastErrorAddress() const;
  void clearLastError();
  void setLastError(const std::string& messageID);
  void setLastErrorWithAddress(const std::string& messageID, std::uint32_t address);

  // ---- Progress, 0 to 1000: the first 100 for the erase, the rest for the lines ----
  // Not owned; its calls come on the writer's thread (the window hops to its own).
  void setProgressBar(deviceProgressIndicator* progressBar);
  void initProgress();
  void setErazeProgress(int polls);
  void setProgress(double done, double total);
  // The value this object last showed on the bar.
  double progressValue() const;

  // ---- Identification and versions ----
  // Is a meter attached; more than one shows the two-meter warning and still answers YES.
  bool driverCheck();
  bool getCurrentVersion(std::string& model, std::string& version, std::string& rfClass,
                         std::string& rfRelease);
  bool getCurrentRFVersion_NoChange(std::string& appClass, std::string& appRelease,
                                    std::string& loaderClass, std::string& loaderRelease);
  // A four-digit hexadecimal release as decimal text of at least three digits.
  static std::string ChangeRFReleaseVersion(const std::string& release);
  // 1 for IDs 2 and 3, 2 for 10 to 13, 3 for 20, else 0.
  std::int32_t getConnectionModelType() const;
  static std::int32_t connectionModelTypeOf(std::int32_t meterID);
  // The model name of a meter ID ("Q-612D/DR", ...); empty for an unknown one.
  static std::string modelNameOf(std::int32_t meterID);
  std::int32_t getConnectionMeterID() const;
  void setConnectionMeterID(std::int32_t meterID);
  std::int32_t getRFmojyuru_umu() const;
  std::int32_t getDennpa_Syubetu() const;
  // The connected meter has a radio part: ID 11 to 13, or 20 with the radio module.
  bool hasRadioPart() const;
  bool driverOpen();
  void driverClose();

private:
  enum class ProgramAccept { OnlyAccepted, AllButRefused };
  struct Variant {
    const char* programLine;
    ProgramAccept accept;
    const char* errorID;
    bool endCommand;
  };
  struct BadComm {
    std::string reason;
  };

  bool write(const std::string& path, const Variant& variant);
  void handleLine(const std::string& line, const Variant& variant, double& done, double total);
  [[noreturn]] void fail(const Variant& variant);
  // Opens the link with one close-and-reopen retry (lock held).
  bool openWithRetry();
  // The same unless the link is already open; openStat tells which (lock held).
  bool ensureOpen();
  void closeLink();
  void sendEnd();
  // One "G" exchange; the six reply characters.
  bool ask(const char* command, std::string& reply);
  void show(double value);

  deviceDataStream& stream;
  Clock& _clock;
  platform::Alert& _alert;
  WriteTiming _timing;

  // Held by every writer and query from its first to its last step.
  mutable std::mutex _lock;
  bool openStat = false;  // with _lock

  mutable std::mutex _stateLock;  // the fields below, read from the window's thread too
  std::optional<std::string> _lastError;
  std::uint32_t _lastErrorAddress = 0;
  std::int32_t _connectionMeterID = -1;
  std::int32_t _RFmojyuru_umu = 0;
  std::int32_t _Dennpa_Syubetu = 0;
  deviceProgressIndicator* _progressBar = nullptr;
  double _erazeProgValue = 0;
  double _shownValue = 0;
};

}  // namespace flasher
