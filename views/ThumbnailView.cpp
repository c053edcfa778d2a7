/*
 * Lays photo cells out in a row, paints them, and turns clicks and arrow keys into check marks, a
 * selection and notifications. layoutItems() writes the rectangles into the shared items, and both
 * painting and hit tests read them from there, so a change of mode, marks or array has to be
 * followed by a new layout. The flags live in the items, while the view keeps running counts of
 * checked and completed ones beside them; code that changes such a flag must keep its count in
 * step. State is stored before the notification that reports it.
 */
#include "views/ThumbnailView.h"

#include "platform/NotificationCenter.h"
#include "views/PhotoPicture.h"
#include "views/ViewSupport.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

constexpr qreal kNameFontSize = 11;
// The name line: its box starts 2 points in from either side of the cell and 3 above its
// bottom, and the name is centred in it on an 11-point line.
constexpr qreal kNameInset = 2;
constexpr qreal kNameBottom = 3;
constexpr qreal kNameLineHeight = 11;
constexpr qreal kPictureWidth = views::kThumbnailPictureWidth;
constexpr qreal kPictureHeight = views::kThumbnailPictureHeight;

// An image that fails to load comes back null; getThumbnailSize() and drawThumbnail() test for
// that.
QImage artwork(const char* name) {
  return QImage(QStringLiteral(":/views/") + QLatin1String(name) + QStringLiteral(".png"));
}

// Cells and boxes include their left and bottom edges, not their right and top ones.
bool contains(const QRectF& rect, const QPointF& p) {
  // The half-open test gives a point on the border of two neighbouring cells to the right-hand one
  // only. An empty rectangle contains no point, so a cell hidden in marking mode cannot be hit.
  return rect.x() <= p.x() && p.x() < rect.x() + rect.width() && rect.y() <= p.y() &&
         p.y() < rect.y() + rect.height();
}

// Trailing slashes are skipped first: "/a/b/" has end 4 and slash 2, which gives "b". Without a
// slash lastIndexOf() answers -1 and the whole text is taken; "/" gives an empty name.
QString lastPathComponent(const QString& path) {
  qsizetype end = path.size();
  while (end > 1 && path[end - 1] == QLatin1Char('/')) --end;
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
  return path.mid(slash + 1, end - slash - 1);
}

// An offset of the picture in its box; a picture as large as the box or larger starts at
// the box's corner.
qreal centringOffset(qreal box, qreal size) {
  // In a box of 120 a picture 80 wide starts at 20; one 150 wide would give -15 and starts at 0
  // instead.
  const float offset = static_cast<float>((box - size) / 2);
  return offset > 0 ? offset : 0;
}

}  // namespace

ThumbnailView::ThumbnailView(QWidget* parent)
    : QWidget(parent),
      _thumbnailBaseImage(artwork("ThumbnailBase")),
      _selectThumbnailBaseImage(artwork("ThumbnailSelectedBase")),
      _thumbnailCheckBoxOnImage(artwork("SelectBoxOn")),
      _thumbnailCheckBoxOffImage(artwork("SelectBoxOff")),
      _thumbnailCompleteOnImage(artwork("CompMark")) {
  // Arrow keys reach keyPressEvent() only while the strip has the focus, which this policy lets it
  // take by click or Tab.
  setFocusPolicy(Qt::StrongFocus);
  // Needs the base image loaded above, since the cell size is that image's size.
  relayout();
}

ThumbnailView::~ThumbnailView() = default;

QFont ThumbnailView::nameFont() {
  return views::helvetica(kNameFontSize);
}

QString ThumbnailView::shownName(const QString& fileName) {
  const QFontMetricsF metrics(nameFont());
  if (static_cast<float>(metrics.horizontalAdvance(fileName)) <= kMaxNameWidth ||
      fileName.size() <= 1)
    return fileName;
  const QString ellipsis = QStringLiteral("...");
  // Tries prefixes from the longest down, so the first that fits is the answer: "abcdef" is tried
  // as "abcde...", then "abcd...". If even one character with the dots is too wide, the full name
  // is returned.
  for (qsizetype k = fileName.size() - 1; k >= 1; --k) {
    const QString candidate = fileName.left(k) + ellipsis;
    if (metrics.horizontalAdvance(candidate) <= kMaxNameWidth) return candidate;
  }
  return fileName;
}

// ---- items and layout ----

std::size_t ThumbnailView::itemCount() const {
  return _targetThumbnailArray ? _targetThumbnailArray->size() : 0;
}

// No bounds check: the index must be below itemCount(), which is 0 while no array is set. The
// pointer stays owned by the array.
TargetThumbnailObject* ThumbnailView::itemAt(std::size_t index) const {
  return (*_targetThumbnailArray)[index].get();
}

bool ThumbnailView::isShown(const TargetThumbnailObject& item) const {
  return _selectCheckBoxType == kChoosingMode || item.checked();
}

int ThumbnailView::frameWidth() const {
  const int cells = _selectCheckBoxType == kChoosingMode ? _thumbnailCount : _checkThumbnailMax;
  // Marking mode reserves room for the maximum, however many shots are checked: 3 cells of 140
  // make 420. With no base image the size is QSizeF(), whose width is -1, so the product is not
  // positive and the frame falls back to 1.
  const int width = qRound(getThumbnailSize().width()) * cells;
  return width > 0 ? width : 1;
}

// Choosing mode places item i at i cell widths. Marking mode packs the checked items without gaps:
// with items 0 and 2 checked, item 2 lands one cell width from the left and item 1 gets an empty
// rectangle.
int ThumbnailView::layoutItems() {
  const QSizeF cell = getThumbnailSize();
  int shown = 0;
  for (std::size_t i = 0; i < itemCount(); ++i) {
    TargetThumbnailObject* item = itemAt(i);
    NSThumbDisps disps = item->thumbnailDisps();
    if (_selectCheckBoxType == kChoosingMode)
      disps.setthumbRect(
          QRectF(static_cast<qreal>(i) * cell.width(), 0, cell.width(), cell.height()));
    else if (item->checked())
      disps.setthumbRect(QRectF(shown++ * cell.width(), 0, cell.width(), cell.height()));
    else
      disps.setthumbRect(QRectF());
    item->setThumbDisps(disps);
  }
  return frameWidth();
}

void ThumbnailView::relayout() {
  layoutItems();
  applyFrameWidth();
}

void ThumbnailView::applyFrameWidth() {
  // Cleared on entry so that a later paint can queue another resize.
  _frameWidthQueued = false;
  const int width = frameWidth();
  // The limits are compared too, because a frame that happens to have the right width may not be
  // fixed to it yet.
  if (width != this->width() || minimumWidth() != width || maximumWidth() != width)
    setFixedWidth(width);
}

QRectF ThumbnailView::toQt(const QRectF& rect) const {
  return views::fromUnflipped(rect, height());
}

void ThumbnailView::updateUnflipped(const QRectF& rect) {
  // toAlignedRect() rounds outward, so pixels only partly covered by the rectangle are redrawn as
  // well.
  update(toQt(rect).toAlignedRect());
}

void ThumbnailView::repaintUnflipped(const QRectF& rect) {
  // Paints before returning, whereas updateUnflipped() waits for the event loop.
  repaint(toQt(rect).toAlignedRect());
}

void ThumbnailView::post(const char* name) {
  platform::NotificationCenter::defaultCenter().postNotificationName(name, this);
}

// Connects or disconnects the items of the current array only, so the old array must be unwatched
// before it is replaced.
void ThumbnailView::watchItems(bool watch) {
  for (std::size_t i = 0; i < itemCount(); ++i) {
    TargetThumbnailObject* item = itemAt(i);
    if (watch)
      connect(item, &TargetThumbnailObject::resizedThumbDataChanged, this,
              &ThumbnailView::thumbnailPictureArrived);
    else
      disconnect(item, nullptr, this, nullptr);
  }
}

void ThumbnailView::thumbnailPictureArrived(TargetThumbnailObject* item) {
  // Only the picture box is redrawn; name, marks and background do not depend on the picture.
  if (isShown(*item)) updateUnflipped(item->thumbnailDisps().imageRect());
}

// ---- the owner's operations ----

void ThumbnailView::setTargetArray(std::shared_ptr<TargetThumbnailArray> array) {
  // Must run while the old array is still held. It also keeps setting the same array twice from
  // connecting its items twice.
  watchItems(false);
  _targetThumbnailArray = std::move(array);
  // Taken once here, and it sets the frame width in choosing mode; an owner that adds items to the
  // shared array has to set the array again.
  _thumbnailCount = static_cast<int>(itemCount());
  _checkThumbnailCount = 0;
  watchItems(true);
  relayout();
  update();
}

// The selection is dropped without a notification, while check marks stay, since they decide which
// shots marking mode shows.
void ThumbnailView::setThumbCheckBoxType(int type) {
  _selectCheckBoxType = type;
  for (std::size_t i = 0; i < itemCount(); ++i) itemAt(i)->setSelect(false);
  relayout();
  repaint();
}

// Marks already set stay even when they exceed a lowered maximum; new ones are then refused until
// the count falls below it. The layout is redone because marking mode takes its width from the
// maximum.
void ThumbnailView::setCheckMarkMax(int max) {
  _checkThumbnailMax = max;
  relayout();
}

void ThumbnailView::unCheckThumbnail(const QString& path) {
  if (TargetThumbnailObject* item = itemWithPath(path)) {
    // Only a mark that was set may lower the count: otherwise it drifts below the truth and
    // lets more than the maximum be checked.
    if (item->checked()) --_checkThumbnailCount;
    item->setCheck(false);
    _checkdThumbnailPath = item->targetFilePath();
    post(kCheckMarkThumbnail);
  }
  // In marking mode this closes the gap the unchecked shot leaves. It follows the post, so an
  // observer still finds the former layout.
  relayout();
  update();
}

void ThumbnailView::unSelectThumbnailALL() {
  for (std::size_t i = 0; i < itemCount(); ++i) itemAt(i)->setSelect(false);
  _selectThumbnailPath.reset();
  update();
}

void ThumbnailView::unCheckThumbnailALL() {
  for (std::size_t i = 0; i < itemCount(); ++i) itemAt(i)->setCheck(false);
  _checkdThumbnailPath.reset();
  _checkThumbnailCount = 0;
  relayout();
  update();
}

void ThumbnailView::setPatchCompleted(bool completed) {
  TargetThumbnailObject* item = firstSelectedItem();
  // Setting the same state again must not move the count, which setPatchCompletedAll() compares
  // with the maximum.
  if (!item || item->Completed() == completed) return;
  item->setCompleted(completed);
  _CompCount += completed ? 1 : -1;
  repaintUnflipped(item->thumbnailDisps().thumbRect());
}

void ThumbnailView::unPatchSetThumbnailAll() {
  for (std::size_t i = 0; i < itemCount(); ++i) itemAt(i)->setCompleted(false);
  _CompCount = 0;
  update();
}

// Measured against the maximum, not the number of checked shots: with a maximum of 3, two
// completed shots answer false.
bool ThumbnailView::setPatchCompletedAll() const {
  return _CompCount >= _checkThumbnailMax;
}

// Picks the first item visible in the current mode and leaves other selections alone, so callers
// clear them beforehand. With no visible item nothing is posted.
void ThumbnailView::select1stThumbnail() {
  for (std::size_t i = 0; i < itemCount(); ++i) {
    TargetThumbnailObject* item = itemAt(i);
    if (_selectCheckBoxType != kChoosingMode && !item->checked()) continue;
    item->setSelect(true);
    _selectThumbnailPath = item->targetFilePath();
    updateUnflipped(item->thumbnailDisps().thumbRect());
    post(kSelectThumbnail);
    return;
  }
}

void ThumbnailView::thumbSelectCancel() {
  _selectCancel = true;
}

// Searches in strip order, so the first of several matches wins; null when there is none or no
// array is set.
TargetThumbnailObject* ThumbnailView::firstItem(
    const std::function<bool(const TargetThumbnailObject&)>& matches) const {
  for (std::size_t i = 0; i < itemCount(); ++i)
    if (matches(*itemAt(i))) return itemAt(i);
  return nullptr;
}

TargetThumbnailObject* ThumbnailView::firstSelectedItem() const {
  return firstItem([](const TargetThumbnailObject& item) { return item.selected(); });
}

TargetThumbnailObject* ThumbnailView::itemWithPath(const QString& path) const {
  return firstItem(
      [&](const TargetThumbnailObject& item) { return item.targetFilePath() == path; });
}

void ThumbnailView::setLightOutputValue(float ev) {
  // Without a selection the value is dropped.
  if (TargetThumbnailObject* item = firstSelectedItem()) item->setLightOutput(ev);
}

float ThumbnailView::lightOutputValue(const QString& path) const {
  const TargetThumbnailObject* item = itemWithPath(path);
  // An unknown path gives 0, the same as a shot whose value was never set.
  return item ? item->lightOutput() : 0.0f;
}

// Shots of the same name in different folders are not told apart: the first in the strip answers.
float ThumbnailView::lightOutputValueFromFilename(const QString& fileName) const {
  const TargetThumbnailObject* item = firstItem([&](const TargetThumbnailObject& it) {
    return lastPathComponent(it.targetFilePath()) == fileName;
  });
  return item ? item->lightOutput() : 0.0f;
}

void ThumbnailView::setImageBrightnessValue(float brightness) {
  if (TargetThumbnailObject* item = firstSelectedItem()) item->setImageBrightness(brightness);
}

float ThumbnailView::imageBrightnessValue(const QString& path) const {
  const TargetThumbnailObject* item = itemWithPath(path);
  return item ? item->imageBrightness() : TargetThumbnailObject::kNeutralImageBrightness;
}

void ThumbnailView::initImageBrightnessValue() {
  for (std::size_t i = 0; i < itemCount(); ++i)
    itemAt(i)->setImageBrightness(TargetThumbnailObject::kNeutralImageBrightness);
}

void ThumbnailView::clearFrame() {
  // Holds only until the next draw, which sizes the frame to its cells again.
  setFixedWidth(kClearedFrameWidth);
  update();
}

QSizeF ThumbnailView::getThumbnailSize() const {
  return _thumbnailBaseImage.isNull() ? QSizeF() : QSizeF(_thumbnailBaseImage.size());
}

QRectF ThumbnailView::getThumbnailRect() const {
  return _thumbnailBaseImage.isNull() ? QRectF() : QRectF(QPointF(0, 0), getThumbnailSize());
}

// ---- drawing ----

void ThumbnailView::paintEvent(QPaintEvent*) {
  // The layout follows the items as they are now; the frame itself is sized after the
  // paint, never inside it.
  if (layoutItems() != width() && !_frameWidthQueued) {
    // Several paints may come before the queued call runs; the flag keeps them to one resize.
    _frameWidthQueued = true;
    QMetaObject::invokeMethod(this, &ThumbnailView::applyFrameWidth, Qt::QueuedConnection);
  }
  QPainter painter(this);
  drawThumbnail(painter);
}

// Relies on the layout paintEvent() has just stored in the items.
void ThumbnailView::drawThumbnail(QPainter& painter) const {
  const QSizeF cell = getThumbnailSize();
  const QFont font = nameFont();
  const QFontMetricsF metrics(font);
  painter.setFont(font);
  painter.setPen(Qt::white);
  const auto drawAt = [&](const QImage& image, const QRectF& rect) {
    if (!image.isNull()) painter.drawImage(toQt(rect), image);
  };
  for (std::size_t i = 0; i < itemCount(); ++i) {
    const TargetThumbnailObject& item = *itemAt(i);
    if (!isShown(item)) continue;
    const NSThumbDisps& disps = item.thumbnailDisps();
    const QRectF r = disps.thumbRect();
    // topLeft() is merely (x, y), which in these unflipped coordinates is the cell's bottom-left
    // corner.
    drawAt(item.selected() ? _selectThumbnailBaseImage : _thumbnailBaseImage,
           QRectF(r.topLeft(), cell));

    const QString name = shownName(lastPathComponent(item.targetFilePath()));
    const qreal nw = metrics.horizontalAdvance(name);
    const qreal nh = metrics.height();
    // In a cell 140 wide a name of 100 starts at 2 + (136 - 100) / 2 = 20. A font height of 13 on
    // the 11-point line gives 3 - 1 = 2 for the bottom.
    const QPointF lineBottom(r.x() + kNameInset + ((cell.width() - 2 * kNameInset) - nw) / 2,
                             r.y() + kNameBottom + (kNameLineHeight - nh) / 2);
    // drawText() takes the baseline, which lies the descent above the bottom of the text.
    painter.drawText(views::fromUnflipped(lineBottom + QPointF(0, metrics.descent()), height()),
                     name);

    if (_selectCheckBoxType == kChoosingMode)
      drawAt(item.checked() ? _thumbnailCheckBoxOnImage : _thumbnailCheckBoxOffImage,
             disps.checkBoxRect());

    const QRectF box = disps.imageRect();
    const QImage& picture = item.resizedThumbData();
    if (!picture.isNull()) {
      const QSizeF size = picture.size();
      drawAt(picture, QRectF(box.x() + centringOffset(kPictureWidth, size.width()),
                             box.y() + centringOffset(kPictureHeight, size.height()), size.width(),
                             size.height()));
    }

    if (_selectCheckBoxType != kChoosingMode && item.Completed()) {
      const QSizeF mark = _thumbnailCompleteOnImage.size();
      drawAt(_thumbnailCompleteOnImage,
             QRectF(box.x() + (kPictureWidth - mark.width()) / 2,
                    box.y() + (kPictureHeight - mark.height()) / 2, mark.width(), mark.height()));
    }
  }
}

// ---- mouse and keys ----

void ThumbnailView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  event->accept();
  const QPointF p = views::toUnflipped(event->position(), height());
  // Posted before the flag is read, since an observer may set the flag during this very call. A
  // veto armed earlier is used up here as well.
  post(kMouseDownThumbnailArea);
  if (_selectCancel) {
    _selectCancel = false;
    return;
  }

  if (_selectCheckBoxType == kChoosingMode) {
    for (std::size_t i = 0; i < itemCount(); ++i) {
      TargetThumbnailObject* item = itemAt(i);
      // Boxes are tested before cells, and a hit returns, so changing a check mark never alters
      // the selection.
      if (!contains(item->thumbnailDisps().checkBoxRect(), p)) continue;
      if (item->checked()) {
        item->setCheck(false);
        --_checkThumbnailCount;
      } else if (_checkThumbnailCount >= _checkThumbnailMax) {
        // At the maximum the click changes nothing: with 3 allowed, the third mark is accepted at
        // a count of 2 and a fourth refused at 3.
        post(kCheckThumbnailMax);
        return;
      } else {
        item->setCheck(true);
        ++_checkThumbnailCount;
      }
      _checkdThumbnailPath = item->targetFilePath();
      post(kCheckMarkThumbnail);
      update();
      return;
    }
  }

  // Goes through the whole strip, because the cell hit is selected and others are deselected in
  // the same pass.
  for (std::size_t i = 0; i < itemCount(); ++i) {
    TargetThumbnailObject* item = itemAt(i);
    const QRectF rect = item->thumbnailDisps().thumbRect();
    const bool hit = contains(rect, p);
    if (hit && !item->selected()) {
      item->setSelect(true);
      updateUnflipped(rect);
      _selectThumbnailPath = item->targetFilePath();
    } else if (!hit && item->selected()) {
      item->setSelect(false);
      updateUnflipped(rect);
    }
  }
  _selectCancel = false;
  // Posted even if nothing changed. A click beside the cells clears the selection, yet
  // _selectThumbnailPath keeps its last value, so observers cannot tell this from the path alone.
  post(kSelectThumbnail);
}

void ThumbnailView::keyPressEvent(QKeyEvent* event) {
  // Keys other than the two arrows are not passed on.
  event->accept();
  const bool left = event->key() == Qt::Key_Left;
  const bool right = event->key() == Qt::Key_Right;
  if (itemCount() == 0 || (!left && !right)) return;

  post(kMouseDownThumbnailArea);
  if (_selectCancel) {
    _selectCancel = false;
    return;
  }

  std::optional<std::size_t> selected;
  // No break: if several items are selected, the last one is the starting point.
  for (std::size_t i = 0; i < itemCount(); ++i)
    if (itemAt(i)->selected()) selected = i;
  if (!selected) {
    select1stThumbnail();
    // The post inside select1stThumbnail() can arm the veto again; clearing it keeps the next
    // click or key from being swallowed.
    _selectCancel = false;
    return;
  }

  const std::size_t s = *selected;
  const bool choosing = _selectCheckBoxType == kChoosingMode;
  std::optional<std::size_t> target;
  if (left) {
    // The test reads i before lowering it, so from s = 2 the body sees 1, then 0, and from s = 0
    // it does not run. This keeps the unsigned index in range.
    for (std::size_t i = s; i-- > 0 && !target;)
      if (choosing || itemAt(i)->checked()) target = i;
  } else {
    for (std::size_t i = s + 1; i < itemCount() && !target; ++i)
      if (choosing || itemAt(i)->checked()) target = i;
  }
  _selectCancel = false;
  // There is no wrap-around: at either end the selection stays and no kSelectThumbnail follows.
  if (!target) return;

  itemAt(s)->setSelect(false);
  itemAt(*target)->setSelect(true);
  _selectThumbnailPath = itemAt(*target)->targetFilePath();
  // Painted at once, so the new selection is drawn before observers of the post below start their
  // work.
  repaint();
  post(kSelectThumbnail);
}
