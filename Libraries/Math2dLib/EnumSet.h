#pragma once
// A set of enumeration values as a bit set: bit i stands for value i, so the
// set's Bits() is the number the file formats and tables store
// (all four corners of a TCorners = 15). Everything is constexpr, so a
// global set built from a list of values needs no start-up code. A set is
// stored in the smallest unsigned integer that holds N bits: the states of
// a layer object are one byte of a record held by the million.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace lumitra {

template <class E, std::size_t N>
class TEnumSet {
 public:
  static_assert(N >= 1 && N <= 64, "Bits() hands the set out as one 64-bit number");

  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<E> values) {
    for (E v : values) Include(v);
  }

  // Builds a set from its stored bit pattern; bits beyond N are dropped.
  static constexpr TEnumSet FromBits(uint64_t bits) { return TEnumSet(bits & Mask()); }
  constexpr uint64_t Bits() const { return FBits; }

  constexpr bool Contains(E v) const { return InRange(v) && (FBits & Bit(v)) != 0; }
  constexpr TEnumSet& Include(E v) {
    if (InRange(v)) FBits = static_cast<TStorage>(FBits | Bit(v));
    return *this;
  }
  constexpr TEnumSet& Exclude(E v) {
    if (InRange(v)) FBits = static_cast<TStorage>(FBits & ~Bit(v));
    return *this;
  }
  constexpr bool IsEmpty() const { return FBits == 0; }
  constexpr std::size_t Count() const {
    std::size_t n = 0;
    for (uint64_t b = FBits; b; b &= b - 1) ++n;
    return n;
  }
  constexpr void Clear() { FBits = 0; }

  // Union, difference and intersection.
  constexpr TEnumSet operator+(const TEnumSet& o) const { return TEnumSet(uint64_t{FBits} | o.FBits); }
  constexpr TEnumSet operator-(const TEnumSet& o) const { return TEnumSet(uint64_t{FBits} & ~uint64_t{o.FBits}); }
  constexpr TEnumSet operator*(const TEnumSet& o) const { return TEnumSet(uint64_t{FBits} & o.FBits); }
  constexpr TEnumSet& operator+=(const TEnumSet& o) { return *this = *this + o; }
  constexpr TEnumSet& operator-=(const TEnumSet& o) { return *this = *this - o; }
  constexpr TEnumSet& operator*=(const TEnumSet& o) { return *this = *this * o; }
  constexpr bool operator==(const TEnumSet& o) const = default;

  // Every value of the enumeration.
  static constexpr TEnumSet All() { return TEnumSet(Mask()); }

 private:
  using TStorage = std::conditional_t<
      (N <= 8), uint8_t,
      std::conditional_t<(N <= 16), uint16_t, std::conditional_t<(N <= 32), uint32_t, uint64_t>>>;

  constexpr explicit TEnumSet(uint64_t bits) : FBits(static_cast<TStorage>(bits)) {}
  static constexpr uint64_t Mask() { return N == 64 ? ~uint64_t{0} : (uint64_t{1} << N) - 1; }
  static constexpr uint64_t Bit(E v) { return uint64_t{1} << static_cast<std::size_t>(v); }
  static constexpr bool InRange(E v) {
    return static_cast<long long>(v) >= 0 && static_cast<unsigned long long>(v) < N;
  }

  TStorage FBits = 0;
};

}  // namespace lumitra
