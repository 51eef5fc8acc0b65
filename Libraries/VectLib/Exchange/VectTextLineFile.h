#pragma once
// Text files of the exchange formats read line by line. Every text-format
// reader and format test (RS-274X, Excellon, Sieb & Meyer, DXF, DPF,
// IPC-D-356) takes its lines through here, so a line end is a line end alike
// in all of them and no file without line breaks is ever held whole.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace lumitra {

// A text file read line by line, lines ended by CR LF, LF or CR, bytes as
// they are. A line comes in pieces of at most a given length, so that a file
// without line breaks is never held in memory whole.
class TTextLineFile {
 public:
  TTextLineFile() = default;
  ~TTextLineFile();
  TTextLineFile(const TTextLineFile&) = delete;
  TTextLineFile& operator=(const TTextLineFile&) = delete;

  bool Open(const std::string& fn);
  // The next piece of the current line (without its line end); aLineEnd
  // tells whether the piece ends its line. False at the end of the file.
  bool ReadPiece(std::string& aPiece, bool& aLineEnd, std::size_t aMaxPiece);
  // True when reading stopped on an input error rather than at the end.
  bool Failed() const { return FFailed; }

 private:
  int NextByte();
  void UnreadByte(int c);

  std::FILE* FFile = nullptr;
  std::vector<char> FBuffer = std::vector<char>(65536);
  std::size_t FPos = 0;
  std::size_t FLen = 0;
  int FPending = -1;
  bool FInLine = false;  // the last piece did not end its line
  bool FFailed = false;
};

// The next line of the file without its line end; aLength is its full
// length, of which at most FormatLineLimit characters are kept (no program
// line comes near it). False at the end of the file or on an input error.
inline constexpr std::size_t FormatLineLimit = 65536;
bool ReadFormatLine(TTextLineFile& aFile, std::string& aLine, std::size_t& aLength);

}  // namespace lumitra
