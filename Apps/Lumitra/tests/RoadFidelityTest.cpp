// The road judged by an independent reader over many pictures: each
// picture goes through ConvertPictureToGerber, gerbv draws the Gerber file
// on the picture's own pixel grid, and the drawing is compared with the
// picture as the road thresholded it:
//  - no dark region is lost and no enclosed light region is filled;
//  - every pixel that differs lies within 1.5 pixels of an edge between
//    dark and light or of the picture's border (the fits may move an edge
//    that far), so no region of any size comes out with the wrong
//    polarity.
// The pictures are generated artwork of every kind the road reads (many
// seeds; LUMITRA_FIDELITY_SEEDS sets how many, bench/road_fidelity.sh runs
// a long series), real pictures from Debian packages (tests/data/pictures)
// and small pictures of every format and coding the open dialog offers,
// judged against an independent reader's view (tests/data/formats).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ConversionRoad.h"
#include "Format.h"
#include "PictureFormats.h"
#include "RastProcessor.h"

namespace {

using namespace lumitra::testing;
namespace fs = std::filesystem;

// ---------------------------------------------------------------- the comparison

struct TRegionStats {
  int Regions = 0;  // dark regions and enclosed light regions
  int Lost = 0;     // of them, drawn without a single pixel of their colour
  int Differ = 0;   // pixels that differ
  int Far = 0;      // of them, farther than 1.5 pixels from an edge
  std::string FirstFar;
};

// Labels the regions of one colour: dark ones joined through corners too,
// light ones through sides only (the road's ink and paper). -1 elsewhere.
std::vector<std::vector<int>> Regions(const TMask& picture, bool dark, int& count, std::vector<bool>& touchesBorder) {
  const int H = static_cast<int>(picture.size()), W = static_cast<int>(picture[0].size());
  std::vector<std::vector<int>> label(static_cast<std::size_t>(H), std::vector<int>(static_cast<std::size_t>(W), -1));
  count = 0;
  touchesBorder.clear();
  std::vector<std::pair<int, int>> todo;
  for (int y0 = 0; y0 < H; ++y0)
    for (int x0 = 0; x0 < W; ++x0) {
      if (picture[y0][x0] != dark || label[y0][x0] >= 0) continue;
      label[y0][x0] = count;
      touchesBorder.push_back(false);
      todo.assign(1, {x0, y0});
      while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        if (x == 0 || y == 0 || x == W - 1 || y == H - 1) touchesBorder.back() = true;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            if (!dark && dx != 0 && dy != 0) continue;
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= W || ny >= H || picture[ny][nx] != dark || label[ny][nx] >= 0) continue;
            label[ny][nx] = count;
            todo.push_back({nx, ny});
          }
      }
      ++count;
    }
  return label;
}

TRegionStats Compare(const TMask& picture, const TMask& drawn) {
  const int H = static_cast<int>(picture.size()), W = static_cast<int>(picture[0].size());
  TRegionStats st;
  for (const bool dark : {true, false}) {
    int count = 0;
    std::vector<bool> border;
    const auto label = Regions(picture, dark, count, border);
    std::vector<bool> seen(static_cast<std::size_t>(count), false);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (label[y][x] >= 0 && drawn[y][x] == dark) seen[static_cast<std::size_t>(label[y][x])] = true;
    for (int k = 0; k < count; ++k) {
      if (!dark && border[static_cast<std::size_t>(k)]) continue;  // the paper around the artwork
      ++st.Regions;
      if (!seen[static_cast<std::size_t>(k)]) ++st.Lost;
    }
  }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (drawn[y][x] == picture[y][x]) continue;
      ++st.Differ;
      // An edge within 1.5 pixels: the picture's border, or a pixel of the
      // other colour whose centre is at most 2 pixels away (its side then
      // lies 1.5 pixels away).
      bool near = x <= 1 || y <= 1 || x >= W - 2 || y >= H - 2;
      for (int dy = -2; dy <= 2 && !near; ++dy)
        for (int dx = -2; dx <= 2 && !near; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (dx * dx + dy * dy > 4 || nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
          near = picture[ny][nx] != picture[y][x];
        }
      if (!near) {
        if (st.Far++ == 0) st.FirstFar = std::to_string(x) + "," + std::to_string(y);
      }
    }
  return st;
}

// The picture as the road thresholds it.
TMask Thresholded(const TBitmap& aPicture) {
  TBitmap bmp = aPicture;
  EXPECT_TRUE(lumitra::BringTo8Or24Bits(bmp));
  lumitra::TServiceRef<TRastProcessor> processor;
  processor->Dichotomy_TBitmap(&bmp, lumitra::RoadThreshold);
  TMask m(static_cast<std::size_t>(bmp.Height()), std::vector<bool>(static_cast<std::size_t>(bmp.Width()), false));
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) m[y][x] = (bmp.GetPixel(x, y) & 0xFFFFFF) == 0;
  return m;
}

// The whole check of one picture; aTruth, when given, is what the
// threshold must give.
void CheckRoad(const TBitmap& aPicture, const std::string& aName, const fs::path& aWork, const TMask* aTruth = nullptr) {
  SCOPED_TRACE(aName);
  const TMask picture = Thresholded(aPicture);
  if (aTruth) {
    ASSERT_TRUE(picture == *aTruth) << "the threshold does not give the artwork";
  }
  TBitmap bmp = aPicture;
  const fs::path gbx = aWork / (aName + ".gbx");
  // A picture that is paper alone after the threshold gives no layer, and
  // so no file.
  const bool anyDark = std::any_of(picture.begin(), picture.end(), [](const std::vector<bool>& row) {
    return std::find(row.begin(), row.end(), true) != row.end();
  });
  if (!anyDark) {
    EXPECT_FALSE(lumitra::ConvertPictureToGerber(bmp, lumitra::RoadThreshold, aName + ".png", gbx.string()));
    return;
  }
  ASSERT_TRUE(lumitra::ConvertPictureToGerber(bmp, lumitra::RoadThreshold, aName + ".png", gbx.string()));
  std::string error;
  const TMask drawn = RenderOnPixelGrid(gbx, aPicture.Width(), aPicture.Height(), aWork, error);
  ASSERT_FALSE(drawn.empty()) << error;
  const TRegionStats st = Compare(picture, drawn);
  EXPECT_GT(st.Regions, 0);
  EXPECT_EQ(st.Lost, 0) << "of " << st.Regions << " regions";
  EXPECT_EQ(st.Far, 0) << "of " << st.Differ << " differing pixels; the first at " << st.FirstFar;
}

// ---------------------------------------------------------------- generated artwork

enum class TKind { Grey24, Palette8, Mono1, Alpha32, Colour24 };

struct TArt {
  int W, H;
  TMask Dark;         // the artwork after threshold
  TMask Transparent;  // pixels with no cover (32 bits only): paper
};

// Random artwork: nested rings and holes several levels deep, blobs,
// rectangles and L-shapes, strokes 1 to 4 pixels wide, lines of one and two
// pixels in every direction, lone pixels and 2 x 2 dots, bars from the
// border; on white or, as a negative, on black.
TArt MakeArt(unsigned seed, bool withTransparency) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  auto ri = [&](int a, int b) { return a + static_cast<int>(u(rng) * (b - a + 1)) % (b - a + 1); };
  TArt art;
  art.W = ri(150, 230);
  art.H = ri(110, 170);
  const int W = art.W, H = art.H;
  const bool negative = seed % 4 == 3;
  art.Dark.assign(static_cast<std::size_t>(H), std::vector<bool>(static_cast<std::size_t>(W), negative));
  art.Transparent.assign(static_cast<std::size_t>(H), std::vector<bool>(static_cast<std::size_t>(W), false));
  auto set = [&](int x, int y, bool v) {
    if (x >= 0 && y >= 0 && x < W && y < H) art.Dark[y][x] = v;
  };
  const bool ink = !negative;
  // Nested rings: discs of alternating colour, each inside the last.
  for (int n = ri(1, 3); n > 0; --n) {
    const double cx = u(rng) * W, cy = u(rng) * H;
    double r = 8 + u(rng) * 30;
    bool colour = ink;
    while (r > 1.0) {
      for (int y = static_cast<int>(cy - r) - 1; y <= cy + r + 1; ++y)
        for (int x = static_cast<int>(cx - r) - 1; x <= cx + r + 1; ++x)
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) set(x, y, colour);
      r -= 1 + u(rng) * 6;
      colour = !colour;
    }
  }
  // Blobs: a few overlapping discs.
  for (int n = ri(1, 4); n > 0; --n) {
    const double cx = u(rng) * W, cy = u(rng) * H;
    const bool colour = u(rng) < 0.8 ? ink : !ink;
    for (int k = 0; k < 3; ++k) {
      const double bx = cx + u(rng) * 12 - 6, by = cy + u(rng) * 12 - 6, r = 2 + u(rng) * 9;
      for (int y = static_cast<int>(by - r) - 1; y <= by + r + 1; ++y)
        for (int x = static_cast<int>(bx - r) - 1; x <= bx + r + 1; ++x)
          if ((x - bx) * (x - bx) + (y - by) * (y - by) <= r * r) set(x, y, colour);
    }
  }
  // Rectangles, some with a corner cut out (L-shapes), some with a hole.
  for (int n = ri(2, 5); n > 0; --n) {
    const int x0 = ri(-5, W - 5), y0 = ri(-5, H - 5), w = ri(2, 40), h = ri(2, 30);
    const double shape = u(rng);
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        if (shape < 0.3 && x >= x0 + w / 2 && y < y0 + h / 2) continue;
        bool c = ink;
        if (shape > 0.8 && w > 6 && h > 6 && x >= x0 + 2 && x < x0 + w - 2 && y >= y0 + 2 && y < y0 + h - 2) c = !ink;
        set(x, y, c);
      }
  }
  // Strokes like letters: pens 1 to 4 pixels wide.
  for (int n = ri(3, 8); n > 0; --n) {
    double ax = u(rng) * W, ay = u(rng) * H;
    const double half = 0.5 * ri(1, 4);
    for (int seg = ri(1, 3); seg > 0; --seg) {
      const double bx = ax + u(rng) * 40 - 20, by = ay + u(rng) * 40 - 20;
      const double vx = bx - ax, vy = by - ay, vv = std::max(vx * vx + vy * vy, 1e-9);
      for (int y = static_cast<int>(std::min(ay, by) - half) - 1; y <= std::max(ay, by) + half + 1; ++y)
        for (int x = static_cast<int>(std::min(ax, bx) - half) - 1; x <= std::max(ax, bx) + half + 1; ++x) {
          double t = ((x - ax) * vx + (y - ay) * vy) / vv;
          t = std::clamp(t, 0.0, 1.0);
          const double dx = x - (ax + t * vx), dy = y - (ay + t * vy);
          if (dx * dx + dy * dy <= half * half) set(x, y, ink);
        }
      ax = bx;
      ay = by;
    }
  }
  // Lines one and two pixels wide: across, down and diagonal, in both
  // colours.
  for (int n = ri(3, 7); n > 0; --n) {
    const int x0 = ri(0, W - 1), y0 = ri(0, H - 1), len = ri(2, 50), width = ri(1, 2), dir = ri(0, 3);
    const bool c = u(rng) < 0.75 ? ink : !ink;
    for (int k = 0; k < len; ++k)
      for (int w = 0; w < width; ++w) {
        switch (dir) {
          case 0: set(x0 + k, y0 + w, c); break;
          case 1: set(x0 + w, y0 + k, c); break;
          case 2: set(x0 + k + w, y0 + k, c); break;
          default: set(x0 - k + w, y0 + k, c); break;
        }
      }
  }
  // Lone pixels and 2 x 2 dots.
  for (int n = ri(5, 15); n > 0; --n) {
    const int x = ri(0, W - 1), y = ri(0, H - 1), s = ri(1, 2);
    const bool c = u(rng) < 0.7 ? ink : !ink;
    for (int dy = 0; dy < s; ++dy)
      for (int dx = 0; dx < s; ++dx) set(x + dx, y + dy, c);
  }
  // Bars from the border, and a frame one pixel wide round the picture.
  for (int n = ri(1, 3); n > 0; --n) {
    const int at = ri(0, std::min(W, H) - 8), thick = ri(1, 6), len = ri(5, 60), side = ri(0, 3);
    for (int k = 0; k < len; ++k)
      for (int t = 0; t < thick; ++t) {
        switch (side) {
          case 0: set(k, at + t, ink); break;
          case 1: set(W - 1 - k, at + t, ink); break;
          case 2: set(at + t, k, ink); break;
          default: set(at + t, H - 1 - k, ink); break;
        }
      }
  }
  if (seed % 3 == 1) {
    for (int x = 0; x < W; ++x) set(x, 0, ink), set(x, H - 1, ink);
    for (int y = 0; y < H; ++y) set(0, y, ink), set(W - 1, y, ink);
  }
  if (withTransparency) {
    // Rounded corners cut away, as on a screenshot of a window, and a strip
    // along one edge; transparent pixels are paper whatever they store.
    const int r = ri(3, 9);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const int cx = std::min(x, W - 1 - x), cy = std::min(y, H - 1 - y);
        const bool corner = cx < r && cy < r && (r - cx) * (r - cx) + (r - cy) * (r - cy) > r * r;
        const bool strip = x < 2 && y > H / 3 && y < H / 2;
        if (corner || strip) art.Transparent[y][x] = true;
      }
  }
  return art;
}

// The artwork in a pixel format, with colours well away from the threshold.
TBitmap ArtPicture(const TArt& art, TKind kind, unsigned seed) {
  std::mt19937 rng(seed * 7919u);
  auto level = [&](bool dark) {
    return static_cast<std::uint8_t>(dark ? rng() % 90 : 170 + rng() % 86);
  };
  TPixelFormat format = pf24bit;
  if (kind == TKind::Palette8) format = pf8bit;
  if (kind == TKind::Mono1) format = pf1bit;
  if (kind == TKind::Alpha32) format = pf32bit;
  TBitmap bmp(art.W, art.H, format);
  std::vector<tagRGBQUAD> table;
  if (format == pf8bit) {
    // Dark entries at even indexes, light at odd.
    for (int i = 0; i < 256; ++i) {
      const std::uint8_t v = level(i % 2 == 0);
      table.push_back(tagRGBQUAD{v, v, v, 0});
    }
  } else if (format == pf1bit) {
    // A negative film's table: index 0 white.
    table = {tagRGBQUAD{255, 255, 255, 0}, tagRGBQUAD{0, 0, 0, 0}};
  }
  if (!table.empty()) bmp.SetColorTable(table.data(), static_cast<int>(table.size()));
  for (int y = 0; y < art.H; ++y) {
    std::uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < art.W; ++x) {
      const bool dark = art.Dark[y][x];
      switch (kind) {
        case TKind::Palette8:
          row[x] = static_cast<std::uint8_t>(2 * (rng() % 128) + (dark ? 0 : 1));
          break;
        case TKind::Mono1:
          if (dark) row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
          else row[x / 8] = static_cast<std::uint8_t>(row[x / 8] & ~(0x80 >> (x % 8)));
          break;
        case TKind::Alpha32: {
          std::uint8_t* px = row + 4 * x;
          if (art.Transparent[y][x]) {
            px[0] = px[1] = px[2] = 0;  // transparent pixels often store black
            px[3] = 0;
          } else {
            const std::uint8_t v = level(dark);
            px[0] = px[1] = px[2] = v;
            px[3] = 255;
          }
          break;
        }
        case TKind::Colour24: {
          std::uint8_t* px = row + 3 * x;
          for (int c = 0; c < 3; ++c) px[c] = level(dark);
          break;
        }
        default: {
          std::uint8_t* px = row + 3 * x;
          px[0] = px[1] = px[2] = level(dark);
          break;
        }
      }
    }
  }
  return bmp;
}

int SeedCount() {
  if (const char* s = std::getenv("LUMITRA_FIDELITY_SEEDS")) {
    const int n = std::atoi(s);
    if (n > 0) return n;
  }
  return 10;
}

// Formats read through GraphicsMagick that no tool here writes small:
// Alias/Wavefront pictures GraphicsMagick only reads, and a Photo CD
// picture is 768 x 512 at the least.
bool UnwrittenFormat(const std::string& aExtension) {
  static const std::vector<std::string> unwritten = {".rla", ".pcd"};
  return std::find(unwritten.begin(), unwritten.end(), aExtension) != unwritten.end();
}

// One picture of tests/data/formats read by the road and checked against
// its view, NAME.ref.png.
void CheckAgainstView(const fs::path& aFile, const fs::path& aWork) {
  SCOPED_TRACE(aFile.filename().string());
  TBitmap bmp, view;
  std::string error;
  ASSERT_TRUE(lumitra::LoadPictureFile(aFile.string(), bmp, {}, &error)) << error;
  const fs::path ref = aFile.parent_path() / (aFile.stem().string() + ".ref.png");
  ASSERT_TRUE(lumitra::LoadPictureFile(ref.string(), view, {}, &error)) << ref << ": " << error;
  ASSERT_EQ(bmp.Width(), view.Width());
  ASSERT_EQ(bmp.Height(), view.Height());
  const TMask truth = Thresholded(view);
  CheckRoad(bmp, aFile.filename().string(), aWork, &truth);
}

class RoadFidelity : public ::testing::Test {
 protected:
  TAppTestEnvironment Env;
};

}  // namespace

TEST_F(RoadFidelity, GeneratedArtworkOfEveryKind) {
  const TKind kinds[] = {TKind::Grey24, TKind::Palette8, TKind::Mono1, TKind::Alpha32, TKind::Colour24};
  const int seeds = SeedCount();
  for (int s = 1; s <= seeds; ++s) {
    const auto seed = static_cast<unsigned>(s);
    const TKind kind = kinds[seed % 5];
    const TArt art = MakeArt(seed, kind == TKind::Alpha32);
    TMask truth = art.Dark;
    for (int y = 0; y < art.H; ++y)
      for (int x = 0; x < art.W; ++x)
        if (art.Transparent[y][x]) truth[y][x] = false;
    CheckRoad(ArtPicture(art, kind, seed), "art" + std::to_string(seed), Env.Work, &truth);
    if (HasFatalFailure()) return;
  }
}

// Real pictures nobody here drew: a screenshot of a program window with
// transparent rounded corners, a rendering of a board, a scan-like
// drawing, logos with alpha, an icon with dotted lines of lone pixels and a
// diagram wider than gerbv's window, all from Debian packages.
// LUMITRA_FIDELITY_PICTURES names another folder of PNG files to check the
// same way (bench/road_fidelity.sh).
TEST_F(RoadFidelity, RealPictures) {
  const char* other = std::getenv("LUMITRA_FIDELITY_PICTURES");
  const fs::path data = other && *other ? fs::path(other) : fs::path(LUMITRA_TEST_DATA) / "pictures";
  int n = 0;
  for (const auto& entry : fs::directory_iterator(data)) {
    if (entry.path().extension() != ".png") continue;
    TBitmap bmp;
    ASSERT_TRUE(lumitra::LoadPictureFile(entry.path().string(), bmp)) << entry.path();
    CheckRoad(bmp, entry.path().stem().string(), Env.Work);
    ++n;
  }
  EXPECT_GE(n, 4);
}

// Small pictures of every format and coding the open dialog offers
// (tests/data/formats, written by its generate.py): each is read by the
// road's reader and by an independent one, PIL or GraphicsMagick, whose view
// (turned as the file says, transparent pixels laid on white) is stored
// beside it as NAME.ref.png. After the threshold both must give the same
// artwork, and the road's Gerber file drawn by gerbv must show it.
TEST_F(RoadFidelity, PicturesOfEveryFormat) {
  const fs::path data = fs::path(LUMITRA_TEST_DATA) / "formats";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(data)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".ref.") != std::string::npos || !lumitra::FindPictureFormat(entry.path().extension().string()))
      continue;
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) CheckAgainstView(file, Env.Work);
  // Every extension with a reader has a picture here.
  for (const std::string& ext : lumitra::PictureFormatExtensions()) {
    const bool found = std::any_of(files.begin(), files.end(), [&](const fs::path& f) {
      return lumitra::LowerCaseAscii(f.extension().string()) == ext;
    });
    EXPECT_TRUE(found || UnwrittenFormat(ext)) << "no picture of " << ext;
  }
}

namespace {

// A picture of one shape: black on white, or white on black as a negative.
TBitmap ShapePicture(int W, int H, const std::function<bool(int, int)>& dark) {
  return ArtworkBitmap(W, H, dark, pf8bit);
}

// Edges that wander by one pixel, as a scanned or traced shape's do.
bool Jitter(int x, int y, unsigned seed) { return ((x * 73856093u) ^ (y * 19349663u) ^ seed) % 7 == 0; }

}  // namespace

// Which traced outlines become flashes: circles and rectangles of every
// size, also with ragged edges, do; L-shapes, notches and bays of every
// size, small as a pad or as large as the picture, do not, and the
// picture comes out right either way.
TEST_F(RoadFidelity, RecognisedFlashes) {
  struct TCase {
    const char* Name;
    int W, H;
    std::function<bool(int, int)> Dark;
    int Flashes;       // flashes expected in the file
    char Aperture;     // and the aperture of the one flash, when 'C' or 'R'
    double SizeX, SizeY;  // its size in pixels
  };
  const auto rect = [](int x0, int y0, int x1, int y1) {
    return [=](int x, int y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
  };
  // Notches one pixel deep here and there along the sides.
  const auto ragged = [](int x0, int y0, int x1, int y1) {
    return [=](int x, int y) {
      const bool inner = x > x0 && x < x1 - 1 && y > y0 && y < y1 - 1;
      const bool band = x >= x0 && x < x1 && y >= y0 && y < y1;
      const bool corner = (x == x0 || x == x1 - 1) && (y == y0 || y == y1 - 1);
      return inner || corner || (band && !Jitter(x, y, 1));
    };
  };
  // A rim that wanders by up to 0.3 pixels.
  const auto disc = [](double cx, double cy, double r, bool rough) {
    return [=](int x, int y) {
      const double a = std::atan2(y - cy, x - cx);
      return std::hypot(x - cx, y - cy) <= r + (rough ? 0.3 * std::sin(13 * a) : 0.0);
    };
  };
  const std::vector<TCase> cases = {
      {"lone pixel", 9, 9, rect(4, 4, 5, 5), 1, 'R', 1, 1},
      {"block 3 x 5", 12, 12, rect(4, 3, 7, 8), 1, 'R', 3, 5},
      {"block 17 x 11", 30, 30, rect(5, 6, 22, 17), 1, 'R', 17, 11},
      {"block 100 x 40", 120, 60, rect(10, 10, 110, 50), 1, 'R', 100, 40},
      {"ragged rectangle 10", 20, 20, ragged(5, 5, 15, 15), 1, 'R', 10, 10},
      {"ragged rectangle 300 x 120", 320, 140, ragged(10, 10, 310, 130), 1, 'R', 300, 120},
      {"ragged rectangle 2400 x 1600", 2420, 1620, ragged(10, 10, 2410, 1610), 1, 'R', 2400, 1600},
      {"disc 11", 20, 20, disc(9.5, 9.5, 5.5, false), 1, 'C', 11, 0},
      {"ragged disc 60", 80, 80, disc(40, 40, 30, true), 1, 'C', 60, 0},
      {"ragged disc 1500", 1540, 1540, disc(770, 770, 750, true), 1, 'C', 1500, 0},
      // Shapes that fill their box well and still are no rectangle.
      {"L-shaped pad", 60, 60, [](int x, int y) { return x >= 10 && x < 50 && y >= 10 && y < 50 && !(x >= 44 && y < 16); },
       0, 0, 0, 0},
      {"notched pad", 60, 60, [](int x, int y) { return x >= 10 && x < 50 && y >= 10 && y < 50 && !(x >= 28 && x < 32 && y < 30); },
       0, 0, 0, 0},
      {"pad with a bay", 60, 60,
       [](int x, int y) { return x >= 10 && x < 50 && y >= 10 && y < 50 && std::hypot(x - 30, y - 50) > 9; }, 0, 0, 0, 0},
      {"disc with a bite", 80, 80, [](int x, int y) { return std::hypot(x - 40, y - 40) <= 30 && std::hypot(x - 68, y - 40) > 6; },
       0, 0, 0, 0},
      // Its flat side a straight edge whose ends lie on the circle.
      {"disc with a flat side", 80, 80, [](int x, int y) { return std::hypot(x - 40, y - 40) <= 30 && x >= 14; }, 0, 0, 0,
       0},
      // Flat sides at a slant: every fitted vertex may lie on the circle,
      // and only the traced pixels show the side.
      {"small disc with a flat side at 45 degrees", 40, 40,
       [](int x, int y) { return std::hypot(x - 20, y - 20) <= 11 && x + y - 40 <= 9.5 * std::sqrt(2.0); }, 0, 0, 0, 0},
      {"disc with a flat side at a slope of 2", 60, 60,
       [](int x, int y) { return std::hypot(x - 30, y - 30) <= 22 && 2 * x + y - 90 <= 20.3 * std::sqrt(5.0); }, 0, 0,
       0, 0},
      // A negative film: the black background is an L-shape round a white
      // bar that runs in from the border.
      {"negative film with a bar at the border", 1800, 1200,
       [](int x, int y) { return !(x < 900 && y >= 560 && y < 640); }, 0, 0, 0, 0},
      // A whole picture with a notch at one corner.
      {"picture-size block with a corner notch", 900, 600, [](int x, int y) { return !(x >= 860 && y < 40); }, 0, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBitmap picture = ShapePicture(c.W, c.H, c.Dark);
    TBitmap bmp = picture;
    const fs::path gbx = Env.Work / "shape.gbx";
    ASSERT_TRUE(lumitra::ConvertPictureToGerber(bmp, lumitra::RoadThreshold, "shape.png", gbx.string()));
    const std::string gerber = ReadText(gbx);
    EXPECT_EQ(CountFlashes(gerber), c.Flashes);
    // Blocks of whole pixels give flashes of exactly their size; ragged
    // edges leave the fit its tolerance.
    const double tol = std::string(c.Name).find("ragged") == std::string::npos ? 0.01 : 1.5;
    if (c.Aperture == 'R') {
      EXPECT_TRUE(HasAperture(Apertures(gerber), 'R', {c.SizeX, c.SizeY}, tol)) << gerber.substr(0, 400);
    }
    if (c.Aperture == 'C') {
      EXPECT_TRUE(HasAperture(Apertures(gerber), 'C', {c.SizeX}, 1.5)) << gerber.substr(0, 400);
    }
    if (c.Flashes == 0 && c.W * c.H <= 2000000) {
      // Drawn right, also where the shape is not a flash.
      std::string error;
      const TMask drawn = RenderOnPixelGrid(gbx, c.W, c.H, Env.Work, error);
      ASSERT_FALSE(drawn.empty()) << error;
      const TRegionStats st = Compare(Thresholded(picture), drawn);
      EXPECT_EQ(st.Lost, 0);
      EXPECT_EQ(st.Far, 0) << st.FirstFar;
    }
  }
}
