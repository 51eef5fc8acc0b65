#include "HugePages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace lumitra {

void* MapHugePageAligned(std::size_t aBytes, bool aAdvise) {
  if (aBytes > SIZE_MAX - 2 * HugePageSize) throw std::bad_alloc();
  // One huge page more than the span: the aligned span lies inside, and
  // the rest before and after it goes back.
  const std::size_t span = HugePageSpan(aBytes);
  const std::size_t mapped = span + HugePageSize;
  void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto lo = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t start = (lo + HugePageSize - 1) / HugePageSize * HugePageSize;
  if (start > lo) ::munmap(raw, start - lo);
  if (const std::uintptr_t tail = lo + mapped - (start + span); tail > 0)
    ::munmap(reinterpret_cast<void*>(start + span), tail);
  void* p = reinterpret_cast<void*>(start);
#if defined(MADV_HUGEPAGE)
  if (aAdvise) ::madvise(p, span, MADV_HUGEPAGE);
#endif
  return p;
}

void* MapZeroedPages(std::size_t aBytes) {
  void* p = ::mmap(nullptr, aBytes ? aBytes : 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

void UnmapZeroedPages(void* aMemory, std::size_t aBytes) noexcept {
  if (aMemory) ::munmap(aMemory, aBytes ? aBytes : 1);
}

}  // namespace lumitra
