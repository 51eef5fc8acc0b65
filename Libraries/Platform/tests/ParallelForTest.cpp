#include "ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using lumitra::ParallelFor;

// Every piece runs exactly once, each slot names one thread, and the
// progress reports come from the calling thread with the values and order
// of the sequential loop, for one thread as for several.
TEST(ParallelForTest, EveryPieceOnceAndProgressInOrder) {
  for (int threads : {1, 2, 7}) {
    for (int64_t n : {1, 5, 1000, 12345}) {
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(n));
      std::atomic<bool> slotOutOfRange{false};
      std::vector<int64_t> progress;
      const std::thread::id caller = std::this_thread::get_id();
      bool progressOffCaller = false;
      ParallelFor(
          n, threads, 100,
          [&](int64_t i, int slot) {
            runs[static_cast<std::size_t>(i)].fetch_add(1);
            if (slot < 0 || slot >= threads) slotOutOfRange = true;
          },
          [&](int64_t k) {
            progress.push_back(k);
            if (std::this_thread::get_id() != caller) progressOffCaller = true;
          });
      for (int64_t i = 0; i < n; ++i) EXPECT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << i;
      std::vector<int64_t> want;
      for (int64_t k = 0; k < n; k += 100) want.push_back(k);
      EXPECT_EQ(progress, want) << threads << " threads, " << n << " pieces";
      EXPECT_FALSE(progressOffCaller);
      EXPECT_FALSE(slotOutOfRange);
    }
  }
}

// A piece that throws stops the operation; the caller gets the exception
// after every thread has stopped, and no piece runs after the call returns.
TEST(ParallelForTest, AThrowingPieceReachesTheCaller) {
  std::atomic<int> ran{0};
  EXPECT_THROW(ParallelFor(
                   100000, 4, 1000,
                   [&](int64_t i, int) {
                     ran.fetch_add(1);
                     if (i == 500) throw std::runtime_error("piece");
                   },
                   [](int64_t) {}),
               std::runtime_error);
  const int after = ran.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ran.load(), after);
  EXPECT_LT(after, 100000);

  EXPECT_THROW(ParallelFor(
                   100000, 4, 1000, [](int64_t, int) {},
                   [](int64_t k) {
                     if (k == 2000) throw std::logic_error("progress");
                   }),
               std::logic_error);
}

TEST(ParallelForTest, ThreadCountFollowsTheWork) {
  EXPECT_EQ(lumitra::ParallelThreads(0), 1);
  EXPECT_EQ(lumitra::ParallelThreads(255), 1);
  EXPECT_GE(lumitra::ParallelThreads(1000000), 1);
  EXPECT_LE(lumitra::ParallelThreads(1000000), 8);
  EXPECT_LE(lumitra::ParallelThreads(1000000, 256, 3), 3);
}

}  // namespace
