#pragma once
// Fresh memory in whole huge pages. The system backs a range with huge
// pages only where a whole, aligned 2 MiB lies inside it; a fresh 4 KiB
// page costs a fault each (several microseconds on a virtual machine), so
// large buffers that are filled at once start and end on huge-page
// boundaries.
#include <cstddef>

namespace lumitra {

inline constexpr std::size_t HugePageSize = std::size_t{2} << 20;

// aBytes rounded up to whole huge pages.
constexpr std::size_t HugePageSpan(std::size_t aBytes) {
  return (aBytes + HugePageSize - 1) / HugePageSize * HugePageSize;
}

// HugePageSpan(aBytes) bytes of zeroed pages of their own, starting on a
// huge-page boundary; with aAdvise advised for huge pages (only advice:
// where the system has none the memory still works). std::bad_alloc when
// the system gives none. Goes back with munmap, whole or in pieces.
void* MapHugePageAligned(std::size_t aBytes, bool aAdvise);

}  // namespace lumitra
