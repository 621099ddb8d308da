// Memory pages given back to the system while their buffer lives on: a long result copied
// out of the engine's string is not held twice at the peak. One file per system.
#pragma once

#include <cstddef>

namespace tainor {

// The size of a page of memory.
std::size_t PageSize();

// The whole pages in [begin, begin + bytes) go back to the system; their contents are
// lost, the addresses stay usable. Nothing happens where the system declines.
void ReleasePages(void* begin, std::size_t bytes);

}  // namespace tainor
