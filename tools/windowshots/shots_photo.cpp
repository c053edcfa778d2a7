// The thumbnail strip and the target photo view, with target photographs rendered by the
// test support: a strip in each mode, and the photo view with its corner handles at
// three brightness settings.
#include "WindowShots.h"

#include "TargetRenderer.h"
#include "views/PhotoPicture.h"
#include "views/ThumbnailView.h"
#include "views/VkrImageView.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {

struct Shot {
  std::string name;
  int width;
  int height;
  int orientation;
  double degrees;
};

// Writes a target photograph (the picture as seen is width x height) and answers its path.
QString targetPhoto(windowshots::Shooter& shots, const Shot& shot, int patchType = 1) {
  vkr_test::TargetScene scene;
  scene.patchType = patchType;
  scene.width = shot.width;
  scene.height = shot.height;
  scene.corners =
      vkr_test::TargetCorners(patchType, shot.width / 2.0, shot.height / 2.0,
                              std::min(shot.width, shot.height) * 0.8, shot.degrees, 0.04);
  const int n = vkr_test::TargetLevelCount(patchType);
  for (int i = 0; i < n; ++i) scene.levels.push_back(20 + i * 215 / std::max(1, n - 1));
  scene.background = vkr_test::Background::Cluttered;
  scene.noise = 2.0;
  vkr_test::ExifSpec exif;
  exif.orientation(shot.orientation).iso(400).exposureTime(1, 125).fNumber(56, 10);
  const auto path = shots.workFolder() / shot.name;
  vkr_test::WriteTargetPhoto(path, scene, exif, vkr_test::PhotoFormat::Jpeg);
  return QString::fromStdString(path.string());
}

std::shared_ptr<TargetThumbnailArray> thumbnails(windowshots::Shooter& shots) {
  const Shot list[] = {
      {"IMG_0101.JPG", 1200, 800, 1, 3},
      {"IMG_0102.JPG", 1200, 800, 1, -6},
      {"IMG_0103_portrait_turned_by_its_camera.JPG", 800, 1200, 6, 2},
      {"IMG_0104.JPG", 1200, 800, 1, 12},
      {"IMG_0105.JPG", 1200, 800, 1, 0},
  };
  auto items = std::make_shared<TargetThumbnailArray>();
  for (const Shot& shot : list) {
    auto item = std::make_shared<TargetThumbnailObject>();
    item->setTargetFilePath(targetPhoto(shots, shot));
    // The last picture has not been read yet: its cell shows the empty frame.
    if (&shot != &list[4])
      item->setResizedThumbData(views::readThumbnailPicture(item->targetFilePath()));
    items->push_back(item);
  }
  return items;
}

QWidget* inScrollArea(ThumbnailView* strip, int visibleWidth) {
  auto* area = new QScrollArea;
  area->setWidget(strip);
  area->setFrameShape(QFrame::NoFrame);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip->setFixedHeight(static_cast<int>(strip->getThumbnailSize().height()));
  area->resize(visibleWidth, strip->height() + area->horizontalScrollBar()->sizeHint().height());
  return area;
}

}  // namespace

WINDOWSHOTS(photo) {
  // Choosing mode: two shots checked, the third selected, the last still loading.
  {
    auto* strip = new ThumbnailView;
    auto items = thumbnails(shots);
    strip->setTargetArray(items);
    (*items)[0]->setCheck(true);
    (*items)[3]->setCheck(true);
    (*items)[2]->setSelect(true);
    shots.grab(inScrollArea(strip, 5 * 140), QStringLiteral("ThumbnailView-choosing"));
  }
  // Marking mode: the three checked shots, the first one's corners set.
  {
    auto* strip = new ThumbnailView;
    auto items = thumbnails(shots);
    strip->setTargetArray(items);
    for (int i : {0, 2, 3}) (*items)[i]->setCheck(true);
    strip->setThumbCheckBoxType(ThumbnailView::kMarkingMode);
    (*items)[0]->setSelect(true);
    strip->setPatchCompleted(true);
    (*items)[0]->setSelect(false);
    (*items)[2]->setSelect(true);
    shots.grab(inScrollArea(strip, 3 * 140), QStringLiteral("ThumbnailView-marking"));
  }

  // The photo view with the target's corners, at neutral, lighter and darker brightness.
  struct View {
    const char* name;
    Shot shot;
    int brightness;
  } views[] = {
      {"VkrImageView-landscape", {"TARGET_L.JPG", 1800, 1200, 1, 4}, 50},
      {"VkrImageView-turned-lighter", {"TARGET_P.JPG", 1200, 1800, 6, -3}, 75},
      {"VkrImageView-darker", {"TARGET_D.JPG", 1800, 1200, 1, 8}, 20},
  };
  for (const View& v : views) {
    auto* window = new QWidget;
    auto* layout = new QVBoxLayout(window);
    auto* view = new VkrImageView;
    view->setMinimumSize(560, 420);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(v.brightness);
    layout->addWidget(view);
    layout->addWidget(slider);
    view->setBrightSlider(slider);
    window->resize(580, 470);
    window->show();
    window->layout()->activate();
    const QString path = targetPhoto(shots, v.shot);
    view->setImageByFilePath(path, QSizeF(v.shot.width, v.shot.height));
    view->calcImageViewRect();
    const auto corners = vkr_test::RoundedCorners(
        vkr_test::TargetCorners(1, v.shot.width / 2.0, v.shot.height / 2.0,
                                std::min(v.shot.width, v.shot.height) * 0.8, v.shot.degrees, 0.04));
    const auto at = [&](int i) { return QPointF(corners[i][0], corners[i][1]); };
    view->setCornerPoints(at(0), at(1), at(2), at(3));
    shots.grab(window, QString::fromLatin1(v.name));
  }
}
