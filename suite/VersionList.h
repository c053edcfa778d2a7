// The two text files the update server serves to the whole suite, and what Velmora decides
// from them.
//
// Version list "check_version.txt": lines split at LF, every CR dropped, each line three
// comma-separated fields: key, version, release date (its first 8 characters are yyyyMMdd,
// anything after them is ignored; further fields are ignored too). The last line of a key
// wins, for every program that reads the list. Server text is outside input: a line with
// fewer than three fields, or whose version is not 1 to kMaxVersionLength characters of
// [0-9A-Za-z._-], is treated as absent, so what a program later cuts, compares or puts into
// an address or a hand-over key is always of that form.
//
// File list "file_list.txt": the second line names the server folder; the lines after
// "[Files]" up to "[Status]" (or the end) name one file each in their second field. Only
// plain file names are taken, since each becomes a path in the download folder.
#pragma once

#include "platform/HttpClient.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace suite {

// ----- version list -----

inline constexpr std::array<const char*, 14> kVersionListKeys = {
    "Q-612D_DR", "Q-612CINE", "Q-314D", "Q-314DR",  "Q-314DR_EL", "Q-314DR_PX", "Q-314RFA",
    "Q-314RFL",  "Q-314RFU",  "Q-905D", "Q-905RFA", "Q-905RFL",   "Q-905RFU",   "APLM"};
inline constexpr const char* kApplicationKey = "APLM";
inline constexpr const char* kRadioApplicationKey = "Q-314RFA";
inline constexpr const char* kRadioLoaderKey = "Q-314RFL";
inline constexpr const char* kRadioLoaderUpdaterKey = "Q-314RFU";

// Longest version taken from the server; real ones are a handful of characters.
inline constexpr std::size_t kMaxVersionLength = 32;
// Largest version list or file list read; real ones are a few hundred bytes.
inline constexpr std::size_t kMaxListBytes = 64 * 1024;

// 1 to kMaxVersionLength characters, each of [0-9A-Za-z._-].
bool isSafeVersion(std::string_view version);

struct VersionEntry {
  std::string version;  // field 1, unchanged (and safe)
  std::string date;     // the first 8 characters of field 2, all of it when shorter; empty
                        // when they are not printable ASCII
  std::vector<std::string> fields;  // every field of the line
};

class VersionList {
public:
  static VersionList parse(std::string_view body);

  // The entry of a key, none when the list has no usable line for it.
  const VersionEntry* find(std::string_view key) const;
  std::optional<std::string> version(std::string_view key) const;
  bool empty() const { return _entries.empty(); }

private:
  std::map<std::string, VersionEntry, std::less<>> _entries;
};

// What Velflash reads of a version list: the version (field 1) of the last line whose key
// (field 0) is the given one and that has a second field; the line's other fields are not
// read. None when no line has both. The version is taken as it stands: whoever puts it into
// an address or a path checks it first (isSafeVersion).
std::optional<std::string> lastListedVersion(std::string_view body, std::string_view key);

// Where the list lives and how to reach it; the caller reads the settings.
struct VersionListSource {
  std::string baseURL;            // BaseURL
  std::string versionConfirmURL;  // VersionConfirmURL
  platform::HttpProxy proxy;
  std::chrono::milliseconds timeout = platform::HttpRequest::kVersionListTimeout;
};

// BaseURL "/" path, as every request of the suite forms its address.
std::string serverURL(std::string_view baseURL, std::string_view path);

// A path template with every "<MODEL>" replaced by the model key and every "<VERSION>" by
// the version (both from the version list, so of the safe alphabet).
std::string fillPathTemplate(std::string_view pathTemplate, std::string_view model,
                             std::string_view version);

// Fetches and parses the list on the calling thread (never the GUI thread). A failed request
// or a reply that is not 2xx gives none and the console line "error!!! - " with the reason;
// the error is also left in *error when given.
std::optional<VersionList> fetchVersionList(const VersionListSource& source,
                                            const std::atomic<bool>* cancel = nullptr,
                                            platform::HttpResponse* error = nullptr);

// The version list's file name on the server; the list's address ends in it.
inline constexpr const char* kVersionListFileName = "check_version.txt";

// ----- file list -----

inline constexpr const char* kFileListFileName = "file_list.txt";

struct FileList {
  std::string folder;              // line 1: the server folder of the files
  std::vector<std::string> files;  // the plain file names of the entries, in order
  std::size_t refusedNames = 0;    // entries whose name was not a plain file name
  // The downloads' progress counts the list's lines: the line index of each file, the number
  // of lines and the index of the "[Status]" line that ended the list, if one did.
  std::vector<std::size_t> fileLines;
  std::size_t lineCount = 0;
  std::optional<std::size_t> statusLine;
};

// Not empty, not "." or "..", no "/", no control characters.
bool isPlainFileName(std::string_view name);
// None for a body of fewer than two lines (a trailing line feed ends a line, it does not
// start one).
std::optional<FileList> parseFileList(std::string_view body);

// ----- meters, the update texts and the decision -----

// The version-list key of a meter's main firmware; none for a meter ID without one.
std::optional<std::string> mainKeyForMeterID(int meterID);
// Meters with the Q-314 radio module: IDs 11 to 13.
bool hasRadioKeys(int meterID);
// "-Q612D_DR" for 2 ... "-Q905D" for 20; none for other IDs. And back: -1 for other texts.
std::optional<std::string> targetMeterForMeterID(int meterID);
int meterIDForTargetMeter(std::string_view targetMeter);

// The meter facts of the update copy of the meter image, gathered on the GUI thread.
struct MeterFacts {
  int meterID = -1;  // -1: no meter
  int modelType = 0;
  int rfModuleUmu = 0;                         // radio-module flag
  std::string firmwareVersion;                 // two characters
  std::string romMakeYmd;                      // yyyyMMdd
  std::string rfFirmClass, rfLoaderClass;      // four characters each
  std::string rfFirmRelease, rfLoaderRelease;  // four hexadecimal digits each
};

// "---": not known.
inline constexpr const char* kUnknownVersion = "---";

// A radio release HHLL as HH x 256 + LL in decimal, at least three digits: 0102 "258",
// 0010 "016", 0009 "009". Anything but four hexadecimal digits gives "***".
std::string ChangeRFReleaseVersion(std::string_view release);

// The version texts of the update sheet. Absent (none) only where the sheet has no text.
struct UpdateTexts {
  std::string currentFirmware, newFirmware;
  std::string currentRFLoader;
  std::optional<std::string> newRFLoader;
  std::string firmwareUpdateDate;
  std::string currentVkr, newVkr;
  std::string vkrUpdateDate;
};

// currentVkr: the running application's bundle version; vkrUpdateDate: the setting
// VkrSoftwareUpdateDate (yyyyMMdd) when there is one. list: none when the fetch failed.
UpdateTexts makeUpdateTexts(const MeterFacts& meter, const VersionList* list,
                            const std::string& currentVkr,
                            const std::optional<std::string>& vkrUpdateDate);

// The leading decimal number of a text: "5.02" 5.02, "12_01.258" 12, "---" and none 0.
double leadingNumber(const std::optional<std::string>& text);

// Whether the sheet's firmware button and application button are enabled.
bool isFirmWareUpdate(const MeterFacts& meter, const UpdateTexts& texts, const VersionList* list);
bool isVKRUpdate(const UpdateTexts& texts);

// Whether a finished check offers the update sheet. All inputs are taken on the GUI thread
// before the check's worker runs.
struct UpdateDecisionInputs {
  bool userAsked = false;             // the check came from the menu
  bool firmwareNotification = false;  // FirmwareUpdateNotificationSettings
  bool vkrNotification = false;       // VkrUpdateNotificationSettings
  int meterID = -1;
  int rfModuleUmu = 0;
};
bool shouldOfferUpdate(const UpdateDecisionInputs& inputs, const UpdateTexts& texts);

}  // namespace suite
