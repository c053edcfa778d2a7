// Any bytes as Velflash's own preferences domain at its start, when it reads the task
// Velmora handed over. The task read is the keys' text as they stand (the boot mode only for
// "-vkrboot", the requested meter ID only for one of the seven meter names), and afterwards
// the domain holds the seven keys blank and every other key as it was.
#include "FuzzSupport.h"
#include "flasher/MainController.h"
#include "platform/Preferences.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using Dictionary = platform::Preferences::Dictionary;

constexpr const char* kDomain = "VKRVelflash";
constexpr const char* kKeys[] = {"BootMode",
                                 "TargetMeter",
                                 "NewVersion",
                                 "NewDate",
                                 "RFfarmNewVersion",
                                 "RFloaderNewVersion",
                                 "RFloaderUpdaterNewVersion"};

std::string textOf(const Dictionary& domain, const char* key) {
  const auto it = domain.find(key);
  return it != domain.end() && it->second.is_string() ? it->second.get<std::string>() : "";
}

int requestedMeterID(const std::string& target) {
  static const std::pair<const char*, int> kTargets[] = {
      {"-Q612D_DR", 2},   {"-Q612CINE", 3},   {"-Q314D", 10}, {"-Q314DR", 11},
      {"-Q314DR_EL", 12}, {"-Q314DR_PX", 13}, {"-Q905D", 20}};
  for (const auto& [name, id] : kTargets)
    if (target == name) return id;
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz_support::RunFolder folder("vkr-handover-fuzz");
  const fs::path& root = folder.path();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root, ec)) fs::remove_all(entry.path(), ec);
  platform::Preferences velflash(kDomain, root);
  {
    std::ofstream out(velflash.pathForDomain(kDomain), std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The domain as another program reads it from the same file.
  const Dictionary before = platform::Preferences("other", root).persistentDomainForName(kDomain);

  const flasher::HandOver task = flasher::readHandOver(velflash);
  if (task.isVKRBoot != (textOf(before, "BootMode") == "-vkrboot")) std::abort();
  if (task.nRequestMeterID != requestedMeterID(textOf(before, "TargetMeter"))) std::abort();
  if (task.strNewVersion != textOf(before, "NewVersion") ||
      task.strNewDate != textOf(before, "NewDate") ||
      task.strRFfarmNewVersion != textOf(before, "RFfarmNewVersion") ||
      task.strRFloaderNewVersion != textOf(before, "RFloaderNewVersion") ||
      task.strRFloaderUpdaterNewVersion != textOf(before, "RFloaderUpdaterNewVersion"))
    std::abort();

  Dictionary expected = before;
  for (const char* key : kKeys) expected[key] = std::string();
  const Dictionary after = platform::Preferences("other", root).persistentDomainForName(kDomain);
  if (after != expected) std::abort();
  return 0;
}
