/*
 * Tests the thumbnail strip by clicking, typing and rendering: cell layout, check marks with their
 * maximum, selection, per-item values, completion marks and pictures that arrive late. Most tests
 * use the ThumbnailStrip fixture, where fill() hands the view an array that the test also keeps,
 * so a click's effect can be read straight from the items. A recorder collects the names the view
 * posts, and take() returns and empties them, so each expectation covers what happened since the
 * last take. Positions are in view coordinates, with y = 0 at the bottom edge, while image rows
 * count from the top. Separate tests cover name shortening and the reading of picture files.
 */
#include "views/ThumbnailView.h"

#include "PhotoViewTesting.h"
#include "platform/qt/QtMainThread.h"
#include "views/PhotoPicture.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

using photo_test::clickAt;
using photo_test::Recorder;
using photo_test::rendered;
using photo_test::sample;

namespace {

const std::string kDown = ThumbnailView::kMouseDownThumbnailArea;
const std::string kMax = ThumbnailView::kCheckThumbnailMax;
const std::string kMark = ThumbnailView::kCheckMarkThumbnail;
const std::string kSelect = ThumbnailView::kSelectThumbnail;
using Names = std::vector<std::string>;

QString shotPath(int i) {
  return QStringLiteral("/shots/shot%1.jpg").arg(i);
}

// Counts the paints that cover a point of the view.
class PaintWatch : public QObject {
public:
  // Works as an event filter, so paints are counted without subclassing the view. The point is in
  // the widget's own Qt coordinates.
  PaintWatch(QWidget* view, QPoint point) : _point(point) { view->installEventFilter(this); }
  int count = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // A paint whose region misses the point is not counted, so redrawing another cell cannot
    // satisfy a test that waits for this one.
    if (event->type() == QEvent::Paint &&
        static_cast<QPaintEvent*>(event)->region().contains(_point))
      ++count;
    // Returning false passes the event on; true would swallow the paint and leave the view
    // undrawn.
    return false;
  }

private:
  QPoint _point;
};

class ThumbnailStrip : public ::testing::Test {
protected:
  // A fatal failure here keeps the test body from running. The minimum cell size follows from the
  // picture box, 120 wide and 100 high starting at y = 18, which needs 118 in height.
  void SetUp() override {
    cell = view.getThumbnailSize();
    ASSERT_GT(cell.width(), 120);
    ASSERT_GT(cell.height(), 118);
    // Taller than a cell, so that there is empty space above the cells to click.
    view.resize(100, static_cast<int>(cell.height()) + 20);
    host.resize(1200, view.height());
    host.show();
    // Paint and key events depend on a window that is really on screen, so the test waits for
    // exposure, up to 30 seconds.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, 30000));
  }

  // Replaces the array with unchecked, unselected items named by index. It has to run before
  // item(), pictureCentre() or boxCentre(), which index the array without a bounds check.
  void fill(int count) {
    items = std::make_shared<TargetThumbnailArray>();
    for (int i = 0; i < count; ++i) {
      auto item = std::make_shared<TargetThumbnailObject>();
      item->setTargetFilePath(shotPath(i));
      items->push_back(item);
    }
    view.setTargetArray(items);
  }

  TargetThumbnailObject& item(int i) { return *(*items)[i]; }
  // Reads the position from the item's current layout, so it follows a change of mode. In marking
  // mode an unchecked item has no cell and its rectangle is null, so there is nothing to click.
  QPointF pictureCentre(int i) { return item(i).thumbnailDisps().imageRect().center(); }
  QPointF boxCentre(int i) { return item(i).thumbnailDisps().checkBoxRect().center(); }
  // Clicks toggle, so an index that is already checked would be unchecked. The posts are thrown
  // away to let the test start from an empty record.
  void check(const std::vector<int>& indexes) {
    for (int i : indexes) clickAt(view, boxCentre(i));
    recorder.take();
  }
  std::vector<bool> selection() {
    std::vector<bool> out;
    for (auto& it : *items) out.push_back(it->selected());
    return out;
  }
  void key(Qt::Key k) { QTest::keyClick(&view, k); }

  // The strip sizes its own width; inside a window, as in the wizard.
  QWidget host;
  // A child of host but also a member: declared after host, it is destroyed first and leaves its
  // parent, so host does not try to delete it.
  ThumbnailView view{&host};
  QSizeF cell;
  std::shared_ptr<TargetThumbnailArray> items;
  // Runs inside the view's post, which lets a test act in the middle of a click. Declared before
  // the recorder because the recorder's callback reads it.
  std::function<void(const std::string&)> hook;
  Recorder recorder{&view, {kDown, kMax, kMark, kSelect}, [this](const std::string& name) {
                      if (hook) hook(name);
                    }};
};

TEST_F(ThumbnailStrip, CellsLieSideBySideWithBoxAndPictureDerivedFromEach) {
  fill(3);
  const qreal tw = cell.width();
  const qreal th = cell.height();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const NSThumbDisps& d = item(i).thumbnailDisps();
    EXPECT_EQ(d.thumbRect(), QRectF(i * tw, 0, tw, th));
    EXPECT_EQ(d.checkBoxRect(), QRectF(i * tw + tw - 17, th - 17, 12, 12));
    // Centred across the cell: one 140 wide leaves (140 - 120) / 2 = 10 on either side.
    EXPECT_EQ(d.imageRect(), QRectF(i * tw + (tw - 120) / 2, 18, 120, 100));
    EXPECT_EQ(d.backRect(), QRectF());
  }
  // The box's height follows the cell's height alone, not its origin.
  NSThumbDisps raised;
  // With these numbers x includes the origin, 10 + 140 - 17 = 133, while y is 140 - 17 = 123 and
  // leaves the 50 out.
  raised.setthumbRect(QRectF(10, 50, 140, 140));
  EXPECT_EQ(raised.checkBoxRect(), QRectF(133, 123, 12, 12));
  EXPECT_EQ(view.getThumbnailRect(), QRectF(QPointF(0, 0), cell));
}

TEST_F(ThumbnailStrip, FrameIsAsWideAsItsCells) {
  const int tw = static_cast<int>(cell.width());
  // Without an array the strip keeps a width of 1 instead of 0.
  EXPECT_EQ(view.width(), 1);
  fill(4);
  EXPECT_EQ(view.width(), 4 * tw);
  EXPECT_EQ(view.getThumbnailCount(), 4);

  // Marking mode shows the checked items in as many cells as the maximum.
  check({1, 3});
  view.setThumbCheckBoxType(ThumbnailView::kMarkingMode);
  // Two items are checked but the default maximum is 3, so the frame is three cells wide. Items 1
  // and 3 close up into cells 0 and 1, and the third cell stays transparent.
  EXPECT_EQ(view.width(), 3 * tw);
  EXPECT_EQ(item(1).thumbnailDisps().thumbRect().x(), 0);
  EXPECT_EQ(item(3).thumbnailDisps().thumbRect().x(), tw);
  EXPECT_TRUE(item(0).thumbnailDisps().thumbRect().isNull());
  const QImage shown = rendered(view);
  const qreal y = cell.height() / 2;
  EXPECT_GT(sample(shown, {tw * 0.5, y}).alpha(), 0);
  EXPECT_GT(sample(shown, {tw * 1.5, y}).alpha(), 0);
  EXPECT_EQ(sample(shown, {tw * 2.5, y}).alpha(), 0);

  // A cleared frame holds until the next draw.
  view.clearFrame();
  EXPECT_EQ(view.width(), ThumbnailView::kClearedFrameWidth);
  // The width comes back only through a paint, so the event loop has to run; a direct check here
  // would still see the cleared width.
  EXPECT_TRUE(QTest::qWaitFor([&] { return view.width() == 3 * tw; }, 30000));
}

TEST_F(ThumbnailStrip, CheckBoxesCountUpToTheMaximum) {
  fill(5);
  for (int i = 0; i < 3; ++i) {
    clickAt(view, boxCentre(i));
    // Mouse-down is posted before the result of the click, and this order is what lets an observer
    // step in.
    EXPECT_EQ(recorder.take(), (Names{kDown, kMark}));
    EXPECT_EQ(view.checkdThumbnailPath(), shotPath(i));
  }
  EXPECT_EQ(view.checkThumbnailCount(), 3);

  // The maximum is reached, so the click posts kMax in place of kMark and leaves the count and the
  // last checked path as they were.
  clickAt(view, boxCentre(3));
  EXPECT_EQ(recorder.take(), (Names{kDown, kMax}));
  EXPECT_FALSE(item(3).checked());
  EXPECT_EQ(view.checkThumbnailCount(), 3);
  EXPECT_EQ(view.checkdThumbnailPath(), shotPath(2));

  // A checked box always unchecks, at the maximum too; then the fourth may be checked.
  clickAt(view, boxCentre(1));
  EXPECT_EQ(recorder.take(), (Names{kDown, kMark}));
  EXPECT_FALSE(item(1).checked());
  EXPECT_EQ(view.checkThumbnailCount(), 2);
  clickAt(view, boxCentre(3));
  EXPECT_EQ(recorder.take(), (Names{kDown, kMark}));
  EXPECT_TRUE(item(3).checked());

  // The drawn box follows the mark.
  const QImage on(QStringLiteral(":/views/SelectBoxOn.png"));
  const QImage off(QStringLiteral(":/views/SelectBoxOff.png"));
  // Rendered after the clicks, with item 3 checked and item 1 unchecked, so both kinds of box are
  // compared in one image.
  const QImage shown = rendered(view);
  EXPECT_EQ(sample(shown, boxCentre(3)), on.pixelColor(on.width() / 2, on.height() / 2));
  EXPECT_EQ(sample(shown, boxCentre(1)), off.pixelColor(off.width() / 2, off.height() / 2));
}

TEST_F(ThumbnailStrip, ChangingTheMaximumMovesTheLimit) {
  fill(3);
  view.setCheckMarkMax(1);
  check({0});
  clickAt(view, boxCentre(1));
  EXPECT_EQ(recorder.take(), (Names{kDown, kMax}));
}

TEST_F(ThumbnailStrip, CheckBoxClickNeverChangesTheSelection) {
  fill(3);
  clickAt(view, pictureCentre(0));
  recorder.take();
  clickAt(view, boxCentre(2));
  EXPECT_EQ(recorder.take(), (Names{kDown, kMark}));
  // The box of item 2 lies within its cell, yet item 0 stays selected: the box is tested apart
  // from the rest of the cell.
  EXPECT_EQ(selection(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(view.selectThumbnailPath(), shotPath(0));
}

TEST_F(ThumbnailStrip, ClickSelectsAndEmptySpaceDeselectsKeepingThePath) {
  fill(3);
  EXPECT_EQ(view.selectThumbnailPath(), QString(""));
  clickAt(view, pictureCentre(1));
  EXPECT_EQ(recorder.take(), (Names{kDown, kSelect}));
  EXPECT_EQ(selection(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(view.selectThumbnailPath(), shotPath(1));

  // The name line and the cell's corners belong to the cell too.
  clickAt(view, {2 * cell.width() + 1, 1});
  EXPECT_EQ(selection(), (std::vector<bool>{false, false, true}));
  recorder.take();

  // Ten pixels above the cells, inside the 20 spare pixels that SetUp adds. Clearing the selection
  // posts kSelect just as choosing an item does.
  clickAt(view, {cell.width() / 2, cell.height() + 10});
  EXPECT_EQ(recorder.take(), (Names{kDown, kSelect}));
  EXPECT_EQ(selection(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(view.selectThumbnailPath(), shotPath(2));

  // Unlike a click on empty space, this call drops the remembered path too, leaving the optional
  // without a value.
  view.unSelectThumbnailALL();
  EXPECT_FALSE(view.selectThumbnailPath().has_value());
}

TEST_F(ThumbnailStrip, SelectedCellShowsTheSelectedFrame) {
  fill(2);
  clickAt(view, pictureCentre(1));
  const QImage base(QStringLiteral(":/views/ThumbnailBase.png"));
  const QImage selectedBase(QStringLiteral(":/views/ThumbnailSelectedBase.png"));
  // If both frames had the same colour at this pixel, the comparisons below would pass whatever
  // was drawn.
  ASSERT_NE(base.pixelColor(3, 70), selectedBase.pixelColor(3, 70));
  const QImage shown = rendered(view);
  // The cells stand on the bottom edge, so in image rows they begin below the spare space: the
  // image height less the height of the frame art.
  const int top = shown.height() - base.height();
  EXPECT_EQ(shown.pixelColor(3, top + 70), base.pixelColor(3, 70));
  EXPECT_EQ(shown.pixelColor(base.width() + 3, top + 70), selectedBase.pixelColor(3, 70));
}

TEST_F(ThumbnailStrip, VetoInsideTheMouseDownObserverIgnoresThatClickOnly) {
  fill(3);
  // Cancels from inside the mouse-down post, before the view has acted on the click, and then
  // clears itself. The click on box 1 that follows runs without a hook, so its kMark shows that
  // the cancel covered one event.
  hook = [this](const std::string& name) {
    if (name == kDown) {
      view.thumbSelectCancel();
      hook = {};
    }
  };
  clickAt(view, pictureCentre(1));
  EXPECT_EQ(recorder.take(), (Names{kDown}));
  EXPECT_EQ(selection(), (std::vector<bool>{false, false, false}));
  clickAt(view, boxCentre(1));
  EXPECT_EQ(recorder.take(), (Names{kDown, kMark}));

  // The same for an arrow key.
  clickAt(view, pictureCentre(0));
  recorder.take();
  hook = [this](const std::string& name) {
    if (name == kDown) {
      view.thumbSelectCancel();
      hook = {};
    }
  };
  // The cancelled key leaves item 0 selected, so the second press moves on from there to item 1
  // and not to item 2.
  key(Qt::Key_Right);
  EXPECT_EQ(recorder.take(), (Names{kDown}));
  EXPECT_EQ(selection(), (std::vector<bool>{true, false, false}));
  key(Qt::Key_Right);
  EXPECT_EQ(recorder.take(), (Names{kDown, kSelect}));
  EXPECT_EQ(selection(), (std::vector<bool>{false, true, false}));
}

TEST_F(ThumbnailStrip, ArrowKeysMoveTheSelectionWithoutWrapping) {
  fill(3);
  // With nothing selected an arrow selects the first item.
  key(Qt::Key_Left);
  EXPECT_EQ(recorder.take(), (Names{kDown, kSelect}));
  EXPECT_EQ(selection(), (std::vector<bool>{true, false, false}));
  // At the first item the key still posts kDown but no kSelect, so observers hear of the key
  // although nothing moves.
  key(Qt::Key_Left);
  EXPECT_EQ(recorder.take(), (Names{kDown}));
  key(Qt::Key_Right);
  key(Qt::Key_Right);
  EXPECT_EQ(recorder.take(), (Names{kDown, kSelect, kDown, kSelect}));
  EXPECT_EQ(view.selectThumbnailPath(), shotPath(2));
  key(Qt::Key_Right);
  EXPECT_EQ(recorder.take(), (Names{kDown}));
  EXPECT_EQ(selection(), (std::vector<bool>{false, false, true}));
  key(Qt::Key_Left);
  EXPECT_EQ(selection(), (std::vector<bool>{false, true, false}));
  recorder.take();

  // Keys other than left and right do not even post kDown.
  for (Qt::Key other : {Qt::Key_Up, Qt::Key_Down, Qt::Key_A, Qt::Key_Space}) key(other);
  EXPECT_TRUE(recorder.take().empty());
}

TEST_F(ThumbnailStrip, MarkingModeArrowsSkipUncheckedItems) {
  fill(5);
  check({0, 3});
  clickAt(view, pictureCentre(4));
  recorder.take();
  // Switching modes deselects every item but keeps the last selected path.
  view.setThumbCheckBoxType(ThumbnailView::kMarkingMode);
  EXPECT_EQ(selection(), (std::vector<bool>(5, false)));
  EXPECT_EQ(view.selectThumbnailPath(), shotPath(4));
  key(Qt::Key_Right);
  EXPECT_EQ(recorder.take(), (Names{kDown, kSelect}));
  EXPECT_EQ(view.selectThumbnailPath(), shotPath(0));
  key(Qt::Key_Right);
  EXPECT_EQ(recorder.take(), (Names{kDown, kSelect}));
  // From item 0 the selection goes straight to 3, since 1 and 2 are unchecked and have no cell in
  // this mode.
  EXPECT_EQ(selection(), (std::vector<bool>{false, false, false, true, false}));
  key(Qt::Key_Right);  // the last checked item: nothing to the right
  EXPECT_EQ(recorder.take(), (Names{kDown}));
  key(Qt::Key_Left);
  EXPECT_EQ(view.selectThumbnailPath(), shotPath(0));

  // With nothing selected, the first checked item; marking mode has no check boxes.
  view.unSelectThumbnailALL();
  // Unchecking item 0 makes item 3 the first checked one. It then moves to cell 0, and the arrow
  // key below selects it.
  view.unCheckThumbnail(shotPath(0));
  recorder.take();
  key(Qt::Key_Left);
  EXPECT_EQ(recorder.take(), (Names{kDown, kSelect}));
  EXPECT_EQ(selection(), (std::vector<bool>{false, false, false, true, false}));
  EXPECT_EQ(item(3).thumbnailDisps().thumbRect().x(), 0);
  view.unSelectThumbnailALL();
  clickAt(view, pictureCentre(3));
  EXPECT_EQ(recorder.take(), (Names{kDown, kSelect}));
  // The click selected the item and left its mark alone.
  EXPECT_TRUE(item(3).checked());
}

TEST_F(ThumbnailStrip, UnCheckingAnUncheckedItemLeavesTheCount) {
  fill(4);
  check({0, 1, 2});
  // Lowering the count without looking at the item would give 2 here and let a fourth box be
  // checked past the maximum.
  view.unCheckThumbnail(shotPath(3));
  EXPECT_EQ(view.checkThumbnailCount(), 3);
  EXPECT_FALSE(item(3).checked());
  recorder.take();
  // The maximum still holds.
  clickAt(view, boxCentre(3));
  EXPECT_EQ(recorder.take(), (Names{kDown, kMax}));
  EXPECT_EQ(view.checkThumbnailCount(), 3);
}

TEST_F(ThumbnailStrip, UnCheckingACheckedItemReportsIt) {
  fill(3);
  check({0, 2});
  view.unCheckThumbnail(shotPath(2));
  // No kDown this time, because the change came from a call and not from the mouse.
  EXPECT_EQ(recorder.take(), (Names{kMark}));
  EXPECT_EQ(view.checkThumbnailCount(), 1);
  EXPECT_EQ(view.checkdThumbnailPath(), shotPath(2));
  // A path that matches no item changes nothing and posts nothing.
  view.unCheckThumbnail(QStringLiteral("/nowhere.jpg"));
  EXPECT_TRUE(recorder.take().empty());
  EXPECT_EQ(view.checkThumbnailCount(), 1);

  view.unCheckThumbnailALL();
  EXPECT_EQ(view.checkThumbnailCount(), 0);
  EXPECT_FALSE(item(0).checked());
  // After clearing every mark there is no last checked path, so the optional is empty.
  EXPECT_FALSE(view.checkdThumbnailPath().has_value());
}

TEST_F(ThumbnailStrip, ValuesAreKeptOnTheSelectedItemAndLookedUpByPath) {
  fill(3);
  view.setLightOutputValue(1.5f);  // nothing selected: dropped
  view.setImageBrightnessValue(70.0f);
  // Item 0 keeps its default of 0, which shows that a value set without a selection is not stored
  // for the first item.
  EXPECT_EQ(view.lightOutputValue(shotPath(0)), 0.0f);
  clickAt(view, pictureCentre(1));
  view.setLightOutputValue(-0.7f);
  view.setImageBrightnessValue(65.0f);
  EXPECT_EQ(item(1).lightOutput(), -0.7f);
  EXPECT_EQ(view.lightOutputValue(shotPath(1)), -0.7f);
  // Looks up by the last part of the path alone, where the calls above need the full path.
  EXPECT_EQ(view.lightOutputValueFromFilename(QStringLiteral("shot1.jpg")), -0.7f);
  EXPECT_EQ(view.imageBrightnessValue(shotPath(1)), 65.0f);
  EXPECT_EQ(view.imageBrightnessValue(shotPath(0)), 50.0f);
  // Unknown paths give the defaults.
  EXPECT_EQ(view.imageBrightnessValue(QStringLiteral("/shots/none.jpg")), 50.0f);
  EXPECT_EQ(view.lightOutputValue(QStringLiteral("/shots/none.jpg")), 0.0f);
  EXPECT_EQ(view.lightOutputValueFromFilename(QStringLiteral("none.jpg")), 0.0f);
  view.initImageBrightnessValue();
  EXPECT_EQ(view.imageBrightnessValue(shotPath(1)), 50.0f);
}

TEST_F(ThumbnailStrip, CompletionCountsEachChangeOnceAndShowsItsMark) {
  fill(3);
  check({0, 1});
  view.setThumbCheckBoxType(ThumbnailView::kMarkingMode);
  // Makes the maximum equal to the two checked items, so completing both is enough for
  // setPatchCompletedAll() to return true.
  view.setCheckMarkMax(2);
  view.setPatchCompleted(true);  // nothing selected
  EXPECT_EQ(view.compCount(), 0);
  clickAt(view, pictureCentre(1));
  view.setPatchCompleted(true);
  // The repeated call finds the item already completed, so the count must stay at 1 and not rise
  // to 2.
  view.setPatchCompleted(true);
  EXPECT_EQ(view.compCount(), 1);
  EXPECT_FALSE(view.setPatchCompletedAll());

  // An opaque pixel of the mark's art shows where the mark is centred on the picture box.
  const QImage mark(QStringLiteral(":/views/CompMark.png"));
  // Only a fully opaque pixel keeps the art's exact colour once drawn over the picture box. Both
  // loops stop as soon as one is found.
  QPoint opaque(-1, -1);
  for (int y = 0; y < mark.height() && opaque.x() < 0; ++y)
    for (int x = 0; x < mark.width() && opaque.x() < 0; ++x)
      if (mark.pixelColor(x, y).alpha() == 255) opaque = QPoint(x, y);
  ASSERT_GE(opaque.x(), 0);
  const QRectF box = item(1).thumbnailDisps().imageRect();
  // Turns an art pixel into a view point: the mark is centred in the 120 by 100 box, and rows are
  // counted down from its upper edge. For a mark 40 high, row 0 lies at 30 + 40 - 0.5 = 69.5 above
  // the box's lower edge. The halves aim at pixel centres.
  const QPointF at(box.x() + (120 - mark.width()) / 2.0 + opaque.x() + 0.5,
                   box.y() + (100 - mark.height()) / 2.0 + mark.height() - opaque.y() - 0.5);
  const QImage shown = rendered(view);
  EXPECT_EQ(sample(shown, at), mark.pixelColor(opaque));
  // The same spot on item 0, moved only in x because the cells share one y. That item is not
  // completed, so the mark must not show there.
  const QPointF same =
      at - QPointF(box.x(), 0) + QPointF(item(0).thumbnailDisps().imageRect().x(), 0);
  EXPECT_NE(sample(shown, same), mark.pixelColor(opaque));

  clickAt(view, pictureCentre(0));
  view.setPatchCompleted(true);
  EXPECT_TRUE(view.setPatchCompletedAll());
  // Acts on the selected item 0, so the count drops to 1 and item 1 stays completed until the call
  // that clears them all.
  view.setPatchCompleted(false);
  EXPECT_EQ(view.compCount(), 1);
  view.unPatchSetThumbnailAll();
  EXPECT_EQ(view.compCount(), 0);
  EXPECT_FALSE(item(1).Completed());
}

TEST(ThumbnailNames, WideNamesAreShortenedToTheLongestFittingPrefix) {
  const QFontMetricsF metrics(ThumbnailView::nameFont());
  EXPECT_EQ(ThumbnailView::nameFont().pixelSize(), 11);
  const QString shortName = QStringLiteral("IMG_0001.JPG");
  // Checks the premise for the font in use: a name that fits within 120 has to come back
  // unchanged.
  ASSERT_LE(metrics.horizontalAdvance(shortName), 120);
  EXPECT_EQ(ThumbnailView::shownName(shortName), shortName);
  EXPECT_EQ(ThumbnailView::shownName(QStringLiteral("W")), QStringLiteral("W"));

  const QString wide = QStringLiteral("A_very_long_target_photograph_name_0042.JPG");
  ASSERT_GT(metrics.horizontalAdvance(wide), 120);
  const QString shown = ThumbnailView::shownName(wide);
  ASSERT_TRUE(shown.endsWith(QStringLiteral("...")));
  // Removes the three dots, leaving the part taken from the original name.
  const QString prefix = shown.chopped(3);
  EXPECT_TRUE(wide.startsWith(prefix));
  EXPECT_LE(metrics.horizontalAdvance(shown), 120);
  // One more character would no longer fit, so together with the check above this proves the
  // prefix is the longest possible one.
  EXPECT_GT(metrics.horizontalAdvance(wide.left(prefix.size() + 1) + QStringLiteral("...")), 120);
}

TEST(ThumbnailPicture, FitsShotsOfEveryShapeAndOrientationIntoTheBox) {
  vkr_test::TempDir dir;
  // The scale is the smaller of 120 / width and 100 / height. For 600 by 400 it is 0.2, giving 120
  // by 80; for 400 by 600 it is 1 / 6, giving 66.7 by 100, with the width cut to 66. Orientations
  // 6 and 8 are quarter turns, so the size must come from the upright picture.
  struct Case {
    const char* name;
    int width, height, orientation;  // as seen
    int fittedWidth, fittedHeight;
  } cases[] = {
      {"landscape.jpg", 600, 400, 1, 120, 80},
      {"portrait.jpg", 400, 600, 1, 66, 100},
      {"turned.jpg", 400, 600, 6, 66, 100},
      {"turned-back.tif", 600, 400, 8, 120, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / c.name;
    vkr_test::ExifSpec exif;
    exif.orientation(c.orientation);
    const auto picture = vkr_test::quarters(c.width, c.height);
    ASSERT_TRUE(std::string(c.name).ends_with(".tif")
                    ? vkr_test::writeTiff(path, picture.view(), exif)
                    : vkr_test::writeJpeg(path, picture.view(), exif));
    const QImage thumb = views::readThumbnailPicture(QString::fromStdString(path.string()));
    // Fatal on a mismatch, since the pixel reads below rely on this size.
    ASSERT_EQ(thumb.size(), QSize(c.fittedWidth, c.fittedHeight));
    // Shown upright: red upper left, blue lower right.
    EXPECT_TRUE(photo_test::near(thumb.pixelColor(3, 3), Qt::red, 40));
    // Probes a few pixels in from the corner and allows a tolerance of 40, because scaling and
    // JPEG compression shift colours.
    EXPECT_TRUE(
        photo_test::near(thumb.pixelColor(thumb.width() - 4, thumb.height() - 4), Qt::blue, 40));
  }
  EXPECT_TRUE(
      views::readThumbnailPicture(QString::fromStdString((dir / "missing.jpg").string())).isNull());
}

TEST_F(ThumbnailStrip, ItemWithoutPictureShowsItsEmptyFrameUntilThePictureArrives) {
  vkr_test::TempDir dir;
  const auto photo = photo_test::flatPhoto(dir, "portrait.jpg", 400, 600, QColor(250, 200, 40));
  ASSERT_FALSE(photo.empty());
  fill(2);
  const QRectF box = item(1).thumbnailDisps().imageRect();
  const QImage base(QStringLiteral(":/views/ThumbnailBase.png"));
  const QImage empty = rendered(view);
  // The colour at the centre of the empty frame, used later to tell where the picture does not
  // reach.
  const QColor well = sample(empty, box.center());
  EXPECT_EQ(well,
            base.pixelColor(base.width() / 2, base.height() - static_cast<int>(box.center().y())));

  // Created after the first render so the count starts at zero, and only a paint that follows the
  // new picture can end the wait.
  PaintWatch paints(&view, photo_test::qtPoint(view, box.center()));
  // Nothing in the test asks the view to update, so the paint awaited next has to be set off by
  // the item itself.
  item(1).setResizedThumbData(views::readThumbnailPicture(QString::fromStdString(photo.string())));
  EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count > 0; }, 30000));
  const QImage filled = rendered(view);
  EXPECT_TRUE(photo_test::near(sample(filled, box.center()), QColor(250, 200, 40), 12));
  // A portrait picture (66 wide) is centred: the well shows on either side.
  EXPECT_EQ(sample(filled, {box.x() + 10, box.center().y()}), well);
  EXPECT_TRUE(
      photo_test::near(sample(filled, {box.x() + 30, box.center().y()}), QColor(250, 200, 40), 12));
  // Nothing else moved.
  EXPECT_EQ(sample(filled, item(0).thumbnailDisps().imageRect().center()), well);
}

TEST_F(ThumbnailStrip, PicturesReadOnAWorkerArriveThroughTheMainThread) {
  vkr_test::TempDir dir;
  // Three distinct colours, so a picture delivered to the wrong item would show.
  const QColor colours[] = {QColor(200, 40, 40), QColor(40, 200, 40), QColor(40, 40, 200)};
  std::vector<QString> paths;
  for (int i = 0; i < 3; ++i)
    paths.push_back(
        QString::fromStdString(photo_test::flatPhoto(dir, "shot" + std::to_string(i) + ".jpg", 300,
                                                     200, colours[i], 1 + i * 2)
                                   .string()));
  fill(3);
  platform::QtMainThread mainThread;
  // Keeps the previous main thread object, because the new one is local to this test and has to be
  // replaced before it goes out of scope.
  platform::MainThread* former = platform::MainThread::install(&mainThread);
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) {
      QImage picture = views::readThumbnailPicture(paths[i]);
      // The worker only reads files; the items are touched in the posted call, on the main thread.
      // Index and picture are captured by value because the loop moves on before the call runs.
      mainThread.post([this, i, picture] { item(i).setResizedThumbData(picture); });
    }
  });
  // Waiting this way keeps the event loop turning, which is what delivers the posted calls.
  // Blocking on join() first would leave them undelivered.
  const bool arrived = QTest::qWaitFor(
      [&] {
        for (auto& it : *items)
          if (it->resizedThumbData().isNull()) return false;
        return true;
      },
      30000);
  // Joins and restores before the fatal check, since returning early with a joinable std::thread
  // would end the program.
  worker.join();
  platform::MainThread::install(former);
  ASSERT_TRUE(arrived);
  // Gives events still pending after the last picture a chance to run before the strip is
  // rendered.
  QTest::qWait(0);
  const QImage shown = rendered(view);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(item(i).resizedThumbData().size(), QSize(120, 80));
    EXPECT_TRUE(photo_test::near(sample(shown, pictureCentre(i)), colours[i], 12));
  }
}

}  // namespace
