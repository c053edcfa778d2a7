// The folder of target photographs the wizard offers as shots: which of its entries are
// taken, and their thumbnails, read on worker threads so that the strip shows every item at
// once and each picture as it arrives.
#pragma once

#include "views/TargetThumbnailObject.h"

#include <QString>
#include <QThreadPool>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace wizard {

// A name the wizard takes as a photograph: one ending exactly in ".jpg", ".JPG", ".TIF" or
// ".tif". Other spellings of the suffix and the four-letter suffixes are not taken.
bool isTargetPhotoName(const std::string& name);

// The folder's entries whose names are taken, as full paths, in the order the file system
// lists them; empty when the folder cannot be listed. Entries are not looked into: a folder
// named like a photograph is listed too.
std::vector<std::filesystem::path> listTargetPhotos(const std::filesystem::path& folder);

// Strip items for the paths, in order, without pictures yet.
std::shared_ptr<TargetThumbnailArray> makeThumbnailItems(
    const std::vector<std::filesystem::path>& paths);

// Reads thumbnail pictures on its own worker threads and hands each one to its item on the
// main thread (platform::MainThread). A new batch, cancel() or the loader's end drops what is
// still queued; a picture read already is not handed to an item of a dropped batch.
class ThumbnailLoader {
public:
  // Threads that read at the same time; 0 takes one per core.
  explicit ThumbnailLoader(int threads = 0);
  ~ThumbnailLoader();
  ThumbnailLoader(const ThumbnailLoader&) = delete;
  ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

  // Cancels the former batch and queues a read for every item, in strip order; the first
  // item's read runs alone before the others start.
  void load(const std::shared_ptr<TargetThumbnailArray>& items);
  void cancel();
  // Waits until no read is running or queued (the pictures may still be on their way to the
  // main thread); for tests and benchmarks.
  void waitForDone();

private:
  struct Read {
    std::weak_ptr<TargetThumbnailObject> item;
    QString path;
  };
  static void readInto(const Read& read, const std::shared_ptr<std::atomic<bool>>& cancelled);

  QThreadPool _pool;
  std::shared_ptr<std::atomic<bool>> _cancelled;
};

}  // namespace wizard
