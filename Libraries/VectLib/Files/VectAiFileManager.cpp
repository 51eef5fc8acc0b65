/*
 * Builds the fixed text of a PostScript-based AI file for one symbol as a list of lines, then
 * writes it out. Only the symbol's extents enter the text, as the width and height of a bounding
 * box anchored at 0 0. The manager's extraction root is only ever cleared here, so its
 * finalisation deletes nothing.
 */
#include "VectAiFileManager.h"

#include <cstdio>
#include <fstream>

#include "CrsFileManager.h"
#include "DateTime.h"
#include "Format.h"
#include "MakerInfo.h"
#include "ProgramPaths.h"
#include "VectQueryer.h"

namespace lumitra {

namespace {

std::string CreationDateText() {
  TDateTimeParts p;
  // When the clock cannot be decoded the date is empty, and the line still comes out with empty
  // parentheses.
  if (!DecodeDateTime(Now(), p)) return std::string();
  return Format("%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second);
}

}  // namespace

// The result depends only on its arguments, the program's file name and fixed constants, so the
// same date gives the same lines.
std::vector<std::string> AiFileLines(const TVectSymbol& aSymbol, const std::string& fn,
                                     const std::string& aCreationDate) {
  const TFRect& r = aSymbol.srMinMax;
  const int32_t w = RoundToInt32(r.Right - r.Left);
  // Top minus Bottom, so a symbol spanning Bottom -5 to Top 45 gets height 50; the box is always
  // placed at the origin.
  const int32_t h = RoundToInt32(r.Top - r.Bottom);
  const char* dsc = "%%";  // a structuring comment
  const char* ai = "%";    // an Illustrator comment
  const char* level2 = "procset Adobe_level2_AI5 1.0 0";
  const char* illustrator = "procset Adobe_IllustratorA_AI5 1.0 0";
  // Used only to strip the folder from the running program's path for the Creator line.
  TServiceRef<TCrsFileManager> files;
  std::vector<std::string> l;
  l.push_back("%!PS-Adobe-3.0");
  l.push_back(Format("%sCreator:%s", dsc, files->CrsExtractFileName(ProgramFileName()).c_str()));
  l.push_back(Format("%sFor: (%s) (%s) (%s)", dsc, MakerName, AiOwnerCountry, MakerEmail));
  l.push_back(Format("%sLineType: (%s)", dsc, "Poly Line"));
  l.push_back(Format("%sTitle: (%s)", dsc, fn.c_str()));
  l.push_back(Format("%sCreationDate: (%s)", dsc, aCreationDate.c_str()));
  l.push_back(Format("%sBoundingBox:%d %d %d %d", dsc, 0, 0, w, h));
  l.push_back(Format("%sAI3_ColorUsage: %s", ai, "Color"));
  l.push_back(Format("%sDocumentProcessColors: %s %s %s", dsc, "Magenta", "Yellow", "Black"));
  l.push_back(Format("%sCMYKCustomColor: %.2f %.2f %.2f %.2f (%s)", dsc, 1.0, 0.0, 0.55, 0.0, "Aqua"));
  struct TCustomColor {
    double C, M, Y, K;
    const char* Name;
  };
  // The four colours follow as %%+ continuation lines of the custom colour comment above.
  for (const TCustomColor& c : {TCustomColor{0, 0, 0, 1, "Black"}, TCustomColor{0.15, 1, 1, 0, "Red"},
                                TCustomColor{1, 0.2, 1, 0, "Green"}, TCustomColor{1, 0.5, 0, 0, "Blue"}})
    l.push_back(Format("%s+ %.2f %.2f %.2f %.2f (%s)", dsc, c.C, c.M, c.Y, c.K, c.Name));
  l.push_back(Format("%sDocumentNeededResources: %s", dsc, level2));
  l.push_back(Format("%s+ %s", dsc, illustrator));
  l.push_back(Format("%sAI5_FileFormat %.1f", ai, 1.1));
  l.push_back(Format("%sAI3_IncludePlacedImages", ai));
  l.push_back(Format("%sAI3_TemplateBox:%d %d %d %d", ai, 0, 0, w, h));
  l.push_back(Format("%sAI3_DocumentPreview: %s", ai, "None"));
  l.push_back(Format("%sEndComments", dsc));
  l.push_back(Format("%sBeginProlog", dsc));
  l.push_back(Format("%sIncludeResource: %s", dsc, level2));
  l.push_back(Format("%sIncludeResource: %s", dsc, illustrator));
  l.push_back(Format("%sEndProlog", dsc));
  l.push_back(Format("%sBeginSetup", dsc));
  l.push_back("Adobe_level2_AI5 /initialize get exec");
  l.push_back("Adobe_IllustratorA_AI5 /initialize get exec");
  l.push_back(Format("%sEndSetup", dsc));
  // Writes "0 A", "0 O", "0 g", "0 G" and "0 i", one per line.
  for (const char* op : {"A", "O", "g", "G", "i"}) l.push_back(Format("%d %s", 0, op));
  l.push_back("2 J 0 j 1 w 2 M []0 d");
  l.push_back(Format("%sAI3_Note:", ai));
  l.push_back(Format("%d %s", 1, "D"));
  l.push_back(Format("%sPageTrailer", dsc));
  l.push_back("gsave annotatepage grestore showpage");
  l.push_back(Format("%sTrailer", dsc));
  l.push_back("Adobe_IllustratorA_AI5 /terminate get exec");
  l.push_back("Adobe_level2_AI5 /terminate get exec");
  l.push_back(Format("%sEOF", dsc));
  return l;
}

}  // namespace lumitra

void TVectAiFileManager::InitialiseInstance() {
  TServiceFrame<TVectAiFileManager>::InitialiseInstance();
  FUnZipRoot.clear();
  FOnRunningProgress = nullptr;
  FOnOutputLogInfo = nullptr;
}

// InitialiseInstance clears the root and nothing else here sets it, so this returns at once.
void TVectAiFileManager::FinaliseInstance() {
  if (FUnZipRoot.empty()) return;
  lumitra::TServiceRef<TCrsFileManager> files;
  files->CrsDeleteFilesInFolder(FUnZipRoot);
}

bool TVectAiFileManager::SaveAI(const TVectSymbol& aSymbol, const std::string& fn) {
  // Returns before fn is opened, so an existing file of that name is left as it was.
  if (TVectQueryer::IsEmpty_TVectSymbol(aSymbol)) return false;
  try {
    // Any exception thrown while building or writing the lines lands in the catch and then in the
    // removal below.
    const std::vector<std::string> lines = lumitra::AiFileLines(aSymbol, fn, lumitra::CreationDateText());
    std::ofstream out(fn, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const std::string& line : lines) out << line << "\r\n";
    out.close();
    // Checked after close, so a flush that fails on closing counts as a failed write.
    if (out) return true;
  } catch (const std::exception&) {
    // Falls through to the clean-up below.
  }
  // The result of remove is ignored; false is returned either way.
  std::remove(fn.c_str());
  return false;
}
