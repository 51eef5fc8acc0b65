/*
 * Assigns net numbers to the objects of one vector layer, so that objects which intersect end up
 * sharing a number. The layer's quad tree is walked depth first with an explicit stack, and only
 * objects that share a leaf are tested against each other. TNetWork is a union-find over work
 * indices: nets are opened and merged while the walk runs, and only afterwards are they turned
 * into consecutive numbers starting at stNet. oeNet carries the object's state through the whole
 * run: -2 means the object is excluded, -1 means it is a candidate with no net yet, and 0 or more
 * is a work index until the final pass replaces it.
 */
#include "VectNetAnalyzer.h"

#include <cstddef>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "M2dQuadTreeManager.h"
#include "UserInteraction.h"
#include "VectQueryer.h"

// Every call throws std::logic_error, because the base class supplies no procedure of its own.
void TAbstractVectNetAnalyzer::VectNetAnalyzerProc(int32_t) {
  throw std::logic_error("TAbstractVectNetAnalyzer.VectNetAnalyzerProc is abstract");
}

namespace {

// Negative oeNet values are states, not nets: -1 marks an object that may still join a net, and -2
// marks one that never will. Work nets are indices counted up from 0.
constexpr int32_t NoNetCandidate = -1;
constexpr int32_t NotInNet = -2;

// Nets while the walk runs: oeNet holds a work index; merging keeps the
// earlier-opened net as the root, so final numbers follow opening order.
class TNetWork {
 public:
  // Each new net starts as its own root. Its index is the next free slot, so indices rise in the
  // order nets are opened.
  int32_t Open() {
    FParent.push_back(static_cast<int32_t>(FParent.size()));
    return FParent.back();
  }
  // Uses path halving: each step points a node at its grandparent, so later finds along the same
  // chain get shorter.
  int32_t Find(int32_t n) {
    while (FParent[static_cast<std::size_t>(n)] != n) {
      FParent[static_cast<std::size_t>(n)] = FParent[static_cast<std::size_t>(FParent[static_cast<std::size_t>(n)])];
      n = FParent[static_cast<std::size_t>(n)];
    }
    return n;
  }
  void Merge(int32_t a, int32_t b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return;
    // The lower index stays the root, so a merged net takes the number of whichever of its parts
    // was opened first.
    if (a < b)
      FParent[static_cast<std::size_t>(b)] = a;
    else
      FParent[static_cast<std::size_t>(a)] = b;
  }
  // Consecutive numbers from stNet for the surviving nets, in opening order.
  std::vector<int32_t> Numbers(int32_t stNet, int32_t& aNetCount) {
    // Example: parents {0,0,2,1} with stNet 5 give roots 0 and 2, numbers {5,5,6,5} and aNetCount
    // 2.
    std::vector<int32_t> rootNumber(FParent.size(), 0);
    aNetCount = 0;
    for (std::size_t i = 0; i < FParent.size(); ++i)
      if (Find(static_cast<int32_t>(i)) == static_cast<int32_t>(i)) rootNumber[i] = stNet + aNetCount++;
    std::vector<int32_t> number(FParent.size(), 0);
    for (std::size_t i = 0; i < FParent.size(); ++i)
      number[i] = rootNumber[static_cast<std::size_t>(Find(static_cast<int32_t>(i)))];
    return number;
  }

 private:
  std::vector<int32_t> FParent;
};

}  // namespace

bool TVectNetAnalyzer::BuildNetData_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                               const TQuadTreeNode& aLyrQuadTreeRoot, int32_t stNet,
                                               int32_t& endNet) {
  // Set before the early returns so that a call which stops early reports zero nets.
  endNet = stNet;
  if (TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return false;
  if (TM2dQuadTreeManager::IsEmpty_TQuadTreeNode(aLyrQuadTreeRoot)) return false;
  lumitra::TBusyCursor busy;
  TVectLayer& layer =
      aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers[static_cast<std::size_t>(aLyr)];

  // Every object is reset first, so oeNet values from an earlier run cannot leak in. An object the
  // tree never reaches keeps -1.
  for (TLayerBlock& block : layer.LyrBlocks)
    for (TBooleanLayer& boolLyr : block.lbBooleanLayers)
      for (TVectObject& obj : boolLyr.BLyrObjects)
        obj.objExtInfo.oeNet = (obj.objStates.Contains(ssDel) || boolLyr.BLyrBool != baOr) ? NotInNet
                                                                                           : NoNetCandidate;

  TNetWork nets;
  std::vector<TVectObject*> touched;  // every object that received a work net
  auto openFor = [&](TVectObject& o) {
    o.objExtInfo.oeNet = nets.Open();
    touched.push_back(&o);
  };
  auto hasNet = [](const TVectObject& o) { return o.objExtInfo.oeNet >= 0; };

  // Children are pushed in reverse so that the first child is popped first, keeping the
  // depth-first order that net numbers follow.
  std::vector<const TQuadTreeNode*> pending{&aLyrQuadTreeRoot};
  while (!pending.empty()) {
    const TQuadTreeNode* node = pending.back();
    pending.pop_back();
    if (node->nodeChilds) {
      for (auto it = node->nodeChilds->rbegin(); it != node->nodeChilds->rend(); ++it) pending.push_back(&*it);
      continue;
    }
    if (!node->nodeObjects) continue;
    std::vector<TVectObject*> leaf;
    for (const TQtObject& e : *node->nodeObjects)
      if (e.qtObject) leaf.push_back(static_cast<TVectObject*>(e.qtObject));
    // A lone candidate has nothing to touch in its leaf but still gets a net, which a pair found
    // in a later leaf may merge into another.
    if (leaf.size() == 1) {
      if (leaf[0]->objExtInfo.oeNet == NoNetCandidate) openFor(*leaf[0]);
      continue;
    }
    for (std::size_t i = 0; i < leaf.size(); ++i)
      for (std::size_t j = i + 1; j < leaf.size(); ++j) {
        TVectObject& a = *leaf[i];
        TVectObject& b = *leaf[j];
        // An object listed twice in the same leaf is not tested against itself.
        if (&a == &b) continue;
        if (a.objExtInfo.oeNet == NotInNet || b.objExtInfo.oeNet == NotInNet) continue;
        // Pairs already in one net skip the intersection test, which is the costly step.
        if (hasNet(a) && hasNet(b) && nets.Find(a.objExtInfo.oeNet) == nets.Find(b.objExtInfo.oeNet)) continue;
        // Touching objects share a net: an object without a net adopts the other's work index, and
        // when both already have nets the two are merged.
        if (TVectQueryer::IsIntersected_TVectObject(layer.LyrVectSymbols, a, b)) {
          if (!hasNet(a) && !hasNet(b)) {
            openFor(a);
            b.objExtInfo.oeNet = a.objExtInfo.oeNet;
            touched.push_back(&b);
          } else if (!hasNet(b)) {
            b.objExtInfo.oeNet = a.objExtInfo.oeNet;
            touched.push_back(&b);
          } else if (!hasNet(a)) {
            a.objExtInfo.oeNet = b.objExtInfo.oeNet;
            touched.push_back(&a);
          } else {
            nets.Merge(a.objExtInfo.oeNet, b.objExtInfo.oeNet);
          }
        } else {
          // Objects that do not touch each still get a net of their own if they lack one.
          if (!hasNet(a)) openFor(a);
          if (!hasNet(b)) openFor(b);
        }
      }
    // A candidate that met only objects outside any net still is a net of
    // its own.
    for (TVectObject* o : leaf)
      if (o->objExtInfo.oeNet == NoNetCandidate) openFor(*o);
  }

  int32_t netCount = 0;
  const std::vector<int32_t> numbers = nets.Numbers(stNet, netCount);
  for (TVectObject* o : touched) {
    const int32_t work = o->objExtInfo.oeNet;
    // Work index w is parked as -1000 - w; for example, w = 3 becomes -1003 and later numbers[3].
    // Without parking, a final number could be read again as a work index.
    if (work >= 0 && static_cast<std::size_t>(work) < numbers.size()) o->objExtInfo.oeNet = -1000 - work;
  }
  // Two passes so that an object listed twice is renumbered once.
  for (TVectObject* o : touched)
    if (o->objExtInfo.oeNet <= -1000) o->objExtInfo.oeNet = numbers[static_cast<std::size_t>(-1000 - o->objExtInfo.oeNet)];
  // endNet is one past the last number given; for example, stNet 5 with 2 nets gives 7.
  endNet = stNet + netCount;
  return netCount > 0;
}
