// The main window's library list for folders of 1,000, 10,000 and 50,000 profiles: every
// file is listed, its name checked, and read for its version (the list shows only version-3
// profiles). Paired with a plain loop that only reads the same files' bytes, the least any
// list of them costs; "ratio_median" is the list's time over the plain read's, pair by pair
// (the goal: at most 2 at every size).
//
//   bench_library_list [--folder=PATH] [benchmark options]
//       the profiles are written into PATH-1000, PATH-10000 and PATH-50000 (PATH by default
//       in $TMPDIR or /tmp) when these do not hold them yet.
#include "library/ProfileLibrary.h"
#include "library/ProfileListing.h"

#include "TestProfiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSizes[] = {1000, 10000, 50000};
// Pairs timed at each size; the median pair counts.
constexpr int kPairs = 15;
std::filesystem::path g_folder;

std::filesystem::path folderOf(int profiles) {
  return g_folder.string() + "-" + std::to_string(profiles);
}

void prepareFolder(const std::filesystem::path& folder, int profiles) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::size_t present = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder, ec))
    ++present;
  if (present >= static_cast<std::size_t>(profiles)) return;
  for (int i = 0; i < profiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Camera %05d.PPF", i);
    // One in ten an older version-2 file, which the list reads and leaves out.
    vkr_test::writeTestProfile(folder / name, {.version = short(i % 10 ? 3 : 2)});
  }
}

std::size_t plainRead(const std::filesystem::path& folder) {
  std::vector<char> buffer(1 << 16);
  std::size_t bytes = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::ifstream in(entry.path(), std::ios::binary);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) ||
           in.gcount() > 0)
      bytes += static_cast<std::size_t>(in.gcount());
  }
  return bytes;
}

double secondsOf(const auto& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The list and the plain read in turn, pair by pair: the machine's speed drifts less within a
// pair than over a run.
void BM_MainWindowLibraryListVsPlainRead(benchmark::State& state) {
  const auto folder = folderOf(static_cast<int>(state.range(0)));
  const ProfileLibrary library(folder);
  std::size_t rows = 0, bytes = 0;
  std::vector<double> ratios, lists, reads;
  for (auto _ : state) {
    for (int pair = 0; pair < kPairs; ++pair) {
      const double list = secondsOf([&] {
        rows = ProfileListing::mainWindow().build(library).size();
        benchmark::DoNotOptimize(rows);
      });
      const double read = secondsOf([&] { bytes = plainRead(folder); });
      lists.push_back(list);
      reads.push_back(read);
      ratios.push_back(list / read);
    }
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["list_ms"] = median(lists) * 1e3;
  state.counters["read_ms"] = median(reads) * 1e3;
  state.counters["ratio_median"] = median(ratios);
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio_min"] = ratios.empty() ? 0 : ratios.front();
  state.counters["ratio_max"] = ratios.empty() ? 0 : ratios.back();
}

BENCHMARK(BM_MainWindowLibraryListVsPlainRead)
    ->Unit(benchmark::kMillisecond)
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  g_folder = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "velmora-bench-library";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--folder=", 9) == 0) g_folder = argv[i] + 9;
  for (int profiles : kSizes) prepareFolder(folderOf(profiles), profiles);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
