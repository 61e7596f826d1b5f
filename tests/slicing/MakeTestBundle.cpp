// Writes the committed fixture two_cubes.zarth: two 20 mm cubes, the right one
// ("plastic A", tool 0) at x -30..-10 and the left one ("plastic B", tool 1) at 10..30.
#include "TestBundle.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_test_bundle OUTPUT.zarth\n");
        return 1;
    }
    const QByteArray cube = cubeStl(20);
    const bool ok = writeTestBundle(argv[1], {{"right_cube.stl", cube, translation(-30, -10, 0), "plastic A"},
                                              {"left_cube.stl", cube, translation(10, -10, 0), "plastic B"}});
    return ok ? 0 : 1;
}
