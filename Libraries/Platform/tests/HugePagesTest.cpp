#include "HugePages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace lumitra {
namespace {

// Zeroed memory on both sides of the size from which it takes pages of its
// own: every byte reads zero, every byte can be written, and it goes back
// through the same size.
TEST(ZeroedBytes, ZeroAndWritableOnBothSidesOfOwnPages) {
  for (const std::size_t bytes : {std::size_t{0}, std::size_t{1}, OwnPagesFrom - 1, OwnPagesFrom,
                                  3 * OwnPagesFrom + 5}) {
    auto* p = static_cast<std::uint8_t*>(AllocateZeroedBytes(bytes));
    ASSERT_NE(p, nullptr) << bytes;
    EXPECT_TRUE(std::all_of(p, p + bytes, [](std::uint8_t b) { return b == 0; })) << bytes;
    std::fill(p, p + bytes, std::uint8_t{0xA5});
    EXPECT_TRUE(std::all_of(p, p + bytes, [](std::uint8_t b) { return b == 0xA5; })) << bytes;
    FreeZeroedBytes(p, bytes);
  }
}

// A vector on the scratch allocator grows through both kinds of memory and
// keeps what it holds.
TEST(ZeroedBytes, ScratchVectorGrowsAcrossOwnPages) {
  std::vector<std::uint32_t, TScratchAllocator<std::uint32_t>> v;
  const std::uint32_t n = static_cast<std::uint32_t>(4 * OwnPagesFrom / sizeof(std::uint32_t));
  for (std::uint32_t i = 0; i < n; ++i) v.push_back(i * 7u);
  for (std::uint32_t i = 0; i < n; ++i) ASSERT_EQ(v[i], i * 7u);
  v.resize(n + 1000);
  EXPECT_EQ(v.back(), 0u);
}

}  // namespace
}  // namespace lumitra
