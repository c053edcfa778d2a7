/*
 * Decides whether a chosen set of firmware files fits a meter model, and reads and formats the
 * version details kept beside a line file. The model check looks only at file names, without
 * regard to ASCII case, and answers an empty string for a fit or "50103" for a refusal. Version
 * details come from the companion .ver file, and the functions share no mutable state.
 */
#include "flasher/FirmwareSetup.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "flasher/Q612FWDownloader.h"

namespace flasher {

namespace {

// ASCII folding only: file names are compared without regard to case, whatever the locale.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string nameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

bool startsWith(const std::string& path, std::string_view code) {
  const auto name = nameOf(path);
  return name.size() >= code.size() &&
         sameIgnoringCase(std::string_view(name).substr(0, code.size()), code);
}

bool endsWith(const std::string& path, std::string_view ending) {
  const auto name = nameOf(path);
  return name.size() >= ending.size() &&
         sameIgnoringCase(std::string_view(name).substr(name.size() - ending.size()), ending);
}

// An empty result stands for no path, a failed load or fewer than three lines, so a caller that
// finds it non-empty may index 0 to 2.
std::vector<std::string> companionLines(const std::string& lineFile) {
  std::vector<std::string> lines;
  if (lineFile.empty() || !Q612FWDownloader::loadFormFile(companionPath(lineFile), lines) ||
      lines.size() < 3)
    return {};
  return lines;
}

}  // namespace

// std::string::substr throws when the start is past the end; here such a start gives an empty
// string.
std::string cut(const std::string& text, std::size_t from, std::size_t count) {
  return from >= text.size() ? std::string() : text.substr(from, count);
}

// A loader goes only with its updater, and the pair only with an application file; the main file
// plays no part.
bool setupCombinationAccepted(const FirmwarePaths& p) {
  if (p.loaderUpdater.empty() && p.loader.empty()) return true;
  return !p.loaderUpdater.empty() && !p.loader.empty() && !p.application.empty();
}

std::string checkModelFor(const std::string& model, bool hasRadioPart, const FirmwarePaths& p,
                          const std::string& newVersion) {
  static constexpr const char* kNoFit = "50103";
  if (model.empty()) return kNoFit;
  // Without a radio part the main file is required; with one, any of the four files is enough to
  // pass on to the name checks.
  if (!hasRadioPart && p.main.empty()) return kNoFit;
  if (hasRadioPart && p.main.empty() && p.application.empty() && p.loader.empty() &&
      p.loaderUpdater.empty())
    return kNoFit;
  const auto mainFits = [&](std::string_view code) {
    return p.main.empty() || startsWith(p.main, code);
  };
  if (model == "Q-612CINE") return mainFits("MW736402") ? "" : kNoFit;
  if (model == "Q-612D/DR") return mainFits("MW20") ? "" : kNoFit;
  if (model == "Q-314D") return mainFits("MS20") ? "" : kNoFit;
  if (model == "Q-905D") return mainFits("MV20") ? "" : kNoFit;
  if (model == "Q-314DR" || model == "Q-314DR-EL" || model == "Q-314DR-PX") {
    // The main file's name matters here only when newVersion is non-empty; the radio files are
    // checked either way.
    if (!newVersion.empty() && !mainFits("MS20")) return kNoFit;
    const auto radioFits = [&](const std::string& path, std::string_view ending) {
      // The radio files share one prefix, so the ending tells them apart: a name that starts with
      // MS20 and ends in L.dlf fits only as the loader.
      return path.empty() || (startsWith(path, "MS20") && endsWith(path, ending));
    };
    if (!radioFits(p.application, "A.dlf") || !radioFits(p.loader, "L.dlf") ||
        !radioFits(p.loaderUpdater, "U.dlf"))
      return kNoFit;
    return "";
  }
  return kNoFit;
}

std::string companionPath(const std::string& lineFile) {
  return std::filesystem::path(lineFile).replace_extension(".ver").string();
}

MainVersionFile readMainVersionFile(const std::string& lineFile) {
  MainVersionFile v;
  const auto lines = companionLines(lineFile);
  if (lines.empty()) return v;
  v.version = lines[0];
  v.date = lines[2];
  v.hasVersion = !lines[0].empty();
  return v;
}

RadioVersionFile readRadioVersionFile(const std::string& lineFile) {
  RadioVersionFile v;
  const auto lines = companionLines(lineFile);
  if (lines.empty()) return v;
  v.versionClass = lines[0];
  v.release = lines[1];
  v.date = lines[2];
  return v;
}

std::string plainDate(int year, int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", year, month, day);
  return text;
}

// Reformats only a real calendar date of eight digits and returns other non-empty text unchanged:
// 20240229 is formatted, while 20230229 comes back as it is. Without a formatter, plainDate gives
// 2024/02/29.
std::string getVDate(const std::string& t, const DateFormatter& format) {
  if (t.empty()) return kNoVersionDate;
  if (t.size() != 8) return t;
  // The digits are confirmed first because std::stoi throws on text without a number and accepts
  // leading spaces and signs.
  for (char c : t)
    if (c < '0' || c > '9') return t;
  const int year = std::stoi(t.substr(0, 4)), month = std::stoi(t.substr(4, 2)),
            day = std::stoi(t.substr(6, 2));
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return t;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return t;
  return format ? format(year, month, day) : plainDate(year, month, day);
}

}  // namespace flasher
