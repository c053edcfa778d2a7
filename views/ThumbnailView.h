// The strip of shot thumbnails the wizard shows: in choosing mode every shot with a check
// box, up to a maximum checked; in marking mode only the checked shots, each with a
// completion mark once its corners are set.
//
// Every click and arrow key is first announced with "MouseDownThumbnailArea"; an observer
// that calls thumbSelectCancel() inside that notification vetoes the very click or key
// being handled, because notifications are delivered synchronously. All notifications go
// to platform::NotificationCenter::defaultCenter() with the view as their object and no
// user info; the observer reads the state back through the getters.
//
// The strip lays its cells out side by side from x = 0 at the bottom of the view, in
// unflipped coordinates, and sizes its own width; put it in a QScrollArea. Main thread only.
#pragma once

#include "views/TargetThumbnailObject.h"

#include <QImage>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ThumbnailView : public QWidget {
  Q_OBJECT

public:
  static constexpr const char* kMouseDownThumbnailArea = "MouseDownThumbnailArea";
  static constexpr const char* kCheckThumbnailMax = "CheckThumbnailMax";
  static constexpr const char* kCheckMarkThumbnail = "CheckMarkThumbnail";
  static constexpr const char* kSelectThumbnail = "SelectThumbnail";

  // Modes for setThumbCheckBoxType().
  static constexpr int kMarkingMode = 0;
  static constexpr int kChoosingMode = 1;
  static constexpr int kDefaultCheckMarkMax = 3;
  // Width clearFrame() gives the strip until its next draw: room for 30 cells.
  static constexpr int kClearedFrameWidth = 4200;
  // Names wider than this are shortened with "...".
  static constexpr qreal kMaxNameWidth = 120;

  explicit ThumbnailView(QWidget* parent = nullptr);
  ~ThumbnailView() override;

  // Keeps the array (shared with the caller); the item count becomes its size and the
  // checked count 0, whatever the items' own flags.
  void setTargetArray(std::shared_ptr<TargetThumbnailArray> array);
  const std::shared_ptr<TargetThumbnailArray>& targetArray() const { return _targetThumbnailArray; }
  // kChoosingMode or kMarkingMode; deselects every item (selectThumbnailPath() stays).
  void setThumbCheckBoxType(int type);
  int thumbCheckBoxType() const { return _selectCheckBoxType; }
  void setCheckMarkMax(int max);
  int checkThumbnailCount() const { return _checkThumbnailCount; }
  int getThumbnailCount() const { return _thumbnailCount; }
  int compCount() const { return _CompCount; }
  // "" at creation; none after unSelectThumbnailALL().
  const std::optional<QString>& selectThumbnailPath() const { return _selectThumbnailPath; }
  // The path whose check mark changed last; none at creation and after unCheckThumbnailALL().
  const std::optional<QString>& checkdThumbnailPath() const { return _checkdThumbnailPath; }

  // Unchecks the first item with the path and posts "CheckMarkThumbnail"; the checked
  // count goes down only when that item was checked.
  void unCheckThumbnail(const QString& path);
  void unSelectThumbnailALL();
  void unCheckThumbnailALL();
  // Sets the completion mark of the first selected item; counted once per change.
  void setPatchCompleted(bool completed);
  void unPatchSetThumbnailAll();
  // A query: true when the completed count has reached the maximum.
  bool setPatchCompletedAll() const;
  void select1stThumbnail();
  // Arms the one-shot veto of the next click or arrow key.
  void thumbSelectCancel();

  void setLightOutputValue(float ev);
  float lightOutputValue(const QString& path) const;
  float lightOutputValueFromFilename(const QString& fileName) const;
  void setImageBrightnessValue(float brightness);
  float imageBrightnessValue(const QString& path) const;
  void initImageBrightnessValue();

  void clearFrame();
  QSizeF getThumbnailSize() const;
  QRectF getThumbnailRect() const;

  // The name shown under a thumbnail: the file name, or its longest prefix that fits
  // kMaxNameWidth followed by "...".
  static QString shownName(const QString& fileName);
  // The font of the names (Helvetica 11).
  static QFont nameFont();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  TargetThumbnailObject* itemAt(std::size_t index) const;
  TargetThumbnailObject* firstItem(
      const std::function<bool(const TargetThumbnailObject&)>& matches) const;
  TargetThumbnailObject* firstSelectedItem() const;
  TargetThumbnailObject* itemWithPath(const QString& path) const;
  std::size_t itemCount() const;
  bool isShown(const TargetThumbnailObject& item) const;
  int frameWidth() const;
  // Lays the cells out and stores each layout in its item; answers the frame width.
  int layoutItems();
  // Lays out and sizes the frame.
  void relayout();
  void applyFrameWidth();
  void updateUnflipped(const QRectF& rect);
  void repaintUnflipped(const QRectF& rect);
  QRectF toQt(const QRectF& rect) const;
  void post(const char* name);
  void thumbnailPictureArrived(TargetThumbnailObject* item);
  void watchItems(bool watch);
  void drawThumbnail(QPainter& painter) const;

  QImage _thumbnailBaseImage;
  QImage _selectThumbnailBaseImage;
  QImage _thumbnailCheckBoxOnImage;
  QImage _thumbnailCheckBoxOffImage;
  QImage _thumbnailCompleteOnImage;
  std::optional<QString> _selectThumbnailPath = QString();
  std::optional<QString> _checkdThumbnailPath;
  int _thumbnailCount = 0;
  int _CompCount = 0;
  int _checkThumbnailCount = 0;
  int _checkThumbnailMax = kDefaultCheckMarkMax;
  std::shared_ptr<TargetThumbnailArray> _targetThumbnailArray;
  int _selectCheckBoxType = kChoosingMode;
  bool _selectCancel = false;
  bool _frameWidthQueued = false;
};
