#pragma once
// PackBits coding of one row, for the fixtures of the run-length readers'
// tests and benchmarks (the program itself writes no PackBits).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace picture_test {

// Repeats of 3 or more as runs, the rest as literals of up to 128 bytes.
inline void PackBits(const std::uint8_t* in, std::size_t n, std::vector<std::uint8_t>& out) {
  std::size_t i = 0;
  while (i < n) {
    std::size_t run = 1;
    while (i + run < n && run < 128 && in[i + run] == in[i]) ++run;
    if (run >= 3) {
      out.push_back(static_cast<std::uint8_t>(257 - run));
      out.push_back(in[i]);
      i += run;
      continue;
    }
    std::size_t lit = 0;
    while (i + lit < n && lit < 128) {
      if (i + lit + 2 < n && in[i + lit] == in[i + lit + 1] && in[i + lit] == in[i + lit + 2]) break;
      ++lit;
    }
    out.push_back(static_cast<std::uint8_t>(lit - 1));
    out.insert(out.end(), in + i, in + i + lit);
    i += lit;
  }
}

}  // namespace picture_test
