/*
 * Routes text to a diverted string, a caller's string or a file, counting only what is not
 * diverted; OutputUnitOf maps units to inch or millimetre.
 */
#include "VectTextSink.h"

namespace lumitra {

void TTextSink::Text(const std::string& s) {
  if (FDiverted) {
    FDiverted->append(s);
    return;
  }
  FWritten += s.size();
  if (FText) {
    FText->append(s);
    return;
  }
  if (!FFile || (!s.empty() && std::fwrite(s.data(), 1, s.size(), FFile) != s.size()))
    throw TFileWriteError("write");
}

TValueUnit OutputUnitOf(TValueUnit aUnit) {
  switch (aUnit) {
    case uInch:
    case uMil:
      return uInch;
    case uCM:
    case uMM:
    case uUM:
      return uMM;
  }
  return uInch;
}

}  // namespace lumitra
