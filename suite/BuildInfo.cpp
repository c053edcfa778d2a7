#include "suite/BuildInfo.h"

#include "platform/Bundle.h"

#include <fstream>

namespace suite {

namespace {

// The manifest's lines before the file entries are few and short; no more is read.
constexpr int kManifestHeadLines = 16;

}  // namespace

std::string releaseOfManifest(const std::filesystem::path& bundle) {
  std::ifstream in(bundle / "_signature" / "manifest");
  std::string line;
  for (int i = 0; i < kManifestHeadLines && std::getline(in, line); ++i) {
    constexpr std::string_view kVersion = "version ";
    if (line.compare(0, kVersion.size(), kVersion) == 0) {
      std::string version = line.substr(kVersion.size());
      const bool plain = !version.empty() && version.size() <= 32 &&
                         version.find_first_not_of("0123456789.") == std::string::npos;
      return plain ? version : std::string();
    }
  }
  return {};
}

namespace {

std::string thisRelease() {
#ifdef VELMORA_TEST_HOOKS
  // Test builds only: an end-to-end test makes a bundle of another release from this build.
  if (const auto file = platform::Bundle::resource("TestVersion")) {
    std::ifstream in(*file);
    std::string version;
    if (std::getline(in, version) && !version.empty()) return version;
  }
#endif
  // The release the bundle was signed as; a build without a signature is the release the
  // build was made as.
  if (std::string signed_ = releaseOfManifest(platform::Bundle::mainFolder()); !signed_.empty())
    return signed_;
  return VELMORA_VERSION;
}

}  // namespace

const std::string& buildVersion() {
  static const std::string version = thisRelease();
  return version;
}

const std::string& buildDate() {
  static const std::string date = VELMORA_BUILD_DATE;
  return date;
}

}  // namespace suite
