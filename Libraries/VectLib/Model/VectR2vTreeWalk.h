// A walk over a traced outline tree.
#pragma once

#include <type_traits>
#include <vector>

#include "VectTypeDefine.h"

namespace lumitra {

// Visits aRoot and every outline below it in pre-order: each outline before
// the outlines nested in it, its children in list order, each subtree
// before its next sibling. The walk follows the links and keeps a stack as
// deep as the tree, not as wide: a traced picture's root holds millions of
// outlines, and a picture of concentric rings nests as deep as it is wide.
// aRoot's own siblings are not visited. aVisit must not unlink what it is
// given. TNode is TR2vSymbol or const TR2vSymbol.
template <class TNode, class TVisit>
void ForEachR2vNodeInPreOrder(TNode& aRoot, TVisit&& aVisit) {
  static_assert(std::is_same_v<std::remove_const_t<TNode>, TR2vSymbol>);
  std::vector<TNode*> path;  // the outlines whose children are being walked
  TNode* n = &aRoot;
  while (n) {
    aVisit(*n);
    if (TNode* first = n->TreeChilds.head()) {
      path.push_back(n);
      n = first;
      continue;
    }
    while (n != &aRoot && !n->next && !path.empty()) {
      n = path.back();
      path.pop_back();
    }
    n = n == &aRoot ? nullptr : n->next;
  }
}

}  // namespace lumitra
