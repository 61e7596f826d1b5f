#pragma once

// Side of the build volume that shows the warning plane.
enum VolumeFace : int {
    FaceTop = 0,    // Z = height
    FaceBottom = 1, // Z = 0
    FaceMinusY = 2,
    FacePlusY = 3,
    FacePlusX = 4,
    FaceMinusX = 5,
    FaceNone = 6
};
