#pragma once
// Where the text-format writers (RS-274X, Excellon, Sieb & Meyer, ANC, DXF,
// DPF) put their text, how a write that cannot go on is reported, and the
// unit a file is written in.
#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "M2dTypeDefine.h"

namespace lumitra {

// A write that cannot go on: the file refused text or a number could not be
// written. The message is the log line.
class TFileWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the text goes: a file (lines end with CR LF) or, for a caller that
// wants the text itself, a string. Throws TFileWriteError when the file
// refuses text.
class TTextSink {
 public:
  explicit TTextSink(std::FILE* aFile) : FFile(aFile) {}
  explicit TTextSink(std::string* aText) : FText(aText) {}
  // Text without a line end: what follows continues the same line.
  void Text(const std::string& s);
  void Line(const std::string& s) {
    Text(s);
    Text("\r\n");
  }
  // Bytes taken so far.
  std::size_t Written() const { return FWritten; }
  // While aText is set, text goes there instead (and is not counted): a
  // piece can be built before it is known whether it is to be written.
  void Divert(std::string* aText) { FDiverted = aText; }

 private:
  std::size_t FWritten = 0;
  std::string* FDiverted = nullptr;
  std::FILE* FFile = nullptr;
  std::string* FText = nullptr;
};

// The unit a file is written in for data of unit aUnit: inch for inch and
// mil, millimetre for the metric units.
TValueUnit OutputUnitOf(TValueUnit aUnit);

}  // namespace lumitra
