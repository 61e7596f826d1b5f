#pragma once

#include <cstdint>

namespace ZarthTool {

// Sets up the heap of this short run for about expectedBytes of allocations: memory freed on
// the way is kept for reuse, and a heap for a large model is prepared for huge pages.
void prepareHeap(std::uint64_t expectedBytes);

} // namespace ZarthTool
