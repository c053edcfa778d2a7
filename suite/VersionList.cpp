/*
 * Turns the text the update server sends into checked values, and decides from them and the
 * meter's facts what the update sheet says and whether it is offered. Both list parsers cut a body
 * into lines and then into comma fields, and drop entries they cannot use instead of failing the
 * whole list. In an update check the fetched list, or null after a failed fetch, goes to
 * makeUpdateTexts(), and the button and offer decisions then read its texts. The shape of those
 * texts, "---" included, is therefore part of the decision logic and not only display. Nothing is
 * kept between calls, so the functions can run on a worker thread.
 */
#include "suite/VersionList.h"

#include "suite/DownloadFailure.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

namespace suite {

namespace {

// The body split at LF with every CR of a line dropped. A trailing LF ends the last line.
std::vector<std::string> splitLines(std::string_view body) {
  // Blank lines are kept as empty strings, so an index in the result is the line's position in the
  // body, which parseFileList() records for the progress count. "a\r\n\nb" gives "a", "", "b"; an
  // empty body gives no lines.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    std::string line(body.substr(start, end - start));
    std::erase(line, '\r');
    lines.push_back(std::move(line));
    // Without a final LF, end is the body's size, so start passes it and the loop ends after this
    // last line.
    start = end + 1;
  }
  return lines;
}

// The result has at least one field, so callers may read field 0 unchecked: an empty line gives
// one empty field, and "a,,b" gives three. Quotes have no special meaning.
std::vector<std::string> splitFields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    // For the last field comma is npos; the count is then still larger than what remains, and
    // substr() cuts it to the end of the line.
    fields.emplace_back(line.substr(start, comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

bool isKnownKey(std::string_view key) {
  return std::find(kVersionListKeys.begin(), kVersionListKeys.end(), key) != kVersionListKeys.end();
}

// The first n characters, or all of them when the text is shorter.
std::string_view head(std::string_view text, std::size_t n) {
  return text.substr(0, n);
}

// Character i of a text, or nothing when it is shorter.
std::string charAt(std::string_view text, std::size_t i) {
  return i < text.size() ? std::string(1, text[i]) : std::string();
}

bool isHexDigit(char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// Characters 1 and 3 of a radio class, as the meter's class "0102" reads "12".
std::string radioClassText(std::string_view radioClass) {
  return charAt(radioClass, 1) + charAt(radioClass, 3);
}

struct RadioVersion {
  std::string classPart, releasePart;
};
// A radio entry's "class.release"; none unless the release is four hexadecimal digits.
std::optional<RadioVersion> usableRadioVersion(const VersionList* list, std::string_view key) {
  if (!list) return std::nullopt;
  const auto version = list->version(key);
  if (!version) return std::nullopt;
  // The first point divides the text: "12.0102" gives "12" and "0102", while "1.2.0102" leaves the
  // release "2.0102", which is refused for its length.
  const std::size_t point = version->find('.');
  if (point == std::string::npos || point == 0) return std::nullopt;
  RadioVersion parts{version->substr(0, point), version->substr(point + 1)};
  if (parts.releasePart.size() != 4 ||
      !std::all_of(parts.releasePart.begin(), parts.releasePart.end(), isHexDigit))
    return std::nullopt;
  return parts;
}

// Meter 20 counts only with the flag at exactly 1. makeUpdateTexts() tests it for 0 separately, so
// another value is neither the plain nor the radio case there.
bool withRadioModule(const MeterFacts& meter) {
  return hasRadioKeys(meter.meterID) || (meter.meterID == 20 && meter.rfModuleUmu == 1);
}

// yyyyMMdd as "yyyy/MM/dd"; 36 blanks when there is no such date.
std::string slashedDate(const std::optional<std::string>& ymd) {
  // Only the length is checked, not that the characters are digits. "20240305" gives "2024/03/05",
  // and characters after the eighth are dropped.
  if (!ymd || ymd->size() < 8) return std::string(36, ' ');
  return ymd->substr(0, 4) + "/" + ymd->substr(4, 2) + "/" + ymd->substr(6, 2);
}

// None for a shorter text, which the callers take as "no difference to report" rather than as a
// mismatch.
std::optional<std::string> twoCharacterBeginning(const std::string& text) {
  if (text.size() < 2) return std::nullopt;
  return text.substr(0, 2);
}

struct MeterKeys {
  int meterID;
  const char* mainKey;
  const char* targetMeter;
};
// Read in both directions, from ID to key or target meter and from target meter to ID, so IDs and
// target texts must each stay unique: a search stops at its first match. The main keys must also
// be in kVersionListKeys, or parse() drops their lines.
constexpr std::array<MeterKeys, 7> kMeterKeys = {{
    {2, "Q-612D_DR", "-Q612D_DR"},
    {3, "Q-612CINE", "-Q612CINE"},
    {10, "Q-314D", "-Q314D"},
    {11, "Q-314DR", "-Q314DR"},
    {12, "Q-314DR_EL", "-Q314DR_EL"},
    {13, "Q-314DR_PX", "-Q314DR_PX"},
    {20, "Q-905D", "-Q905D"},
}};

const MeterKeys* meterKeys(int meterID) {
  for (const MeterKeys& keys : kMeterKeys)
    if (keys.meterID == meterID) return &keys;
  return nullptr;
}

}  // namespace

// ----- version list -----

bool isSafeVersion(std::string_view version) {
  if (version.empty() || version.size() > kMaxVersionLength) return false;
  return std::all_of(version.begin(), version.end(), [](char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
           ch == '.' || ch == '_' || ch == '-';
  });
}

// Unusable lines are skipped before they reach the map, so a bad later line does not displace a
// good earlier one with the same key.
VersionList VersionList::parse(std::string_view body) {
  VersionList list;
  for (const std::string& line : splitLines(body)) {
    std::vector<std::string> fields = splitFields(line);
    if (fields.size() < 3 || !isKnownKey(fields[0]) || !isSafeVersion(fields[1])) continue;
    std::string date(head(fields[2], 8));
    // A date with other bytes is emptied but the entry stays, since its version is still usable.
    if (!std::all_of(date.begin(), date.end(), [](char ch) { return ch >= 0x20 && ch < 0x7f; }))
      date.clear();
    // Braced initializers are evaluated left to right, so the version is copied out of fields
    // before fields is moved away. Keep the members in this order.
    VersionEntry entry{fields[1], std::move(date), std::move(fields)};
    // Replaces an earlier entry, where insert() would keep it: "APLM,5.01,20240101" followed by
    // "APLM,5.02,20240201" leaves 5.02.
    list._entries.insert_or_assign(entry.fields[0], std::move(entry));
  }
  return list;
}

// Looser than VersionList::parse(): two fields are enough, and neither the key nor the version is
// checked. A line "KEY," gives an empty version, not none.
std::optional<std::string> lastListedVersion(std::string_view body, std::string_view key) {
  std::optional<std::string> version;
  for (const std::string& line : splitLines(body)) {
    std::vector<std::string> fields = splitFields(line);
    if (fields.size() >= 2 && fields[0] == key) version = std::move(fields[1]);
  }
  return version;
}

// The pointer leads into the map, so it is good only as long as the list lives and keeps that
// entry.
const VersionEntry* VersionList::find(std::string_view key) const {
  const auto it = _entries.find(key);
  return it == _entries.end() ? nullptr : &it->second;
}

std::optional<std::string> VersionList::version(std::string_view key) const {
  const VersionEntry* entry = find(key);
  if (!entry) return std::nullopt;
  return entry->version;
}

std::string serverURL(std::string_view baseURL, std::string_view path) {
  std::string url(baseURL);
  url += '/';
  url += path;
  return url;
}

std::string fillPathTemplate(std::string_view pathTemplate, std::string_view model,
                             std::string_view version) {
  // A single pass over the template: inserted text is not searched again, so a model or version
  // cannot bring in a further placeholder. A "<" that starts neither placeholder is copied as it
  // is.
  std::string path;
  for (std::size_t i = 0; i < pathTemplate.size();) {
    const std::string_view rest = pathTemplate.substr(i);
    if (rest.starts_with("<MODEL>")) {
      path += model;
      i += 7;
    } else if (rest.starts_with("<VERSION>")) {
      path += version;
      i += 9;
    } else {
      path += pathTemplate[i++];
    }
  }
  return path;
}

std::optional<VersionList> fetchVersionList(const VersionListSource& source,
                                            const std::atomic<bool>* cancel,
                                            platform::HttpResponse* error) {
  platform::HttpRequest request;
  request.url = serverURL(source.baseURL, source.versionConfirmURL);
  request.timeout = source.timeout;
  request.proxy = source.proxy;
  request.maxBodyBytes = kMaxListBytes;
  // The flag is the caller's and must outlive this call; setting it from another thread cuts the
  // request short.
  request.cancel = cancel;
  platform::HttpResponse response = platform::httpGet(request);
  if (!response.ok()) {
    std::fprintf(stderr, "error!!! - %s\n", consoleText(platform::describe(response)).c_str());
    if (error) *error = std::move(response);
    return std::nullopt;
  }
  const std::string body = response.text();
  std::fprintf(stderr, "%s\n", consoleLines(body).c_str());
  // A reply without one usable line still gives a list, an empty one. None is kept for a failed
  // request.
  return VersionList::parse(body);
}

// ----- file list -----

bool isPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char ch) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control characters, refusing UTF-8 names.
    const auto byte = static_cast<unsigned char>(ch);
    return ch == '/' || byte < 0x20 || byte == 0x7f;
  });
}

std::optional<FileList> parseFileList(std::string_view body) {
  const std::vector<std::string> lines = splitLines(body);
  if (lines.size() < 2) return std::nullopt;
  FileList list;
  list.folder = lines[1];
  list.lineCount = lines.size();
  bool inFiles = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!inFiles) {
      inFiles = line == "[Files]";
      continue;
    }
    if (line == "[Status]") {
      list.statusLine = i;
      break;
    }
    const std::vector<std::string> fields = splitFields(line);
    // Blank and one-field lines are no entries, so they are not counted as refused either.
    if (fields.size() < 2) continue;
    if (isPlainFileName(fields[1])) {
      list.files.push_back(fields[1]);
      // Kept in step with files: the same index in both vectors means the same entry.
      list.fileLines.push_back(i);
    } else {
      ++list.refusedNames;
    }
  }
  return list;
}

// ----- meters -----

std::optional<std::string> mainKeyForMeterID(int meterID) {
  if (const MeterKeys* keys = meterKeys(meterID)) return keys->mainKey;
  return std::nullopt;
}

bool hasRadioKeys(int meterID) {
  return meterID >= 11 && meterID <= 13;
}

std::optional<std::string> targetMeterForMeterID(int meterID) {
  if (const MeterKeys* keys = meterKeys(meterID)) return keys->targetMeter;
  return std::nullopt;
}

int meterIDForTargetMeter(std::string_view targetMeter) {
  for (const MeterKeys& keys : kMeterKeys)
    if (targetMeter == keys.targetMeter) return keys.meterID;
  return -1;
}

std::string ChangeRFReleaseVersion(std::string_view release) {
  if (release.size() != 4 || !std::all_of(release.begin(), release.end(), isHexDigit)) return "***";
  // The conversions need no error check, as both pairs are known to be hexadecimal digits. "0A1F"
  // gives 10 and 31, so 2591.
  unsigned high = 0, low = 0;
  std::from_chars(release.data(), release.data() + 2, high, 16);
  std::from_chars(release.data() + 2, release.data() + 4, low, 16);
  const unsigned value = high * 256 + low;
  std::string text = std::to_string(value);
  if (text.size() < 3) text.insert(0, 3 - text.size(), '0');
  return text;
}

UpdateTexts makeUpdateTexts(const MeterFacts& meter, const VersionList* list,
                            const std::string& currentVkr,
                            const std::optional<std::string>& vkrUpdateDate) {
  UpdateTexts texts;
  const int id = meter.meterID;
  const bool connected = id != -1;
  const bool radio = withRadioModule(meter);

  // Current firmware.
  if (!connected) {
    texts.currentFirmware = kUnknownVersion;
  } else if (meter.modelType == 1 || id == 10 || (id == 20 && meter.rfModuleUmu == 0)) {
    // This case comes before the radio one, so a meter with modelType 1 shows its bare version
    // even when its ID has a radio module.
    texts.currentFirmware = meter.firmwareVersion.empty() ? kUnknownVersion : meter.firmwareVersion;
  } else if (radio) {
    // Firmware "12" with class "0102" and release "0102" reads "12_12.258".
    texts.currentFirmware = meter.firmwareVersion + "_" + radioClassText(meter.rfFirmClass) + "." +
                            ChangeRFReleaseVersion(meter.rfFirmRelease);
  } else {
    texts.currentFirmware = kUnknownVersion;
  }

  // New firmware.
  const auto mainKey = mainKeyForMeterID(id);
  const auto mainVersion = list && mainKey ? list->version(*mainKey) : std::nullopt;
  if (!connected || !mainVersion) {
    texts.newFirmware = kUnknownVersion;
  } else if (id == 11) {
    // Only meter 11 gets its new radio version from the list. The other radio meters get the
    // placeholder below, which shouldOfferUpdate() has to allow for.
    const auto radioApp = usableRadioVersion(list, kRadioApplicationKey);
    texts.newFirmware =
        *mainVersion + "_" +
        (radioApp ? radioApp->classPart + "." + ChangeRFReleaseVersion(radioApp->releasePart)
                  : std::string("**.***"));
  } else if (radio) {
    texts.newFirmware = *mainVersion + "_**.***";
  } else {
    texts.newFirmware = *mainVersion;
  }

  // Radio loader.
  if (connected && radio && !(meter.rfLoaderClass.empty() && meter.rfLoaderRelease.empty()))
    texts.currentRFLoader = radioClassText(meter.rfLoaderClass) + "." + meter.rfLoaderRelease;
  else
    texts.currentRFLoader = kUnknownVersion;
  if (id == 20) {
    texts.newRFLoader = kUnknownVersion;
  } else if (hasRadioKeys(id)) {
    // The listed version is taken whole, with its release still in hexadecimal, because
    // currentRFLoader is built the same way and the two are compared as texts. For IDs without a
    // radio module newRFLoader stays none.
    texts.newRFLoader = usableRadioVersion(list, kRadioLoaderKey) ? list->version(kRadioLoaderKey)
                                                                  : kUnknownVersion;
  }

  // Three outcomes: empty without a meter, blanks for a meter without a usable date, otherwise the
  // date with slashes.
  texts.firmwareUpdateDate =
      connected
          ? slashedDate(meter.romMakeYmd.empty() ? std::nullopt : std::optional(meter.romMakeYmd))
          : std::string();
  texts.currentVkr = currentVkr;
  const auto newVkr = list ? list->version(kApplicationKey) : std::nullopt;
  texts.newVkr = newVkr ? *newVkr : kUnknownVersion;
  texts.vkrUpdateDate = slashedDate(vkrUpdateDate);
  return texts;
}

double leadingNumber(const std::optional<std::string>& text) {
  if (!text) return 0;
  const char* begin = text->data();
  const char* end = begin + text->size();
  const char* digits = begin;
  while (digits < end && *digits >= '0' && *digits <= '9') ++digits;
  if (digits == begin) return 0;
  double value = 0;
  // Plain digits, optionally a point and more digits; never an exponent or a sign.
  if (digits < end && *digits == '.') {
    const char* fraction = digits + 1;
    while (fraction < end && *fraction >= '0' && *fraction <= '9') ++fraction;
    // A point with no digit after it is left out, so "5." reads as 5; "5.02.1" stops at the second
    // point and reads as 5.02.
    if (fraction > digits + 1) digits = fraction;
  }
  // Zero also stands for "no number", which shouldOfferUpdate() relies on to recognise an unknown
  // version.
  if (std::from_chars(begin, digits, value, std::chars_format::fixed).ec != std::errc()) return 0;
  return value;
}

bool isFirmWareUpdate(const MeterFacts& meter, const UpdateTexts& texts, const VersionList* list) {
  const std::string& f = texts.currentFirmware;
  const std::string& n = texts.newFirmware;
  if (n == kUnknownVersion) return false;
  const auto fBegin = twoCharacterBeginning(f), nBegin = twoCharacterBeginning(n);
  const bool beginningsDiffer = fBegin && nBegin && *fBegin != *nBegin;
  if (meter.meterID == 11) {
    const auto listed = [&](const char* key) {
      return list ? list->version(key) : std::optional<std::string>();
    };
    // Built from the raw release, not from the sheet's text, where it is already decimal: class
    // "0102" and release "0102" give "12.0102", the form the list uses.
    const std::string meterApp = radioClassText(meter.rfFirmClass) + "." + meter.rfFirmRelease;
    const std::string meterLoader =
        radioClassText(meter.rfLoaderClass) + "." + meter.rfLoaderRelease;
    // A key missing from the list gives none, which is unequal to any text and so counts as a
    // difference.
    return beginningsDiffer || listed(kRadioApplicationKey) != meterApp ||
           listed(kRadioLoaderKey) != meterLoader;
  }
  return beginningsDiffer && meter.meterID != -1;
}

bool isVKRUpdate(const UpdateTexts& texts) {
  // An unlisted version is "---" and reads as 0, so it is never the greater one.
  return leadingNumber(texts.newVkr) > leadingNumber(texts.currentVkr);
}

bool shouldOfferUpdate(const UpdateDecisionInputs& inputs, const UpdateTexts& texts) {
  // A check from the menu shows the sheet whatever was found, even after a failed fetch.
  if (inputs.userAsked) return true;
  const double aa = leadingNumber(texts.currentVkr), ab = leadingNumber(texts.newVkr);
  // Guards the firmware comparison too: after a failed fetch the new version reads as 0, and a
  // check nobody asked for stays silent.
  if (aa == 0 || ab == 0) return false;
  if (inputs.firmwareNotification) {
    const double fa = leadingNumber(texts.currentFirmware), fb = leadingNumber(texts.newFirmware);
    const int id = inputs.meterID;
    if (id == 11) {
      if (fa != fb || texts.currentFirmware != texts.newFirmware ||
          std::optional(texts.currentRFLoader) != texts.newRFLoader)
        return true;
    } else if (id == 12 || id == 13 || (id == 20 && inputs.rfModuleUmu == 1)) {
      // The new text of these meters can end in "_**.***", so comparing whole texts would report a
      // difference every time. "12_12.258" against "12_**.***" agrees in number and in the first
      // two characters, so it makes no offer.
      const auto fBegin = twoCharacterBeginning(texts.currentFirmware);
      const auto nBegin = twoCharacterBeginning(texts.newFirmware);
      if (fBegin && nBegin && (fa != fb || *fBegin != *nBegin)) return true;
    } else if (fa != fb) {
      return true;
    }
  }
  // Reached when the firmware gave no reason or its notification is off; the application's own
  // version then decides, and only a higher one counts.
  return inputs.vkrNotification && ab > aa;
}

}  // namespace suite
