#pragma once
// TPixelChain: a chain of points stored by the step from each point to the
// next. A traced outline moves from pixel to neighbouring pixel, so nearly
// every step is one of the eight unit moves (or no move) and takes half a
// byte; any other step, and the first point, is kept whole (16 bytes, right
// after the byte that holds its code). A chain gives back exactly the
// doubles it was given: a unit step is taken only when adding it to the
// previous point reproduces the new point bit for bit.
//
// An outline of n pixels costs about n / 2 bytes here against 48 bytes a
// node in a linked point list, which is what lets the tracer hold every
// outline of a large picture beside the picture itself; one block per
// chain keeps the allocator's share small too, and the chain of a small
// outline (a lone pixel is one whole point, 17 bytes; the four corners of
// its fitted square and the closing point, 19) is kept inside the chain
// itself, with no block at all: a picture of a million dots is a million
// such outlines.
//
// TPointChain is the same chain holding a fitted outline: its points are
// pixel corners or centres as long as the fit keeps them in pixels, so most
// of its steps are unit steps too; any other point costs 16 bytes and a
// code, a third of a list node.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "M2dTypeDefine.h"

namespace lumitra {

class TPixelChain {
 public:
  TPixelChain() noexcept {}
  TPixelChain(const TPixelChain& o) {
    Reserve(o.FSize);  // while this chain is still empty
    std::memcpy(Bytes(), o.Bytes(), o.FSize);
    FCount = o.FCount;
    FSize = o.FSize;
    FHalfFree = o.FHalfFree;
    if (FOnHeap) SetHeapLast(o.Last());
  }
  TPixelChain(TPixelChain&& o) noexcept { Take(o); }
  TPixelChain& operator=(const TPixelChain& o) {
    if (this != &o) {
      TPixelChain copy(o);
      Release();
      Take(copy);
    }
    return *this;
  }
  TPixelChain& operator=(TPixelChain&& o) noexcept {
    if (this != &o) {
      Release();
      Take(o);
    }
    return *this;
  }
  ~TPixelChain() { Release(); }

  std::size_t Count() const { return FCount; }
  bool IsEmpty() const { return FCount == 0; }

  void Release() noexcept {
    if (FOnHeap) delete[] FHeap.Block;
    FOnHeap = false;
    FSize = 0;
    FCount = 0;
    FHalfFree = false;
  }

  // Empties the chain but keeps its block for the next chain built in it
  // (a scratch chain; a copy of it takes exactly the bytes in use).
  void Clear() noexcept {
    FSize = 0;
    FCount = 0;
    FHalfFree = false;
  }

  void Add(double x, double y) { Append(Last(), x, y); }
  void Add(const TFPoint& p) { Add(p.X, p.Y); }

  // The first and last points (zeros for an empty chain).
  TFPoint First() const {
    TFPoint p{};
    if (FCount > 0) std::memcpy(&p, Bytes() + 1, sizeof p);
    return p;
  }
  TFPoint Last() const {
    if (FCount == 0) return TFPoint{};
    if (FOnHeap) return HeapLast();
    TFPoint p{};
    ForEach([&p](const TFPoint& q) { p = q; });  // a chain kept inside holds a few dozen points at most
    return p;
  }

  // Gives up spare capacity once a chain is complete: a chain that fits
  // inside moves there.
  void ShrinkToFit() {
    if (!FOnHeap || FHeap.Capacity == FSize) return;
    std::uint8_t* heap = FHeap.Block;
    if (FSize <= InlineBytes) {
      std::memcpy(FInline, heap + HeadBytes, FSize);
      FOnHeap = false;
    } else {
      FHeap.Block = new std::uint8_t[HeadBytes + FSize];
      std::memcpy(FHeap.Block, heap, HeadBytes + FSize);
      FHeap.Capacity = FSize;
    }
    delete[] heap;
  }

  // Replaces every point p by f(p) (a TFPoint), in order; the chain then
  // holds just the bytes it needs.
  template <class F>
  void Transform(F&& f) {
    TPixelChain out;
    TFPoint last{};
    ForEach([&](const TFPoint& p) {
      const TFPoint q = f(p);
      out.Append(last, q.X, q.Y);
      last = q;
    });
    out.ShrinkToFit();
    *this = std::move(out);
  }

  // Calls f(const TFPoint&) for every point in order.
  template <class F>
  void ForEach(F&& f) const {
    TFPoint p{};
    std::size_t i = 0;
    std::size_t done = 0;
    const std::uint8_t* bytes = Bytes();
    while (done < FCount) {
      const std::uint8_t b = bytes[i++];
      std::uint8_t code = b & 0x0F;
      if (code == WholeCode) {
        std::memcpy(&p, bytes + i, sizeof p);
        i += sizeof p;
        ++done;
        f(static_cast<const TFPoint&>(p));
        continue;  // the byte's other half is not used
      }
      p.X += StepX[code];
      p.Y += StepY[code];
      ++done;
      f(static_cast<const TFPoint&>(p));
      if (done == FCount) break;
      code = b >> 4;
      if (code == WholeCode) {
        std::memcpy(&p, bytes + i, sizeof p);
        i += sizeof p;
      } else {
        p.X += StepX[code];
        p.Y += StepY[code];
      }
      ++done;
      f(static_cast<const TFPoint&>(p));
    }
  }

  std::vector<TFPoint> Points() const {
    std::vector<TFPoint> v;
    AppendTo(v);
    return v;
  }

  // The points in order, appended to aOut.
  void AppendTo(std::vector<TFPoint>& aOut) const {
    aOut.reserve(aOut.size() + FCount);
    ForEach([&aOut](const TFPoint& p) { aOut.push_back(p); });
  }

 private:
  // Codes 0..8 are the steps of StepX/StepY (8 = no move); WholeCode means
  // the point follows whole.
  static constexpr std::uint8_t WholeCode = 15;
  static constexpr double StepX[9] = {1, 1, 0, -1, -1, -1, 0, 1, 0};
  static constexpr double StepY[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};

  // Adds (x, y) after aLast, the chain's last point (any point for an
  // empty chain): a chain kept inside does not hold its last point.
  void Append(const TFPoint& aLast, double x, double y) {
    if (FCount == UINT32_MAX) throw std::length_error("TPixelChain: chain too long");
    const std::uint8_t code = FCount == 0 ? WholeCode : StepCode(aLast, x, y);
    if (FHalfFree) {
      std::uint8_t& last = Bytes()[FSize - 1];
      last = static_cast<std::uint8_t>(last | (code << 4));
      FHalfFree = false;
    } else {
      Reserve(FSize + 1);
      Bytes()[FSize++] = code;
      FHalfFree = code != WholeCode;  // after a whole point the next code starts a new byte
    }
    if (code == WholeCode) {
      const TFPoint p{x, y};
      Reserve(FSize + sizeof p);
      std::memcpy(Bytes() + FSize, &p, sizeof p);
      FSize = FSize + static_cast<std::uint32_t>(sizeof p);
    }
    if (FOnHeap) SetHeapLast(TFPoint{x, y});
    ++FCount;
  }

  static bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

  static std::uint8_t StepCode(const TFPoint& aLast, double x, double y) {
    const double dx = x - aLast.X, dy = y - aLast.Y;
    int ix, iy;
    if (dx == 0.0) ix = 0; else if (dx == 1.0) ix = 1; else if (dx == -1.0) ix = -1; else return WholeCode;
    if (dy == 0.0) iy = 0; else if (dy == 1.0) iy = 1; else if (dy == -1.0) iy = -1; else return WholeCode;
    static constexpr std::uint8_t Codes[3][3] = {{5, 4, 3}, {6, 8, 2}, {7, 0, 1}};  // [ix + 1][iy + 1]
    const std::uint8_t code = Codes[ix + 1][iy + 1];
    // A difference of exactly one can still fail to give the point back
    // when added (large or fractional coordinates), and 0 + 0 loses the
    // sign of a -0.
    if (!SameBits(aLast.X + StepX[code], x) || !SameBits(aLast.Y + StepY[code], y)) return WholeCode;
    return code;
  }

  std::uint8_t* Bytes() noexcept { return FOnHeap ? FHeap.Block + HeadBytes : FInline; }
  const std::uint8_t* Bytes() const noexcept { return FOnHeap ? FHeap.Block + HeadBytes : FInline; }
  TFPoint HeapLast() const noexcept {
    TFPoint p;
    std::memcpy(&p, FHeap.Block, sizeof p);
    return p;
  }
  void SetHeapLast(const TFPoint& p) noexcept { std::memcpy(FHeap.Block, &p, sizeof p); }
  std::size_t Capacity() const noexcept { return FOnHeap ? FHeap.Capacity : InlineBytes; }

  // Room for aSize bytes: inside while they fit, else a block that grows
  // by half again.
  void Reserve(std::size_t aSize) {
    const std::size_t capacity = Capacity();
    if (aSize <= capacity) return;
    std::size_t cap = std::max<std::size_t>(aSize, capacity + capacity / 2);
    cap = std::min<std::size_t>(cap, MaxBytes);
    if (aSize > cap) throw std::length_error("TPixelChain: chain too long");
    auto* block = new std::uint8_t[HeadBytes + cap];
    const TFPoint last = Last();
    std::memcpy(block, &last, sizeof last);
    std::memcpy(block + HeadBytes, Bytes(), FSize);
    if (FOnHeap) delete[] FHeap.Block;
    FHeap.Block = block;
    FHeap.Capacity = static_cast<std::uint32_t>(cap);
    FOnHeap = true;
  }

  // Takes o's bytes (o is left empty); this chain holds none.
  void Take(TPixelChain& o) noexcept {
    FCount = o.FCount;
    FHalfFree = o.FHalfFree;
    FSize = o.FSize;
    FOnHeap = o.FOnHeap;
    if (o.FOnHeap)
      FHeap = o.FHeap;
    else
      std::memcpy(FInline, o.FInline, o.FSize);
    o.FOnHeap = false;
    o.FSize = 0;
    o.FCount = 0;
    o.FHalfFree = false;
  }

  // The bytes a chain keeps inside itself, in the room a block's address
  // and size take otherwise (a chain kept inside finds its last point by
  // walking its few points): the whole chain is 32 bytes, so that a traced
  // outline node holds both its pixels and its fitted points in the block
  // it shares with a layer object. A lone pixel (17 bytes) and the fitted
  // square around it (19) fit, and so does any chain of a whole point and
  // up to 14 unit steps.
  static constexpr std::uint32_t InlineBytes = 24;
  static constexpr std::uint32_t MaxBytes = (std::uint32_t{1} << 30) - 1;  // what FSize holds

  // A block starts with the chain's last point (set while the chain is not
  // empty), so that adding to a long chain does not walk it; the chain's
  // bytes follow.
  static constexpr std::size_t HeadBytes = sizeof(TFPoint);
  struct THeapBlock {
    std::uint8_t* Block;
    std::uint32_t Capacity;  // bytes for the chain after the head
  };

  std::uint32_t FCount = 0;
  std::uint32_t FSize : 30 = 0;      // bytes in use
  std::uint32_t FHalfFree : 1 = 0;   // the last byte's high half takes the next code
  std::uint32_t FOnHeap : 1 = 0;     // the bytes are in FHeap, else in FInline
  union {
    std::uint8_t FInline[InlineBytes];
    THeapBlock FHeap;
  };
};

// The chain of a fitted outline (see above).
using TPointChain = TPixelChain;

static_assert(sizeof(TPixelChain) == 32);

}  // namespace lumitra
