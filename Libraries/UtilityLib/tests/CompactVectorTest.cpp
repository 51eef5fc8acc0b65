/*
 * Checks TCompactVector, an array held as a single pointer, by comparing whole sequences: Items
 * reads an array back into a std::vector, and Made builds the expected items. The tests cover the
 * empty state with no block, growth through push_back and emplace_back, reserve, copy and move
 * semantics, swap, and item-wise equality.
 */
#include "UtyCompactVector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace lumitra {
namespace {

// Holds two plain ints with defaulted equality, so EXPECT_EQ can compare results and two items can
// differ in either field.
struct TPair {
  int32_t A = 0;
  int32_t B = 0;
  friend bool operator==(const TPair&, const TPair&) = default;
};

using TPairs = TCompactVector<TPair>;

std::vector<TPair> Items(const TPairs& v) { return std::vector<TPair>(v.begin(), v.end()); }

// Item i is {i, -i}; for a count of 3 this gives {0,0}, {1,-1}, {2,-2}.
std::vector<TPair> Made(int aCount) {
  std::vector<TPair> out;
  for (int i = 0; i < aCount; ++i) out.push_back({i, -i});
  return out;
}

TEST(CompactVector, IsOnePointerAndHoldsNoBlockWhileEmpty) {
  // The object is only as large as one pointer, so no size or capacity field can sit beside it.
  EXPECT_EQ(sizeof(TPairs), sizeof(void*));
  const TPairs empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.capacity(), 0u);
  EXPECT_EQ(empty.data(), nullptr);
  EXPECT_EQ(empty.begin(), empty.end());
  const TPairs copy = empty;
  EXPECT_EQ(copy.data(), nullptr);
  // Even an array built from an empty std::vector allocates nothing.
  EXPECT_EQ(TPairs(std::vector<TPair>{}).data(), nullptr);
}

// Items added one by one across every growth of the block read back in
// order, whatever the count (around the first few capacities).
TEST(CompactVector, GrowsKeepingItsItems) {
  for (int count : {1, 2, 3, 4, 5, 8, 9, 100}) {
    SCOPED_TRACE(count);
    TPairs v;
    for (int i = 0; i < count; ++i) {
      if (i % 2) {
        v.push_back({i, -i});
      } else {
        // emplace_back returns a reference to the new item, and that item must be the last one,
        // even right after a regrowth.
        TPair& added = v.emplace_back(i, -i);
        EXPECT_EQ(&added, &v.back());
      }
      ASSERT_GE(v.capacity(), v.size());
    }
    EXPECT_EQ(v.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(Items(v), Made(count));
    EXPECT_EQ(v[0], (TPair{0, 0}));
    EXPECT_EQ(v.front(), v[0]);
    // An item of the array itself appended while the block is full.
    while (v.size() < v.capacity()) v.push_back({7, 7});
    // Appends a reference into the array's own full block. The growth must take the value before
    // the old block is released, or the new last item would be read from freed memory.
    v.push_back(v[0]);
    EXPECT_EQ(v.back(), (TPair{0, 0}));
    v.pop_back();

    v.clear();
    EXPECT_TRUE(v.empty());
    v.push_back({5, 6});
    EXPECT_EQ(Items(v), (std::vector<TPair>{{5, 6}}));
  }
}

TEST(CompactVector, ReserveKeepsItemsAndSparesGrowth) {
  TPairs v = {{1, 2}, {3, 4}};
  v.reserve(10);
  // reserve gives exactly the capacity asked for, 10, not a rounded growth step.
  EXPECT_EQ(v.capacity(), 10u);
  const TPair* block = v.data();
  for (int i = 0; i < 8; ++i) v.push_back({i, i});
  // The 2 items already held plus 8 pushes reach exactly 10, the point where one more push would
  // regrow.
  EXPECT_EQ(v.data(), block) << "no new block within the reserved capacity";
  v.reserve(3);
  EXPECT_EQ(v.capacity(), 10u) << "a smaller reserve leaves the block";
  EXPECT_EQ(v[1], (TPair{3, 4}));
}

// Copies own their items; a move takes the block and leaves an empty array;
// assigning an array to itself leaves it as it was.
TEST(CompactVector, CopiesAndMovesHaveValueSemantics) {
  for (int count : {0, 1, 3, 17}) {
    SCOPED_TRACE(count);
    const std::vector<TPair> items = Made(count);
    TPairs v = items;
    EXPECT_EQ(Items(v), items);

    TPairs copy(v);
    EXPECT_EQ(Items(copy), items);
    EXPECT_EQ(copy.capacity(), static_cast<std::size_t>(count)) << "a copy takes exactly its items";
    if (count) {
      EXPECT_NE(copy.data(), v.data());
      copy[0].A = 99;
      EXPECT_EQ(v[0].A, 0) << "a copy owns its items";
    }

    TPairs assigned = {{42, 42}};
    assigned = v;
    EXPECT_EQ(Items(assigned), items);

    const TPair* block = v.data();
    TPairs moved(std::move(v));
    EXPECT_EQ(moved.data(), block);
    EXPECT_TRUE(v.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(v.data(), nullptr);
    TPairs moveAssigned = {{1, 1}, {2, 2}};
    moveAssigned = std::move(moved);
    EXPECT_EQ(moveAssigned.data(), block);
    EXPECT_EQ(Items(moveAssigned), items);

    // Self-copy and self-move through an alias must both leave the items intact, and this includes
    // the empty case.
    TPairs& same = moveAssigned;
    moveAssigned = same;
    EXPECT_EQ(Items(moveAssigned), items);
    moveAssigned = std::move(same);
    EXPECT_EQ(Items(moveAssigned), items);

    TPairs other = {{8, 9}};
    swap(other, moveAssigned);
    EXPECT_EQ(Items(other), items);
    EXPECT_EQ(Items(moveAssigned), (std::vector<TPair>{{8, 9}}));

    // Emptied the way records give their memory back.
    TPairs().swap(other);
    EXPECT_EQ(other.data(), nullptr);
  }
}

TEST(CompactVector, EqualityComparesTheItemsInOrder) {
  struct TCase {
    std::vector<TPair> a, b;
    bool equal;
  };
  // The cases cover empty against empty, differing values, the same items in another order, and a
  // prefix against the longer array.
  const TCase cases[] = {
      {{}, {}, true},
      {{{1, 2}}, {{1, 2}}, true},
      {{{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}, true},
      {{}, {{0, 0}}, false},
      {{{1, 2}}, {{1, 3}}, false},
      {{{1, 2}, {3, 4}}, {{3, 4}, {1, 2}}, false},
      {{{1, 2}, {3, 4}}, {{1, 2}}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.size() << " against " << c.b.size());
    const TPairs a = c.a, b = c.b;
    // Both orders are checked so that equality holds symmetrically, also when only one side is
    // longer.
    EXPECT_EQ(a == b, c.equal);
    EXPECT_EQ(b == a, c.equal);
  }
  // Equal by items whatever the capacity or the way they came.
  TPairs grown;
  // A spare capacity of 8 does not count toward equality, and after clear the array equals one
  // that never had a block.
  grown.reserve(8);
  grown.push_back({1, 2});
  EXPECT_TRUE(grown == (TPairs{{1, 2}}));
  grown.clear();
  EXPECT_TRUE(grown == TPairs());
}

}  // namespace
}  // namespace lumitra
