#include "UtyNodePool.h"
#include "UtyNodePoolRelease.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <future>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "UtyTypeDefine.h"

namespace lumitra {
namespace {

// Pools live as long as the process, one per type: each test has a type of
// its own.
template <std::size_t N, int Tag>
struct TBlockOf {
  unsigned char Bytes[N];
};

template <std::size_t N, int Tag>
struct alignas(16) TAlignedBlockOf {
  unsigned char Bytes[N];
};

// Blocks of a pool are apart by its block size, each aligned as the type
// asks (at least for the pool's own free-list link) and written whole.
void ExpectDistinctAlignedWholeBlocks(TNodePool& aPool, std::size_t aSize, std::size_t aAlignment) {
  SCOPED_TRACE(::testing::Message() << aSize << " bytes aligned to " << aAlignment);
  EXPECT_GE(aPool.BlockSize(), aSize);
  EXPECT_LT(aPool.BlockSize(), aSize + aAlignment);
  EXPECT_EQ(aPool.BlockSize() % aAlignment, 0u);
  // More than one slab's worth.
  std::vector<unsigned char*> blocks;
  for (int i = 0; i < 20000; ++i) {
    auto* b = static_cast<unsigned char*>(aPool.Allocate());
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(b) % aAlignment, 0u);
    std::memset(b, i & 0xFF, aPool.BlockSize());
    blocks.push_back(b);
  }
  std::vector<unsigned char*> sorted = blocks;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 1; i < sorted.size(); ++i) ASSERT_GE(sorted[i] - sorted[i - 1], aPool.BlockSize());
  for (std::size_t i = 0; i < blocks.size(); ++i)
    ASSERT_EQ(blocks[i][aPool.BlockSize() - 1], static_cast<unsigned char>(i & 0xFF)) << i;
  for (unsigned char* b : blocks) aPool.Free(b);
}

TEST(NodePool, BlocksAreDistinctAlignedAndWholeAcrossSlabs) {
  // A byte record gets blocks aligned for the free-list link only: a record
  // of 8-byte fields is not rounded up to 16.
  ExpectDistinctAlignedWholeBlocks(NodePoolOf<TBlockOf<40, 1>>(), 40, alignof(void*));
  ExpectDistinctAlignedWholeBlocks(NodePoolOf<TBlockOf<2, 1>>(), sizeof(void*), alignof(void*));
  ExpectDistinctAlignedWholeBlocks(NodePoolOf<TAlignedBlockOf<40, 1>>(), 40, 16);
  EXPECT_THROW(TNodePool(64, 3), std::invalid_argument);
  EXPECT_THROW(TNodePool(64, 2 * alignof(std::max_align_t)), std::invalid_argument);
}

TEST(NodePool, FreedBlocksServeLaterOnesWithoutNewSlabs) {
  TNodePool& pool = NodePoolOf<TBlockOf<32, 2>>();
  std::vector<void*> blocks(50000);
  for (void*& b : blocks) b = pool.Allocate();
  const std::size_t slabs = pool.SlabBytes();
  EXPECT_GE(slabs, blocks.size() * pool.BlockSize());
  for (int round = 0; round < 3; ++round) {
    for (void* b : blocks) pool.Free(b);
    for (void*& b : blocks) b = pool.Allocate();
  }
  EXPECT_EQ(pool.SlabBytes(), slabs);
  for (void* b : blocks) pool.Free(b);
}

// Blocks taken on one thread and freed on another, and the blocks of a
// thread that has ended, all come back for reuse.
TEST(NodePool, BlocksMoveBetweenThreadsAndComeBackFromEndedThreads) {
  TNodePool& pool = NodePoolOf<TBlockOf<32, 3>>();
  constexpr int Threads = 4;
  constexpr int PerThread = 30000;
  std::vector<std::vector<void*>> taken(Threads);
  {
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
      workers.emplace_back([&pool, &taken, t] {
        for (int i = 0; i < PerThread; ++i) taken[static_cast<std::size_t>(t)].push_back(pool.Allocate());
      });
    for (std::thread& w : workers) w.join();
  }
  std::set<void*> distinct;
  for (const auto& v : taken) distinct.insert(v.begin(), v.end());
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(Threads * PerThread));
  const std::size_t slabs = pool.SlabBytes();

  // Freed by other threads than took them, crosswise, while those end.
  {
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
      workers.emplace_back([&pool, &taken, t] {
        for (void* b : taken[static_cast<std::size_t>((t + 1) % Threads)]) pool.Free(b);
      });
    for (std::thread& w : workers) w.join();
  }
  // Every block is back in the shared store: taking them all again on this
  // thread needs no new slab.
  std::vector<void*> again;
  for (int i = 0; i < Threads * PerThread; ++i) again.push_back(pool.Allocate());
  EXPECT_EQ(pool.SlabBytes(), slabs);
  for (void* b : again) pool.Free(b);
}

// A thread that ends having taken a few blocks of a fresh slab leaves the
// rest of that slab to the next thread: taking nearly a slab's worth there
// needs no new slab, and every block is distinct and whole.
TEST(NodePool, TheRestOfAnEndedThreadsSlabServesTheNextThread) {
  TNodePool& pool = NodePoolOf<TBlockOf<48, 4>>();
  std::vector<unsigned char*> first;
  std::thread([&pool, &first] {
    for (int i = 0; i < 3; ++i) first.push_back(static_cast<unsigned char*>(pool.Allocate()));
  }).join();
  const std::size_t slabs = pool.SlabBytes();
  ASSERT_GT(slabs, 0u);
  const std::size_t rest = slabs / pool.BlockSize() - first.size();
  std::vector<unsigned char*> blocks;
  std::thread([&pool, &blocks, rest] {
    for (std::size_t i = 0; i < rest; ++i) {
      auto* b = static_cast<unsigned char*>(pool.Allocate());
      std::memset(b, static_cast<int>(i & 0xFF), pool.BlockSize());
      blocks.push_back(b);
    }
  }).join();
  EXPECT_EQ(pool.SlabBytes(), slabs);
  std::set<unsigned char*> distinct(blocks.begin(), blocks.end());
  distinct.insert(first.begin(), first.end());
  EXPECT_EQ(distinct.size(), blocks.size() + first.size());
  for (std::size_t i = 0; i < blocks.size(); ++i)
    ASSERT_EQ(blocks[i][pool.BlockSize() - 1], static_cast<unsigned char>(i & 0xFF)) << i;
  // Taken again after both threads ended, on this one: from the shared store.
  for (unsigned char* b : blocks) pool.Free(b);
  for (unsigned char* b : first) pool.Free(b);
}

// A pooled record type: lists of it add, copy and free through the pool,
// and a type derived from it (another size) through the general allocator.
struct TPooledRecord : TLinkNode<TPooledRecord> {
  double A = 0.0;
  double B = 0.0;
  static void* operator new(std::size_t aSize) { return PooledNew<TPooledRecord>(aSize); }
  static void operator delete(void* aPtr, std::size_t aSize) noexcept { PooledDelete<TPooledRecord>(aPtr, aSize); }
};
struct TBiggerRecord : TPooledRecord {
  double C = 0.0;
};

// Slabs whose every block is free go back; a slab with one block in use,
// or with free blocks another running thread holds, stays; blocks still in
// use keep their contents and the pool goes on serving.
TEST(NodePool, EmptySlabsGoBackAndBusyOnesStay) {
  TNodePool& pool = NodePoolOf<TBlockOf<32, 7>>();
  const std::size_t slab = 256 * 1024;
  const std::size_t perSlab = slab / pool.BlockSize();
  std::vector<unsigned char*> blocks(6 * perSlab + perSlab / 3);  // the last slab carved only in part
  for (unsigned char*& b : blocks) b = static_cast<unsigned char*>(pool.Allocate());
  ASSERT_EQ(pool.SlabBytes(), 7 * slab);
  // One block kept in the first slab and one in the fourth.
  const std::size_t keepA = 5, keepB = 3 * perSlab + 17;
  std::memset(blocks[keepA], 0xA5, pool.BlockSize());
  std::memset(blocks[keepB], 0x5A, pool.BlockSize());
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (i != keepA && i != keepB) pool.Free(blocks[i]);
  EXPECT_EQ(ReleaseEmptySlabs(pool), 5 * slab);
  EXPECT_EQ(pool.SlabBytes(), 2 * slab);
  EXPECT_EQ(ReleaseEmptySlabs(pool), 0u) << "nothing more is empty";
  EXPECT_EQ(blocks[keepA][pool.BlockSize() - 1], 0xA5);
  EXPECT_EQ(blocks[keepB][0], 0x5A);

  // The free blocks left (those of the two kept slabs) serve first, then
  // one new slab; every block is distinct from the kept ones.
  std::vector<unsigned char*> more(3 * perSlab - 2);
  std::set<unsigned char*> seen{blocks[keepA], blocks[keepB]};
  for (unsigned char*& b : more) {
    b = static_cast<unsigned char*>(pool.Allocate());
    std::memset(b, 0, pool.BlockSize());
    ASSERT_TRUE(seen.insert(b).second);
  }
  EXPECT_EQ(pool.SlabBytes(), 3 * slab);
  for (unsigned char* b : more) pool.Free(b);
  pool.Free(blocks[keepA]);
  pool.Free(blocks[keepB]);
  EXPECT_EQ(ReleaseEmptySlabs(pool), 3 * slab);
  EXPECT_EQ(pool.SlabBytes(), 0u);

  // Free blocks in the cache of a thread that still runs keep their slab
  // until the thread ends and gives them back.
  std::promise<void> freed, done;
  std::shared_future<void> finish = done.get_future().share();
  std::thread other([&] {
    std::vector<void*> own(2 * perSlab);
    for (void*& b : own) b = pool.Allocate();
    for (void* b : own) pool.Free(b);
    freed.set_value();
    finish.wait();
  });
  freed.get_future().wait();
  const std::size_t held = pool.SlabBytes();
  EXPECT_GE(held, 2 * slab);
  EXPECT_LT(ReleaseEmptySlabs(pool), held) << "the running thread's cache keeps some";
  done.set_value();
  other.join();
  ReleaseEmptySlabs(pool);
  EXPECT_EQ(pool.SlabBytes(), 0u);
}

TEST(NodePool, PooledRecordsInLists) {
  TLinkList<TPooledRecord> list;
  for (int i = 0; i < 5000; ++i) list.Add(TPooledRecord{{}, double(i), double(-i)});
  TLinkList<TPooledRecord> copy(list);
  list.Release();
  ASSERT_EQ(copy.Count(), 5000u);
  double sum = 0.0;
  for (const TPooledRecord& r : copy) sum += r.A + r.B;
  EXPECT_EQ(sum, 0.0);
  EXPECT_EQ(copy.tail()->A, 4999.0);

  std::unique_ptr<TPooledRecord> bigger = std::make_unique<TBiggerRecord>();
  static_cast<TBiggerRecord&>(*bigger).C = 1.0;
  // Freed through its own type: the size tells the general allocator's blocks apart.
  delete static_cast<TBiggerRecord*>(bigger.release());
}

// Two record types of one size class share its pool: the blocks one frees
// serve the other without new slabs, each record whole; a type larger than
// the class goes to the general allocator.
struct TShareBlock {
  alignas(16) unsigned char Bytes[64];
};
struct TSmallShared : TLinkNode<TSmallShared> {
  double A = 0.0;
  static void* operator new(std::size_t aSize) { return PooledNewIn<TShareBlock>(aSize); }
  static void operator delete(void* aPtr, std::size_t aSize) noexcept { PooledDeleteIn<TShareBlock>(aPtr, aSize); }
};
struct TLargeShared : TLinkNode<TLargeShared> {
  double A = 0.0, B = 0.0, C = 0.0, D = 0.0, E = 0.0;
  static void* operator new(std::size_t aSize) { return PooledNewIn<TShareBlock>(aSize); }
  static void operator delete(void* aPtr, std::size_t aSize) noexcept { PooledDeleteIn<TShareBlock>(aPtr, aSize); }
};
struct TTooLargeShared : TLinkNode<TTooLargeShared> {
  double Values[16] = {};
  static void* operator new(std::size_t aSize) { return PooledNewIn<TShareBlock>(aSize); }
  static void operator delete(void* aPtr, std::size_t aSize) noexcept { PooledDeleteIn<TShareBlock>(aPtr, aSize); }
};

TEST(NodePool, TypesOfOneSizeClassShareItsPool) {
  static_assert(sizeof(TSmallShared) < sizeof(TLargeShared) && sizeof(TLargeShared) <= sizeof(TShareBlock) &&
                sizeof(TTooLargeShared) > sizeof(TShareBlock));
  if (!LUMITRA_NODE_POOLS) GTEST_SKIP() << "records come from the general allocator under AddressSanitizer";
  TNodePool& pool = NodePoolOf<TShareBlock>();
  TLinkList<TSmallShared> small;
  for (int i = 0; i < 20000; ++i) small.Add(TSmallShared{{}, double(i)});
  const std::size_t held = pool.SlabBytes();
  EXPECT_GE(held, 20000 * sizeof(TShareBlock));
  small.Release();
  TLinkList<TLargeShared> large;
  for (int i = 0; i < 20000; ++i) large.Add(TLargeShared{{}, double(i), 1.0, 2.0, 3.0, double(-i)});
  EXPECT_EQ(pool.SlabBytes(), held) << "the small records' blocks serve the large ones";
  double sum = 0.0;
  for (const TLargeShared& r : large) sum += r.A + r.E + r.B + r.C + r.D;
  EXPECT_EQ(sum, 20000 * 6.0);
  TLinkList<TTooLargeShared> tooLarge;
  for (int i = 0; i < 1000; ++i) tooLarge.Add(TTooLargeShared{})->Values[15] = i;
  EXPECT_EQ(pool.SlabBytes(), held) << "a larger type goes to the general allocator";
  EXPECT_EQ(tooLarge.tail()->Values[15], 999.0);
}

}  // namespace
}  // namespace lumitra
