// RS-274X detection: a file is taken for an RS-274X file when one of its
// first 1000 lines holds one of the extended parameters that only RS-274X
// has. The file-type detection of the format services asks this of every
// file that neither its extension nor an earlier content test classified.
#include <array>
#include <string>
#include <string_view>

#include "CrsFileManager.h"
#include "ServiceFrame.h"
#include "UserInteraction.h"
#include "VectGerberManager.h"
#include "VectGerberReader.h"

namespace {

// Tested in this order, case-sensitive, anywhere in a converted line.
constexpr std::array<std::string_view, 8> Gerber274XTokens = {"%ADD", "%AM",   "LPD*", "LPC*",
                                                              "IPPOS*", "IPNEG*", "MOMM*", "MOIN*"};
constexpr std::size_t LongestTokenLength = 6;

constexpr int32_t DetectLineLimit = 1000;

// A line longer than this is searched piece by piece, the end of each piece
// carried into the next, so that a file without line breaks (a picture, an
// archive) is never read into memory whole.
constexpr std::size_t DetectPieceLength = 1 << 20;

bool HoldsToken(std::string_view aText) {
  for (std::string_view token : Gerber274XTokens)
    if (aText.find(token) != std::string_view::npos) return true;
  return false;
}

}  // namespace

bool TVectGerberManager::IsGerber274XFile(const std::string& fn, TCharCode TextCode) {
  {
    lumitra::TServiceRef<TCrsFileManager> files;
    if (!files->CrsFileExists(fn)) return false;
  }
  lumitra::StoreGerberConverter(*this, TextCode);

  lumitra::TBusyCursor busy;
  struct TEndProgress {
    const TVectGerberManager& g;
    ~TEndProgress() {
      if (g.OnRunningProgress()) g.OnRunningProgress()("", 0, nullptr);
    }
  } endProgress{*this};

  lumitra::TTextLineFile file;
  if (!file.Open(fn)) return false;
  int32_t& lineNumber = lumitra::GerberLineNumber();
  lineNumber = 0;
  std::string piece;
  std::string text;
  bool lineEnd = true;
  while (true) {
    const bool lineStart = lineEnd;
    if (!file.ReadPiece(piece, lineEnd, DetectPieceLength)) return false;
    if (lineStart) {
      // Only lines 1 to 1000 decide.
      if (++lineNumber > DetectLineLimit) return false;
      text.clear();
    }
    FStringConvertProc(piece);
    text += piece;
    if (HoldsToken(text)) return true;
    // A token split between two pieces of one line is still found; one
    // split between two lines is not.
    if (text.size() > LongestTokenLength) text.erase(0, text.size() - (LongestTokenLength - 1));
  }
}
