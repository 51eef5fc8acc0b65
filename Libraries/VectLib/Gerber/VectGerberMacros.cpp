// The "%AM" aperture macros of the job writer: one block per macro entry of
// the aperture table and one per rotation and mirror variant, each
// describing its symbol with the primitives of the shared macro walk
// (VectGerberMacroPrimitives.h) in the job writer's style.
#include <string>

#include "Format.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "VectGerberMacroPrimitives.h"
#include "VectGerberWriter.h"

namespace {

bool IsZero(double v) { return TM2dQueryer::IsEqual_Double(v, 0.0); }

double Normalised(double aDeg) {
  TM2dManager::RegularDegree_Double(aDeg);
  return aDeg;
}

// Restores a symbol's rotation when a macro block is done, also when the
// write fails half-way.
class TRotationHold {
 public:
  TRotationHold(TVectSymbol& aSymb, bool aZero) : FSymb(aSymb), FDeg(aSymb.srDeg) {
    if (aZero) aSymb.srDeg = 0.0;
  }
  ~TRotationHold() { FSymb.srDeg = FDeg; }
  TRotationHold(const TRotationHold&) = delete;
  TRotationHold& operator=(const TRotationHold&) = delete;

 private:
  TVectSymbol& FSymb;
  double FDeg;
};

}  // namespace

namespace lumitra {

void TGerberJobWriter::WriteApertureMacros() {
  FEmptyMacro.assign(FTable.size(), false);
  for (std::size_t i = 0; i < FTable.size(); ++i) {
    TDCodeTableEntry& e = FTable[i];
    if (!MacroEntryWritten(e)) continue;
    FCurStep = e.step;
    FCurLayer = e.layer;
    TVectSymbol& s = *e.symbol;
    const bool round = GerberRoundTypes.Contains(s.srSymbTp) && GerberCentredAtOrigin(s);
    bool drawn = false;
    if (IsZero(s.srDeg) || round) {
      drawn = WriteMacroBlock(MacroName(i), s, IdentityStepRepeat);
    } else {
      // A turned symbol's base is the symbol as it stands unplaced: its own
      // rotation becomes the macro's placement.
      TStepRepeat base = IdentityStepRepeat;
      base.srCcwRotDeg = Normalised(s.srDeg);
      TRotationHold hold(s, true);
      drawn = WriteMacroBlock(MacroName(i), s, base);
    }
    if (!drawn) {
      // A macro without primitives makes readers lose what follows it
      // (gerbv drops the next region): the symbol gets no aperture.
      FEmptyMacro[i] = true;
      if (FGerber.OnOutputLogInfo())
        FGerber.OnOutputLogInfo()(Format("   %s (%s): draws nothing, no aperture written", MacroName(i).c_str(),
                                         s.srName.value_or(std::string()).c_str()));
      continue;
    }
    for (const TStepRepeat& v : e.variants) {
      TRotationHold hold(s, true);
      WriteMacroBlock(VariantName(i, v), s, v);
    }
  }
}

bool TGerberJobWriter::WriteMacroBlock(const std::string& aName, TVectSymbol& aSymb, const TStepRepeat& aPlacement) {
  const bool identity = GerberSameAngle(aPlacement.srCcwRotDeg, 0.0) && !aPlacement.srMirrorX &&
                        IsZero(aPlacement.srShiftXY.X) && IsZero(aPlacement.srShiftXY.Y);
  // The body is built aside: a shape without primitives (a picture, a
  // stroke of no width, a decode that gave nothing) gets no macro at all.
  std::string body;
  TTextSink bodyOut(&body);
  TGerberMacroPrimitives walk(FGerber, *FShapeDecoder, FDataUnit, FOutputUnit, bodyOut, TGerberMacroStyle::Job());
  walk.SetTextSource(&FCam, &FCurStep, &FCurLayer);
  walk.SetPlacement(identity ? nullptr : &aPlacement);
  walk.Write(aSymb, 1);
  if (body.find_first_not_of(" \r\n") == std::string::npos) return false;
  FOut.Line(Format("%%AM%s*", aName.c_str()));
  FOut.Text(body);
  FOut.Line("%");
  return true;
}

bool TGerberJobWriter::DrawsNothing(const TVectSymbol& aSymb) const {
  const int32_t id = aSymb.Dummy;
  return id >= 0 && static_cast<std::size_t>(id) < FEmptyMacro.size() && FEmptyMacro[static_cast<std::size_t>(id)] &&
         FTable[static_cast<std::size_t>(id)].symbol == &aSymb;
}

}  // namespace lumitra
