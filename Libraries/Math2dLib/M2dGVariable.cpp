#include "M2dGVariable.h"

#include <cmath>

namespace {

constexpr long double PiL = 3.141592653589793238462643383279502884L;

struct TQuickTrigTables {
  std::array<double, 360> Sin{};
  std::array<double, 360> Cos{};
  std::array<double, 360> Tan{};

  void Fill() {
    for (int i = 0; i < 360; ++i) {
      const double a = static_cast<double>(static_cast<long double>(i) * PiL / 180.0L);
      const long double al = a;
      Cos[i] = static_cast<double>(std::cos(al));
      Sin[i] = static_cast<double>(std::sin(al));
      Tan[i] = static_cast<double>(std::tan(al));
    }
  }
};

TQuickTrigTables& Tables() {
  static TQuickTrigTables tables = [] {
    TQuickTrigTables t;
    t.Fill();
    return t;
  }();
  return tables;
}

// The first use is the start-up state: one cell.
TDynIntegers& PolygonStartIDs() {
  static TDynIntegers ids(1, 0);
  return ids;
}

}  // namespace

TDynIntegers& SharedPolygonStartIDs() { return PolygonStartIDs(); }

TConstPoints& SharedScreenPoints() {
  static TConstPoints buffer;
  return buffer;
}

TConstFPoints& SharedFPoints() {
  static TConstFPoints buffer;
  return buffer;
}

lumitra::TConstBooleans& SharedFlags() {
  static lumitra::TConstBooleans buffer;
  return buffer;
}

lumitra::TConstIntegers& SharedIntegers() {
  static lumitra::TConstIntegers buffer;
  return buffer;
}

TConstDoubles& SharedDoubles() {
  static TConstDoubles buffer;
  return buffer;
}

const std::array<double, 360>& QuickSinTable() { return Tables().Sin; }
const std::array<double, 360>& QuickCosTable() { return Tables().Cos; }
const std::array<double, 360>& QuickTanTable() { return Tables().Tan; }

void FillQuickTrigTables() { Tables().Fill(); }

namespace lumitra {

void StartM2dGVariable() {
  // The quick trigonometry tables are filled once a process, by their first
  // reader (a thousand extended-precision function calls that a run
  // without rotated shapes never needs): the values are the same whenever
  // they are computed.
  SharedPolygonStartIDs().assign(1, 0);
}

void StopM2dGVariable() { SharedPolygonStartIDs().clear(); }

}  // namespace lumitra
