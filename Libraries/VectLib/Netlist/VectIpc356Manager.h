#pragma once
// TVectIPC356Manager: the service of IPC-D-356 bare-board netlists, text
// files of fixed-column records that list a board's nets with their test
// points, holes, conductors, outline and neighbouring nets. It recognises
// such a file from its first lines, reads one into new layers of a step and
// writes an empty one.
//
// The SVG service and the tester-file service have format tests of the same
// shape; the settings record, the header scan and the empty-file save below
// are shared with them.
//
// Record layout as the reader takes it: every line is trimmed of blanks and
// tabs at both ends and its columns are counted 1-based on what remains; a
// column beyond the end of the line is blank. "C" starts a comment, "P" a
// parameter record; any other line is a data record when columns 1-3 hold
// one of the 22 record codes (Ipc356RecordCodes).
//
// The service runs on one thread; a test and a read share its line counter
// and converter, so two of its operations must not run at the same time.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CrsFileManager.h"
#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "UtyEvents.h"
#include "VectTextFormatService.h"
#include "VectTypeDefine.h"

// One adjacency list: the net numbers of a "379" record and its "079"
// continuations, in the order written.
using TAdjacencyNets = std::vector<int32_t>;
// The lists of a file, one per "379" record.
using TAdjacencyNetsList = std::vector<TAdjacencyNets>;

namespace lumitra {

// The 22 record codes of a data record.
inline constexpr std::array<int32_t, 22> Ipc356RecordCodes = {17,  27,  70,  78,  79,  80,  88,  89,
                                                              90,  99,  307, 309, 317, 327, 367, 370,
                                                              378, 379, 380, 389, 390, 999};

// The record code of a data record: the number in columns 1-3 of the
// trimmed line (a sign written before it is read with it and moves it one
// column on), when it is one of Ipc356RecordCodes. The code ends after its
// third digit, so a net name may begin with a digit: "3171234" is a 317
// record of net "1234". False for any other line.
bool Ipc356RecordCode(const std::string& aTrimmedLine, int32_t& aCode);

// Column aCol (1-based) of a line; a blank beyond its end.
char Ipc356Column(const std::string& aLine, int32_t aCol);
// Columns aFirst .. aLast of a line, trimmed of blanks; what lies beyond the
// end of the line is blank.
std::string Ipc356Columns(const std::string& aLine, int32_t aFirst, int32_t aLast);

// The numeric text settings the plot, drill and netlist services share, with
// the defaults of a first creation (those of the drill services), and the
// netlist services' own rules on top. The netlist operations read none of
// the settings but the two events and FStringConvertProc, which the format
// test sets.
class TNetlistServiceSettings : public TTextFormatServiceBase {
 public:
  // A value below 3 is stored as 3 (the default set at creation is 2).
  void SetOutputIntegralNum(uint8_t Value);

  // "Open IPC..." with round(aChars / aFileBytes x 100) + 1 when
  // OnRunningProgress is assigned.
  void ReportOpenProgress(double aChars, double aFileBytes) const;
  // The closing progress call (empty caption, 0) when assigned.
  void EndProgress() const;

 protected:
  TNetlistServiceSettings() = default;
  // The defaults of a first creation.
  void ResetNetlistSettings() { InitialiseDrillSettings(); }
};

// The header scan of the netlist format tests: with the busy cursor, every
// line of fn counted in aLineCounter (reset to 0 first), progress every
// 5000 lines, and aExamine called with the line upper-cased and trimmed of
// blanks and tabs. aExamine returns true to stop the scan; a scan also stops
// after an examined line takes the count past 1000, so at most 1001 lines
// are looked at. An EConvertError of aExamine shows the line as read in a
// message box and the scan goes on with the next line (a failing line stops
// nothing). The closing progress call is sent on every way out. False when
// the file cannot be opened or read.
bool ScanNetlistHeader(const TNetlistServiceSettings& aSvc, const std::string& fn, int32_t& aLineCounter,
                       const std::function<bool(const std::string& aUpperLine)>& aExamine);

// The format test of the services modelled on this one that look only for
// the units line and a net record (SVG, tester files): the out-values are
// set to 2, 4, inch and leading zeros omitted on entry; the converter of
// TextCode is stored; true when, among the first 1001 lines, one begins
// with "P  UNITS CUST" and one beginning with "3" holds "NET" from its
// fourth character on (a "P  JOB" line decides nothing). False for a
// missing file.
bool IsIpc356UnitsAndNetFile(TNetlistServiceSettings& aSvc, const std::string& fn, int32_t& aLineCounter,
                             int32_t& IntegralNumM, int32_t& DecimalNumN, TValueUnit& aDataUnit,
                             TXYDataType& aXYDataType, TCharCode TextCode);

// The lines of fn, each as read (the line end taken off) and its full
// length, handed to aLine after progress is reported every 5000 lines;
// aLineCounter counts them from 0. False when the file cannot be opened or
// a read fails.
bool ReadNetlistLines(const TNetlistServiceSettings& aSvc, const std::string& fn, int32_t& aLineCounter,
                      const std::function<void(const std::string& aLine)>& aLine);

// Creates fn empty (an existing file is emptied) with the busy cursor and
// the save log lines: aBeginLog, the elapsed time, "*** Save fn Success" and
// a blank line. std::system_error when the file cannot be created; the
// closing progress call is sent on every way out.
void CreateEmptyNetlistFile(const TNetlistServiceSettings& aSvc, const std::string& fn, const std::string& aBeginLog);

// The memory guard of the netlist readers: logs "   SysMem:.. MB,
// FileSize:.. MB" and, when the file is larger than the available memory,
// asks "File Size > System Memory Size, Continue?"; false for No.
bool ConfirmFileFitsMemory(const TNetlistServiceSettings& aSvc, const std::string& fn);

// The log line of an elapsed time: "    T: mm:ss" a double quote and "mmm".
std::string ElapsedTimeLogLine(int64_t aMilliSeconds);
// The file's size in whole bytes (0 for a missing file).
double FileSizeBytes(const std::string& fn);

}  // namespace lumitra

// The service's abstract base (see ARCHITECTURE.md, "Services"); it adds nothing.
class TAbstractVectIPC356Manager {
 public:
  virtual ~TAbstractVectIPC356Manager() = default;
};

class TVectIPC356Manager : public lumitra::TServiceFrame<TVectIPC356Manager>,
                           public TAbstractVectIPC356Manager,
                           public lumitra::TNetlistServiceSettings {
  friend class lumitra::TServiceFrame<TVectIPC356Manager>;

 public:
  static constexpr const char* UnitName = "VectIpc356Manage";

  // Empties every adjacency list and the outer list; a null list is left
  // alone.
  static void ClearTAdjacencyNetsList(TAdjacencyNetsList* adjNetsLst);

  // Whether fn is an IPC-D-356 netlist: among its first 1001 lines a units
  // line beginning "P  UNITS CUST" and a data record. aSoldLyrSeq receives
  // the copper layer count the records imply (at least 2; 0 for a missing
  // file); the other out-values are always 2, 4, inch and leading zeros
  // omitted. A layer number that is no integer shows its line in a message
  // box and the scan goes on.
  bool IsIPC356File(const std::string& fn, int32_t& IntegralNumM, int32_t& DecimalNumN, TValueUnit& aDataUnit,
                    int32_t& aSoldLyrSeq, TXYDataType& aXYDataType, TCharCode TextCode);

  // Reads fn into new layers appended to step aStep of the job (the step is
  // made when the job has none): copper layers "L1".."Ln", "PTH", "NPTH",
  // "CompSM", "SoldSm", "Outline", one "IVH_a_b" layer per buried-via span
  // and the test-point maps "Map_1" and "Map_n"; layers that stay empty are
  // not added. Every layer is converted into assignDataUnit. aOutLayerOnly
  // drops conductors of inner layers, aPadOnly every conductor and outline
  // record. aAdjacencyNetList (optional) is emptied and receives the
  // adjacency lists. True when a layer was added; false for a missing file.
  // A line that cannot be read is logged ("   Line : n - text") and
  // skipped. A file that exists but cannot be opened or read throws
  // std::system_error after the clean-up.
  bool LoadIPC356_TVectLayer(const std::string& fn, TVectCam& aVectCam, int32_t aStep, TValueUnit assignDataUnit,
                             bool aOutLayerOnly, bool aPadOnly, TAdjacencyNetsList* aAdjacencyNetList,
                             TCharCode TextCode);

  // Creates fn empty when aStep is a step of the job that has a layer;
  // false and no file otherwise. ShowChilds and pOutputUnit are not used. A
  // file that cannot be created throws std::system_error.
  bool SaveIPC356_TVectCam(const std::string& fn, TVectCam& aVectCam, int32_t aStep, bool ShowChilds,
                           const TValueUnit* pOutputUnit);

 protected:
  TVectIPC356Manager() = default;
  void InitialiseInstance() override;
};
