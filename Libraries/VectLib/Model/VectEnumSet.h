#pragma once
// A set of enumeration values too wide for lumitra::TEnumSet (which hands
// its set out as one 64-bit number): the 81 symbol types. Same operations
// and operators as TEnumSet; the stored form is the byte image the job and
// symbol files use, bit i of the set = bit (i mod 8) of byte (i div 8), in
// (N + 7) / 8 bytes (11 bytes for the symbol types).
//
// Everything is constexpr, so a global set built from a list of values is
// initialised before any code runs (no static-initialisation order).
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace lumitra {

template <class E, std::size_t N>
class TWideEnumSet {
  static constexpr std::size_t Words = (N + 63) / 64;

 public:
  static constexpr std::size_t ByteCount = (N + 7) / 8;
  using TBytes = std::array<uint8_t, ByteCount>;

  constexpr TWideEnumSet() = default;
  constexpr TWideEnumSet(std::initializer_list<E> values) {
    for (E v : values) Include(v);
  }

  // Builds a set from its stored bytes; bits beyond N are dropped.
  static constexpr TWideEnumSet FromBytes(const TBytes& bytes) {
    TWideEnumSet s;
    for (std::size_t i = 0; i < N; ++i)
      if (bytes[i / 8] & (1u << (i % 8))) s.FWords[i / 64] |= uint64_t{1} << (i % 64);
    return s;
  }
  constexpr TBytes Bytes() const {
    TBytes b{};
    for (std::size_t i = 0; i < N; ++i)
      if (Test(i)) b[i / 8] = static_cast<uint8_t>(b[i / 8] | (1u << (i % 8)));
    return b;
  }

  constexpr bool Contains(E v) const { return InRange(v) && Test(Index(v)); }
  constexpr TWideEnumSet& Include(E v) {
    if (InRange(v)) FWords[Index(v) / 64] |= Bit(Index(v));
    return *this;
  }
  constexpr TWideEnumSet& Exclude(E v) {
    if (InRange(v)) FWords[Index(v) / 64] &= ~Bit(Index(v));
    return *this;
  }
  // Every value from aFirst to aLast inclusive.
  constexpr TWideEnumSet& IncludeRange(E aFirst, E aLast) {
    for (auto i = static_cast<long long>(aFirst); i <= static_cast<long long>(aLast); ++i)
      Include(static_cast<E>(i));
    return *this;
  }
  constexpr bool IsEmpty() const {
    for (uint64_t w : FWords)
      if (w) return false;
    return true;
  }
  constexpr std::size_t Count() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < N; ++i) n += Test(i) ? 1 : 0;
    return n;
  }
  constexpr void Clear() { FWords = {}; }

  constexpr TWideEnumSet operator+(const TWideEnumSet& o) const {
    TWideEnumSet r;
    for (std::size_t i = 0; i < Words; ++i) r.FWords[i] = FWords[i] | o.FWords[i];
    return r;
  }
  constexpr TWideEnumSet operator-(const TWideEnumSet& o) const {
    TWideEnumSet r;
    for (std::size_t i = 0; i < Words; ++i) r.FWords[i] = FWords[i] & ~o.FWords[i];
    return r;
  }
  constexpr TWideEnumSet operator*(const TWideEnumSet& o) const {
    TWideEnumSet r;
    for (std::size_t i = 0; i < Words; ++i) r.FWords[i] = FWords[i] & o.FWords[i];
    return r;
  }
  constexpr TWideEnumSet& operator+=(const TWideEnumSet& o) { return *this = *this + o; }
  constexpr TWideEnumSet& operator-=(const TWideEnumSet& o) { return *this = *this - o; }
  constexpr bool operator==(const TWideEnumSet& o) const = default;

  // Every value of the enumeration.
  static constexpr TWideEnumSet All() {
    TWideEnumSet s;
    for (std::size_t i = 0; i < N; ++i) s.FWords[i / 64] |= Bit(i);
    return s;
  }

 private:
  static constexpr uint64_t Bit(std::size_t i) { return uint64_t{1} << (i % 64); }
  static constexpr std::size_t Index(E v) { return static_cast<std::size_t>(v); }
  static constexpr bool InRange(E v) {
    return static_cast<long long>(v) >= 0 && static_cast<std::size_t>(v) < N;
  }
  constexpr bool Test(std::size_t i) const { return (FWords[i / 64] & Bit(i)) != 0; }

  std::array<uint64_t, Words> FWords{};
};

}  // namespace lumitra
