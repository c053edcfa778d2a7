// A release downloader for tests of the update run and its window: its release is a list of
// bundles already in place; it can be held in its download until it is cancelled.
#pragma once

#include "updater/UpdateRun.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace vkr_test {

class FakeDownloader : public updater::ReleaseDownloader {
public:
  std::vector<std::filesystem::path> bundles;
  bool result = true;
  bool blockUntilCancelled = false;
  int initialized = 0;

  void initialize() override { ++initialized; }
  bool fileDownload() override {
    std::unique_lock lock(_mutex);
    _downloading = true;
    _changed.notify_all();
    if (blockUntilCancelled) _changed.wait(lock, [&] { return _cancelled; });
    return result && !_cancelled;
  }
  std::string getFileVersion() const override { return "5.02"; }
  std::string getUpdateDate() const override { return "20240131"; }
  std::vector<std::filesystem::path> getFileList() const override { return bundles; }
  void cancel() override {
    std::lock_guard lock(_mutex);
    _cancelled = true;
    _changed.notify_all();
  }
  bool waitForDownload() {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, std::chrono::seconds(10), [&] { return _downloading; });
  }

private:
  std::mutex _mutex;
  std::condition_variable _changed;
  bool _downloading = false, _cancelled = false;
};

}  // namespace vkr_test
