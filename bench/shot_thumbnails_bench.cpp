// The wizard's thumbnails of a folder of 60 photographs of 24 megapixels (6000 x 4000 JPEGs
// with EXIF, written by the benchmark into a temporary folder), read through the wizard's own
// path (the folder listing, its strip items and the thumbnail loader with one worker per core,
// the pictures handed over on the main thread), paired in each round with "djpeg -scale 1/8"
// over the same files one after another.
//
// Each load runs in a child process of its own, so that its peak resident memory (VmHWM) is
// that of the load alone and not of the picture generation; the child reports when the first
// picture reached its item, when the last did, and the peak. The figures against their
// targets: all thumbnails in at most half the sequential djpeg time, the first one within the
// time of one djpeg, the peak under 150 MB.
//
//   bench_shot_thumbnails [--folder=DIR] [benchmark options]
//       DIR keeps the photographs between runs (they are written when missing).
//   bench_shot_thumbnails --load-once DIR
//       one load of the folder's thumbnails: "first_us all_us peak_kb pictures items".
#include "wizard/ShotFolder.h"

#include "platform/qt/QtMainThread.h"

#include "TempDir.h"
#include "TestPhotos.h"

#include "BenchPictures.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPhotoCount = 60;
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// The photographs are written by a few threads only: the machine is shared.
constexpr int kWriterThreads = 4;
constexpr const char* kDjpeg = "/usr/bin/djpeg";

// Targets.
constexpr double kMaxAllToDjpegSequential = 0.5;
constexpr double kMaxFirstToOneDjpeg = 1.0;
constexpr double kMaxPeakMegabytes = 150.0;

std::string g_self;
fs::path g_folder;

fs::path photoPath(int i) {
  return g_folder / ("shot" + std::to_string(i) + ".jpg");
}

std::vector<std::string> photoPaths() {
  std::vector<std::string> paths;
  for (int i = 0; i < kPhotoCount; ++i) paths.push_back(photoPath(i).string());
  return paths;
}

bool writePhotos() {
  // Each file gets a block of its own colour, so that no two are the same.
  const vkr_test::RgbImage base = vkr_bench::photographLike(kWidth, kHeight, 4711);
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < kWriterThreads; ++t)
    writers.emplace_back([&] {
      vkr_test::RgbImage picture = base;
      for (int i = next++; i < kPhotoCount && !failed; i = next++) {
        if (fs::exists(photoPath(i))) continue;
        for (int y = 1000; y < 1400; ++y)
          for (int x = 1000; x < 1400; ++x) {
            std::uint8_t* p = picture.at(x, y);
            p[0] = static_cast<std::uint8_t>(i * 4);
            p[1] = static_cast<std::uint8_t>(255 - i * 4);
            p[2] = static_cast<std::uint8_t>(i * 17);
          }
        vkr_test::ExifSpec exif;
        exif.iso(100).exposureTime(1, 30 + 10 * i).fNumber(56, 10);
        const fs::path partial = photoPath(i).string() + ".partial";
        if (!vkr_test::writeJpeg(partial, picture.view(), exif))
          failed = true;
        else
          fs::rename(partial, photoPath(i));
      }
    });
  for (auto& writer : writers) writer.join();
  return !failed;
}

// Runs the program with the arguments (no shell), its output into out when asked for;
// true when it ended with status 0.
bool run(const std::vector<std::string>& args, std::string* out = nullptr) {
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out) {
    if (pipe(pipeFds) != 0) return false;
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  }
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (out) {
    close(pipeFds[1]);
    char buffer[512];
    ssize_t got = 0;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) out->append(buffer, got);
    close(pipeFds[0]);
  }
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The child: one load of the folder's thumbnails through the wizard's loader.
int loadOnce(int argc, char** argv, const fs::path& folder, int threads) {
  QCoreApplication app(argc, argv);
  platform::QtMainThread mainThread;
  platform::MainThread::install(&mainThread);
  QElapsedTimer timer;
  timer.start();
  auto items = wizard::makeThumbnailItems(wizard::listTargetPhotos(folder));
  std::size_t pictures = 0;
  qint64 firstNs = -1;
  qint64 lastNs = -1;
  for (const auto& item : *items)
    QObject::connect(item.get(), &TargetThumbnailObject::resizedThumbDataChanged, &app,
                     [&](TargetThumbnailObject* changed) {
                       if (changed->resizedThumbData().isNull()) return;
                       lastNs = timer.nsecsElapsed();
                       if (++pictures == 1) firstNs = lastNs;
                     });
  {
    wizard::ThumbnailLoader loader(threads);
    loader.load(items);
    while (pictures < items->size()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      if (timer.elapsed() > 600000) break;  // only a hang gets here
    }
  }
  std::printf("%lld %lld %ld %zu %zu\n", static_cast<long long>(firstNs / 1000),
              static_cast<long long>(lastNs / 1000), vkr_bench::peakResidentKb(), pictures,
              items->size());
  platform::MainThread::install(nullptr);
  return pictures == items->size() && !items->empty() ? 0 : 1;
}

struct Load {
  double first = 0;
  double all = 0;
  double peakMb = 0;
};

std::optional<Load> loadInChild() {
  std::string out;
  if (!run({g_self, "--load-once", g_folder.string()}, &out)) return std::nullopt;
  std::istringstream in(out);
  long long firstUs = 0, allUs = 0;
  long peakKb = 0;
  std::size_t pictures = 0, items = 0;
  if (!(in >> firstUs >> allUs >> peakKb >> pictures >> items) || pictures != kPhotoCount)
    return std::nullopt;
  return Load{firstUs / 1e6, allUs / 1e6, peakKb / 1024.0};
}

// One round: djpeg over every file, one after another, then the wizard's load of the folder.
// The round's time is the load's.
void BM_ThumbnailsBesideSequentialDjpeg(benchmark::State& state) {
  const std::vector<std::string> paths = photoPaths();
  std::vector<double> djpegOne, djpegAll, first, all, peak;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (const auto& path : paths) {
      const Clock::time_point one = Clock::now();
      if (!run({kDjpeg, "-scale", "1/8", "-outfile", "/dev/null", path})) {
        state.SkipWithError("djpeg failed");
        return;
      }
      djpegOne.push_back(seconds(Clock::now() - one));
    }
    djpegAll.push_back(seconds(Clock::now() - start));
    const std::optional<Load> load = loadInChild();
    if (!load) {
      state.SkipWithError("the thumbnail load failed");
      return;
    }
    first.push_back(load->first);
    all.push_back(load->all);
    peak.push_back(load->peakMb);
    state.SetIterationTime(load->all);
  }
  const double one = median(djpegOne), sequential = median(djpegAll);
  const double firstShown = median(first), allShown = median(all);
  const double peakMb = *std::max_element(peak.begin(), peak.end());
  state.counters["djpeg_seq_ms"] = sequential * 1e3;
  state.counters["djpeg_one_ms"] = one * 1e3;
  state.counters["all_ms"] = allShown * 1e3;
  state.counters["first_ms"] = firstShown * 1e3;
  state.counters["peak_MB"] = peakMb;
  auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
  std::fprintf(stderr,
               "all thumbnails %.0f ms = %.3f x sequential djpeg %.0f ms (target <= %.1f): %s\n"
               "first thumbnail %.1f ms = %.2f x one djpeg %.1f ms (target <= %.1f): %s\n"
               "peak resident %.1f MB (target < %.0f): %s\n",
               allShown * 1e3, allShown / sequential, sequential * 1e3, kMaxAllToDjpegSequential,
               verdict(allShown <= kMaxAllToDjpegSequential * sequential), firstShown * 1e3,
               firstShown / one, one * 1e3, kMaxFirstToOneDjpeg,
               verdict(firstShown <= kMaxFirstToOneDjpeg * one), peakMb, kMaxPeakMegabytes,
               verdict(peakMb < kMaxPeakMegabytes));
}

BENCHMARK(BM_ThumbnailsBesideSequentialDjpeg)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  g_self = fs::canonical("/proc/self/exe").string();
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--load-once") == 0)
    return loadOnce(argc, argv, argv[2], argc == 4 ? std::atoi(argv[3]) : 0);
  std::optional<vkr_test::TempDir> temporary;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--folder=", 9) == 0) g_folder = argv[i] + 9;
  if (g_folder.empty()) {
    temporary.emplace("velmora-bench-shots");
    g_folder = temporary->path();
  }
  fs::create_directories(g_folder);
  if (!writePhotos()) {
    std::fprintf(stderr, "cannot write the photographs into %s\n", g_folder.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
