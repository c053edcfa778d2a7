#include "wizard/ShotFolder.h"

#include "platform/MainThread.h"
#include "views/PhotoPicture.h"

#include <QThread>

#include <array>
#include <string_view>
#include <system_error>

namespace wizard {

bool isTargetPhotoName(const std::string& name) {
  static constexpr std::array<std::string_view, 4> kSuffixes = {".jpg", ".JPG", ".TIF", ".tif"};
  for (std::string_view suffix : kSuffixes)
    if (name.size() >= suffix.size() &&
        std::string_view(name).substr(name.size() - suffix.size()) == suffix)
      return true;
  return false;
}

std::vector<std::filesystem::path> listTargetPhotos(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> paths;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return paths;
  for (const std::filesystem::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (isTargetPhotoName(name)) paths.push_back(folder / name);
  }
  return paths;
}

std::shared_ptr<TargetThumbnailArray> makeThumbnailItems(
    const std::vector<std::filesystem::path>& paths) {
  auto items = std::make_shared<TargetThumbnailArray>();
  items->reserve(paths.size());
  for (const auto& path : paths) {
    auto item = std::make_shared<TargetThumbnailObject>();
    item->setTargetFilePath(QString::fromStdString(path.string()));
    items->push_back(std::move(item));
  }
  return items;
}

ThumbnailLoader::ThumbnailLoader(int threads)
    : _cancelled(std::make_shared<std::atomic<bool>>(false)) {
  _pool.setMaxThreadCount(threads > 0 ? threads : std::max(1, QThread::idealThreadCount()));
}

ThumbnailLoader::~ThumbnailLoader() {
  cancel();
  _pool.waitForDone();
}

void ThumbnailLoader::cancel() {
  _cancelled->store(true);
  _pool.clear();
}

void ThumbnailLoader::waitForDone() {
  _pool.waitForDone();
}

void ThumbnailLoader::load(const std::shared_ptr<TargetThumbnailArray>& items) {
  cancel();
  _cancelled = std::make_shared<std::atomic<bool>>(false);
  // Weak references and paths taken here: the items belong to the strip on the main thread,
  // and a worker neither keeps one alive nor asks one for its path.
  std::vector<Read> reads;
  reads.reserve(items->size());
  for (const auto& item : *items) reads.push_back({item, item->targetFilePath()});
  if (reads.empty()) return;
  // The first item in strip order is read alone, so that the picture the user sees first does
  // not share the cores with the others; the rest follow with every worker.
  _pool.start([this, reads = std::move(reads), cancelled = _cancelled] {
    readInto(reads.front(), cancelled);
    if (cancelled->load()) return;
    for (std::size_t i = 1; i < reads.size(); ++i)
      _pool.start([read = reads[i], cancelled] { readInto(read, cancelled); });
  });
}

void ThumbnailLoader::readInto(const Read& read,
                               const std::shared_ptr<std::atomic<bool>>& cancelled) {
  if (cancelled->load()) return;
  QImage picture = views::readThumbnailPicture(read.path);
  if (picture.isNull() || cancelled->load()) return;
  platform::MainThread::shared().post([item = read.item, cancelled, picture = std::move(picture)] {
    if (cancelled->load()) return;
    if (auto target = item.lock()) target->setResizedThumbData(picture);
  });
}

}  // namespace wizard
