// A library with the bundle library's file name and none of its names: a tool beside it
// must not start.
extern "C" int zarthStubMarker() { return 0; }
