// road-picture SIZE KIND OUT [dense|sparse]: writes a generated test picture
// of SIZE x SIZE pixels for the road benchmark, row by row so that a 20000 x
// 20000 picture needs no more than a row of memory. KIND is "bmp8" (8-bit
// grey BMP), "bmp24" (24-bit colour BMP), "bmp1" (1-bit BMP) or "pbm" (binary
// PBM, for potrace). All of them hold the same black-and-white artwork: the
// grey levels of "bmp8" and the mean of the channels of "bmp24" lie below
// 100 for black and above 150 for white, so threshold 125 gives back the
// 1-bit picture exactly.
//
// The dense artwork (the default) is a grid of 500-pixel tiles, each of one
// kind: lines of text-like glyphs (strokes, bars, rings), many small dots,
// rings, squares nested in holes in squares, and a large fill pierced by
// holes that hold dots. The sparse artwork is a board's copper on mostly
// white paper (two to three pixels in a hundred black): tiles of a few pads
// (discs and squares), ring pads, tracks between pads, a line of text, or
// nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int Tile = 500;

std::uint32_t Hash(std::uint32_t a, std::uint32_t b) {
  std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

bool InDisc(int dx, int dy, int r) { return dx * dx + dy * dy <= r * r; }

// A glyph of 24 x 36 pixels: seven-segment strokes 4 pixels wide chosen by
// the hash, some glyphs a ring (an "o") instead.
bool Glyph(int u, int v, std::uint32_t h) {
  if (u < 0 || v < 0 || u >= 24 || v >= 36) return false;
  if (h % 7 == 0) {
    const int dx = u - 12, dy = v - 18, d = dx * dx + dy * dy;
    return d <= 12 * 12 && d > 7 * 7;
  }
  const bool top = u >= 2 && u < 22 && v < 4, mid = u >= 2 && u < 22 && v >= 16 && v < 20,
             bot = u >= 2 && u < 22 && v >= 32;
  const bool lu = u < 4 && v < 20, ll = u < 4 && v >= 16, ru = u >= 20 && v < 20, rl = u >= 20 && v >= 16;
  return ((h & 1) && top) || ((h & 2) && mid) || ((h & 4) && bot) || ((h & 8) && lu) || ((h & 16) && ll) ||
         ((h & 32) && ru) || ((h & 64) && rl);
}

bool BlackDense(int x, int y) {
  const int tx = x / Tile, ty = y / Tile, u = x % Tile, v = y % Tile;
  // A white margin around each tile keeps the tiles apart.
  if (u < 10 || v < 10 || u >= Tile - 10 || v >= Tile - 10) return false;
  switch (Hash(tx, ty) % 5) {
    case 0: {  // text: lines of glyphs
      const int line = (v - 10) / 48, col = (u - 10) / 30;
      return Glyph((u - 10) % 30, (v - 10) % 48, Hash(tx * 131 + col, ty * 977 + line));
    }
    case 1: {  // many dots of radius 2 to 5
      const int cx = (u / 16) * 16 + 8, cy = (v / 16) * 16 + 8;
      return InDisc(u - cx, v - cy, 2 + static_cast<int>(Hash(x / 16, y / 16) % 4));
    }
    case 2: {  // rings
      const int cx = (u / 40) * 40 + 20, cy = (v / 40) * 40 + 20, dx = u - cx, dy = v - cy, d = dx * dx + dy * dy;
      return d <= 16 * 16 && d > 10 * 10;
    }
    case 3: {  // squares nested in holes in squares, a dot in the middle
      const int cu = std::abs(u - Tile / 2), cv = std::abs(v - Tile / 2);
      const int ring = (cu > cv ? cu : cv) / 20;
      if (ring == 0) return InDisc(u - Tile / 2, v - Tile / 2, 8);
      return ring % 2 == 0;
    }
    default: {  // a large fill with holes, each hole holding a dot
      const int cx = (u / 120) * 120 + 60, cy = (v / 120) * 120 + 60;
      if (InDisc(u - cx, v - cy, 10)) return true;
      return !InDisc(u - cx, v - cy, 40);
    }
  }
}

bool BlackSparse(int x, int y) {
  const int tx = x / Tile, ty = y / Tile, u = x % Tile, v = y % Tile;
  if (u < 10 || v < 10 || u >= Tile - 10 || v >= Tile - 10) return false;
  const std::uint32_t h = Hash(tx * 7 + 3, ty * 13 + 5);
  // Pads on a grid of 120 pixels, some left out.
  const int pu = u - ((u - 10) / 120) * 120 - 70, pv = v - ((v - 10) / 120) * 120 - 70;
  const bool padHere = Hash(x / 120 + 17, y / 120 + 31) % 3 != 0;
  switch (h % 5) {
    case 0:  // pads: discs and squares
      if (!padHere) return false;
      return (h >> 8) % 2 ? InDisc(pu, pv, 14) : std::abs(pu) <= 12 && std::abs(pv) <= 12;
    case 1: {  // ring pads
      if (!padHere) return false;
      const int d = pu * pu + pv * pv;
      return d <= 18 * 18 && d > 8 * 8;
    }
    case 2: {  // tracks 6 pixels wide between round pads
      if (padHere && InDisc(pu, pv, 13)) return true;
      const bool row = std::abs(pv) < 3 && u >= 70 && u <= 430 && (v - 10) / 120 % 2 == 0;
      const bool col = std::abs(pu) < 3 && v >= 70 && v <= 430 && (u - 10) / 120 == 1;
      return row || col;
    }
    case 3: {  // one line of text
      if (v < 40 || v >= 76 || u >= 400) return false;
      const int col = (u - 10) / 30;
      return Glyph((u - 10) % 30, v - 40, Hash(tx * 131 + col, ty * 977));
    }
    default:  // paper alone
      return false;
  }
}

bool Sparse = false;  // the artwork asked for

bool Black(int x, int y) { return Sparse ? BlackSparse(x, y) : BlackDense(x, y); }

void Put32(std::FILE* f, std::uint32_t v) {
  const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  std::fwrite(b, 1, 4, f);
}
void Put16(std::FILE* f, std::uint16_t v) {
  const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
  std::fwrite(b, 1, 2, f);
}

void WriteBmp(std::FILE* f, int n, int bits) {
  const std::uint32_t stride = ((static_cast<std::uint32_t>(n) * bits + 31) / 32) * 4;
  const std::uint32_t colours = bits == 24 ? 0 : 1u << bits;
  const std::uint32_t offset = 14 + 40 + 4 * colours;
  std::fputs("BM", f);
  Put32(f, offset + stride * static_cast<std::uint32_t>(n));
  Put32(f, 0);
  Put32(f, offset);
  Put32(f, 40);
  Put32(f, n);
  Put32(f, n);  // bottom-up
  Put16(f, 1);
  Put16(f, static_cast<std::uint16_t>(bits));
  Put32(f, 0);
  Put32(f, stride * static_cast<std::uint32_t>(n));
  Put32(f, 2835);
  Put32(f, 2835);
  Put32(f, colours);
  Put32(f, 0);
  for (std::uint32_t i = 0; i < colours; ++i) {
    const unsigned char g = static_cast<unsigned char>(bits == 1 ? i * 255 : i);
    const unsigned char q[4] = {g, g, g, 0};
    std::fwrite(q, 1, 4, f);
  }
  std::vector<unsigned char> row(stride);
  for (int y = n - 1; y >= 0; --y) {
    std::memset(row.data(), 0, stride);
    for (int x = 0; x < n; ++x) {
      const bool black = Black(x, y);
      if (bits == 8) {
        const std::uint32_t h = Hash(x, y);
        row[x] = static_cast<unsigned char>(black ? 10 + h % 90 : 151 + h % 105);
      } else if (bits == 24) {
        // Coloured, not grey: the channels differ, their mean keeps its side.
        const std::uint32_t h = Hash(x, y);
        const int mean = black ? 10 + static_cast<int>(h % 80) : 160 + static_cast<int>(h % 80);
        const int spread = static_cast<int>((h >> 8) % 15);
        row[3 * x] = static_cast<unsigned char>(mean - spread);
        row[3 * x + 1] = static_cast<unsigned char>(mean);
        row[3 * x + 2] = static_cast<unsigned char>(mean + spread);
      } else if (!black) {
        row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
      }
    }
    std::fwrite(row.data(), 1, stride, f);
  }
}

void WritePbm(std::FILE* f, int n) {
  std::fprintf(f, "P4\n%d %d\n", n, n);
  std::vector<unsigned char> row((n + 7) / 8);
  for (int y = 0; y < n; ++y) {
    std::memset(row.data(), 0, row.size());
    for (int x = 0; x < n; ++x)
      if (Black(x, y)) row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    std::fwrite(row.data(), 1, row.size(), f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: road-picture SIZE bmp8|bmp24|bmp1|pbm OUT [dense|sparse]\n");
    return 2;
  }
  const int n = std::atoi(argv[1]);
  const std::string kind = argv[2];
  const std::string artwork = argc == 5 ? argv[4] : "dense";
  if (n <= 0 || n > 40000 || (kind != "bmp8" && kind != "bmp24" && kind != "bmp1" && kind != "pbm") ||
      (artwork != "dense" && artwork != "sparse")) {
    std::fprintf(stderr, "road-picture: bad size, kind or artwork\n");
    return 2;
  }
  Sparse = artwork == "sparse";
  std::FILE* f = std::fopen(argv[3], "wb");
  if (!f) {
    std::perror(argv[3]);
    return 1;
  }
  if (kind == "pbm")
    WritePbm(f, n);
  else
    WriteBmp(f, n, kind == "bmp8" ? 8 : (kind == "bmp24" ? 24 : 1));
  const bool ok = std::fclose(f) == 0;
  return ok ? 0 : 1;
}
