// Puts the process under a locale whose decimal separator is a comma, for the length of a
// scope: the C library's locale (a German one; when none is installed, one is compiled
// into a temporary folder with localedef) and the C++ global locale (with a comma numpunct
// facet). Number texts of the meter must come out the same under it.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <string>

#include <unistd.h>

namespace metertest {

class CommaNumpunct : public std::numpunct<char> {
protected:
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

inline const char* installGermanCLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
    if (const char* r = std::setlocale(LC_ALL, name)) return r;
  static std::filesystem::path folder;
  if (folder.empty()) {
    folder =
        std::filesystem::temp_directory_path() / ("vkr-meter-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string cmd =
        "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return nullptr;
    ::setenv("LOCPATH", folder.c_str(), 1);
  }
  return std::setlocale(LC_ALL, "de_DE.UTF-8");
}

class DecimalCommaLocale {
public:
  explicit DecimalCommaLocale(bool active) : _active(active) {
    if (!_active) return;
    _savedC = std::setlocale(LC_ALL, nullptr);
    _savedCxx = std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
    const char* c = installGermanCLocale();
    // Without any German C locale the C++ facet still guards the streams.
    if (c) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%.1f", 2.5);
      EXPECT_STREQ(buf, "2,5") << "the C locale does not use a decimal comma";
    }
  }
  ~DecimalCommaLocale() {
    if (!_active) return;
    std::locale::global(_savedCxx);
    std::setlocale(LC_ALL, _savedC.c_str());
  }
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

private:
  bool _active;
  std::string _savedC;
  std::locale _savedCxx;
};

}  // namespace metertest
