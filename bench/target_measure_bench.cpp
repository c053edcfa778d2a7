// The measurement of one shot and the corner search against the decode of the photograph
// they work on: a 24-megapixel JPEG of the 25-patch step target on a busy background.
// Both should take a small fraction of the decode.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "TargetRenderer.h"
#include "TempDir.h"
#include "VKRLib_Brivant.h"
#include "VKRLib_Image.h"
#include "VKRLib_PatchMeasure.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

struct Photo {
  vkr_test::TempDir dir{"velmora-bench"};
  std::filesystem::path level;   // the target square to the picture
  std::filesystem::path tilted;  // turned by 4.3 degrees: the windows are mapped back
  std::filesystem::path chart;   // the passport chart, found by its uniform frame
  std::array<VKRLib_Point, 4> levelCorners{}, tiltedCorners{},
      chartCorners{};  // where the marks are

  Photo() {
    level = write("level.jpg", 2, 0.0, &levelCorners);
    tilted = write("tilted.jpg", 2, 4.2892, &tiltedCorners);
    chart = write("chart.jpg", 4, 0.0, &chartCorners);
  }

  std::filesystem::path write(const char* name, int patchType, double degrees,
                              std::array<VKRLib_Point, 4>* corners) {
    vkr_test::TargetScene scene;
    scene.patchType = patchType;
    scene.width = kWidth;
    scene.height = kHeight;
    scene.corners =
        vkr_test::TargetCorners(patchType, kWidth / 2.0, kHeight / 2.0,
                                patchType == 4 ? 3600 : 4000, degrees, patchType == 4 ? 0.0 : 0.01);
    for (int k = 0; k < vkr_test::TargetLevelCount(patchType); ++k)
      scene.levels.push_back(240 - k * 9);
    scene.background = vkr_test::Background::Cluttered;
    scene.noise = 2;
    const auto c = patchType == 4 ? vkr_test::ExpectedSearchCorners(scene)
                                  : vkr_test::RoundedCorners(scene.corners);
    for (int i = 0; i < 4; ++i) (*corners)[i] = {c[i][0], c[i][1]};
    const auto path = dir / name;
    if (!vkr_test::WriteTargetPhoto(path, scene, vkr_test::ExifSpec{}, vkr_test::PhotoFormat::Jpeg,
                                    90))
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return path;
  }
};

const Photo& ThePhoto() {
  static const Photo photo;
  return photo;
}

std::unique_ptr<VKRLib_Image> Decode(const std::filesystem::path& path, int flags) {
  auto image = std::make_unique<VKRLib_Image>();
  image->Init();
  if (image->Read(path.wstring(), flags, 0, 0, nullptr, nullptr) != 0) return nullptr;
  return image;
}

// The measurement's own read: full size, no planes, no EXIF.
void BM_DecodeFullSize(benchmark::State& state) {
  const auto& path = ThePhoto().level;
  for (auto _ : state) benchmark::DoNotOptimize(Decode(path, 0));
}
BENCHMARK(BM_DecodeFullSize)->Unit(benchmark::kMillisecond);

// The corner search's read: full size with the RGB planes.
void BM_DecodeFullSizeWithPlanes(benchmark::State& state) {
  const auto& path = ThePhoto().level;
  for (auto _ : state) benchmark::DoNotOptimize(Decode(path, VKRLIB_IMAGE_READ_PLANES));
}
BENCHMARK(BM_DecodeFullSizeWithPlanes)->Unit(benchmark::kMillisecond);

void MeasureShot(benchmark::State& state, const std::filesystem::path& path,
                 const std::array<VKRLib_Point, 4>& c) {
  const auto image = Decode(path, 0);
  std::uint32_t w = 0, h = 0;
  if (!image || image->GetWidth(&w) != 0 || image->GetHeight(&h) != 0) {
    state.SkipWithError("no photograph");
    return;
  }
  const VKRLib_ImageGreenSource source(*image, w, h);
  VKRLib_PatchMeasure::Levels levels{};
  int count = 0;
  for (auto _ : state) {
    if (VKRLib_PatchMeasure::Measure(source, c.data(), 2, &levels, &count) != 0 || count != 25)
      state.SkipWithError("measurement failed");
    benchmark::DoNotOptimize(levels);
  }
}

void BM_MeasureShotLevel(benchmark::State& state) {
  MeasureShot(state, ThePhoto().level, ThePhoto().levelCorners);
}
BENCHMARK(BM_MeasureShotLevel)->Unit(benchmark::kMillisecond);

void BM_MeasureShotTilted(benchmark::State& state) {
  MeasureShot(state, ThePhoto().tilted, ThePhoto().tiltedCorners);
}
BENCHMARK(BM_MeasureShotTilted)->Unit(benchmark::kMillisecond);

// Its four lines per search go to /dev/null meanwhile.
class QuietStdout {
public:
  QuietStdout() {
    std::fflush(stdout);
    m_saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(m_saved, STDOUT_FILENO);
    close(m_saved);
  }

private:
  int m_saved = -1;
};

void CornerSearch(benchmark::State& state, const std::filesystem::path& path, int patchType,
                  const std::array<VKRLib_Point, 4>* expected) {
  const auto image = Decode(path, VKRLIB_IMAGE_READ_PLANES);
  if (!image) {
    state.SkipWithError("no photograph");
    return;
  }
  VKRLib_Point c[4];
  QuietStdout quiet;
  for (auto _ : state) {
    if (VKRLib_Brivant::AutoPositionAlignment(image.get(), patchType, &c[0], &c[1], &c[2], &c[3]) !=
        1)
      state.SkipWithError("corners not found");
    benchmark::DoNotOptimize(c);
  }
  for (int i = 0; i < 4 && expected; ++i)
    if (c[i].x != (*expected)[i].x || c[i].y != (*expected)[i].y)
      state.SkipWithError("corners found in the wrong place");
}

// Cross marks of the step target.
void BM_CornerSearchMarks(benchmark::State& state) {
  CornerSearch(state, ThePhoto().level, 2, &ThePhoto().levelCorners);
}
BENCHMARK(BM_CornerSearchMarks)->Unit(benchmark::kMillisecond);

// The uniform frame of the passport chart. JPEG's colour blocks smear the frame's edge
// into the background, so a corner is found somewhere along the frame's first clean row,
// not always at its end: only the time is of interest here.
void BM_CornerSearchFrame(benchmark::State& state) {
  CornerSearch(state, ThePhoto().chart, 4, nullptr);
}
BENCHMARK(BM_CornerSearchFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
