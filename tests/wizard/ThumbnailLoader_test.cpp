// The wizard's thumbnail loader on real photographs: the first item of the strip is shown
// before any other, whether or not it can be read the others follow, and each arrives on
// the main thread.
#include "wizard/ShotFolder.h"

#include "platform/qt/QtMainThread.h"

#include "TempDir.h"
#include "TestPhotos.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(ThumbnailLoader, TheFirstItemIsShownBeforeAnyOther) {
  platform::QtMainThread mainThread;
  platform::MainThread* former = platform::MainThread::install(&mainThread);
  vkr_test::TempDir dir("velmora-thumbnails");
  vkr_test::ExifSpec exif;
  exif.iso(100).exposureTime(1, 125).fNumber(56, 10);
  // A large first photograph and small ones after it: read side by side, every small one
  // would be done long before the large one.
  ASSERT_TRUE(vkr_test::writeJpeg(dir / "large.jpg", vkr_test::gradient(2400, 1600).view(), exif));
  std::ofstream(dir / "broken.jpg") << "not a photograph";
  std::vector<fs::path> smalls;
  for (int i = 0; i < 8; ++i) {
    smalls.push_back(dir / ("small" + std::to_string(i) + ".jpg"));
    ASSERT_TRUE(vkr_test::writeJpeg(smalls.back(), vkr_test::gradient(64, 48).view(), exif));
  }
  for (const char* first : {"large.jpg", "broken.jpg"}) {
    SCOPED_TRACE(first);
    std::vector<fs::path> paths{dir / first};
    paths.insert(paths.end(), smalls.begin(), smalls.end());
    auto items = wizard::makeThumbnailItems(paths);
    std::vector<const TargetThumbnailObject*> arrived;
    const Qt::HANDLE mainId = QThread::currentThreadId();
    bool onMain = true;
    for (const auto& item : *items)
      QObject::connect(item.get(), &TargetThumbnailObject::resizedThumbDataChanged,
                       [&](TargetThumbnailObject* changed) {
                         arrived.push_back(changed);
                         onMain = onMain && QThread::currentThreadId() == mainId;
                       });
    const std::size_t readable = first == std::string("large.jpg") ? paths.size() : smalls.size();
    wizard::ThumbnailLoader loader(4);
    loader.load(items);
    loader.waitForDone();
    QElapsedTimer timer;
    timer.start();
    while (arrived.size() < readable && timer.elapsed() < 20000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(arrived.size(), readable);
    EXPECT_TRUE(onMain);
    if (readable == paths.size())
      EXPECT_EQ(arrived.front(), (*items)[0].get());
    else
      EXPECT_TRUE((*items)[0]->resizedThumbData().isNull());
  }
  platform::MainThread::install(former);
}

}  // namespace
