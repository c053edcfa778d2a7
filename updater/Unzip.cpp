#include "updater/Unzip.h"

#include "updater/ToolRun.h"

#include <system_error>
#include <thread>

#include <sys/stat.h>

namespace updater {

namespace fs = std::filesystem;

namespace {
constexpr const char* kWorkFolder = "_work";
}

UnzipResult unZip(const fs::path& archive, const fs::path& destination,
                  const UnzipOptions& options) {
  UnzipResult result;
  std::error_code ec;
  // An absolute archive path can never be taken for one of unzip's options.
  const fs::path a = fs::absolute(archive, ec);
  const fs::path w = destination / kWorkFolder;
  fs::remove_all(w, ec);
  fs::create_directories(w, ec);
  if (ec) {
    result.detail = w.string() + ": " + ec.message();
    return result;
  }
  const ToolRun run = runTool(options.program, {"-o", a.string()}, w);
  if (!run.endedCleanly() || !run.err.empty()) {
    result.detail = !run.started ? run.error
                    : !run.err.empty()
                        ? run.err
                        : "unzip ended with status " + std::to_string(run.exitStatus);
    fs::remove_all(w, ec);
    fs::remove(a, ec);
    return result;
  }
  std::this_thread::sleep_for(options.settle);

  const std::string bundleName = a.stem().string() + ".app";
  const fs::path unpacked = w / bundleName;
  struct stat st {};
  if (::lstat(unpacked.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    result.detail = "the archive holds no folder " + bundleName;
    fs::remove_all(w, ec);
    fs::remove(a, ec);
    return result;
  }
  const fs::path target = a.parent_path() / bundleName;
  fs::remove_all(target, ec);
  fs::rename(unpacked, target, ec);
  if (ec) {
    result.detail = target.string() + ": " + ec.message();
    return result;
  }
  std::error_code wEc, aEc;
  fs::remove_all(w, wEc);
  fs::remove(a, aEc);
  if (wEc || aEc) {
    result.detail = "cannot remove " + (wEc ? w : a).string();
    return result;
  }
  result.ok = true;
  result.bundle = target;
  return result;
}

}  // namespace updater
