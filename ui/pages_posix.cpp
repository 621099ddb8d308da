/*
 * Wraps sysconf and madvise; madvise fails for a begin off a page boundary, and that is ignored.
 */
#include "pages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace tainor {

std::size_t PageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

void ReleasePages(void* begin, std::size_t bytes) { madvise(begin, bytes, MADV_DONTNEED); }

}  // namespace tainor
