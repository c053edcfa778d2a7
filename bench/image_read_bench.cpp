// Reads of a 24-megapixel JPEG (6000 x 4000) that the benchmark writes itself: the
// thumbnail read fitted into 120 x 100 (decoded with DCT scaling), the corner-search read
// fitted into 500 x 300 with planes, and the full-size read with RGB planes; and the
// full-size read of the same picture as a TIFF in one deflate strip; and the peak memory
// of the thumbnail read of that picture as a TIFF in one strip (uncompressed, LZW and
// deflate), each read in a child process of its own so that its VmHWM is the read's alone.
//
//   bench_image_read [--photo=PATH] [benchmark options]
//       runs the benchmarks; the photograph is written to PATH (default in $TMPDIR or
//       /tmp) when it is not there yet, so djpeg can be timed on the same file.
//   bench_image_read --read-once=fit|corner|full PATH
//       one read and nothing else, then the peak resident memory (VmHWM) in kB: run it
//       under /usr/bin/time -v beside "djpeg -scale 1/8" and plain "djpeg".
#include "VKRLib_Image.h"
#include "VKRLib_WideString.h"
#include "TestPhotos.h"

#include "BenchPictures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tiffio.h>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

std::string g_photo;
std::string g_tiff;
std::string g_self;

// The one-strip TIFFs of the peak-memory case: the deflate one is g_tiff.
struct StripTiff {
  const char* suffix;
  int compression;
};
constexpr StripTiff kStripTiffs[] = {{".none.tif", COMPRESSION_NONE},
                                     {".lzw.tif", COMPRESSION_LZW}};

void writePhoto(const std::string& path, const vkr_test::RgbImage& picture) {
  vkr_test::ExifSpec exif;
  exif.iso(400).exposureTime(1, 125).fNumber(56, 10);
  if (!vkr_test::writeJpeg(path, picture.view(), exif)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

std::wstring widePath(const std::string& path) {
  std::wstring wide;
  if (!VKRLib_WideString::stringWithstring(path, &wide)) std::exit(1);
  return wide;
}

struct ReadKind {
  int flags;
  int boxWidth;
  int boxHeight;
};

constexpr ReadKind kThumbnail{VKRLIB_IMAGE_READ_FIT, 120, 100};
constexpr ReadKind kCorner{VKRLIB_IMAGE_READ_FIT_PLANES, 500, 300};
constexpr ReadKind kFull{VKRLIB_IMAGE_READ_PLANES, 0, 0};

int readOnce(const std::wstring& path, const ReadKind& kind, std::uint32_t* width) {
  VKRLib_Image image;
  image.Init();
  VKRLib_Rect rect;
  double scale = 0;
  const int result = image.Read(path, kind.flags, kind.boxWidth, kind.boxHeight, &rect, &scale);
  image.GetWidth(width);
  return result;
}

void run(benchmark::State& state, const ReadKind& kind, const std::string& file = g_photo) {
  const std::wstring path = widePath(file);
  for (auto _ : state) {
    std::uint32_t width = 0;
    if (readOnce(path, kind, &width) != 0) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(width);
  }
  state.SetLabel(std::to_string(std::filesystem::file_size(file) / 1024) + " kB");
}

void BM_ThumbnailRead120x100(benchmark::State& state) {
  run(state, kThumbnail);
}
void BM_CornerSearchRead500x300WithPlanes(benchmark::State& state) {
  run(state, kCorner);
}
void BM_FullSizeReadWithPlanes(benchmark::State& state) {
  run(state, kFull);
}
void BM_FullSizeReadOfOneStripTiff(benchmark::State& state) {
  run(state, kFull, g_tiff);
}

// One thumbnail read of the file in a child process; its peak resident memory in kB, or -1.
long childThumbnailPeakKb(const std::string& file) {
  const std::string command = "'" + g_self + "' --read-once=fit '" + file + "'";
  std::FILE* child = popen(command.c_str(), "r");
  if (!child) return -1;
  char line[256] = {};
  long peak = -1;
  while (std::fgets(line, sizeof line, child))
    if (const char* at = std::strstr(line, "peak resident "))
      peak = std::strtol(at + 14, nullptr, 10);
  return pclose(child) == 0 ? peak : -1;
}

// The peak memory of a thumbnail of the 24-megapixel picture stored as one TIFF strip: the
// read may hold the thumbnail and a few rows, never the full-size picture (about 70 MB as
// RGB). state.range(0) picks the file: 0 deflate, 1 uncompressed, 2 LZW.
void BM_ThumbnailPeakMemoryOfOneStripTiff(benchmark::State& state) {
  const std::string file =
      state.range(0) == 0 ? g_tiff : g_photo + kStripTiffs[state.range(0) - 1].suffix;
  long peak = -1;
  for (auto _ : state) {
    peak = childThumbnailPeakKb(file);
    if (peak < 0) {
      state.SkipWithError("child read failed");
      break;
    }
  }
  state.counters["peak_kB"] = static_cast<double>(peak);
  state.SetLabel(std::to_string(std::filesystem::file_size(file) / 1024) + " kB file");
}

BENCHMARK(BM_ThumbnailRead120x100)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CornerSearchRead500x300WithPlanes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FullSizeReadWithPlanes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FullSizeReadOfOneStripTiff)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ThumbnailPeakMemoryOfOneStripTiff)
    ->ArgName("file")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strncmp(argv[1], "--read-once=", 12) == 0) {
    const std::string kind = argv[1] + 12;
    g_photo = argv[2];
    const ReadKind& read = kind == "fit" ? kThumbnail : kind == "corner" ? kCorner : kFull;
    std::uint32_t width = 0;
    const int result = readOnce(widePath(g_photo), read, &width);
    std::printf("result %d, width %u, peak resident %ld kB\n", result, width,
                vkr_bench::peakResidentKb());
    return result == 0 ? 0 : 1;
  }
  const char* tmp = std::getenv("TMPDIR");
  g_photo = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmora-bench-24mp.jpg";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--photo=", 8) == 0) g_photo = argv[i] + 8;
  g_tiff = g_photo + ".strip.tif";
  g_self = std::filesystem::canonical("/proc/self/exe").string();
  bool missing = !std::filesystem::exists(g_photo) || !std::filesystem::exists(g_tiff);
  for (const StripTiff& strip : kStripTiffs)
    missing = missing || !std::filesystem::exists(g_photo + strip.suffix);
  if (missing) {
    const vkr_test::RgbImage picture = vkr_bench::photographLike(kWidth, kHeight, 12345);
    writePhoto(g_photo, picture);
    vkr_test::TiffLayout oneStrip;
    oneStrip.compression = 8;
    if (!vkr_test::writeTiffLayout(g_tiff, picture.view(), oneStrip)) {
      std::fprintf(stderr, "cannot write %s\n", g_tiff.c_str());
      return 1;
    }
    for (const StripTiff& strip : kStripTiffs) {
      oneStrip.compression = strip.compression;
      if (!vkr_test::writeTiffLayout(g_photo + strip.suffix, picture.view(), oneStrip)) {
        std::fprintf(stderr, "cannot write %s%s\n", g_photo.c_str(), strip.suffix);
        return 1;
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
