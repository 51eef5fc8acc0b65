#pragma once
// Pools of equal blocks for the list nodes a traced picture holds by the
// million (outline points, outline tree nodes).
//
// A node of 32 bytes costs 48 from the general allocator (its size word,
// rounded up to 16); a pool hands out the 32 alone, carved from slabs, and
// takes it back for the next node of the same type. A large picture's
// outline points are most of the road's memory past the trace, so that
// third is a good part of its peak.
//
// Each thread keeps its own free blocks, so threads that build outlines at
// once never wait on each other; blocks move between a thread and the
// pool's shared store in batches, and a thread that ends gives its blocks
// back. A block may be freed by another thread than the one that took it.
// Slabs are kept until ReleaseEmptySlabs (UtyNodePoolRelease.h) gives the
// empty ones back: freed nodes serve later nodes of the same size only.
//
// A record type opts in with its own operator new and delete:
//
//   struct TVecPoint : TLinkNode<TVecPoint> {
//     TFPoint XY;
//     static void* operator new(std::size_t n) { return PooledNew<TVecPoint>(n); }
//     static void operator delete(void* p, std::size_t n) noexcept { PooledDelete<TVecPoint>(p, n); }
//   };
//
// Under AddressSanitizer the pools are left out and nodes come from the
// general allocator, so that a use after free or an overrun of a node is
// still caught there.
#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define LUMITRA_NODE_POOLS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMITRA_NODE_POOLS 0
#endif
#endif
#ifndef LUMITRA_NODE_POOLS
#define LUMITRA_NODE_POOLS 1
#endif

namespace lumitra {

class TNodePool {
 public:
  // A pool of blocks of aBlockSize bytes, each aligned to aAlignment (a
  // power of two, at most the general allocator's; the block size is at
  // least a pointer and rounded up to a multiple of the alignment).
  explicit TNodePool(std::size_t aBlockSize, std::size_t aAlignment = alignof(std::max_align_t));
  TNodePool(const TNodePool&) = delete;
  TNodePool& operator=(const TNodePool&) = delete;

  std::size_t BlockSize() const noexcept { return FBlockSize; }

  // A block of BlockSize() bytes; std::bad_alloc when the system has none.
  void* Allocate();
  // Takes back a block this pool handed out (on any thread).
  void Free(void* aBlock) noexcept;

  // Bytes of the slabs taken from the system so far (all threads).
  std::size_t SlabBytes() const noexcept;

 private:
  std::size_t FBlockSize;
  int FId;
};

// The pool of T's nodes: one per type, made on first use and never
// destroyed, so that nodes freed while the process ends still find it.
template <class T>
TNodePool& NodePoolOf() {
  static TNodePool* const pool = new TNodePool(sizeof(T), alignof(T));
  return *pool;
}

// Operator new and delete of the types of one size class: TClass is a
// block type at least as large as each of them, and they share its pool, so
// that the blocks one type frees serve the others (the outline nodes a
// traced picture drops become the objects of its layer). A larger size (a
// type derived from one of them) goes to the general allocator.
template <class TClass>
void* PooledNewIn(std::size_t aSize) {
  if (LUMITRA_NODE_POOLS && aSize <= sizeof(TClass)) return NodePoolOf<TClass>().Allocate();
  return ::operator new(aSize);
}
template <class TClass>
void PooledDeleteIn(void* aBlock, std::size_t aSize) noexcept {
  if (!aBlock) return;
  if (LUMITRA_NODE_POOLS && aSize <= sizeof(TClass))
    NodePoolOf<TClass>().Free(aBlock);
  else
    ::operator delete(aBlock);
}

// A type's operator new and delete from a pool of its own (a type derived
// from T is larger and goes to the general allocator).
template <class T>
void* PooledNew(std::size_t aSize) {
  return PooledNewIn<T>(aSize);
}
template <class T>
void PooledDelete(void* aBlock, std::size_t aSize) noexcept {
  PooledDeleteIn<T>(aBlock, aSize);
}

}  // namespace lumitra
