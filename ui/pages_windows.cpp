#include "pages.h"

#include <windows.h>

namespace tainor {

std::size_t PageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

// MEM_RESET drops the contents without writing them to the paging file; unlocking pages
// that were never locked takes them out of the working set (Wine has no
// DiscardVirtualMemory).
void ReleasePages(void* begin, std::size_t bytes) {
  if (VirtualAlloc(begin, bytes, MEM_RESET, PAGE_READWRITE) != nullptr) VirtualUnlock(begin, bytes);
}

}  // namespace tainor
