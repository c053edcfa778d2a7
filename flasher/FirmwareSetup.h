// The rules of a manual write's set-up, without a window: which combination of line files
// the sheet accepts, whether the chosen files fit the connected meter by their names, the
// version companion files (".ver") beside them, and the display of their dates.
#pragma once

#include <functional>
#include <string>

namespace flasher {

struct FirmwarePaths {
  std::string main;           // _firmwareFilePath
  std::string application;    // _RFfirmwareFilePath
  std::string loader;         // _RFLoaderFilePath
  std::string loaderUpdater;  // _RFLoaderUpdateFilePath
};

// The loader updater and loader both empty, or the loader updater, loader and application
// all set.
bool setupCombinationAccepted(const FirmwarePaths& paths);

// "" when the files fit the meter by their names, else "50103". hasRadioPart: the meter's
// radio part (Q-314DR family, or a Q-905D with its module). newVersion: what the main file's
// companion gave; the main file of a Q-314DR model is name-tested only with one.
std::string checkModelFor(const std::string& model, bool hasRadioPart, const FirmwarePaths& paths,
                          const std::string& newVersion);

// What a companion file gives; all empty when it is missing or has fewer than three lines.
struct MainVersionFile {
  std::string version, date;
  bool hasVersion = false;  // NewVerLength
};
struct RadioVersionFile {
  std::string versionClass, release, date;
};
// The companion of a line file: the same path with ".ver" in place of its extension.
std::string companionPath(const std::string& lineFile);
MainVersionFile readMainVersionFile(const std::string& lineFile);
RadioVersionFile readRadioVersionFile(const std::string& lineFile);

// Formats a valid date (year, month 1-12, day) in the user's medium style.
using DateFormatter = std::function<std::string(int year, int month, int day)>;
// The date of no date: what getVDate gives for an empty one, and what the end display tests for.
inline constexpr const char* kNoVersionDate = "1970/01/01";
// "" gives kNoVersionDate; "yyyyMMdd" the formatter's text; anything else stands as given.
std::string getVDate(const std::string& yyyymmdd, const DateFormatter& format);
// "yyyy/MM/dd": the core's own style, for a program without a locale.
std::string plainDate(int year, int month, int day);

// The characters of a text from `from` on, at most `count` of them; "" past its end. Every
// cut of an outside text goes through it.
std::string cut(const std::string& text, std::size_t from, std::size_t count = std::string::npos);

}  // namespace flasher
