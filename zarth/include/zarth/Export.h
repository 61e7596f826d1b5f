#pragma once

// The library is built with hidden visibility; only names marked with this are exported.
#define ZARTH_EXPORT __attribute__((visibility("default")))
