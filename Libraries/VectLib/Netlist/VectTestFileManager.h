#pragma once
// TVectTestFileManager: the files of a Mason bare-board electrical tester.
// A test program (".mxg") is read into new layers of a job: its points on
// side 0 onto one layer, all other points onto a second one, each point a
// flash of a 3 mil round symbol carrying its pin and net number. An error
// log (".erp") is read into a list of fault entries (shorts and opens
// between two tester points). The writer of test programs only makes an
// empty file.
//
// The number settings are the text-format settings the netlist services
// share (TNetlistServiceSettings); none of the operations here reads them.
// The format test has the shape of the IPC-D-356 test and runs on its
// header scan. The service runs on one thread: a test or a read leaves its
// character converter and line counter on the instance.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CrsFileManager.h"
#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "UtyEvents.h"
#include "VectIpc356Manager.h"
#include "VectTypeDefine.h"

// One fault of an error log, in the unit the log was read into.
struct TTesterErrorEntry {
  int32_t Kind = 0;  // 1 a short ("S"), 0 an open ("O")
  double FirstX = 0.0;
  double FirstY = 0.0;
  double SecondX = 0.0;
  double SecondY = 0.0;
  int32_t FirstSide = 0;   // 0 bottom ("B"), 1 any other side
  int32_t SecondSide = 0;  // likewise
};
using TTesterErrorList = std::vector<TTesterErrorEntry>;

// The service's abstract base (see ARCHITECTURE.md, "Services"); it adds nothing.
class TAbstractVectTestFileManager {
 public:
  virtual ~TAbstractVectTestFileManager() = default;
};

class TVectTestFileManager : public lumitra::TServiceFrame<TVectTestFileManager>,
                             public TAbstractVectTestFileManager,
                             public lumitra::TNetlistServiceSettings {
  friend class lumitra::TServiceFrame<TVectTestFileManager>;

 public:
  static constexpr const char* UnitName = "VectTestFileManage";

  // ------------------------------------------------------------ operations

  // Whether fn looks like a tester file: a "P  UNITS CUST" line and a
  // record line whose "NET" starts at its fourth character, both within the
  // first 1001 lines (upper-cased, trimmed). The outputs are always 2, 4,
  // inch and leading zeros omitted; a missing or unreadable file gives
  // false.
  bool IsTestFileFile(const std::string& fn, int32_t& IntegralNumM, int32_t& DecimalNumN, TValueUnit& aDataUnit,
                      TXYDataType& aXYDataType, TCharCode TextCode);

  // Reads the Mason test program fn into up to two new layers ("MxgL1" for
  // the points of side 0, "MxgL2" for the rest) appended to step aStep of
  // the job (the job is named and given a step when it has none; a step
  // index beyond the job means its last step), converted into
  // assignDataUnit. The job's path and name become fn's. True when a layer
  // was added; false for a missing or unreadable file or when the user
  // declines a file larger than the free memory.
  // A point or parameter field that does not convert throws
  // lumitra::EConvertError to the caller; the job then gets no layer.
  bool LoadTestFile_MasonMxg(const std::string& fn, TVectCam& aVectCam, int32_t aStep, TValueUnit assignDataUnit,
                             TCharCode TextCode);

  // Reads the Mason error log fn into the list (emptied first), positions
  // converted into assignDataUnit. True when the list then holds an entry;
  // false for a null list (left alone), a missing or unreadable file, or a
  // declined memory question. A fault record whose number or side does not
  // convert throws lumitra::EConvertError to the caller; the entries read
  // before it stay in the list.
  bool LoadErrLog_MasonErp(const std::string& fn, TTesterErrorList* aErrorLogList, TValueUnit assignDataUnit,
                           TCharCode TextCode);

  // Creates (or empties) fn and writes nothing into it; a layer made in
  // the system takes fn as its file name. False, with nothing made, when
  // aStep or aLyr names no layer of the job, or when fn cannot be created.
  // pOutputUnit is not used.
  bool SaveTestFile_TVectCam(const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                             const TValueUnit* pOutputUnit);

  // Empties the list; nothing for null.
  static void Clear_TErrorLogList(TTesterErrorList* aErrorList);
  // Empties and frees the list, leaving the pointer null; nothing for null.
  static void Release_TErrorLogList(std::unique_ptr<TTesterErrorList>& aErrorList);

 protected:
  TVectTestFileManager() = default;
  void InitialiseInstance() override;

 private:
  // The opening of a read: the memory guard (free memory and file size
  // logged and, when the file is the larger, the user asked whether to go
  // on) and the "Begin" line. False when the user says No.
  bool StartRead(const std::string& fn) const;
  // The closing log lines of a read.
  void LogReadEnd(const std::string& fn, TValueUnit assignDataUnit, uint32_t aStartTick) const;
};
