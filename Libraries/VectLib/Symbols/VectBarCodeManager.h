#pragma once
// TVectBarCodeManager: encodes bar-code texts into bar and space widths for
// the 23 symbologies of TBarCodeType. The bar-code symbol's geometry and the
// extents query measure a bar code through it.
//
// Encoding runs in two steps. The text becomes a string of module
// characters, one per element, by the published table of its symbology:
//   '0' '1' '2' '3'  a space of class bt_1, bt_UserDefine, bt_1_5, bt_2
//   '5' '6' '7' '8'  a bar of those classes
//   'A' 'B' 'C' 'D'  a short bar (POSTNET) of those classes
// and every module character becomes a width: its class multiplier times the
// narrow width. Elements alternate bar, space, bar, ... starting with a bar.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "VectTypeDefine.h"

// The four width classes of bars and spaces.
enum TBarLineWRatioType : int32_t { bt_1, bt_UserDefine, bt_1_5, bt_2 };

// Multipliers of the narrow width, by TBarLineWRatioType.
using TBarLineWRatioValue = std::array<double, 4>;

// One row of the symbology table: the display name and whether the
// symbology encodes digits only.
struct TBCdata {
  const char* bcName;
  bool bcOnlyNumber;
};

// The 23 rows, in the order of TBarCodeType.
extern const std::array<TBCdata, 23> BCdata;

namespace lumitra {

// The source name of a symbology value ("bcCodeEAN13"); "" outside the
// enumeration.
const char* BarCodeTypeValueName(TBarCodeType aType);

// Raised by the encoder for a value outside TBarCodeType, a text Code 93
// cannot carry and a module character outside the classes above.
class EBarCodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace lumitra

class TVectBarCodeManager : public lumitra::TServiceFrame<TVectBarCodeManager> {
  friend class lumitra::TServiceFrame<TVectBarCodeManager>;

 public:
  static constexpr const char* UnitName = "VectBarCodeManage";

  // Stores Value as the multiplier of the class and as the user ratio (the
  // class multipliers are recomputed from the user ratio at every encoding,
  // so in effect it sets the user ratio).
  void SetBarLineWRatio(TBarLineWRatioType blRatioType, double Value);
  // The current multiplier of a class.
  double GetBarLineWRatio(TBarLineWRatioType blRatioType) const;
  double BarLineUserDefineRatio() const { return FBarLineUserDefineRatio; }

  // Clamps the user ratio to the range the symbology reads well with (2 to
  // 3 for the wide/narrow symbologies, 2.25 to 3 for 2 of 5 matrix) and
  // recomputes the class multipliers. The symbologies whose published tables
  // give element widths in whole modules (Code 128, Code 93, EAN, UPC and
  // their supplements, EAN-128) take 1, 2, 3 and 4 modules, whatever the
  // user ratio: any other multiplier would make them unreadable.
  void ReCaculateBarLineRatios(TBarCodeType barcodeType);

  // Encodes aBarCodeText into one width per bar and space (the class
  // multiplier times aBarLineW), written into aBarCodeWidths from index 0;
  // aBarNum is their number and *pAllBarWidth, when given, their sum. Both
  // start at 0 and the inversion request is remembered. An empty text, a
  // digits-only symbology given another character (after the message "%s
  // muse be numeric!") and widths that do not fit the array give false.
  // Throws lumitra::EBarCodeError as GetBarCode_Modules does.
  bool GetBarCode_BarWidths(const std::string& aBarCodeText, TBarCodeType aBarCodeType, double aBarLineW,
                            TConstDoubles& aBarCodeWidths, int32_t& aBarNum, bool aAddCheckSum, bool aInvertBarCode,
                            double* pAllBarWidth);

  // The first step alone: aModules receives the module characters of the
  // text (emptied first). Recomputes the class multipliers and remembers the
  // inversion request; false for an empty text and for a digits-only
  // symbology given another character (the message is shown), and for an
  // EAN-13, EAN-8 or UPC-A text too long for its symbol or, with the check
  // option, of full length with a wrong check digit. Throws
  // lumitra::EBarCodeError for a value outside TBarCodeType and for Code 93
  // characters outside its set.
  bool GetBarCode_Modules(const std::string& aBarCodeText, TBarCodeType aBarCodeType, bool aAddCheckSum,
                          bool aInvertBarCode, std::string& aModules);

  // The width of one module character at the current multipliers; throws
  // lumitra::EBarCodeError ("%s: internal Error") for any other character.
  double ModuleWidth(char aModule, double aBarLineW) const;
  // Bars (full or short) as opposed to spaces.
  static bool IsBarModule(char aModule);
  static bool IsShortBarModule(char aModule);

 protected:
  TVectBarCodeManager() = default;

 private:
  double FBaseRatio = 1.0;
  TBarLineWRatioValue FBarLineWRatios = {1.0, 1.0, 1.5, 2.0};
  double FBarLineUserDefineRatio = 1.0;
  bool FInvertBarCode = false;  // the last inversion request; kept, not otherwise used
};
