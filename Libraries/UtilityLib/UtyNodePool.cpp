#include "UtyNodePool.h"
#include "UtyNodePoolRelease.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "HugePages.h"

#if defined(__unix__)
#include <sys/mman.h>
#endif

namespace lumitra {

namespace {

// Pools a process can have; one more pool works, without pooling.
constexpr int MaxPools = 16;
// Fresh blocks are carved from slabs of this many bytes.
constexpr std::size_t SlabSize = std::size_t{256} * 1024;
// A thread that holds twice this many free blocks gives this many back to
// the shared store; a thread that runs out takes one batch.
constexpr std::size_t BatchBlocks = 1024;

struct TFreeBlock {
  TFreeBlock* next;
};

struct TBatch {
  TFreeBlock* head = nullptr;
  std::size_t count = 0;
};

// What the threads of one pool share.
struct TShared {
  std::mutex lock;
  std::vector<TBatch> batches;  // free blocks given back
  TBatch loose;                 // blocks freed by threads whose caches are gone
  std::vector<void*> slabs;     // every slab, kept for the life of the process
  // The uncarved rests of slabs whose threads have ended, handed out as
  // they are: chaining them into blocks would write (and fault in) every
  // page of a slab that a short thread barely used.
  std::vector<std::pair<char*, char*>> rests;
};

// Never destroyed: nodes are still freed while static objects are.
std::array<TShared*, MaxPools>& SharedStores() {
  static auto* const stores = new std::array<TShared*, MaxPools>{};
  return *stores;
}
std::atomic<int> gPoolCount{0};
// The pools by id, for the functions outside the class.
std::array<std::atomic<TNodePool*>, MaxPools> gPools{};

// One thread's blocks of one pool: free ones, and the untouched rest of
// the slab it carves from.
struct TThreadCache {
  TFreeBlock* free = nullptr;
  std::size_t count = 0;
  char* carve = nullptr;
  char* carveEnd = nullptr;
};

// A chain of the uncarved blocks [aFrom, aEnd) in front of aHead.
TFreeBlock* ChainCarved(char* aFrom, char* aEnd, std::size_t aBlockSize, TFreeBlock* aHead, std::size_t& aCount) {
  for (char* p = aFrom; p + aBlockSize <= aEnd; p += aBlockSize) {
    auto* b = reinterpret_cast<TFreeBlock*>(p);
    b->next = aHead;
    aHead = b;
    ++aCount;
  }
  return aHead;
}

// Block sizes by pool id, written once when a pool is made.
std::array<std::atomic<std::size_t>, MaxPools> gBlockSizes{};

std::size_t BlockSizeOf(int aId) { return gBlockSizes[static_cast<std::size_t>(aId)].load(std::memory_order_acquire); }

struct TThreadCaches {
  std::array<TThreadCache, MaxPools> pools{};
  ~TThreadCaches();
};

// Set once this thread's caches are gone (the thread is ending): its later
// allocations and frees go straight to the shared store. A plain flag,
// valid for as long as the thread runs.
thread_local bool tCachesGone = false;
thread_local TThreadCaches tCaches;

void GiveBack(int aId, TBatch aBatch) {
  if (!aBatch.head) return;
  TShared& shared = *SharedStores()[static_cast<std::size_t>(aId)];
  const std::lock_guard<std::mutex> guard(shared.lock);
  try {
    shared.batches.push_back(aBatch);
  } catch (...) {
    TFreeBlock* last = aBatch.head;
    while (last->next) last = last->next;
    last->next = shared.loose.head;
    shared.loose.head = aBatch.head;
    shared.loose.count += aBatch.count;
  }
}

TThreadCaches::~TThreadCaches() {
  tCachesGone = true;
  const int pools = gPoolCount.load(std::memory_order_acquire);
  for (int id = 0; id < pools && id < MaxPools; ++id) {
    TThreadCache& c = this->pools[static_cast<std::size_t>(id)];
    TBatch batch{c.free, c.count};
    if (c.carve + BlockSizeOf(id) <= c.carveEnd) {
      TShared& shared = *SharedStores()[static_cast<std::size_t>(id)];
      const std::lock_guard<std::mutex> guard(shared.lock);
      try {
        shared.rests.emplace_back(c.carve, c.carveEnd);
      } catch (...) {
        batch.head = ChainCarved(c.carve, c.carveEnd, BlockSizeOf(id), batch.head, batch.count);
      }
    }
    c = TThreadCache{};
    GiveBack(id, batch);
  }
}

// Slabs are pages of their own, mapped from the system and unmapped when
// they go back: memory taken by the allocator of a thread that has ended
// would only serve that allocator's later requests. They are cut from
// regions of 2 MiB on 2 MiB boundaries, advised for huge pages: a fresh
// 4 KiB page costs a fault (over 10 µs on a virtual machine), and a traced
// picture's outlines fill hundreds of megabytes of slabs. The first region
// keeps small pages: a small picture's few outlines would otherwise have a
// whole huge page cleared for them at once. A slab that goes back is
// unmapped on its own; the system splits its huge page.
constexpr std::size_t RegionSize = HugePageSize;
static_assert(RegionSize % SlabSize == 0);

struct TRegion {
  std::mutex lock;
  char* next = nullptr;
  char* end = nullptr;
  bool first = true;
};

void* MapSlab() {
#if defined(__unix__)
  static auto* const region = new TRegion;  // shared by every pool
  const std::lock_guard<std::mutex> guard(region->lock);
  if (region->next == region->end) {
    region->next = static_cast<char*>(MapHugePageAligned(RegionSize, !region->first));
    region->end = region->next + RegionSize;
    region->first = false;
  }
  void* slab = region->next;
  region->next += SlabSize;
  return slab;
#else
  return ::operator new(SlabSize);
#endif
}
void UnmapSlab(void* aSlab) noexcept {
#if defined(__unix__)
  munmap(aSlab, SlabSize);
#else
  ::operator delete(aSlab);
#endif
}

// A slab of fresh blocks, recorded in the shared store (its lock held).
char* NewSlab(TShared& aShared) {
  aShared.slabs.reserve(aShared.slabs.size() + 1);  // may throw before anything is taken
  void* slab = MapSlab();
  aShared.slabs.push_back(slab);
  return static_cast<char*>(slab);
}

}  // namespace

TNodePool::TNodePool(std::size_t aBlockSize, std::size_t aAlignment)
    : FBlockSize([aBlockSize, aAlignment] {
        if (aAlignment == 0 || (aAlignment & (aAlignment - 1)) != 0 || aAlignment > alignof(std::max_align_t))
          throw std::invalid_argument("TNodePool: the alignment must be a power of two up to the allocator's");
        const std::size_t align = std::max(aAlignment, alignof(TFreeBlock));
        return (std::max(aBlockSize, sizeof(TFreeBlock)) + align - 1) / align * align;
      }()),
      FId(gPoolCount.fetch_add(1)) {
  if (FId >= MaxPools) {
    FId = -1;
    return;
  }
  SharedStores()[static_cast<std::size_t>(FId)] = new TShared;
  gBlockSizes[static_cast<std::size_t>(FId)].store(FBlockSize, std::memory_order_release);
  gPools[static_cast<std::size_t>(FId)].store(this, std::memory_order_release);
}

void* TNodePool::Allocate() {
  if (FId < 0) return ::operator new(FBlockSize);
  TShared& shared = *SharedStores()[static_cast<std::size_t>(FId)];
  if (tCachesGone) {
    const std::lock_guard<std::mutex> guard(shared.lock);
    TBatch* from = &shared.loose;
    for (auto it = shared.batches.rbegin(); !from->head && it != shared.batches.rend(); ++it) from = &*it;
    if (!from->head) {
      if (shared.rests.empty()) return ::operator new(FBlockSize);  // given to the pool when it is freed
      std::pair<char*, char*>& rest = shared.rests.back();
      void* block = rest.first;
      rest.first += FBlockSize;
      if (rest.first + FBlockSize > rest.second) shared.rests.pop_back();
      return block;
    }
    TFreeBlock* block = from->head;
    from->head = block->next;
    --from->count;
    return block;
  }
  TThreadCache& c = tCaches.pools[static_cast<std::size_t>(FId)];
  if (c.free) {
    TFreeBlock* block = c.free;
    c.free = block->next;
    --c.count;
    return block;
  }
  if (c.carve == c.carveEnd) {
    const std::lock_guard<std::mutex> guard(shared.lock);
    while (!shared.batches.empty() && !shared.batches.back().head) shared.batches.pop_back();
    if (!shared.batches.empty()) {
      const TBatch batch = shared.batches.back();
      shared.batches.pop_back();
      TFreeBlock* block = batch.head;
      c.free = block->next;
      c.count = batch.count - 1;
      return block;
    }
    if (!shared.rests.empty()) {
      std::tie(c.carve, c.carveEnd) = shared.rests.back();
      shared.rests.pop_back();
    } else {
      c.carve = NewSlab(shared);
      c.carveEnd = c.carve + SlabSize / FBlockSize * FBlockSize;
    }
  }
  void* block = c.carve;
  c.carve += FBlockSize;
  return block;
}

void TNodePool::Free(void* aBlock) noexcept {
  if (!aBlock) return;
  if (FId < 0) {
    ::operator delete(aBlock);
    return;
  }
  auto* block = static_cast<TFreeBlock*>(aBlock);
  if (tCachesGone) {
    TShared& shared = *SharedStores()[static_cast<std::size_t>(FId)];
    const std::lock_guard<std::mutex> guard(shared.lock);
    block->next = shared.loose.head;
    shared.loose.head = block;
    ++shared.loose.count;
    return;
  }
  TThreadCache& c = tCaches.pools[static_cast<std::size_t>(FId)];
  block->next = c.free;
  c.free = block;
  if (++c.count < 2 * BatchBlocks) return;
  // Give the most recently freed blocks back; the older ones stay here.
  TBatch batch{c.free, BatchBlocks};
  TFreeBlock* last = c.free;
  for (std::size_t i = 1; i < BatchBlocks; ++i) last = last->next;
  c.free = last->next;
  c.count -= BatchBlocks;
  last->next = nullptr;
  TShared& shared = *SharedStores()[static_cast<std::size_t>(FId)];
  const std::lock_guard<std::mutex> guard(shared.lock);
  try {
    shared.batches.push_back(batch);
  } catch (...) {
    // Keep them here instead.
    last->next = c.free;
    c.free = batch.head;
    c.count += BatchBlocks;
  }
}

std::size_t TNodePool::SlabBytes() const noexcept {
  if (FId < 0) return 0;
  TShared& shared = *SharedStores()[static_cast<std::size_t>(FId)];
  const std::lock_guard<std::mutex> guard(shared.lock);
  return shared.slabs.size() * SlabSize;
}

std::size_t ReleaseEmptySlabs(TNodePool& aPool) {
  int id = -1;
  for (int k = 0; k < gPoolCount.load(std::memory_order_acquire) && k < MaxPools; ++k)
    if (gPools[static_cast<std::size_t>(k)].load(std::memory_order_acquire) == &aPool) id = k;
  if (id < 0) return 0;
  const std::size_t blockSize = BlockSizeOf(id);
  const std::size_t perSlab = SlabSize / blockSize;
  TShared& shared = *SharedStores()[static_cast<std::size_t>(id)];
  TThreadCache* own = tCachesGone ? nullptr : &tCaches.pools[static_cast<std::size_t>(id)];
  const std::lock_guard<std::mutex> guard(shared.lock);
  if (shared.slabs.empty()) return 0;

  // The slab a block lies in (by address), or -1 for a block from the
  // general allocator.
  std::vector<void*>& slabs = shared.slabs;
  std::sort(slabs.begin(), slabs.end(), std::less<void*>());
  const auto slabOf = [&](const void* aBlock) -> std::ptrdiff_t {
    const auto it = std::upper_bound(slabs.begin(), slabs.end(), aBlock, std::less<const void*>());
    if (it == slabs.begin()) return -1;
    const char* start = static_cast<const char*>(*(it - 1));
    if (std::less<const void*>()(aBlock, start + perSlab * blockSize)) return it - 1 - slabs.begin();
    return -1;
  };
  // Free blocks per slab: those in free lists and the uncarved ones.
  std::vector<std::size_t> free(slabs.size(), 0);
  const auto countList = [&](const TFreeBlock* aHead) {
    for (const TFreeBlock* b = aHead; b; b = b->next)
      if (const std::ptrdiff_t s = slabOf(b); s >= 0) ++free[static_cast<std::size_t>(s)];
  };
  const auto countRange = [&](const char* aFrom, const char* aEnd) {
    if (aFrom + blockSize > aEnd) return;
    if (const std::ptrdiff_t s = slabOf(aFrom); s >= 0)
      free[static_cast<std::size_t>(s)] += static_cast<std::size_t>(aEnd - aFrom) / blockSize;
  };
  if (own) {
    countList(own->free);
    countRange(own->carve, own->carveEnd);
  }
  for (const TBatch& b : shared.batches) countList(b.head);
  countList(shared.loose.head);
  for (const auto& [from, end] : shared.rests) countRange(from, end);

  std::vector<uint8_t> empty(slabs.size(), 0);
  std::size_t emptySlabs = 0;
  for (std::size_t s = 0; s < slabs.size(); ++s)
    if (free[s] == perSlab) {
      empty[s] = 1;
      ++emptySlabs;
    }
  if (emptySlabs == 0) return 0;
  const auto inEmpty = [&](const void* aBlock) {
    const std::ptrdiff_t s = slabOf(aBlock);
    return s >= 0 && empty[static_cast<std::size_t>(s)] != 0;
  };
  // The free lists without the blocks of empty slabs.
  const auto filter = [&](TFreeBlock*& aHead, std::size_t& aCount) {
    TFreeBlock** link = &aHead;
    while (*link) {
      if (inEmpty(*link)) {
        *link = (*link)->next;
        --aCount;
      } else {
        link = &(*link)->next;
      }
    }
  };
  if (own) {
    filter(own->free, own->count);
    if (own->carve && inEmpty(own->carve)) own->carve = own->carveEnd = nullptr;
  }
  for (TBatch& b : shared.batches) filter(b.head, b.count);
  filter(shared.loose.head, shared.loose.count);
  std::erase_if(shared.batches, [](const TBatch& b) { return b.head == nullptr; });
  std::erase_if(shared.rests, [&](const std::pair<char*, char*>& r) { return inEmpty(r.first); });
  std::size_t kept = 0;
  for (std::size_t s = 0; s < slabs.size(); ++s) {
    if (empty[s])
      UnmapSlab(slabs[s]);
    else
      slabs[kept++] = slabs[s];
  }
  slabs.resize(kept);
  return emptySlabs * SlabSize;
}

}  // namespace lumitra
