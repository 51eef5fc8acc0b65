#pragma once
// The library's doubly linked lists.
//
// A linked record begins with the two links `prior` and `next` (it derives
// from TLinkNode<T>); a list is one TLinkList<T> that owns every node. Adding
// copies the caller's record into a new node (the caller keeps its own),
// copying a list copies every node, destroying it frees every node. Links are
// never copied with a record: a copy is always unlinked, so no copy can alias
// another list's nodes, and exchanging two records' contents (std::swap)
// leaves both chains as they were.
//
//   struct TVecPoint : TLinkNode<TVecPoint> { TFPoint XY; };
//   TLinkList<TVecPoint> pts;
//   pts.Add(TVecPoint{{}, {1.0, 2.0}});
//   for (TVecPoint& p : pts) ...
//   for (TVecPoint* p = pts.head(); p; p = p->next) ...
//
// Append, insert-before and unlink are O(1); the node given to Insert and
// Delete must belong to the list (the list service's checked variants walk
// the list first where a caller may hand in a stranger).
#include <cassert>
#include <cstddef>
#include <iterator>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace lumitra {

template <class T>
struct TLinkNode {
  T* prior = nullptr;
  T* next = nullptr;

  TLinkNode() = default;
  TLinkNode(const TLinkNode&) noexcept {}
  TLinkNode& operator=(const TLinkNode&) noexcept { return *this; }
  TLinkNode(TLinkNode&&) noexcept {}
  TLinkNode& operator=(TLinkNode&&) noexcept { return *this; }
};

template <class T>
class TLinkList {
 public:
  TLinkList() = default;
  ~TLinkList() { Release(); }

  TLinkList(const TLinkList& other) {
    for (const T* p = other.FHead; p; p = p->next) Add(*p);
  }
  TLinkList& operator=(const TLinkList& other) {
    if (this != &other) {
      TLinkList copy(other);
      Swap(copy);
    }
    return *this;
  }
  TLinkList(TLinkList&& other) noexcept { Swap(other); }
  TLinkList& operator=(TLinkList&& other) noexcept {
    if (this != &other) {
      Release();
      Swap(other);
    }
    return *this;
  }

  void Swap(TLinkList& other) noexcept {
    std::swap(FHead, other.FHead);
    std::swap(FTail, other.FTail);
    std::swap(FCount, other.FCount);
  }

  T* head() const { return FHead; }
  T* tail() const { return FTail; }
  bool IsEmpty() const { return FHead == nullptr; }
  std::size_t Count() const { return FCount; }

  // Appends a copy of `rec` at the tail and returns the new node.
  T* Add(const T& rec) { return Link(new T(rec), nullptr); }
  T* Add(T&& rec) { return Link(new T(std::move(rec)), nullptr); }

  // Inserts a copy of `rec` before `before` (which must be in this list);
  // into an empty list, or with `before` null, it appends.
  T* Insert(const T& rec, T* before) { return Link(new T(rec), before); }
  T* Insert(T&& rec, T* before) { return Link(new T(std::move(rec)), before); }

  // Appends a node the caller owns (unlinked, e.g. taken from another list)
  // without copying it.
  T* Adopt(std::unique_ptr<T> node) { return Link(node.release(), nullptr); }

  // Hands every node to the caller, unlinked, in list order; the list is
  // empty afterwards.
  std::vector<std::unique_ptr<T>> TakeNodes() noexcept(false) {
    std::vector<std::unique_ptr<T>> v;
    v.reserve(FCount);
    for (T* p = FHead; p; p = p->next) v.emplace_back(p);
    for (auto& n : v) n->prior = n->next = nullptr;
    FHead = FTail = nullptr;
    FCount = 0;
    return v;
  }

  // Unlinks and frees one node of this list.
  void Delete(T* node) { delete Unlink(node); }

  // Unlinks one node of this list and hands it to the caller.
  T* Unlink(T* node) {
    assert(node && Contains(node));
    if (node->prior) node->prior->next = node->next; else FHead = node->next;
    if (node->next) node->next->prior = node->prior; else FTail = node->prior;
    node->prior = node->next = nullptr;
    --FCount;
    return node;
  }

  // Frees every node; the list is empty afterwards.
  void Release() noexcept {
    T* p = FHead;
    while (p) {
      T* n = p->next;
      delete p;
      p = n;
    }
    FHead = FTail = nullptr;
    FCount = 0;
  }

  // Moves every node of `other` to the end of this list (no copies).
  void Splice(TLinkList& other) noexcept {
    if (!other.FHead) return;
    if (!FHead) {
      Swap(other);
      return;
    }
    FTail->next = other.FHead;
    other.FHead->prior = FTail;
    FTail = other.FTail;
    FCount += other.FCount;
    other.FHead = other.FTail = nullptr;
    other.FCount = 0;
  }

  // Reverses the order by relinking (no copies).
  void Reverse() noexcept {
    T* p = FHead;
    while (p) {
      std::swap(p->prior, p->next);
      p = p->prior;
    }
    std::swap(FHead, FTail);
  }

  bool Contains(const T* node) const {
    for (const T* p = FHead; p; p = p->next)
      if (p == node) return true;
    return false;
  }

  // The nodes in list order (for sorting through a pointer array).
  std::vector<T*> Nodes() const {
    std::vector<T*> v;
    v.reserve(FCount);
    for (T* p = FHead; p; p = p->next) v.push_back(p);
    return v;
  }

  // Relinks the nodes in the given order; `order` must hold every node of
  // this list exactly once (as Nodes() gave them, permuted).
  void Relink(std::span<T* const> order) noexcept {
    assert(order.size() == FCount);
    T* prev = nullptr;
    for (T* p : order) {
      p->prior = prev;
      if (prev) prev->next = p;
      prev = p;
    }
    if (prev) prev->next = nullptr;
    FHead = order.empty() ? nullptr : order.front();
    FTail = prev;
  }

  template <class Node>
  class Iter {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = Node*;
    using reference = Node&;
    Iter() = default;
    explicit Iter(Node* p) : FP(p) {}
    reference operator*() const { return *FP; }
    pointer operator->() const { return FP; }
    Iter& operator++() { FP = FP->next; return *this; }
    Iter operator++(int) { Iter t = *this; FP = FP->next; return t; }
    bool operator==(const Iter& o) const = default;

   private:
    Node* FP = nullptr;
  };
  using iterator = Iter<T>;
  using const_iterator = Iter<const T>;
  iterator begin() { return iterator(FHead); }
  iterator end() { return iterator(); }
  const_iterator begin() const { return const_iterator(FHead); }
  const_iterator end() const { return const_iterator(); }

 private:
  T* Link(T* node, T* before) {
    node->prior = node->next = nullptr;
    if (!FHead) {
      FHead = FTail = node;
    } else if (!before) {
      FTail->next = node;
      node->prior = FTail;
      FTail = node;
    } else {
      assert(Contains(before));
      node->next = before;
      node->prior = before->prior;
      if (before->prior) before->prior->next = node; else FHead = node;
      before->prior = node;
    }
    ++FCount;
    return node;
  }

  T* FHead = nullptr;
  T* FTail = nullptr;
  std::size_t FCount = 0;
};

}  // namespace lumitra
