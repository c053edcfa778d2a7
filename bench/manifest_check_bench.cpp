// The check of a release's three signed bundles (signature, tree walk, SHA-256 of every file)
// against sha256sum over the same files, in one run. Both read from the page cache once warm,
// so the pair compares the hashing and the walk, not the disk.
//
// For timing whole processes against sha256sum (farm-bench):
//   bench_manifest_check --make-release DIR     three signed bundles, DIR/key.pem, DIR/files.txt
//   bench_manifest_check --check-once DIR       one check of the three bundles
//   farm-bench -- bench_manifest_check --check-once DIR
//     --vs "sh -c 'xargs -a DIR/files.txt sha256sum >/dev/null'"
#include "updater/BundleManifest.h"
#include "updater/ToolRun.h"

#include "TempDir.h"
#include "TestBundles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kBundleNames[] = {"Velmora.app", "Velflash.app", "Velupdate.app"};

std::vector<std::string> filesOf(const std::vector<fs::path>& bundles) {
  std::vector<std::string> files;
  for (const auto& root : bundles)
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.is_regular_file() && entry.path().parent_path().filename() != "_signature")
        files.push_back(entry.path().string());
  return files;
}

void makeRelease(const fs::path& folder, const updater::SigningKey& key,
                 std::vector<fs::path>& bundles) {
  {
    // Sizes near the built programs: the main program with its guide, pictures and tables,
    // and the two utilities.
    const struct {
      const char* name;
      std::size_t bigFile;
      int smallFiles;
    } shapes[] = {{kBundleNames[0], 24u << 20, 120},
                  {kBundleNames[1], 6u << 20, 20},
                  {kBundleNames[2], 5u << 20, 20}};
    unsigned seed = 10;
    for (const auto& shape : shapes) {
      const auto root = vkr_test::makeBundle(folder, shape.name, shape.bigFile);
      for (int i = 0; i < shape.smallFiles; ++i)
        vkr_test::writePatternFile(root / "Resources" / ("item" + std::to_string(i) + ".png"),
                                   20000 + 1000 * i, seed++, 0644);
      updater::signBundle(root, "5.02", key);
      bundles.push_back(root);
    }
  }
}

struct Release {
  vkr_test::TempDir dir{"velmora-bench-release"};
  updater::SigningKey key = updater::SigningKey::generate();
  std::vector<fs::path> bundles;
  std::vector<std::string> files;

  Release() {
    makeRelease(dir.path(), key, bundles);
    files = filesOf(bundles);
  }
};

Release& release() {
  static Release instance;
  return instance;
}

void BM_ManifestCheck(benchmark::State& state) {
  auto& r = release();
  const updater::BundleVerifier verifier({r.key.publicKey()});
  for (auto _ : state) {
    for (const auto& bundle : r.bundles)
      if (!verifier.verify(bundle, "5.02").ok()) state.SkipWithError("bundle refused");
  }
}

void BM_Sha256sum(benchmark::State& state) {
  auto& r = release();
  for (auto _ : state) {
    const auto run = updater::runTool("/usr/bin/sha256sum", r.files, r.dir.path());
    if (!run.endedCleanly()) state.SkipWithError("sha256sum failed");
    benchmark::DoNotOptimize(run.out.data());
  }
}

}  // namespace

BENCHMARK(BM_ManifestCheck)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Sha256sum)->Unit(benchmark::kMillisecond)->MinTime(2.0);
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--make-release") == 0) {
    const fs::path folder = argv[2];
    fs::create_directories(folder);
    const auto key = updater::SigningKey::generate();
    std::vector<fs::path> bundles;
    makeRelease(folder, key, bundles);
    std::ofstream(folder / "key.pem") << key.publicPem();
    std::ofstream list(folder / "files.txt");
    for (const auto& file : filesOf(bundles)) list << file << "\n";
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--check-once") == 0) {
    const fs::path folder = argv[2];
    std::ifstream in(folder / "key.pem");
    const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const updater::BundleVerifier verifier(updater::publicKeysFromPem(pem));
    for (const char* name : kBundleNames) {
      const auto result = verifier.verify(folder / name, "5.02");
      if (!result.ok()) {
        std::fprintf(stderr, "%s: %s\n", name, result.detail.c_str());
        return 1;
      }
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
