/*
 * Checks the record kept for one shot: its starting values, its plain setters, and the conversion
 * of corners from the shown picture to full-size pixels. The conversion divides a corner by the
 * expansion rate and gives no point when the rate is unusable, the corner number is unknown or the
 * result cannot be held as a pixel.
 */
#include "wizard/PatchDataObject.h"

#include <QPoint>

#include <gtest/gtest.h>

TEST(PatchDataObject, NewRecordHasNoCornersNoExposureAndNoScale) {
  const PatchDataObject record;
  // An x of -1 in the first corner goes with having no corners; the other three start at the
  // origin.
  EXPECT_EQ(record.patchPoint1(), QPointF(-1, 0));
  EXPECT_FALSE(record.hasPatchPoints());
  for (QPointF p : {record.patchPoint2(), record.patchPoint3(), record.patchPoint4()})
    EXPECT_EQ(p, QPointF(0, 0));
  // 0, not the -1 that marks an item the EXIF data lacked.
  EXPECT_EQ(record.exifISO(), 0);
  EXPECT_EQ(record.exifShutter(), 0);
  EXPECT_EQ(record.exifAperture(), 0);
  EXPECT_EQ(record.lightOutput(), 0.0f);
  EXPECT_EQ(record.exifFrameRate(), 0.0);
  EXPECT_EQ(record.exifOpenAngle(), 0.0);
  EXPECT_EQ(record.expansionRate(), PatchDataObject::kNoExpansionRate);
  EXPECT_TRUE(record.patchFileName().isNull());
  EXPECT_TRUE(record.patchFilePath().isNull());
}

TEST(PatchDataObject, FullSizeCornersAreShownCornersOverTheScaleCutTowardZero) {
  PatchDataObject record;
  record.setPatchPoint1({100.5, 50.75});
  record.setPatchPoint2({401.9, 50.75});
  record.setPatchPoint3({-0.2, 299.99});
  record.setPatchPoint4({10, 20});
  record.setExpansionRate(0.25);
  // 100.5 / 0.25 is 402 and 50.75 / 0.25 is 203. Below, 401.9 gives 1607.6 and is cut to 1607, and
  // -0.2 gives -0.8, which becomes 0 where rounding down would give -1.
  EXPECT_EQ(record.fullSizePoint(1), QPoint(402, 203));
  EXPECT_EQ(record.fullSizePoint(2), QPoint(1607, 203));
  EXPECT_EQ(record.fullSizePoint(3), QPoint(0, 1199));
  EXPECT_EQ(record.fullSizePoint(4), QPoint(40, 80));
  // Corners are numbered from 1 to 4, so 0 and 5 have no point.
  EXPECT_EQ(record.fullSizePoint(0), std::nullopt);
  EXPECT_EQ(record.fullSizePoint(5), std::nullopt);
}

TEST(PatchDataObject, ARecordWithoutAScaleIsNeverDividedBy) {
  // The -1 of a record whose corner search has not run would turn every corner negative.
  for (double rate : {PatchDataObject::kNoExpansionRate, 0.0, -0.5, 1e-300}) {
    SCOPED_TRACE(rate);
    PatchDataObject record;
    record.setPatchPoint1({100.5, 50.75});
    record.setExpansionRate(rate);
    // 1e-300 is positive and so counts as a scale, but 100.5 divided by it is about 1e302, far
    // beyond an int.
    if (rate > 0) {
      EXPECT_TRUE(record.hasExpansionRate());
      EXPECT_EQ(record.fullSizePoint(1), std::nullopt) << "no pixel lies that far out";
    } else {
      EXPECT_FALSE(record.hasExpansionRate());
      EXPECT_EQ(record.fullSizePoint(1), std::nullopt);
    }
  }
}

TEST(PatchDataObject, KeepsWhatItsSettersAreGiven) {
  PatchDataObject record;
  record.setPatchFileName("a.JPG");
  record.setPatchFilePath("/shots/a.JPG");
  record.setExifISO(100);
  record.setExifShutter(PatchDataObject::kNoExifValue);
  record.setExifAperture(20);
  record.setLightOutput(-9.9f);
  record.setExifFrameRate(24);
  record.setExifOpenAngle(180);
  EXPECT_EQ(record.patchFileName(), "a.JPG");
  EXPECT_EQ(record.patchFilePath(), "/shots/a.JPG");
  EXPECT_EQ(record.exifISO(), 100);
  // The marker for a missing EXIF item is kept as -1 and not turned into the 0 of a new record.
  EXPECT_EQ(record.exifShutter(), -1);
  EXPECT_EQ(record.exifAperture(), 20);
  EXPECT_EQ(record.lightOutput(), -9.9f);
  EXPECT_EQ(record.exifFrameRate(), 24.0);
  EXPECT_EQ(record.exifOpenAngle(), 180.0);
}
