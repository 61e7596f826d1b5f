#pragma once

#include <vector>

#include "zarth/Export.h"

namespace LibZarth {

// One rectangular footprint to place on the plate. Sizes in, position and turn out, all in
// millimetres with the origin at the plate centre.
struct ZARTH_EXPORT PackingBox {
  float x;       // out: left edge of the placed footprint
  float y;       // out: lower edge of the placed footprint
  float width;   // in: size along x
  float height;  // in: size along y
  bool rotated;  // out: placed turned by 90 degrees (its width lies along y)
};

// Places the boxes in vector order on a width x height plate (millimetres) without overlap,
// leaving `spacing` on the right and upper side of each footprint (maximal rectangles, best
// short side fit, on a grid of thousandths of a millimetre). A box that fits nowhere writes
// "Failed to pack rectangle" to standard error and keeps its x, y and rotated values.
ZARTH_EXPORT void autoLayout2D(std::vector<PackingBox>* boxes, float width, float height, float spacing);

}  // namespace LibZarth
