// Conversions along one curve, as drawing and the ISO interpolation make them, against
// conversions at scattered places; and the per-ISO values of a measured profile, as the
// transfer to the meter asks for them.
#include "VKRLib_Brivant.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The points lie evenly on a straight line from (-10, 0) to (10, 255); with 25 of them the steps
// are 20/24 in x and 10.625 in y. At least two are needed, because points - 1 is the divisor.
VKRLib_CnvPolyLine makeCurve(int points) {
  std::vector<_VKRLIB_VECTOR2> pts;
  for (int i = 0; i < points; ++i)
    pts.push_back({-10.0 + 20.0 * i / (points - 1), 255.0 * i / (points - 1)});
  VKRLib_CnvPolyLine line;
  line.SetPoint(pts.data(), points, 0);
  return line;
}

void BM_ConvertAlongCurve(benchmark::State& state) {
  const VKRLib_CnvPolyLine line = makeCurve(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    double sum = 0;
    // 1/64 is exact in binary, so x gathers no rounding error and the sweep ends exactly on 10.0,
    // after 20 * 64 + 1 = 1281 conversions.
    for (double x = -10.0; x <= 10.0; x += 1.0 / 64) sum += line.Convert(x, 0);
    benchmark::DoNotOptimize(sum);
  }
}

void BM_ConvertScattered(benchmark::State& state) {
  const VKRLib_CnvPolyLine line = makeCurve(static_cast<int>(state.range(0)));
  // The fixed seed gives the same places in each run, and they are drawn before the timed loop so
  // that only the conversions are measured.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> dist(-10.0, 10.0);
  // As many places as the sweep in BM_ConvertAlongCurve has steps, so the two times compare
  // directly.
  std::vector<double> xs(1281);
  for (double& x : xs) x = dist(rng);
  for (auto _ : state) {
    double sum = 0;
    for (double x : xs) sum += line.Convert(x, 0);
    benchmark::DoNotOptimize(sum);
  }
}

void BM_ProfileValuesForEveryIso(benchmark::State& state) {
  VKRLib_BrivantPatchParameter profile;
  for (int iso : {100, 400, 1600}) {
    VKRLib_BrivantPatchIdentifier id;
    id.SetISOSpeed(iso);
    id.SetPatchType(2);
    id.SetILShutterSpeed(33);
    id.SetILApertureValue(6);
    for (int s = 0; s < 5; ++s) {
      std::vector<_VKRLIB_VECTOR2> pts;
      // Each of the five curves starts 20 higher than the one before; the cap acts only on the
      // upper ones, for s = 4 from i = 19 (85 + 171 = 256).
      for (int i = 0; i < 25; ++i)
        pts.push_back({static_cast<double>(i), std::min(255.0, 5.0 + 9.0 * i + 20.0 * s)});
      VKRLib_CnvPolyLine levels;
      levels.SetPoint(pts.data(), 25, 0);
      VKRLib_BrivantExifIdentifier exif;
      exif.SetExifShutterSpeed(33 + 3 * s);
      exif.SetExifApertureValue(6);
      profile.AddPatchElement(id, exif, levels);
    }
    profile.SetExpMeterValue(id, 0, {-3, 20}, {-2, 35}, {2, 230}, {3, 245}, VKRLib_Vector2{0, 118});
  }
  for (auto _ : state) {
    int ok = 0;
    // The table is walked up to the record whose value is -1, which is not queried itself.
    for (const VKRLib_IsoSpeedRecord* r = G_tIsoSpeedRangeListBuffer.data(); r->value != -1; ++r) {
      VKRLib_BrivantPatchIdentifier q;
      q.SetISOSpeed(r->iso);
      VKRLib_Vector2 v[5];
      double correction = 0;
      ok += profile.GetCalcExpMeterValue(q, 0, &v[0], &v[1], &v[2], &v[3], &v[4], &correction) == 0;
    }
    benchmark::DoNotOptimize(ok);
  }
}

}  // namespace

BENCHMARK(BM_ConvertAlongCurve)->Arg(25)->Arg(135)->Arg(4096);
BENCHMARK(BM_ConvertScattered)->Arg(25)->Arg(135)->Arg(4096);
BENCHMARK(BM_ProfileValuesForEveryIso);
BENCHMARK_MAIN();
