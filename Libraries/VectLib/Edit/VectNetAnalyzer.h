#pragma once
// TVectNetAnalyzer: numbers the connectivity nets of a layer. Objects whose
// copper touches end in one net; the layer's object quad tree decides which
// objects are compared (only objects sharing a leaf are), so the tree's
// leaf size bounds the cost of the pairwise tests.
#include <cstdint>
#include <utility>

#include "ServiceFrame.h"
#include "UtyEvents.h"
#include "VectTypeDefine.h"

struct TQuadTreeNode;

// The service's abstract base (see ARCHITECTURE.md, "Services"): one
// operation no service implements.
class TAbstractVectNetAnalyzer {
 public:
  virtual ~TAbstractVectNetAnalyzer() = default;
  virtual void VectNetAnalyzerProc(int32_t x);
};

class TVectNetAnalyzer : public lumitra::TServiceFrame<TVectNetAnalyzer>, public TAbstractVectNetAnalyzer {
  friend class lumitra::TServiceFrame<TVectNetAnalyzer>;

 public:
  static constexpr const char* UnitName = "VectNetAnalyze";

  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(TRunningProgressProc aProc) { FOnRunningProgress = std::move(aProc); }
  const TOnOutputLogInfoProc& OnOutputLogInfo() const { return FOnOutputLogInfo; }
  void SetOnOutputLogInfo(TOnOutputLogInfoProc aProc) { FOnOutputLogInfo = std::move(aProc); }

  // Writes a net number into objExtInfo.oeNet of every object of the layer:
  // -2 for a deleted object or one outside a baOr boolean layer, -1 for a
  // candidate the tree does not hold, else the number of its net. Nets are
  // numbered from stNet in the order the depth-first walk of the tree opens
  // them, merged nets counting once; endNet is stNet plus the number of
  // nets. An empty layer, an index out of range or an empty tree leaves the
  // objects untouched and endNet = stNet. The tree must have been built
  // from this layer's current objects. True when at least one net was
  // numbered.
  bool BuildNetData_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, const TQuadTreeNode& aLyrQuadTreeRoot,
                               int32_t stNet, int32_t& endNet);

 protected:
  TVectNetAnalyzer() = default;

  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;
};
