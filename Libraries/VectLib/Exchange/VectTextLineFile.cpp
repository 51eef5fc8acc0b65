/*
 * Reads the file through a 65536-byte buffer with one byte of push-back. ReadPiece splits the
 * bytes into pieces of a line, treating CR LF, LF or a lone CR as one line end. FInLine carries
 * across calls whether the last piece stopped short of its line end. ReadFormatLine joins one
 * line's pieces, keeping a capped prefix and counting the full length.
 */
#include "VectTextLineFile.h"

#include <algorithm>

namespace lumitra {

TTextLineFile::~TTextLineFile() {
  if (FFile) std::fclose(FFile);
}

bool TTextLineFile::Open(const std::string& fn) {
  // Binary mode, so CR bytes reach ReadPiece unchanged on every platform.
  FFile = std::fopen(fn.c_str(), "rb");
  return FFile != nullptr;
}

int TTextLineFile::NextByte() {
  if (FPending >= 0) {
    const int c = FPending;
    FPending = -1;
    return c;
  }
  if (FPos >= FLen) {
    // After a read error every call gives EOF, so readers stop as they would at the end.
    if (!FFile || FFailed) return EOF;
    FLen = std::fread(FBuffer.data(), 1, FBuffer.size(), FFile);
    FPos = 0;
    if (FLen == 0) {
      if (std::ferror(FFile)) FFailed = true;
      return EOF;
    }
  }
  return static_cast<unsigned char>(FBuffer[FPos++]);
}

void TTextLineFile::UnreadByte(int c) { FPending = c; }

bool TTextLineFile::ReadPiece(std::string& aPiece, bool& aLineEnd, std::size_t aMaxPiece) {
  aPiece.clear();
  aLineEnd = false;
  // Example with aMaxPiece 4 and a last line "abcd" without a line end: one call gives "abcd" not
  // ending its line, the next gives "" ending it, and the next returns false.
  int c = NextByte();
  if (c == EOF) {
    // A line whose last piece filled the piece length exactly still ends.
    if (!FInLine) return false;
    FInLine = false;
    aLineEnd = true;
    return true;
  }
  while (true) {
    if (c == '\r') {
      const int d = NextByte();
      // Any byte but LF after a CR begins the next line, so it is pushed back for the next call.
      if (d != '\n' && d != EOF) UnreadByte(d);
      aLineEnd = true;
      break;
    }
    if (c == '\n') {
      aLineEnd = true;
      break;
    }
    aPiece += static_cast<char>(c);
    if (aPiece.size() >= aMaxPiece) break;
    // The rest of the line that the buffer holds, taken at once.
    if (FPending < 0 && FPos < FLen) {
      const char* b = FBuffer.data() + FPos;
      const std::size_t avail = std::min(FLen - FPos, aMaxPiece - aPiece.size());
      std::size_t n = 0;
      while (n < avail && b[n] != '\n' && b[n] != '\r') ++n;
      aPiece.append(b, n);
      FPos += n;
      if (aPiece.size() >= aMaxPiece) break;
    }
    c = NextByte();
    if (c == EOF) {
      aLineEnd = true;
      break;
    }
  }
  FInLine = !aLineEnd;
  return true;
}

bool ReadFormatLine(TTextLineFile& aFile, std::string& aLine, std::size_t& aLength) {
  aLine.clear();
  aLength = 0;
  std::string piece;
  bool lineEnd = false;
  bool any = false;
  while (!lineEnd) {
    if (!aFile.ReadPiece(piece, lineEnd, FormatLineLimit)) return any;
    any = true;
    // A 70000-byte line comes as pieces of 65536 and 4464, so aLength becomes 70000 while aLine
    // keeps 65536.
    aLength += piece.size();
    if (aLine.size() < FormatLineLimit) aLine.append(piece, 0, FormatLineLimit - aLine.size());
  }
  return true;
}

}  // namespace lumitra
