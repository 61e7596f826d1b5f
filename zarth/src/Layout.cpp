#include "zarth/Layout.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace LibZarth {

namespace {

struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Millimetres to whole thousandths, truncated toward zero; out-of-range values are clamped
// instead of overflowing the conversion.
int32_t toThousandths(double millimetres) {
  const double value = millimetres * 1000.0;
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

bool isContainedIn(const Rect& a, const Rect& b) {
  return a.x >= b.x && a.y >= b.y && int64_t{a.x} + a.width <= int64_t{b.x} + b.width &&
         int64_t{a.y} + a.height <= int64_t{b.y} + b.height;
}

// Maximal-rectangles bin packer on an integer grid. The free list holds maximal free
// rectangles, which may overlap one another.
class RectanglePacker {
 public:
  RectanglePacker(int32_t width, int32_t height) {
    Rect all;
    all.width = width;
    all.height = height;
    free_.push_back(all);
  }

  // Places a w x h rectangle by best short side fit; a node of height 0 means no room.
  Rect insert(int32_t w, int32_t h) {
    const Rect node = findBestShortSideFit(w, h);
    if (node.height == 0) return node;
    std::size_t count = free_.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (splitFreeRect(free_[i], node)) {
        free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(i));
        --i;
        --count;
      }
    }
    pruneFreeList();
    used_.push_back(node);
    return node;
  }

 private:
  // Strict comparisons: ties keep the earlier free rectangle and upright before turned.
  Rect findBestShortSideFit(int32_t w, int32_t h) const {
    Rect best;
    int64_t bestShort = std::numeric_limits<int32_t>::max();
    int64_t bestLong = std::numeric_limits<int32_t>::max();
    auto consider = [&](const Rect& f, int32_t nw, int32_t nh) {
      if (f.width < nw || f.height < nh) return;
      const int64_t dx = std::llabs(int64_t{f.width} - nw);
      const int64_t dy = std::llabs(int64_t{f.height} - nh);
      const int64_t shortSide = dx < dy ? dx : dy;
      const int64_t longSide = dx < dy ? dy : dx;
      if (shortSide < bestShort || (shortSide == bestShort && longSide < bestLong)) {
        best.x = f.x;
        best.y = f.y;
        best.width = nw;
        best.height = nh;
        bestShort = shortSide;
        bestLong = longSide;
      }
    };
    for (const Rect& f : free_) {
      consider(f, w, h);
      consider(f, h, w);
    }
    return best;
  }

  // Appends the parts of f outside n; false when they do not intersect.
  bool splitFreeRect(Rect f, const Rect& n) {
    if (n.x >= f.x + f.width || n.x + n.width <= f.x || n.y >= f.y + f.height || n.y + n.height <= f.y)
      return false;
    if (n.y > f.y) {
      Rect below = f;
      below.height = n.y - f.y;
      free_.push_back(below);
    }
    if (n.y + n.height < f.y + f.height) {
      Rect above = f;
      above.y = n.y + n.height;
      above.height = f.y + f.height - (n.y + n.height);
      free_.push_back(above);
    }
    if (n.x > f.x && n.x < f.x + f.width) {
      Rect left = f;
      left.width = n.x - f.x;
      free_.push_back(left);
    }
    if (n.x + n.width < f.x + f.width) {
      Rect right = f;
      right.x = n.x + n.width;
      right.width = f.x + f.width - (n.x + n.width);
      free_.push_back(right);
    }
    return true;
  }

  void pruneFreeList() {
    for (std::size_t i = 0; i < free_.size(); ++i) {
      for (std::size_t j = i + 1; j < free_.size(); ++j) {
        if (isContainedIn(free_[i], free_[j])) {
          free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(i));
          --i;
          break;
        }
        if (isContainedIn(free_[j], free_[i])) {
          free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(j));
          --j;
        }
      }
    }
  }

  std::vector<Rect> used_;
  std::vector<Rect> free_;
};

}  // namespace

void autoLayout2D(std::vector<PackingBox>* boxes, float width, float height, float spacing) {
  const int32_t binWidth = toThousandths(static_cast<double>(width));
  const int32_t binHeight = toThousandths(static_cast<double>(height));
  RectanglePacker packer(binWidth, binHeight);
  for (PackingBox& box : *boxes) {
    const int32_t w = toThousandths(static_cast<double>(spacing + box.width));
    const int32_t h = toThousandths(static_cast<double>(spacing + box.height));
    const Rect node = packer.insert(w, h);
    if (node.height == 0) {
      std::fputs("Failed to pack rectangle\n", stderr);
      continue;
    }
    // Exact thousandths: truncating to whole millimetres would move boxes into each other.
    box.x = static_cast<float>((node.x - binWidth / 2.0) / 1000.0);
    box.y = static_cast<float>((node.y - binHeight / 2.0) / 1000.0);
    box.rotated = node.width != w;
  }
}

}  // namespace LibZarth
