// The measurement of one shot and the corner search against the decode of the photograph
// they work on: a 24-megapixel JPEG of the 25-patch step target on a busy background.
// Both should take a small fraction of the decode.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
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
    std::filesystem::path level;  // the target square to the picture
    std::filesystem::path tilted; // turned by 4.3 degrees: the windows are mapped back
    std::array<VKRLib_Point, 4> levelCorners{}, tiltedCorners{};

    Photo()
    {
        level = write("level.jpg", 0.0, &levelCorners);
        tilted = write("tilted.jpg", 4.2892, &tiltedCorners);
    }

    std::filesystem::path write(const char* name, double degrees, std::array<VKRLib_Point, 4>* corners)
    {
        vkr_test::TargetScene scene;
        scene.patchType = 2;
        scene.width = kWidth;
        scene.height = kHeight;
        scene.corners = vkr_test::TargetCorners(2, kWidth / 2.0, kHeight / 2.0, 4000, degrees, 0.01);
        for (int k = 0; k < 25; ++k)
            scene.levels.push_back(240 - k * 9);
        scene.background = vkr_test::Background::Cluttered;
        scene.noise = 2;
        const auto c = vkr_test::RoundedCorners(scene.corners);
        for (int i = 0; i < 4; ++i)
            (*corners)[i] = {c[i][0], c[i][1]};
        const auto path = dir / name;
        if (!vkr_test::WriteTargetPhoto(path, scene, vkr_test::ExifSpec{}, vkr_test::PhotoFormat::Jpeg, 90))
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return path;
    }
};

const Photo& ThePhoto()
{
    static const Photo photo;
    return photo;
}

std::unique_ptr<VKRLib_Image> Decode(const std::filesystem::path& path, int flags)
{
    auto image = std::make_unique<VKRLib_Image>();
    image->Init();
    if (image->Read(path.wstring(), flags, 0, 0, nullptr, nullptr) != 0)
        return nullptr;
    return image;
}

// The measurement's own read: full size, no planes, no EXIF.
void BM_DecodeFullSize(benchmark::State& state)
{
    const auto& path = ThePhoto().level;
    for (auto _ : state)
        benchmark::DoNotOptimize(Decode(path, 0));
}
BENCHMARK(BM_DecodeFullSize)->Unit(benchmark::kMillisecond);

// The corner search's read: full size with the RGB planes.
void BM_DecodeFullSizeWithPlanes(benchmark::State& state)
{
    const auto& path = ThePhoto().level;
    for (auto _ : state)
        benchmark::DoNotOptimize(Decode(path, VKRLIB_IMAGE_READ_PLANES));
}
BENCHMARK(BM_DecodeFullSizeWithPlanes)->Unit(benchmark::kMillisecond);

void MeasureShot(benchmark::State& state, const std::filesystem::path& path, const std::array<VKRLib_Point, 4>& c)
{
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

void BM_MeasureShotLevel(benchmark::State& state) { MeasureShot(state, ThePhoto().level, ThePhoto().levelCorners); }
BENCHMARK(BM_MeasureShotLevel)->Unit(benchmark::kMillisecond);

void BM_MeasureShotTilted(benchmark::State& state) { MeasureShot(state, ThePhoto().tilted, ThePhoto().tiltedCorners); }
BENCHMARK(BM_MeasureShotTilted)->Unit(benchmark::kMillisecond);

// Its four lines per search go to /dev/null meanwhile.
class QuietStdout {
public:
    QuietStdout()
    {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }

private:
    int m_saved = -1;
};

void BM_CornerSearch(benchmark::State& state)
{
    const auto image = Decode(ThePhoto().level, VKRLIB_IMAGE_READ_PLANES);
    if (!image) {
        state.SkipWithError("no photograph");
        return;
    }
    const auto& expected = ThePhoto().levelCorners;
    VKRLib_Point c[4];
    QuietStdout quiet;
    for (auto _ : state) {
        if (VKRLib_Brivant::AutoPositionAlignment(image.get(), 2, &c[0], &c[1], &c[2], &c[3]) != 1)
            state.SkipWithError("corners not found");
        benchmark::DoNotOptimize(c);
    }
    for (int i = 0; i < 4; ++i)
        if (c[i].x != expected[i].x || c[i].y != expected[i].y)
            state.SkipWithError("corners found in the wrong place");
}
BENCHMARK(BM_CornerSearch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
