// Plate layout: fixed cases and a property check over random plates.
#include "zarth/Layout.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using LibZarth::PackingBox;

namespace {

struct Placed {
  float x;
  float y;
  bool rotated;
};

struct LayoutCase {
  const char* what;
  float width;
  float height;
  float spacing;
  std::vector<PackingBox> boxes;
  std::vector<Placed> expected;
  int failures;
};

// The boxes start at (7, 8) and rotated; unplaced boxes keep these values, as the failure rows
// expect, and placed boxes get a position on the plate.
PackingBox box(float w, float h) { return PackingBox{7.f, 8.f, w, h, true}; }

// This counts the exact failure lines, and the size check makes sure stderr holds nothing else.
int countFailures(const std::string& log) {
  const std::string line = "Failed to pack rectangle\n";
  int count = 0;
  for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
  EXPECT_EQ(log.size(), count * line.size()) << log;
  return count;
}

}  // namespace

// Positions are the lower-left corner, measured from the plate's centre, so the left edge of a
// 100-wide plate is −50. With spacing 2, each 48×100 box needs 50×102, which is taller than the
// plate, so both fail and keep their starting values.
TEST(ZarthLayout, Cases) {
  const std::vector<LayoutCase> cases = {
      {"two halves side by side", 100, 100, 0, {box(50, 100), box(50, 100)}, {{-50, -50, false}, {0, -50, false}}, 0},
      {"turned to fit", 100, 50, 0, {box(40, 90)}, {{-50, -25, true}}, 0},
      {"true left edge of an odd plate", 100.5f, 100, 0, {box(10, 10)}, {{-50.25f, -50, false}}, 0},
      {"spacing makes both too tall", 100, 100, 2, {box(48, 100), box(48, 100)}, {{7, 8, true}, {7, 8, true}}, 2},
      {"larger than the plate, the next still placed", 100, 100, 0, {box(120, 130), box(20, 10)},
       {{7, 8, true}, {-50, -50, false}}, 1},
      {"square never rotated", 100, 50, 0, {box(30, 30), box(30, 30)}, {{-50, -25, false}, {-20, -25, false}}, 0},
      // Whole-millimetre positions would put the first box at -50 and into the second.
      {"spacing under a millimetre", 101, 100, 0.1f, {box(50.4f, 60), box(50.4f, 60)},
       {{-50.5f, -50, false}, {0, -50, false}}, 0},
      {"nothing to place", 100, 100, 1, {}, {}, 0},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<PackingBox> boxes = c.boxes;
    testing::internal::CaptureStderr();
    // autoLayout2D changes the boxes in place. Only x, y and rotated may change, which the width
    // and height checks below confirm.
    LibZarth::autoLayout2D(&boxes, c.width, c.height, c.spacing);
    EXPECT_EQ(countFailures(testing::internal::GetCapturedStderr()), c.failures);
    ASSERT_EQ(boxes.size(), c.expected.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_FLOAT_EQ(boxes[i].x, c.expected[i].x);
      EXPECT_FLOAT_EQ(boxes[i].y, c.expected[i].y);
      EXPECT_EQ(boxes[i].rotated, c.expected[i].rotated);
      EXPECT_EQ(boxes[i].width, c.boxes[i].width);
      EXPECT_EQ(boxes[i].height, c.boxes[i].height);
    }
  }
}

// Placed footprints (with their spacing) lie on the plate and never overlap; unplaced
// boxes keep their values and report once each.
TEST(ZarthLayout, RandomPlatesStayInsideWithoutOverlap) {
  // A fixed seed makes every round reproducible.
  std::mt19937 random(20261215);
  std::uniform_real_distribution<float> plateSize(20.f, 300.f);
  std::uniform_real_distribution<float> unit(0.f, 1.f);
  std::uniform_int_distribution<int> boxCount(0, 25);
  // Sizes are truncated to thousandths, positions stored as floats.
  const double tolerance = 1e-3 + 1e-5;
  int placedTotal = 0;
  int failedTotal = 0;
  for (int round = 0; round < 300; ++round) {
    const float width = plateSize(random);
    const float height = plateSize(random);
    // About three rounds in ten use no spacing; the rest use spacing from 0 to 3.
    const float spacing = unit(random) < 0.3f ? 0.f : unit(random) * 3.f;
    std::vector<PackingBox> boxes;
    const int n = boxCount(random);
    for (int i = 0; i < n; ++i)
      boxes.push_back(PackingBox{-1000.f - i, -2000.f, 0.5f + unit(random) * width * 0.6f,
                                 0.5f + unit(random) * height * 0.6f, true});
    const std::vector<PackingBox> before = boxes;
    testing::internal::CaptureStderr();
    LibZarth::autoLayout2D(&boxes, width, height, spacing);
    const int failures = countFailures(testing::internal::GetCapturedStderr());

    struct Footprint {
      double x0, y0, x1, y1;
    };
    std::vector<Footprint> placed;
    int unplaced = 0;
    for (int i = 0; i < n; ++i) {
      const PackingBox& b = boxes[i];
      // A box that was not placed keeps its original x, y and rotated flag.
      if (b.x == before[i].x && b.y == before[i].y && b.rotated) {
        ++unplaced;
        continue;
      }
      // The footprint adds the spacing to both sides and swaps width and height when the box is
      // turned.
      const double w = static_cast<double>(spacing) + (b.rotated ? b.height : b.width);
      const double h = static_cast<double>(spacing) + (b.rotated ? b.width : b.height);
      const Footprint f{b.x, b.y, b.x + w, b.y + h};
      EXPECT_GE(f.x0, -width / 2.0 - tolerance);
      EXPECT_GE(f.y0, -height / 2.0 - tolerance);
      EXPECT_LE(f.x1, width / 2.0 + tolerance);
      EXPECT_LE(f.y1, height / 2.0 + tolerance);
      for (const Footprint& g : placed) {
        // Two footprints are apart if they are separated on at least one axis, within the
        // tolerance.
        const bool apart = f.x1 <= g.x0 + tolerance || g.x1 <= f.x0 + tolerance || f.y1 <= g.y0 + tolerance ||
                           g.y1 <= f.y0 + tolerance;
        EXPECT_TRUE(apart) << "round " << round << " box " << i;
      }
      placed.push_back(f);
    }
    // Each printed failure must match exactly one unplaced box.
    EXPECT_EQ(unplaced, failures) << "round " << round;
    placedTotal += static_cast<int>(placed.size());
    failedTotal += failures;
  }
  // The random plates exercise both outcomes.
  EXPECT_GT(placedTotal, 500);
  EXPECT_GT(failedTotal, 50);
}
