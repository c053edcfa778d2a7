// Reads of a 24-megapixel JPEG (6000 x 4000) that the benchmark writes itself: the
// thumbnail read fitted into 120 x 100 (decoded with DCT scaling), the corner-search read
// fitted into 500 x 300 with planes, and the full-size read with RGB planes; and the
// full-size read of the same picture as a TIFF in one deflate strip.
//
//   bench_image_read [--photo=PATH] [benchmark options]
//       runs the benchmarks; the photograph is written to PATH (default in $TMPDIR or
//       /tmp) when it is not there yet, so djpeg can be timed on the same file.
//   bench_image_read --read-once=fit|corner|full PATH
//       one read and nothing else, then the peak resident memory in kB: run it under
//       /usr/bin/time -v beside "djpeg -scale 1/8" and plain "djpeg".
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
#include <string>
#include <sys/resource.h>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

std::string g_photo;
std::string g_tiff;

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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strncmp(argv[1], "--read-once=", 12) == 0) {
    const std::string kind = argv[1] + 12;
    g_photo = argv[2];
    const ReadKind& read = kind == "fit" ? kThumbnail : kind == "corner" ? kCorner : kFull;
    std::uint32_t width = 0;
    const int result = readOnce(widePath(g_photo), read, &width);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("result %d, width %u, peak resident %ld kB\n", result, width, usage.ru_maxrss);
    return result == 0 ? 0 : 1;
  }
  const char* tmp = std::getenv("TMPDIR");
  g_photo = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmora-bench-24mp.jpg";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--photo=", 8) == 0) g_photo = argv[i] + 8;
  g_tiff = g_photo + ".strip.tif";
  if (!std::filesystem::exists(g_photo) || !std::filesystem::exists(g_tiff)) {
    const vkr_test::RgbImage picture = vkr_bench::photographLike(kWidth, kHeight, 12345);
    writePhoto(g_photo, picture);
    vkr_test::TiffLayout oneStrip;
    oneStrip.compression = 8;
    if (!vkr_test::writeTiffLayout(g_tiff, picture.view(), oneStrip)) {
      std::fprintf(stderr, "cannot write %s\n", g_tiff.c_str());
      return 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
