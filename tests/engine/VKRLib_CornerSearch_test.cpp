/*
 * Checks the search that finds one corner mark in each quarter of a picture, from drawn crosses
 * and rendered charts to an image read from disk. Planes holds the pixels, Search runs the search
 * on them and gathers status, corners and printed lines in a SearchResult. Window tests the
 * decision on a single square without the scan, and ScanQuarter is a slow reference for the scan
 * order. Corner arrays run clockwise from the upper left: upper left, upper right, lower right,
 * lower left. The final test covers the geometric check of four corners.
 */
#include "VKRLib_CornerSearch.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "TargetRenderer.h"
#include "TempDir.h"
#include "VKRLib_Brivant.h"
#include "VKRLib_Image.h"

namespace {

using Corners = std::array<std::array<int, 2>, 4>;

// A picture's planes and the search over them.
struct Planes {
  int width = 0, height = 0;
  // Each plane is stored row by row with exactly width * height bytes and no padding, so pixel (x,
  // y) sits at y * width + x.
  std::array<std::vector<std::uint8_t>, 3> ch;

  Planes(int w, int h, std::uint8_t value = 0) : width(w), height(h) {
    for (auto& c : ch) c.assign(static_cast<std::size_t>(w) * h, value);
  }
  explicit Planes(const vkr_test::RgbImage& pic)
      : width(pic.width), height(pic.height), ch(vkr_test::Planes(pic)) {}

  // Writes the same grey to all three planes and drops points outside the picture, so crosses and
  // squares may hang over the border.
  void set(int x, int y, std::uint8_t v) {
    if (x >= 0 && y >= 0 && x < width && y < height)
      for (auto& c : ch) c[static_cast<std::size_t>(y) * width + x] = v;
  }
  // A white cross one pixel wide with arms of 12 pixels, crossing at (x, y).
  void cross(int x, int y) {
    // Arms of 12 reach past the 10 pixels that a 21-pixel window has on either side of its centre,
    // so the cross fills the window from edge to edge.
    for (int d = -12; d <= 12; ++d) {
      set(x + d, y, 255);
      set(x, y + d, 255);
    }
  }
};

struct SearchResult {
  int status = 0;
  VKRLib_Point corners[4];
  std::string output;
};

// Runs the search with all corners preset to a point outside the picture. A corner that still
// holds (-7, -7) afterwards was never written, which tells "not found" apart from a mark found at
// (0, 0).
SearchResult Search(const Planes& p, int patchType, VKRLib_Point preset = {-7, -7}) {
  SearchResult r;
  for (auto& c : r.corners) c = preset;
  const unsigned char* planes[3] = {p.ch[0].data(), p.ch[1].data(), p.ch[2].data()};
  // gtest allows one stdout capture at a time, so the matching GetCapturedStdout has to run before
  // another capture starts.
  testing::internal::CaptureStdout();
  r.status = VKRLib_CornerSearch::Search(planes, p.width, p.height, patchType, &r.corners[0],
                                         &r.corners[1], &r.corners[2], &r.corners[3]);
  r.output = testing::internal::GetCapturedStdout();
  return r;
}

// Builds the exact text expected on stdout, one line per corner in the order of the corner arrays;
// each argument is "Success!" or "Failed...".
std::string Lines(const char* a, const char* b, const char* c, const char* d) {
  return std::string("[(1) Upper Left Coord.] Position Alignment Result : ") + a + "\n" +
         "[(2) Upper Right Coord.] Position Alignment Result : " + b + "\n" +
         "[(3) Lower Right Coord.] Position Alignment Result : " + c + "\n" +
         "[(4) Lower Left Coord.] Position Alignment Result : " + d + "\n";
}

void ExpectCorners(const SearchResult& r, const Corners& expected, int tolerance = 0) {
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(testing::Message() << "corner " << i);
    EXPECT_NEAR(r.corners[i].x, expected[i][0], tolerance);
    EXPECT_NEAR(r.corners[i].y, expected[i][1], tolerance);
  }
}

// A 21 x 21 window: a cross through the centre in one colour, the four quadrants in
// another.
struct Window {
  std::uint8_t px[3][21][21];
  // These pointers lead into this object's own px, so a copied Window would still search the
  // pixels of the original.
  unsigned char* cols[3][21];

  Window(const std::array<int, 3>& centre, const std::array<int, 3>& quadrants) {
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 21; ++j) {
        // The first index after the plane is the column and the second the row, the layout
        // SearchPosition gets through cols. Index 10 is the middle of 21, so the cross covers
        // column 10 and row 10.
        for (int i = 0; i < 21; ++i)
          px[k][j][i] = static_cast<std::uint8_t>(j == 10 || i == 10 ? centre[k] : quadrants[k]);
        cols[k][j] = px[k][j];
      }
  }
  int search(int patchType, VKRLib_Point* found) {
    return VKRLib_Brivant::SearchPosition(21, 21, patchType, cols[0], cols[1], cols[2], found);
  }
};

}  // namespace

TEST(CornerSearch, FindsThinCrossesInEveryQuarter) {
  Planes p(300, 200);
  // One mark per quarter: the 300 x 200 picture splits at x = 150 and y = 100.
  const Corners marks{{{40, 30}, {260, 25}, {250, 170}, {35, 180}}};
  for (const auto& m : marks) p.cross(m[0], m[1]);
  const SearchResult r = Search(p, 1);
  EXPECT_EQ(r.status, 1);
  ExpectCorners(r, marks);
  EXPECT_EQ(r.output, Lines("Success!", "Success!", "Success!", "Success!"));
}

TEST(CornerSearch, UniformPictures) {
  Planes p(120, 80, 128);
  for (int type : {1, 2, 3, 6}) {
    SCOPED_TRACE(type);
    const SearchResult r = Search(p, type);
    EXPECT_EQ(r.status, 0);
    // With no corner found there are no neighbours to derive one from, so the presets must
    // survive.
    ExpectCorners(r, {{{-7, -7}, {-7, -7}, {-7, -7}, {-7, -7}}});
    EXPECT_EQ(r.output, Lines("Failed...", "Failed...", "Failed...", "Failed..."));
  }
  // The charts without marks take the first uniform square of each quarter.
  for (int type : {4, 5}) {
    SCOPED_TRACE(type);
    const SearchResult r = Search(p, type);
    EXPECT_EQ(r.status, 1);
    // Every quarter is scanned from the picture's own corner inwards, so the first square tried
    // already fits and its anchor is the answer: 119 = 120 - 1 and 79 = 80 - 1.
    ExpectCorners(r, {{{0, 0}, {119, 0}, {119, 79}, {0, 79}}});
    EXPECT_EQ(r.output, Lines("Success!", "Success!", "Success!", "Success!"));
  }
}

TEST(CornerSearch, FillsInMissingCornersFromTheirNeighbours) {
  const Corners marks{{{40, 30}, {260, 25}, {250, 170}, {35, 180}}};
  // A missing corner takes its x from the neighbour above or below and its y from the neighbour
  // beside it: the upper left becomes (35, 25) from lower left (35, 180) and upper right (260,
  // 25). Both neighbours must have been found, so a diagonal pair can be filled in, but two
  // missing corners on one side leave both untouched and the status 0.
  struct Case {
    std::string what;
    std::array<bool, 4> present;
    int status;
    Corners expected;
  } cases[] = {
      {"upper-left missing",
       {false, true, true, true},
       1,
       {{{35, 25}, {260, 25}, {250, 170}, {35, 180}}}},
      {"upper-right missing",
       {true, false, true, true},
       1,
       {{{40, 30}, {250, 30}, {250, 170}, {35, 180}}}},
      {"lower-right missing",
       {true, true, false, true},
       1,
       {{{40, 30}, {260, 25}, {260, 180}, {35, 180}}}},
      {"lower-left missing",
       {true, true, true, false},
       1,
       {{{40, 30}, {260, 25}, {250, 170}, {40, 170}}}},
      {"diagonal pair missing",
       {false, true, false, true},
       1,
       {{{35, 25}, {260, 25}, {260, 180}, {35, 180}}}},
      {"upper pair missing",
       {false, false, true, true},
       0,
       {{{-7, -7}, {-7, -7}, {250, 170}, {35, 180}}}},
      {"left pair missing",
       {false, true, true, false},
       0,
       {{{-7, -7}, {260, 25}, {250, 170}, {-7, -7}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Planes p(300, 200);
    for (int i = 0; i < 4; ++i)
      if (c.present[i]) p.cross(marks[i][0], marks[i][1]);
    const SearchResult r = Search(p, 2);
    EXPECT_EQ(r.status, c.status);
    ExpectCorners(r, c.expected);
  }
}

TEST(CornerSearch, ContrastThresholdFollowsTheMarksCentre) {
  struct Case {
    // The quadrants must differ from the centre by at least the threshold in each plane, and
    // either may be the brighter one. The limit itself passes: 90 against 190 is exactly 100 and
    // is accepted, while 69 against a threshold of 70 is not.
    std::array<int, 3> centre, quadrants;
    int answer;
  } cases[] = {
      {{150, 200, 200}, {40, 90, 90}, 0},     // threshold 120, differences 110
      {{200, 200, 200}, {90, 90, 90}, 1},     // threshold 70
      {{200, 200, 200}, {131, 131, 131}, 0},  // 69 is below 70
      {{90, 200, 200}, {10, 120, 120}, 0},    // threshold 100, differences 80
      {{90, 200, 200}, {190, 90, 90}, 1},     // differences of 100 and 110
      {{0, 0, 0}, {255, 255, 255}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.centre[0] << "," << c.centre[1] << "," << c.centre[2]);
    Window w(c.centre, c.quadrants);
    VKRLib_Point found{};
    EXPECT_EQ(w.search(1, &found), c.answer);
    // The point is checked only for accepted windows; there it is the offset of the crossing
    // inside the window.
    if (c.answer) {
      EXPECT_EQ(found.x, 10);
      EXPECT_EQ(found.y, 10);
    }
  }
  // The cross's mean must stay near its centre.
  Window broken({255, 255, 255}, {0, 0, 0});
  // Blackens 12 of the 21 pixels of column 10, the crossing at index 10 included. The centre is
  // then 0 while 29 of the 41 cross pixels stay at 255, a mean of about 180, so the window is
  // refused despite its clear quadrants.
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 12; ++i) broken.px[k][10][i] = 0;
  VKRLib_Point found{};
  EXPECT_EQ(broken.search(2, &found), 0);
  // A uniform window answers for the charts without marks and leaves found alone.
  Window flat({77, 77, 77}, {80, 70, 87});
  // A recognisable value shows that an accepted uniform window does not write the point. The scan
  // then adds an offset of zero, so the reported corner is the anchor itself.
  found = {3, 4};
  EXPECT_EQ(flat.search(4, &found), 1);
  EXPECT_EQ(found.x, 3);
  EXPECT_EQ(found.y, 4);
  Window rough({77, 77, 77}, {88, 70, 87});
  EXPECT_EQ(rough.search(5, &found), 0);
}

TEST(CornerSearch, FindsRenderedTargetsOnPlainAndClutteredBackgrounds) {
  struct Case {
    int type;
    vkr_test::Background background;
    double degrees, noise, width;
  } cases[] = {
      {1, vkr_test::Background::Plain, 0, 0, 260},
      {2, vkr_test::Background::Plain, 1.5, 3, 380},
      {6, vkr_test::Background::Plain, -1, 2, 340},
      {3, vkr_test::Background::Plain, 0, 0, 340},
      {1, vkr_test::Background::Cluttered, 0.5, 2, 260},
      {2, vkr_test::Background::Cluttered, 0, 0, 380},
      {6, vkr_test::Background::Cluttered, 2, 3, 340},
      {3, vkr_test::Background::Cluttered, -0.7, 2, 340},
      {4, vkr_test::Background::Cluttered, 0, 1, 300},
      {5, vkr_test::Background::Cluttered, 0, 1, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "type " << c.type
                 << (c.background == vkr_test::Background::Plain ? " plain" : " cluttered")
                 << " at " << c.degrees << " degrees");
    vkr_test::TargetScene scene;
    scene.patchType = c.type;
    scene.width = 500;
    scene.height = 300;
    scene.background = c.background;
    scene.noise = c.noise;
    // The seed depends on the type alone, for example 13 for type 1, so every run draws the same
    // noise and clutter.
    scene.seed = static_cast<unsigned>(c.type * 10 + 3);
    // The target is centred on (250, 150), the middle of the 500 x 300 picture, so that each
    // quarter holds one corner.
    scene.corners = vkr_test::TargetCorners(c.type, 250, 150, c.width, c.degrees);
    scene.levels.assign(vkr_test::TargetLevelCount(c.type), 128);
    const SearchResult r = Search(Planes(vkr_test::RenderTarget(scene)), c.type);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, Lines("Success!", "Success!", "Success!", "Success!"));
    // Types 4 and 5 have no cross whose centre fixes a pixel; the first uniform square may start
    // one pixel off, so they get a tolerance of 1 and the others none.
    ExpectCorners(r, vkr_test::ExpectedSearchCorners(scene), c.type == 4 || c.type == 5 ? 1 : 0);
  }
}

namespace {

// The search as the scan order describes it: every anchor of the quarter in turn, its
// window copied and handed to SearchPosition, the first that answers 1 wins.
bool ScanQuarter(const Planes& p, int patchType, int sx, int sy, VKRLib_Point* corner) {
  // sx and sy give the direction in which the scan and the window grow from the quarter's outer
  // corner: 1 is right or down, -1 left or up.
  const int n = VKRLib_CornerSearch::WindowSize(patchType);
  const int w = p.width, h = p.height;
  std::vector<unsigned char> m(3 * n * n);
  std::vector<unsigned char*> cols(3 * n);
  // The window holds three planes of n columns each, n bytes per column, so plane c starts at
  // pointer c * n.
  for (int k = 0; k < 3 * n; ++k) cols[k] = m.data() + k * n;
  // Upward scans try one row fewer than downward ones: a height of 90 gives 45 rows from the top
  // and 44 from the bottom. The reference has to keep this difference, or it could find a mark
  // that the search does not reach.
  const int rows = sy > 0 ? h / 2 : h / 2 - 1;
  for (int r = 0; r < rows; ++r) {
    const int y0 = sy > 0 ? r : h - 1 - r;
    for (int k = 0; k < w / 2; ++k) {
      const int x0 = sx > 0 ? k : w - 1 - k;
      // Anchors whose window would leave the picture are skipped.
      if (x0 + sx * (n - 1) < 0 || x0 + sx * (n - 1) >= w || y0 + sy * (n - 1) < 0 ||
          y0 + sy * (n - 1) >= h)
        continue;
      // The window is copied mirrored along sx and sy, so a found offset has to be multiplied by
      // the direction again. With sx = -1, an anchor at x0 = 270 and an offset of 10 mean picture
      // column 260.
      for (int c = 0; c < 3; ++c)
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i)
            cols[c * n + j][i] = p.ch[c][static_cast<std::size_t>(y0 + sy * i) * w + x0 + sx * j];
      VKRLib_Point found{};
      if (VKRLib_Brivant::SearchPosition(n, n, patchType, &cols[0], &cols[n], &cols[2 * n],
                                         &found)) {
        *corner = {x0 + sx * found.x, y0 + sy * found.y};
        return true;
      }
    }
  }
  return false;
}

}  // namespace

TEST(CornerSearch, FindsTheFirstMarkInScanOrder) {
  // Busy pictures with several marks and near-marks per quarter: the search must pick
  // the same window as a plain anchor-by-anchor scan.
  int marksFound = 0;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    // The six seeds give each of the types 1, 6 and 4 two pictures.
    const int type = seed % 3 == 0 ? 4 : seed % 3 == 1 ? 1 : 6;
    vkr_test::TargetScene scene;
    scene.width = 110 + static_cast<int>(rng() % 40);
    scene.height = 90 + static_cast<int>(rng() % 30);
    scene.background = vkr_test::Background::Cluttered;
    scene.seed = seed;
    scene.patchType = 1;
    // The target itself is moved outside the picture, which leaves just the cluttered background;
    // the loop below adds the marks.
    scene.markHalf = 0;
    scene.corners = {
        {{-1000, -1000}, {-990, -1000}, {-990, -990}, {-1000, -990}}};  // off the picture
    Planes p(vkr_test::RenderTarget(scene));
    for (int k = 0; k < 8; ++k) {
      const int x = static_cast<int>(rng() % p.width), y = static_cast<int>(rng() % p.height);
      if (type == 4) {
        // Flat squares, some too small or not flat enough.
        const int side = 30 + static_cast<int>(rng() % 12);
        // Pixels stray from v by rng() % 23 - 11, that is by -11 to 11, and are clamped to 0..255
        // so that the cast cannot wrap around.
        const int v = static_cast<int>(rng() % 256);
        for (int dy = 0; dy < side; ++dy)
          for (int dx = 0; dx < side; ++dx)
            p.set(x + dx, y + dy,
                  static_cast<std::uint8_t>(std::clamp(v + int(rng() % 23) - 11, 0, 255)));
      } else {
        // Contrast varies with k: k = 0 draws 150 on 90, a difference of just 60, k = 4 draws 150
        // on 0, k = 5 draws 255 on 90, and the rest 255 on 0. Later marks may overwrite parts of
        // earlier ones.
        for (int dy = -11; dy <= 11; ++dy)
          for (int dx = -11; dx <= 11; ++dx)
            p.set(x + dx, y + dy, dx == 0 || dy == 0 ? (k % 4 ? 255 : 150) : (k % 5 ? 0 : 90));
      }
    }
    const SearchResult r = Search(p, type);
    // Scan directions in corner order, each pointing from the picture's corner towards its middle.
    const int dirs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      VKRLib_Point expected{-7, -7};
      const bool found = ScanQuarter(p, type, dirs[i][0], dirs[i][1], &expected);
      // Corners that the scan does not find are not compared, because Search may have filled them
      // in from their neighbours, which ScanQuarter does not do.
      if (found) {
        ++marksFound;
        EXPECT_EQ(r.corners[i].x, expected.x);
        EXPECT_EQ(r.corners[i].y, expected.y);
      }
      static const char* const names[4] = {"(1) Upper Left", "(2) Upper Right", "(3) Lower Right",
                                           "(4) Lower Left"};
      // The printed line tells whether the mark itself was found, so it says "Failed..." even for
      // a corner that was derived from its neighbours.
      EXPECT_NE(
          r.output.find(std::string("[") + names[i] + " Coord.] Position Alignment Result : " +
                        (found ? "Success!" : "Failed...")),
          std::string::npos);
    }
  }
  // Most quarters hold a mark, so the comparison is not an empty one.
  EXPECT_GE(marksFound, 8);
}

TEST(CornerSearch, TinyPicturesFindNothingAndStayInside) {
  // Windows are only placed where they fit inside the planes; a picture narrower or
  // lower than the window has no place for one (the sanitizers see any read past them).
  for (auto [w, h] : {std::pair{1, 1}, {10, 10}, {20, 21}, {21, 20}, {3, 400}, {400, 3}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    Planes p(w, h);
    p.cross(w / 2, h / 2);
    // Types 1 and 4 stand for the two kinds of search, for crosses and for uniform squares.
    for (int type : {1, 4}) {
      const SearchResult r = Search(p, type);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.output, Lines("Failed...", "Failed...", "Failed...", "Failed..."));
    }
  }
  // Pictures of every small size with random content: the planes are exactly as large
  // as the picture, so any read past them is seen.
  std::mt19937 rng(7);
  for (int w = 1; w <= 48; w += 3)
    for (int h = 1; h <= 48; h += 5) {
      Planes p(w, h);
      for (auto& c : p.ch)
        for (auto& v : c) v = static_cast<std::uint8_t>(rng() % 2 ? 255 : rng() % 256);
      // The results are ignored; these calls only have to keep their reads inside the planes.
      for (int type : {1, 4, 6}) Search(p, type);
    }
  // A mark whose window just fits is found from every corner.
  Planes fit(21, 21);
  fit.cross(10, 10);
  const SearchResult r = Search(fit, 1);
  EXPECT_EQ(r.status, 1);
  ExpectCorners(r, {{{10, 10}, {10, 10}, {10, 10}, {10, 10}}});
}

TEST(CornerSearch, AutoPositionAlignmentReadsTheImagesPlanes) {
  vkr_test::TempDir dir;
  vkr_test::TargetScene scene;
  scene.patchType = 2;
  scene.width = 500;
  scene.height = 300;
  scene.corners = vkr_test::TargetCorners(2, 250, 150, 380, 0.8);
  scene.levels.assign(25, 150);
  scene.background = vkr_test::Background::Cluttered;
  const auto path = dir.path() / "target.tif";
  ASSERT_TRUE(
      vkr_test::WriteTargetPhoto(path, scene, vkr_test::ExifSpec{}, vkr_test::PhotoFormat::Tiff));

  VKRLib_Point c[4];
  VKRLib_Image image;
  // Without planes there is nothing to search: no line is printed and no point written.
  ASSERT_EQ(image.Init(), 0);
  // A plain read succeeds but keeps no planes, which is the state the next call has to refuse with
  // 0.
  ASSERT_EQ(image.Read(path.wstring(), 0, 0, 0, nullptr, nullptr), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(VKRLib_Brivant::AutoPositionAlignment(&image, 2, &c[0], &c[1], &c[2], &c[3]), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(VKRLib_Brivant::AutoPositionAlignment(nullptr, 2, &c[0], &c[1], &c[2], &c[3]), 0);

  // The wizard's read: fitted into its 500 x 300 box, with planes.
  VKRLib_Rect rect;
  double scale = 0;
  ASSERT_EQ(image.Read(path.wstring(), VKRLIB_IMAGE_READ_FIT_PLANES, 500, 300, &rect, &scale), 0);
  // The expected corners are in scene pixels and match the image's coordinates only at scale 1, so
  // any other scale has to stop the test here.
  ASSERT_EQ(scale, 1.0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(VKRLib_Brivant::AutoPositionAlignment(&image, 2, &c[0], &c[1], &c[2], &c[3]), 1);
  testing::internal::GetCapturedStdout();
  const auto expected = vkr_test::ExpectedSearchCorners(scene);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c[i].x, expected[i][0]) << i;
    EXPECT_EQ(c[i].y, expected[i][1]) << i;
  }
  EXPECT_EQ(VKRLib_Brivant::IsValidCalcPatchPoint(c[0], c[1], c[2], c[3]), 1);
}

TEST(CornerCheck, AcceptsOnlyConvexClockwiseQuadrilaterals) {
  constexpr int lo = INT_MIN, hi = INT_MAX;
  // The order of the points decides, not their position: all four turns must be clockwise with y
  // pointing down. A target turned upside down therefore passes, while a straight or repeated
  // point makes a turn of zero and fails.
  struct Case {
    std::string what;
    VKRLib_Point p[4];
    int answer;
  } cases[] = {
      {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1},
      {"square anticlockwise", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 0},
      {"three on one line", {{0, 0}, {5, 0}, {10, 0}, {0, 10}}, 0},
      {"crossed", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 0},
      {"concave", {{0, 0}, {10, 0}, {4, 4}, {0, 10}}, 0},
      {"one point four times", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, 0},
      {"two points twice", {{0, 0}, {10, 0}, {10, 0}, {0, 10}}, 0},
      {"tilted target", {{100, 100}, {500, 130}, {489, 280}, {89, 250}}, 1},
      {"upside down", {{500, 250}, {100, 250}, {100, 100}, {500, 100}}, 1},
      // Differences of 2^32 - 1: their products need more than 64 bits.
      {"whole coordinate range", {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}, 1},
      {"whole range anticlockwise", {{lo, lo}, {lo, hi}, {hi, hi}, {hi, lo}}, 0},
      {"whole range crossed", {{lo, lo}, {hi, hi}, {hi, lo}, {lo, hi}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(VKRLib_Brivant::IsValidCalcPatchPoint(c.p[0], c.p[1], c.p[2], c.p[3]), c.answer);
  }
  // Tells whether the path through three points turns clockwise on screen. The cross product is 10
  // * 10 - 0 * 0 = 100 here and gives 1; it is 0 for the straight path and -100 for the opposite
  // turn, and both give 0.
  EXPECT_EQ(VKRLib_Brivant::outerproduct({0, 0}, {10, 0}, {10, 10}), 1);
  EXPECT_EQ(VKRLib_Brivant::outerproduct({0, 0}, {10, 0}, {20, 0}), 0);
  EXPECT_EQ(VKRLib_Brivant::outerproduct({0, 0}, {10, 0}, {10, -10}), 0);
  EXPECT_EQ(VKRLib_Brivant::outerproduct({lo, lo}, {hi, lo}, {hi, hi}), 1);
}
