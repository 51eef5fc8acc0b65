#pragma once
// TCompactVector<T>: an array field of a record held by the million that is
// nearly always empty (the attributes of a layer object). It takes one
// pointer, a third of a std::vector: null while empty, else the address of
// one block holding the count, the capacity and the items. It reads and
// grows like a std::vector of trivially copyable items; a copy owns its own
// block of exactly the items it holds.
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace lumitra {

template <class T>
class TCompactVector {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "items are moved between blocks as bytes");
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "items lie in a block of operator new");

 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;

  TCompactVector() noexcept = default;
  TCompactVector(std::initializer_list<T> aItems) { Assign(aItems.begin(), aItems.size()); }
  TCompactVector(const std::vector<T>& aItems) { Assign(aItems.data(), aItems.size()); }  // NOLINT
  TCompactVector(const TCompactVector& o) { Assign(o.data(), o.size()); }
  TCompactVector(TCompactVector&& o) noexcept : FBlock(std::exchange(o.FBlock, nullptr)) {}
  ~TCompactVector() { ::operator delete(FBlock); }

  TCompactVector& operator=(const TCompactVector& o) {
    if (this != &o) {
      TCompactVector copy(o);
      swap(copy);
    }
    return *this;
  }
  TCompactVector& operator=(TCompactVector&& o) noexcept {
    if (this != &o) {
      TCompactVector gone(std::move(o));
      swap(gone);
    }
    return *this;
  }
  TCompactVector& operator=(std::initializer_list<T> aItems) { return *this = TCompactVector(aItems); }
  TCompactVector& operator=(const std::vector<T>& aItems) { return *this = TCompactVector(aItems); }

  std::size_t size() const noexcept { return FBlock ? FBlock->Count : 0; }
  bool empty() const noexcept { return size() == 0; }
  std::size_t capacity() const noexcept { return FBlock ? FBlock->Capacity : 0; }

  T* data() noexcept { return FBlock ? Items(FBlock) : nullptr; }
  const T* data() const noexcept { return FBlock ? Items(FBlock) : nullptr; }
  T* begin() noexcept { return data(); }
  T* end() noexcept { return data() + size(); }
  const T* begin() const noexcept { return data(); }
  const T* end() const noexcept { return data() + size(); }
  T& operator[](std::size_t i) noexcept { return data()[i]; }
  const T& operator[](std::size_t i) const noexcept { return data()[i]; }
  T& front() noexcept { return data()[0]; }
  const T& front() const noexcept { return data()[0]; }
  T& back() noexcept { return data()[size() - 1]; }
  const T& back() const noexcept { return data()[size() - 1]; }

  void reserve(std::size_t aCapacity) {
    if (aCapacity > capacity()) Regrow(aCapacity);
  }
  void push_back(const T& aItem) { emplace_back(aItem); }
  template <class... A>
  T& emplace_back(A&&... aArgs) {
    // Made before the block may move: the arguments may be items of this array.
    const T item(std::forward<A>(aArgs)...);
    const std::size_t n = size();
    if (n == capacity()) Regrow(n == 0 ? 1 : 2 * n);
    T* at = ::new (static_cast<void*>(Items(FBlock) + n)) T(item);
    FBlock->Count = static_cast<std::uint32_t>(n + 1);
    return *at;
  }
  void pop_back() noexcept { --FBlock->Count; }
  // Keeps the block for the items added next, as std::vector::clear does;
  // an empty array made by assignment or swap holds no block at all.
  void clear() noexcept {
    if (FBlock) FBlock->Count = 0;
  }
  void swap(TCompactVector& o) noexcept { std::swap(FBlock, o.FBlock); }
  friend void swap(TCompactVector& a, TCompactVector& b) noexcept { a.swap(b); }

  friend bool operator==(const TCompactVector& a, const TCompactVector& b)
    requires std::equality_comparable<T>
  {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  struct THeader {
    std::uint32_t Count;
    std::uint32_t Capacity;
  };
  static constexpr std::size_t ItemsAt = (sizeof(THeader) + alignof(T) - 1) / alignof(T) * alignof(T);
  static constexpr std::size_t MaxCount = (SIZE_MAX - ItemsAt) / sizeof(T) < UINT32_MAX
                                              ? (SIZE_MAX - ItemsAt) / sizeof(T)
                                              : UINT32_MAX;

  static T* Items(THeader* b) noexcept {
    return std::launder(reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(b) + ItemsAt));
  }
  static const T* Items(const THeader* b) noexcept {
    return std::launder(reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(b) + ItemsAt));
  }

  // A block of aCapacity items holding this array's items; the old one goes.
  void Regrow(std::size_t aCapacity) {
    if (aCapacity > MaxCount) throw std::length_error("TCompactVector: too many items");
    const std::size_t n = size();
    void* raw = ::operator new(ItemsAt + aCapacity * sizeof(T));
    auto* b = ::new (raw) THeader{static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(aCapacity)};
    if (n) std::memcpy(static_cast<void*>(Items(b)), static_cast<const void*>(Items(FBlock)), n * sizeof(T));
    ::operator delete(FBlock);
    FBlock = b;
  }
  // Only on an array without a block (a constructor's).
  void Assign(const T* aItems, std::size_t aCount) {
    if (aCount == 0) return;
    Regrow(aCount);
    std::memcpy(static_cast<void*>(Items(FBlock)), static_cast<const void*>(aItems), aCount * sizeof(T));
    FBlock->Count = static_cast<std::uint32_t>(aCount);
  }

  THeader* FBlock = nullptr;
};

}  // namespace lumitra
