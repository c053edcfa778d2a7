// The main window's library list for a folder of 10,000 profiles: every file is listed, its
// name checked, and read for its version (the list shows only version-3 profiles). Paired
// with a plain loop that only reads the same files' bytes, the least any list of them costs.
//
//   bench_library_list [--folder=PATH] [benchmark options]
//       the profiles are written into PATH (default in $TMPDIR or /tmp) when it does not
//       hold them yet.
#include "app/ProfileLibrary.h"
#include "app/ProfileListing.h"

#include "TestProfiles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kProfiles = 10000;
std::filesystem::path g_folder;

void prepareFolder() {
  std::error_code ec;
  std::filesystem::create_directories(g_folder, ec);
  std::size_t present = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(g_folder, ec))
    ++present;
  if (present >= kProfiles) return;
  for (int i = 0; i < kProfiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Camera %05d.PPF", i);
    // One in ten an older version-2 file, which the list reads and leaves out.
    vkr_test::writeTestProfile(g_folder / name, {.version = short(i % 10 ? 3 : 2)});
  }
}

void BM_MainWindowLibraryList(benchmark::State& state) {
  const ProfileLibrary library(g_folder);
  std::size_t rows = 0;
  for (auto _ : state) {
    rows = ProfileListing::mainWindow().build(library).size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_PlainReadOfTheSameFiles(benchmark::State& state) {
  std::vector<char> buffer(1 << 16);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(g_folder, ec)) {
      std::ifstream in(entry.path(), std::ios::binary);
      while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) ||
             in.gcount() > 0)
        bytes += static_cast<std::size_t>(in.gcount());
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_MainWindowLibraryList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadOfTheSameFiles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  g_folder = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "velmora-bench-library";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--folder=", 9) == 0) g_folder = argv[i] + 9;
  prepareFolder();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
