#pragma once
// ParallelFor: runs independent pieces of one operation on the machine's
// cores. The operation stays the caller's: its progress reports come from
// the calling thread, in order, and an exception thrown by a piece reaches
// the caller once every thread has stopped.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace lumitra {

// The machine's cores, asked once: the system answers by reading a file.
inline int64_t MachineCores() {
  static const int64_t cores = std::max(1u, std::thread::hardware_concurrency());
  return cores;
}

// How many threads ParallelFor uses for n pieces: one for small counts
// (starting threads would cost more than it saves), else the cores, at
// most aMaxThreads.
inline int ParallelThreads(int64_t n, int64_t aMinPiecesPerThread = 256, int aMaxThreads = 8) {
  const int64_t byWork = std::max<int64_t>(1, n / std::max<int64_t>(1, aMinPiecesPerThread));
  if (byWork == 1 || aMaxThreads <= 1) return 1;
  return static_cast<int>(std::clamp<int64_t>(std::min(MachineCores(), byWork), 1, aMaxThreads));
}

// Threads for one pass over every pixel of a picture of aPixels pixels: a
// thread for each four million pixels, at most the cores. A smaller
// picture is done on one thread before more threads would have started.
inline int ThreadsForPixels(int64_t aPixels) { return ParallelThreads(aPixels, int64_t{1} << 22); }

// Calls aBody(i, slot) for every i in [0, n), slot in [0, aThreads) naming
// the thread (for per-thread scratch). aProgress(k) is called on the
// calling thread for k = 0, aStride, 2 aStride, ... below n, each once at
// least k pieces are done, so a progress bar moves as before. With one
// thread everything runs on the calling thread in index order.
template <class TBody, class TProgress>
void ParallelFor(int64_t n, int aThreads, int64_t aStride, TBody&& aBody, TProgress&& aProgress) {
  if (n <= 0) return;
  if (aStride < 1) aStride = 1;
  if (aThreads <= 1) {
    for (int64_t i = 0; i < n; ++i) {
      if (i % aStride == 0) aProgress(i);
      aBody(i, 0);
    }
    return;
  }
  // Pieces are handed out in small runs: neighbouring pieces tend to be
  // neighbours in memory, and one atomic step a run is cheaper than one a
  // piece.
  const int64_t run = std::clamp<int64_t>(n / (int64_t{aThreads} * 64), 1, 64);
  std::atomic<int64_t> next{0};
  std::atomic<int64_t> done{0};
  std::mutex m;
  std::condition_variable cv;
  std::exception_ptr failure;

  // Taking the lock before each notice means the waiting caller cannot
  // miss one between testing its condition and going to sleep.
  auto notify = [&] {
    { std::lock_guard<std::mutex> lock(m); }
    cv.notify_one();
  };
  auto work = [&](int slot) {
    try {
      for (;;) {
        const int64_t b = next.fetch_add(run);
        if (b >= n) break;
        const int64_t e = std::min(n, b + run);
        for (int64_t i = b; i < e; ++i) aBody(i, slot);
        done.fetch_add(e - b);
        notify();
      }
    } catch (...) {
      {
        std::lock_guard<std::mutex> lock(m);
        if (!failure) failure = std::current_exception();
      }
      next.store(n);  // the others stop at their next run
      notify();
    }
  };

  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(aThreads));
  try {
    for (int t = 0; t < aThreads; ++t) threads.emplace_back(work, t);
  } catch (...) {
    // Fewer threads than asked for: the ones that started do the work.
    if (threads.empty()) throw;
  }
  std::exception_ptr progressFailure;
  for (int64_t k = 0; k < n; k += aStride) {
    {
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [&] { return done.load() >= k || failure; });
      if (failure) break;
    }
    try {
      aProgress(k);
    } catch (...) {
      progressFailure = std::current_exception();
      next.store(n);
      break;
    }
  }
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
  if (progressFailure) std::rethrow_exception(progressFailure);
}

// A pass over the rows [0, aHeight) of a picture aWidth pixels wide, in
// bands of PixelBandRows rows on ThreadsForPixels threads (neighbouring
// rows stay on one thread): aBody(firstRow, endRow, slot) for every band,
// aProgress(firstRow) on the calling thread as ParallelFor reports, every
// aProgressBands bands.
inline constexpr int32_t PixelBandRows = 64;

template <class TBody, class TProgress>
void ForEachRowBand(int32_t aWidth, int32_t aHeight, int64_t aProgressBands, TBody&& aBody, TProgress&& aProgress) {
  const int64_t bands = (int64_t{aHeight} + PixelBandRows - 1) / PixelBandRows;
  ParallelFor(
      bands, ThreadsForPixels(int64_t{aWidth} * aHeight), aProgressBands,
      [&](int64_t aBand, int aSlot) {
        const auto first = static_cast<int32_t>(aBand * PixelBandRows);
        aBody(first, std::min(aHeight, first + PixelBandRows), aSlot);
      },
      [&](int64_t aBand) { aProgress(static_cast<int32_t>(aBand * PixelBandRows)); });
}

}  // namespace lumitra
