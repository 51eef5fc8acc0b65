#pragma once
// Fresh memory of its own pages, straight from the system.
//
// Large buffers that are filled at once lie in whole huge pages: the
// system backs a range with huge pages only where a whole, aligned 2 MiB
// lies inside it, and a fresh 4 KiB page costs a fault each (several
// microseconds on a virtual machine), so they start and end on huge-page
// boundaries. Large scratch arrays lie in small zeroed pages of their own
// (below).
#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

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

// Large scratch arrays: from OwnPagesFrom bytes on, zeroed pages of their
// own, in small pages. Such a page costs memory only once it is written,
// and every page goes back to the system when the array does. The
// allocator's large blocks promise neither: once a large block has gone
// back, it serves blocks up to that size from its heap, where a zeroed
// block is written through and a freed one stays resident.
inline constexpr std::size_t OwnPagesFrom = std::size_t{256} << 10;

// aBytes (whole pages) of zeroed pages of their own; std::bad_alloc when the
// system gives none. UnmapZeroedPages takes the same aBytes.
void* MapZeroedPages(std::size_t aBytes);
void UnmapZeroedPages(void* aMemory, std::size_t aBytes) noexcept;

// Zeroed memory for aBytes: pages of their own from OwnPagesFrom bytes on,
// else the allocator's. FreeZeroedBytes takes the same aBytes.
inline void* AllocateZeroedBytes(std::size_t aBytes) {
  if (aBytes >= OwnPagesFrom) return MapZeroedPages(aBytes);
  void* p = std::calloc(aBytes ? aBytes : 1, 1);
  if (!p) throw std::bad_alloc();
  return p;
}
inline void FreeZeroedBytes(void* aMemory, std::size_t aBytes) noexcept {
  if (!aMemory) return;
  if (aBytes >= OwnPagesFrom)
    UnmapZeroedPages(aMemory, aBytes);
  else
    std::free(aMemory);
}

// An allocator over a pair of functions that hand out zeroed memory and
// take it back by its size. With ValueInitWritesNothing, value-initialising
// an element writes nothing (the memory is zero already): only for buffers
// that never grow back into capacity they once used.
template <class T, void* (*Allocate)(std::size_t), void (*Free)(void*, std::size_t) noexcept,
          bool ValueInitWritesNothing = false>
struct TZeroedBytesAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = TZeroedBytesAllocator<U, Allocate, Free, ValueInitWritesNothing>;
  };
  TZeroedBytesAllocator() = default;
  template <class U>
  TZeroedBytesAllocator(const TZeroedBytesAllocator<U, Allocate, Free, ValueInitWritesNothing>&) noexcept {}
  T* allocate(std::size_t aCount) {
    if (aCount > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(Allocate(aCount * sizeof(T)));
  }
  void deallocate(T* aMemory, std::size_t aCount) noexcept { Free(aMemory, aCount * sizeof(T)); }
  template <class U>
  void construct(U* aAt) {
    if constexpr (!ValueInitWritesNothing) ::new (static_cast<void*>(aAt)) U();
  }
  template <class U, class... A>
  void construct(U* aAt, A&&... aArgs) {
    ::new (static_cast<void*>(aAt)) U(std::forward<A>(aArgs)...);
  }
  template <class U>
  friend bool operator==(const TZeroedBytesAllocator&,
                         const TZeroedBytesAllocator<U, Allocate, Free, ValueInitWritesNothing>&) noexcept {
    return true;
  }
};

// An allocator for the large arrays of one pass (std::vector<T,
// TScratchAllocator<T>>): what the pass frees goes back to the system.
template <class T>
using TScratchAllocator = TZeroedBytesAllocator<T, &AllocateZeroedBytes, &FreeZeroedBytes>;

}  // namespace lumitra
