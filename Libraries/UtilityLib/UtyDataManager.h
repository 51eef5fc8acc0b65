#pragma once
// TUtyDataManager: the list service. It appends, inserts, deletes and frees
// records in the library's two list forms, copies between them, reverses,
// swaps, sorts by an integer, floating-point or address key with one fixed
// quicksort, checks sortedness and searches an address-sorted list.
//
// The two list forms, for any record type T:
//  - a linked list: lumitra::TLinkList<T>, T deriving from TLinkNode<T>. The
//    list owns its nodes; adding copies the caller's template record.
//  - a pointer list: a std::vector of item pointers. The owning form
//    lumitra::TRecordList<T> (unique_ptr items) holds heap copies of records
//    and frees them; the non-owning form lumitra::TPointerList<T> (raw T*)
//    points at records owned elsewhere, typically the nodes of a linked list
//    while they are being sorted or ordered. Every operation that only
//    reorders, counts, reads or copies items takes either form.
// Copying a record is its copy constructor, so a record's strings, arrays and
// sub-lists are copied deeply, and freeing a node or block destroys what it
// owns. A sort key is a pointer to member or any callable taking the record
// (`&TVecPoint::X`, `[](const TItem& i) { return i.Width; }`).
//
// The service keeps no state between calls, so the list operations are
// static: `TUtyDataManager::IncSortTListPointer(v)` and
// `UtyDataManager->IncSortTListPointer(v)` are the same call.
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "ServiceFrame.h"
#include "UtyEvents.h"
#include "UtyTypeDefine.h"

// The start corner of a zigzag path; defined with the kernel's types
// (M2dTypeDefine.h): cnUpperRight, cnUpperLeft, cnLowerLeft, cnLowerRight.
enum TCorner : int32_t;

namespace lumitra {

// One item of a list being ordered along a path: its coordinates, read once
// through the caller's keys, and its index in the list before the ordering.
struct TPathPoint {
  double X = 0.0;
  double Y = 0.0;
  std::size_t Index = 0;
};
using TPathPoints = std::vector<TPathPoint>;

template <class T>
using TRecordList = std::vector<std::unique_ptr<T>>;

template <class T>
using TPointerList = std::vector<T*>;

namespace uty_detail {

// The record an item of a pointer list points at.
template <class P>
using ItemOf = std::remove_cvref_t<decltype(*std::declval<const P&>())>;

template <class P, class Key>
using KeyResultOf = std::remove_cvref_t<std::invoke_result_t<const Key&, const ItemOf<P>&>>;

template <class P, class Key>
concept IntKey = std::integral<KeyResultOf<P, Key>>;

template <class P, class Key>
concept DoubleKey = std::floating_point<KeyResultOf<P, Key>>;

// Items are ordered by their addresses as unsigned pointer-width values.
template <class T>
std::uintptr_t AddressOf(T* p) noexcept {
  return reinterpret_cast<std::uintptr_t>(p);
}
template <class T, class D>
std::uintptr_t AddressOf(const std::unique_ptr<T, D>& p) noexcept {
  return reinterpret_cast<std::uintptr_t>(p.get());
}

struct Ascending {
  template <class K>
  bool operator()(const K& a, const K& b) const { return a < b; }
};
struct Descending {
  template <class K>
  bool operator()(const K& a, const K& b) const { return a > b; }
};

// The one quicksort of the library, on items L..R (L < R, both valid).
// Callers rely on the order it leaves equal keys in, so the procedure is
// fixed: pivot key taken once from item (L+R) div 2, both scans, exchange
// and step while I <= J, then the parts L..J and I..R. The two parts are
// disjoint, so sorting the smaller one first (recursively) and the larger
// one in this loop gives the same result as the plain L..J-then-I..R
// recursion while keeping the stack depth logarithmic.
template <class TItems, class KeyAt, class Before>
void QuickSort(TItems& list, std::ptrdiff_t L, std::ptrdiff_t R, const KeyAt& keyAt, const Before& before) {
  while (L < R) {
    const auto pivot = keyAt(list[static_cast<std::size_t>((L + R) / 2)]);
    std::ptrdiff_t I = L;
    std::ptrdiff_t J = R;
    do {
      while (before(keyAt(list[static_cast<std::size_t>(I)]), pivot)) ++I;
      while (before(pivot, keyAt(list[static_cast<std::size_t>(J)]))) --J;
      if (I <= J) {
        if (I != J) std::swap(list[static_cast<std::size_t>(I)], list[static_cast<std::size_t>(J)]);
        ++I;
        --J;
      }
    } while (I <= J);
    const bool left = L < J;
    const bool right = I < R;
    if (left && right) {
      if (J - L <= R - I) {
        QuickSort(list, L, J, keyAt, before);
        L = I;
      } else {
        QuickSort(list, I, R, keyAt, before);
        R = J;
      }
    } else if (left) {
      R = J;
    } else if (right) {
      L = I;
    } else {
      return;
    }
  }
}

// Resolves the optional range of a sort: L = *pStartID (0 when null) limited
// to 0..Count-1, R = *pEndID (Count-1 when null). An end beyond the list is
// an index error; an end before the start leaves nothing to sort. Returns
// false when there is nothing to do.
template <class P>
bool SortRange(const std::vector<P>& list, const int* pStartID, const int* pEndID,
               std::ptrdiff_t& L, std::ptrdiff_t& R) {
  if (list.empty()) return false;
  const auto count = static_cast<std::ptrdiff_t>(list.size());
  L = pStartID ? *pStartID : 0;
  L = std::clamp<std::ptrdiff_t>(L, 0, count - 1);
  R = pEndID ? *pEndID : count - 1;
  if (R >= count) throw std::out_of_range("UtyDataManage: sort range end beyond the list");
  return L < R;
}

// A member key cannot be read through a null item.
template <class P>
void RequireItems(const std::vector<P>& list, std::ptrdiff_t L, std::ptrdiff_t R) {
  for (std::ptrdiff_t i = L; i <= R; ++i)
    if (!list[static_cast<std::size_t>(i)])
      throw std::invalid_argument("UtyDataManage: null item in a record list");
}

template <class P, class Key, class Before>
void SortByMember(std::vector<P>& list, const Key& key, const int* pStartID, const int* pEndID,
                  const Before& before) {
  std::ptrdiff_t L = 0, R = 0;
  if (!SortRange(list, pStartID, pEndID, L, R)) return;
  RequireItems(list, L, R);
  QuickSort(
      list, L, R, [&key](const P& p) { return std::invoke(key, std::as_const(*p)); }, before);
}

template <class P, class Before>
void SortByAddress(std::vector<P>& list, const int* pStartID, const int* pEndID,
                   const Before& before) {
  std::ptrdiff_t L = 0, R = 0;
  if (!SortRange(list, pStartID, pEndID, L, R)) return;
  QuickSort(list, L, R, [](const P& p) { return AddressOf(p); }, before);
}

template <class T, class Key, class Before>
void SortLinkList(TLinkList<T>& list, const Key& key, const Before& before) {
  if (list.IsEmpty()) return;
  std::vector<T*> nodes = list.Nodes();
  SortByMember(nodes, key, nullptr, nullptr, before);
  list.Relink(nodes);
}

// errId = -1; on the first item i whose key is out of order against item
// i - 1, errId = i and false. Equal neighbours are in order.
template <class P, class Key, class Before>
bool IsSorted(const std::vector<P>& list, const Key& key, int& errId, const Before& before) {
  errId = -1;
  if (list.empty()) return true;
  RequireItems(list, 0, static_cast<std::ptrdiff_t>(list.size()) - 1);
  for (std::size_t i = 1; i < list.size(); ++i) {
    if (before(std::invoke(key, std::as_const(*list[i])),
               std::invoke(key, std::as_const(*list[i - 1])))) {
      errId = static_cast<int>(i);
      return false;
    }
  }
  return true;
}

template <class T, class Key, class Before>
bool IsSortedLinkList(const TLinkList<T>& list, const Key& key, int& errId, const Before& before) {
  if (list.IsEmpty()) return true;
  return IsSorted(list.Nodes(), key, errId, before);
}

template <class P>
void CheckIndex(const std::vector<P>& list, int id) {
  if (id < 0 || static_cast<std::size_t>(id) >= list.size())
    throw std::out_of_range("UtyDataManage: list index out of bounds");
}

// The common frame of the path orderings: items startID..endID must lie in
// the list, at least aMinSpan apart, and be readable (no null item); then
// their coordinates go into pts and true is returned.
template <class P, class KeyX, class KeyY>
bool ReadPathPoints(const std::vector<P>& list, int startID, int endID, int aMinSpan, const KeyX& keyX,
                    const KeyY& keyY, TPathPoints& pts) {
  const auto count = static_cast<std::int64_t>(list.size());
  if (startID < 0 || endID >= count || std::int64_t{endID} - startID < aMinSpan) return false;
  pts.clear();
  pts.reserve(static_cast<std::size_t>(endID - startID + 1));
  for (int i = startID; i <= endID; ++i) {
    const P& item = list[static_cast<std::size_t>(i)];
    if (!item) return false;
    pts.push_back({static_cast<double>(std::invoke(keyX, std::as_const(*item))),
                   static_cast<double>(std::invoke(keyY, std::as_const(*item))), static_cast<std::size_t>(i)});
  }
  return true;
}

// Puts the items of the range into the order of pts.
template <class P>
void WritePathOrder(std::vector<P>& list, int startID, const TPathPoints& pts) {
  std::vector<P> moved;
  moved.reserve(pts.size());
  for (const TPathPoint& pt : pts) moved.push_back(std::move(list[pt.Index]));
  for (std::size_t k = 0; k < moved.size(); ++k)
    list[static_cast<std::size_t>(startID) + k] = std::move(moved[k]);
}

}  // namespace uty_detail
}  // namespace lumitra

class TUtyDataManager : public lumitra::TServiceFrame<TUtyDataManager> {
  friend class lumitra::TServiceFrame<TUtyDataManager>;

 public:
  static constexpr const char* UnitName = "UtyDataManage";

  // Used by the path-ordering operations only.
  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;

  // ---- Linked lists ------------------------------------------------------

  // Appends a copy of the template; nothing (null result) for a null one.
  template <class T>
  static T* AddData_LinkList(lumitra::TLinkList<T>& list, const T* dummyPointer) {
    if (!dummyPointer) return nullptr;
    return list.Add(*dummyPointer);
  }

  // Inserts a copy of the template before InsertPointer; into an empty list
  // it appends. An InsertPointer that is not a node of the list (null
  // included) inserts nothing and copies nothing.
  template <class T>
  static T* InsertData_LinkList(lumitra::TLinkList<T>& list, const T* dummyPointer,
                                T* InsertPointer) {
    if (!dummyPointer) return nullptr;
    if (list.IsEmpty()) return list.Add(*dummyPointer);
    if (!InsertPointer || !list.Contains(InsertPointer)) return nullptr;
    return list.Insert(*dummyPointer, InsertPointer);
  }

  // Unlinks and destroys one node; false when delPointer is not in the list.
  template <class T>
  static bool DeleteData_LinkList(lumitra::TLinkList<T>& list, T* delPointer) {
    if (!delPointer || list.IsEmpty() || !list.Contains(delPointer)) return false;
    list.Delete(delPointer);
    return true;
  }

  template <class T>
  static void ReleaseData_LinkList(lumitra::TLinkList<T>& list) {
    list.Release();
  }

  template <class T>
  static void ReverseData_LinkList(lumitra::TLinkList<T>& list) {
    list.Reverse();
  }

  // Exchanges the payloads of two nodes; both chains stay as they were
  // (record copies and moves never carry links).
  template <class T>
  static void SwapData_LinkList(T* pA, T* pB) {
    if (!pA || !pB || pA == pB) return;
    std::swap(*pA, *pB);
  }

  template <class T>
  static int GetDataCount_LinkList(const lumitra::TLinkList<T>& list) {
    return static_cast<int>(list.Count());
  }

  template <class T>
  static bool IsEmpty_LinkList(const lumitra::TLinkList<T>& list) {
    return list.IsEmpty();
  }

  // ---- Pointer lists -----------------------------------------------------

  // Appends a heap copy of the template; nothing for a null template.
  template <class T>
  static T* AddData(lumitra::TRecordList<T>& list, const T* dummyPointer) {
    if (!dummyPointer) return nullptr;
    list.push_back(std::make_unique<T>(*dummyPointer));
    return list.back().get();
  }

  // Inserts a heap copy at InsertID (the items from there on move up).
  // Nothing for a null template, a negative InsertID or, in a non-empty
  // list, an InsertID above the last index. An empty list has one place
  // only, so any InsertID >= 0 inserts there.
  template <class T>
  static T* InsertData(lumitra::TRecordList<T>& list, const T* dummyPointer, int InsertID) {
    if (!dummyPointer || InsertID < 0) return nullptr;
    if (!list.empty() && static_cast<std::size_t>(InsertID) >= list.size()) return nullptr;
    const std::size_t at = list.empty() ? 0 : static_cast<std::size_t>(InsertID);
    auto it = list.insert(list.begin() + static_cast<std::ptrdiff_t>(at),
                          std::make_unique<T>(*dummyPointer));
    return it->get();
  }

  // Destroys and removes item delID; nothing for an index outside the list.
  template <class T>
  static void DeleteData(lumitra::TRecordList<T>& list, int delID) {
    if (delID < 0 || static_cast<std::size_t>(delID) >= list.size()) return;
    list.erase(list.begin() + delID);
  }

  // Destroys every item; the list is empty afterwards.
  template <class T>
  static void ReleaseData(lumitra::TRecordList<T>& list) {
    list.clear();
  }

  // Forgets every item of a non-owning list; the records stay with their
  // owner. (An owning list is emptied with ReleaseData.)
  template <class T>
  static void ClearData(lumitra::TPointerList<T>& list) {
    list.clear();
  }

  template <class P>
  static void ReverseData(std::vector<P>& list) {
    std::reverse(list.begin(), list.end());
  }

  // Reverses items stID..endID inclusive when stID < endID; an index outside
  // the list is an error (std::out_of_range, nothing changed).
  template <class P>
  static void ReverseData01(std::vector<P>& list, int stID, int endID) {
    if (list.empty() || stID >= endID) return;
    lumitra::uty_detail::CheckIndex(list, stID);
    lumitra::uty_detail::CheckIndex(list, endID);
    std::reverse(list.begin() + stID, list.begin() + endID + 1);
  }

  // Exchanges two item pointers; an index outside the list is an error
  // (std::out_of_range).
  template <class P>
  static void SwapData(std::vector<P>& list, int iA, int iB) {
    lumitra::uty_detail::CheckIndex(list, iA);
    lumitra::uty_detail::CheckIndex(list, iB);
    std::swap(list[static_cast<std::size_t>(iA)], list[static_cast<std::size_t>(iB)]);
  }

  template <class P>
  static int GetDataCount(const std::vector<P>& list) {
    return static_cast<int>(list.size());
  }

  template <class P>
  static bool IsEmpty(const std::vector<P>& list) {
    return list.empty();
  }

  // ---- Copies between the two forms -------------------------------------

  // Appends to the owning pointer list a copy of every node, in list order.
  template <class T>
  static void AppendData_LinkList(const lumitra::TLinkList<T>& src,
                                  lumitra::TRecordList<T>& tarList) {
    tarList.reserve(tarList.size() + src.Count());
    for (const T& rec : src) tarList.push_back(std::make_unique<T>(rec));
  }

  // Appends to the target linked list a copy of every source node. Only the
  // nodes the source held at the call are copied, so a list appended to
  // itself doubles once.
  template <class T>
  static void AppendData_LinkList00(const lumitra::TLinkList<T>& src,
                                    lumitra::TLinkList<T>& tar) {
    const T* p = src.head();
    for (std::size_t n = src.Count(); n > 0 && p; --n, p = p->next) tar.Add(*p);
  }

  // Appends to the target linked list a copy of each item's record, in index
  // order (null items have no record and are passed over).
  template <class P, class T>
  static void AppendData(const std::vector<P>& srcList, lumitra::TLinkList<T>& tar) {
    for (const P& item : srcList)
      if (item) tar.Add(static_cast<const T&>(*item));
  }

  // Replaces the owning pointer list's items by copies of the source nodes;
  // an empty source leaves the target as it was.
  template <class T>
  static void CopyData_LinkList(const lumitra::TLinkList<T>& src,
                                lumitra::TRecordList<T>& tarList) {
    if (src.IsEmpty()) return;
    lumitra::TRecordList<T> copy;
    AppendData_LinkList(src, copy);
    tarList = std::move(copy);
  }

  // Replaces the target linked list by copies of the source items; an empty
  // source leaves the target as it was. The copies are made before the old
  // nodes go, so a source pointing at the target's own nodes is safe.
  template <class P, class T>
  static void CopyData(const std::vector<P>& srcList, lumitra::TLinkList<T>& tar) {
    if (srcList.empty()) return;
    lumitra::TLinkList<T> copy;
    AppendData(srcList, copy);
    tar = std::move(copy);
  }

  // ---- Sorts -------------------------------------------------------------
  // Pointer-list sorts work on items *pStartID..*pEndID (null: first/last).
  // The start is limited to the list; an end beyond the list throws
  // std::out_of_range before anything moves, an end before the start sorts
  // nothing. Linked-list sorts order the whole list by relinking its nodes.

  template <class P, class Key>
    requires lumitra::uty_detail::IntKey<P, Key>
  static void IncSortDataByIntMember(std::vector<P>& list, const Key& MemberKey,
                                     const int* pStartID = nullptr,
                                     const int* pEndID = nullptr) {
    lumitra::uty_detail::SortByMember(list, MemberKey, pStartID, pEndID,
                                      lumitra::uty_detail::Ascending{});
  }

  template <class P, class Key>
    requires lumitra::uty_detail::IntKey<P, Key>
  static void DecSortDataByIntMember(std::vector<P>& list, const Key& MemberKey,
                                     const int* pStartID = nullptr,
                                     const int* pEndID = nullptr) {
    lumitra::uty_detail::SortByMember(list, MemberKey, pStartID, pEndID,
                                      lumitra::uty_detail::Descending{});
  }

  template <class P, class Key>
    requires lumitra::uty_detail::DoubleKey<P, Key>
  static void IncSortDataByDoubleMember(std::vector<P>& list, const Key& MemberKey,
                                        const int* pStartID = nullptr,
                                        const int* pEndID = nullptr) {
    lumitra::uty_detail::SortByMember(list, MemberKey, pStartID, pEndID,
                                      lumitra::uty_detail::Ascending{});
  }

  template <class P, class Key>
    requires lumitra::uty_detail::DoubleKey<P, Key>
  static void DecSortDataByDoubleMember(std::vector<P>& list, const Key& MemberKey,
                                        const int* pStartID = nullptr,
                                        const int* pEndID = nullptr) {
    lumitra::uty_detail::SortByMember(list, MemberKey, pStartID, pEndID,
                                      lumitra::uty_detail::Descending{});
  }

  // By the item's address.
  template <class P>
  static void IncSortTListPointer(std::vector<P>& list, const int* pStartID = nullptr,
                                  const int* pEndID = nullptr) {
    lumitra::uty_detail::SortByAddress(list, pStartID, pEndID, lumitra::uty_detail::Ascending{});
  }

  template <class P>
  static void DecSortTListPointer(std::vector<P>& list, const int* pStartID = nullptr,
                                  const int* pEndID = nullptr) {
    lumitra::uty_detail::SortByAddress(list, pStartID, pEndID,
                                       lumitra::uty_detail::Descending{});
  }

  template <class T, class Key>
    requires lumitra::uty_detail::IntKey<T*, Key>
  static void IncSortDataByIntMember_LinkList(lumitra::TLinkList<T>& list, const Key& MemberKey) {
    lumitra::uty_detail::SortLinkList(list, MemberKey, lumitra::uty_detail::Ascending{});
  }

  template <class T, class Key>
    requires lumitra::uty_detail::IntKey<T*, Key>
  static void DecSortDataByIntMember_LinkList(lumitra::TLinkList<T>& list, const Key& MemberKey) {
    lumitra::uty_detail::SortLinkList(list, MemberKey, lumitra::uty_detail::Descending{});
  }

  template <class T, class Key>
    requires lumitra::uty_detail::DoubleKey<T*, Key>
  static void IncSortDataByDoubleMember_LinkList(lumitra::TLinkList<T>& list,
                                                 const Key& MemberKey) {
    lumitra::uty_detail::SortLinkList(list, MemberKey, lumitra::uty_detail::Ascending{});
  }

  template <class T, class Key>
    requires lumitra::uty_detail::DoubleKey<T*, Key>
  static void DecSortDataByDoubleMember_LinkList(lumitra::TLinkList<T>& list,
                                                 const Key& MemberKey) {
    lumitra::uty_detail::SortLinkList(list, MemberKey, lumitra::uty_detail::Descending{});
  }

  // ---- Sortedness --------------------------------------------------------
  // errId = -1, or the index (list position) of the first item out of order.
  // The linked-list forms leave errId alone for an empty list.

  template <class P, class Key>
    requires lumitra::uty_detail::IntKey<P, Key>
  static bool IsDataSortedIncByIntMember(const std::vector<P>& list, const Key& MemberKey,
                                         int& errId) {
    return lumitra::uty_detail::IsSorted(list, MemberKey, errId, lumitra::uty_detail::Ascending{});
  }

  template <class P, class Key>
    requires lumitra::uty_detail::IntKey<P, Key>
  static bool IsDataSortedDecByIntMember(const std::vector<P>& list, const Key& MemberKey,
                                         int& errId) {
    return lumitra::uty_detail::IsSorted(list, MemberKey, errId,
                                         lumitra::uty_detail::Descending{});
  }

  template <class T, class Key>
    requires lumitra::uty_detail::IntKey<T*, Key>
  static bool IsDataSortedIncByIntMember_LinkList(const lumitra::TLinkList<T>& list,
                                                  const Key& MemberKey, int& errId) {
    return lumitra::uty_detail::IsSortedLinkList(list, MemberKey, errId,
                                                 lumitra::uty_detail::Ascending{});
  }

  template <class T, class Key>
    requires lumitra::uty_detail::IntKey<T*, Key>
  static bool IsDataSortedDecByIntMember_LinkList(const lumitra::TLinkList<T>& list,
                                                  const Key& MemberKey, int& errId) {
    return lumitra::uty_detail::IsSortedLinkList(list, MemberKey, errId,
                                                 lumitra::uty_detail::Descending{});
  }

  // ---- Search ------------------------------------------------------------

  // Looks for findPtr among the item addresses of a list sorted by
  // IncSortTListPointer (sorted here first unless aListAlreadySorted).
  // findID = its index, or -1 when absent.
  template <class P>
  static bool QuickFindAtIncSortedList(std::vector<P>& list, const void* findPtr, int& findID,
                                       bool aListAlreadySorted) {
    using lumitra::uty_detail::AddressOf;
    findID = -1;
    if (list.empty()) return false;
    if (!aListAlreadySorted) IncSortTListPointer(list);
    const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(findPtr);
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(list.size()) - 1;
    // Each step looks at the middle and both ends, then narrows to the side
    // that can hold the address, less the end already looked at.
    while (lo <= hi) {
      const std::ptrdiff_t mid = (lo + hi) / 2;
      const std::uintptr_t atMid = AddressOf(list[static_cast<std::size_t>(mid)]);
      std::ptrdiff_t hit = -1;
      if (atMid == key) hit = mid;
      else if (AddressOf(list[static_cast<std::size_t>(lo)]) == key) hit = lo;
      else if (AddressOf(list[static_cast<std::size_t>(hi)]) == key) hit = hi;
      if (hit >= 0) {
        findID = static_cast<int>(hit);
        return true;
      }
      if (key < atMid) {
        ++lo;
        hi = mid - 1;
      } else {
        lo = mid + 1;
        --hi;
      }
    }
    return false;
  }

  // ---- Exchange ----------------------------------------------------------

  // Exchanges two values through a temporary.
  template <class T>
  static void SwapVariable(T& Source, T& Dest) {
    if (std::addressof(Source) == std::addressof(Dest)) return;
    std::swap(Source, Dest);
  }

  // Exchanges Size elements of two runs one element at a time, in place;
  // Size 0 exchanges nothing.
  template <class T>
  static void SwapVariable_ASM(T* Source, T* Dest, std::size_t Size) {
    if (!Source || !Dest || Source == Dest) return;
    for (std::size_t i = 0; i < Size; ++i) std::swap(Source[i], Dest[i]);
  }

  // ---- Path ordering -----------------------------------------------------
  // Reorders the items of a pointer list (items startID..endID) or of a
  // whole linked list so that a machine visiting them in list order travels
  // less. The coordinates are two double keys of the record (pointers to
  // members or callables), read once. pTotalLength (optional) gets the path
  // length of the range afterwards: the sum of the distances between
  // consecutive items. A list or range too short for the rule, an index
  // outside the list or a null item in the range changes nothing and gives
  // the length 0. Ties in every choice and sort fall as the exact quicksort
  // and the scan order leave them. The busy cursor shows while the work
  // runs; FOnRunningProgress gets a report every 500 outer steps and a
  // closing one with an empty caption and 0.
  //
  // The work itself is done on the kernel's segment test and corner type, so
  // it is defined in Math2dLib (UtyDataManagerPaths.cpp): a program that
  // orders paths links Math2dLib.

  // Nearest-neighbour chain from item startID, which stays first (at least
  // two items). With pLimitLinkDistance, the first candidate of a scan that
  // lies within that distance is linked at once without looking further.
  template <class P, class KeyX, class KeyY>
    requires lumitra::uty_detail::DoubleKey<P, KeyX> && lumitra::uty_detail::DoubleKey<P, KeyY>
  void LinkPathByDoubleXY(std::vector<P>& xyList, int startID, int endID, const KeyX& MemberOffsetX,
                          const KeyY& MemberOffsetY, double* pTotalLength = nullptr,
                          const double* pLimitLinkDistance = nullptr) {
    if (pTotalLength) *pTotalLength = 0.0;
    lumitra::TPathPoints pts;
    if (!lumitra::uty_detail::ReadPathPoints(xyList, startID, endID, 1, MemberOffsetX, MemberOffsetY, pts)) return;
    LinkPathPoints(pts, pTotalLength, pLimitLinkDistance);
    lumitra::uty_detail::WritePathOrder(xyList, startID, pts);
  }

  // One pass that reverses the sub-path between two crossing (or touching)
  // segments (at least four items); blHasCrossedLine tells whether any was
  // found.
  template <class P, class KeyX, class KeyY>
    requires lumitra::uty_detail::DoubleKey<P, KeyX> && lumitra::uty_detail::DoubleKey<P, KeyY>
  void UncrossPathByDoubleXY(std::vector<P>& xyList, int startID, int endID, const KeyX& MemberOffsetX,
                             const KeyY& MemberOffsetY, bool& blHasCrossedLine, double* pTotalLength = nullptr) {
    blHasCrossedLine = false;
    if (pTotalLength) *pTotalLength = 0.0;
    lumitra::TPathPoints pts;
    if (!lumitra::uty_detail::ReadPathPoints(xyList, startID, endID, 3, MemberOffsetX, MemberOffsetY, pts)) return;
    UncrossPathPoints(pts, blHasCrossedLine, pTotalLength);
    lumitra::uty_detail::WritePathOrder(xyList, startID, pts);
  }

  // Linking, then uncrossing of the same range. A range of two or three
  // items is linked only and reports the linked length.
  template <class P, class KeyX, class KeyY>
    requires lumitra::uty_detail::DoubleKey<P, KeyX> && lumitra::uty_detail::DoubleKey<P, KeyY>
  void SortPathByDoubleXY(std::vector<P>& xyList, int startID, int endID, const KeyX& MemberOffsetX,
                          const KeyY& MemberOffsetY, double* pTotalLength = nullptr,
                          const double* pMinLinkDistance = nullptr) {
    if (pTotalLength) *pTotalLength = 0.0;
    lumitra::TPathPoints pts;
    if (!lumitra::uty_detail::ReadPathPoints(xyList, startID, endID, 1, MemberOffsetX, MemberOffsetY, pts)) return;
    LinkPathPoints(pts, pTotalLength, pMinLinkDistance);
    if (pts.size() >= 4) {
      bool crossed = false;
      UncrossPathPoints(pts, crossed, pTotalLength);
    }
    lumitra::uty_detail::WritePathOrder(xyList, startID, pts);
  }

  // Rows (aHorizontalFirst: grouped by Y, each ordered by X) or columns
  // taken from the start corner, every other one reversed. A new row starts
  // at a value aSplitTol or more away from the first value of the current
  // row. A part of a list (startID above 0, endID below the last) is ordered
  // on its own.
  template <class P, class KeyX, class KeyY>
    requires lumitra::uty_detail::DoubleKey<P, KeyX> && lumitra::uty_detail::DoubleKey<P, KeyY>
  void ZigZagByDoubleXY(std::vector<P>& xyList, int startID, int endID, const KeyX& MemberOffsetX,
                        const KeyY& MemberOffsetY, TCorner aStartCorner, bool aHorizontalFirst, double aSplitTol,
                        double* pTotalLength = nullptr) {
    if (pTotalLength) *pTotalLength = 0.0;
    lumitra::TPathPoints pts;
    if (!lumitra::uty_detail::ReadPathPoints(xyList, startID, endID, 1, MemberOffsetX, MemberOffsetY, pts)) return;
    if (!ZigZagPoints(pts, aStartCorner, aHorizontalFirst, aSplitTol, pTotalLength)) return;
    lumitra::uty_detail::WritePathOrder(xyList, startID, pts);
  }

  // The linked-list forms order the whole list (nothing for an empty one)
  // and relink its nodes in the new order.

  // With aRemainTail the tail stays last: the chain covers the nodes before
  // it, and the length leaves out the link to the tail.
  template <class T, class KeyX, class KeyY>
  void LinkPathByDoubleXY_LinkList(lumitra::TLinkList<T>& list, const KeyX& MemberOffsetX, const KeyY& MemberOffsetY,
                                   bool aRemainTail, double* pTotalLength = nullptr,
                                   const double* pMinLinkDistance = nullptr) {
    if (list.IsEmpty()) return;
    std::vector<T*> nodes = list.Nodes();
    const int last = static_cast<int>(nodes.size()) - (aRemainTail ? 2 : 1);
    LinkPathByDoubleXY(nodes, 0, last, MemberOffsetX, MemberOffsetY, pTotalLength, pMinLinkDistance);
    list.Relink(nodes);
  }

  template <class T, class KeyX, class KeyY>
  void UncrossPathByDoubleXY_LinkList(lumitra::TLinkList<T>& list, const KeyX& MemberOffsetX,
                                      const KeyY& MemberOffsetY, bool& blHasCrossedLine,
                                      double* pTotalLength = nullptr) {
    if (list.IsEmpty()) return;
    std::vector<T*> nodes = list.Nodes();
    UncrossPathByDoubleXY(nodes, 0, static_cast<int>(nodes.size()) - 1, MemberOffsetX, MemberOffsetY,
                          blHasCrossedLine, pTotalLength);
    list.Relink(nodes);
  }

  template <class T, class KeyX, class KeyY>
  void SortPathByDoubleXY_LinkList(lumitra::TLinkList<T>& list, const KeyX& MemberOffsetX, const KeyY& MemberOffsetY,
                                   double* pTotalLength = nullptr, const double* pMinLinkDistance = nullptr) {
    if (list.IsEmpty()) return;
    std::vector<T*> nodes = list.Nodes();
    SortPathByDoubleXY(nodes, 0, static_cast<int>(nodes.size()) - 1, MemberOffsetX, MemberOffsetY, pTotalLength,
                       pMinLinkDistance);
    list.Relink(nodes);
  }

  template <class T, class KeyX, class KeyY>
  void ZigZagByDoubleXY_LinkList(lumitra::TLinkList<T>& list, const KeyX& MemberOffsetX, const KeyY& MemberOffsetY,
                                 TCorner aStartCorner, bool aHorizontalFirst, double aSplitTol,
                                 double* pTotalLength = nullptr) {
    if (list.IsEmpty()) return;
    std::vector<T*> nodes = list.Nodes();
    ZigZagByDoubleXY(nodes, 0, static_cast<int>(nodes.size()) - 1, MemberOffsetX, MemberOffsetY, aStartCorner,
                     aHorizontalFirst, aSplitTol, pTotalLength);
    list.Relink(nodes);
  }

  // Declared for ordering segments by their start and end points; it leaves
  // the list as it is.
  template <class T, class KeySX, class KeySY, class KeyEX, class KeyEY>
  void LinkLinePathByDoubleXY_LinkList(lumitra::TLinkList<T>& /*list*/, const KeySX& /*MemberOffsetSX*/,
                                       const KeySY& /*MemberOffsetSY*/, const KeyEX& /*MemberOffsetEX*/,
                                       const KeyEY& /*MemberOffsetEY*/, bool /*aRemainTail*/,
                                       double* /*pTotalLength*/ = nullptr,
                                       const double* /*pMinLinkDistance*/ = nullptr) {}

 protected:
  TUtyDataManager() = default;
  void InitialiseInstance() override;

 private:
  // The orderings on the coordinates read from the list (Math2dLib,
  // UtyDataManagerPaths.cpp). ZigZagPoints is false for a start corner
  // outside the four.
  void LinkPathPoints(lumitra::TPathPoints& pts, double* pTotalLength, const double* pLimitLinkDistance) const;
  void UncrossPathPoints(lumitra::TPathPoints& pts, bool& blHasCrossedLine, double* pTotalLength) const;
  bool ZigZagPoints(lumitra::TPathPoints& pts, TCorner aStartCorner, bool aHorizontalFirst, double aSplitTol,
                    double* pTotalLength) const;
  void ReportPathProgress(const char* aCaption, std::size_t aDone, std::size_t aTotal) const;
  void EndPathRun(const lumitra::TPathPoints& pts, double* pTotalLength) const;
};
