// Fidelity of the whole road, judged by an independent reader: the Gerber
// file of a picture, rendered by gerbv on the picture's own pixel grid
// (25.4 / 0.011 dots per inch, pixel centres on the grid), must show the
// thresholded picture. Edges may move by the fitting tolerance, so pixels
// within 3 pixels of an edge of the artwork or of the picture are not
// compared; everywhere else every pixel must agree, and the dark shapes must
// be as many as in the picture (none lost, none merged, none split).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "Format.h"
#include "MainForm.h"

namespace {

using namespace lumitra::testing;
namespace fs = std::filesystem;

constexpr int W = 260;
constexpr int H = 180;

bool Disc(int x, int y, double cx, double cy, double r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }
bool Box(int x, int y, int x0, int y0, int x1, int y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; }
// A stroke of a pen of the given half width from a to b.
bool Stroke(int x, int y, double ax, double ay, double bx, double by, double halfWidth) {
  const double vx = bx - ax, vy = by - ay;
  double t = ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  const double dx = x - (ax + t * vx), dy = y - (ay + t * vy);
  return dx * dx + dy * dy <= halfWidth * halfWidth;
}

// Letters of strokes, dots, rectangles, a circle, a ring, a plate with a
// rectangular and a round hole and a dot in one of them, and artwork that
// touches the picture's border. Shapes keep at least 6 pixels apart.
bool Artwork(int x, int y) {
  return Box(x, y, 12, 12, 20, 60) || Box(x, y, 12, 52, 42, 60)            // L
         || Box(x, y, 50, 12, 86, 20) || Box(x, y, 64, 12, 72, 60)         // T
         || Stroke(x, y, 96, 12, 110, 58, 4) || Stroke(x, y, 124, 12, 110, 58, 4)  // V
         || Disc(x, y, 145, 20, 4) || Disc(x, y, 160, 20, 4) || Disc(x, y, 175, 20, 5)  // dots
         || Box(x, y, 140, 40, 170, 56) || Box(x, y, 180, 30, 196, 62)     // rectangles
         || Disc(x, y, 230, 35, 18)                                       // circle
         || (Disc(x, y, 40, 110, 20) && !Disc(x, y, 40, 110, 10))         // ring
         || (Box(x, y, 80, 85, 150, 135) && !Box(x, y, 88, 93, 114, 113) && !Disc(x, y, 132, 118, 7))  // plate
         || Disc(x, y, 101, 103, 4)                                        // dot in the plate's hole
         || Box(x, y, 0, 150, 50, 160)                                     // bar from the left edge
         || Box(x, y, 225, 150, W, H)                                      // block in the corner
         || Box(x, y, 200, 0, 212, 10);                                    // tab on the top edge
}
constexpr int ArtworkShapes = 15;

int CountShapes(const TMask& dark) {
  TMask seen(H, std::vector<bool>(W, false));
  int shapes = 0;
  for (int y0 = 0; y0 < H; ++y0)
    for (int x0 = 0; x0 < W; ++x0) {
      if (!dark[y0][x0] || seen[y0][x0]) continue;
      ++shapes;
      std::deque<std::pair<int, int>> todo{{x0, y0}};
      seen[y0][x0] = true;
      while (!todo.empty()) {
        const auto [x, y] = todo.front();
        todo.pop_front();
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= W || ny >= H || !dark[ny][nx] || seen[ny][nx]) continue;
            seen[ny][nx] = true;
            todo.push_back({nx, ny});
          }
      }
    }
  return shapes;
}

// Within 3 pixels of the picture's border or of a pixel of the other colour.
bool NearAnEdge(const TMask& picture, int x, int y) {
  if (x < 3 || y < 3 || x >= W - 3 || y >= H - 3) return true;
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx)
      if (picture[y + dy][x + dx] != picture[y][x]) return true;
  return false;
}

}  // namespace

TEST(GerberFidelity, GerbvRendersThePicture) {
  TRunningProgram program;
  TMask picture(H, std::vector<bool>(W, false));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) picture[y][x] = Artwork(x, y);
  ASSERT_EQ(CountShapes(picture), ArtworkShapes);
  const fs::path png = program.Env.Work / "artwork.png";
  WritePicture(png, ArtworkBitmap(W, H, Artwork));

  program.User.OpenAnswers.push_back(png.string());
  program.User.SaveAnswers.push_back((program.Env.Work / "artwork").string());
  program.Form->SetImageProcessDialogExec(PressOkAt(125));
  program.Form->sbLoad->click();
  ASSERT_EQ(program.User.Messages, (std::vector<std::string>{"[ artwork.gbx ] Save Success."}));
  const fs::path gbx = program.Env.Work / "artwork.gbx";
  const std::string gerber = ReadText(gbx);

  // Circles and rectangles are flashed, with the sizes of their pixels'
  // area.
  EXPECT_NE(gerber.find("D03*"), std::string::npos);
  const std::vector<TAperture> apertures = Apertures(gerber);
  EXPECT_TRUE(HasAperture(apertures, 'C', {37})) << "the circle of radius 18, 37 pixels across\n" << gerber.substr(0, 900);
  EXPECT_TRUE(HasAperture(apertures, 'R', {30, 16})) << "the rectangle of 30 x 16 pixels";
  EXPECT_TRUE(HasAperture(apertures, 'R', {16, 32})) << "the rectangle of 16 x 32 pixels";

  std::string error;
  const TMask drawn = RenderOnPixelGrid(gbx, W, H, program.Env.Work, error);
  ASSERT_FALSE(drawn.empty()) << error;

  int compared = 0, comparedDark = 0, wrong = 0;
  int wrongMinX = W, wrongMinY = H, wrongMaxX = -1, wrongMaxY = -1;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (NearAnEdge(picture, x, y)) continue;
      ++compared;
      if (picture[y][x]) ++comparedDark;
      if (drawn[y][x] == picture[y][x]) continue;
      ++wrong;
      wrongMinX = std::min(wrongMinX, x);
      wrongMinY = std::min(wrongMinY, y);
      wrongMaxX = std::max(wrongMaxX, x);
      wrongMaxY = std::max(wrongMaxY, y);
    }
  // Enough of the picture, dark and light, away from the edges to judge by.
  EXPECT_GT(compared, W * H / 2);
  EXPECT_GT(comparedDark, 2000);
  EXPECT_EQ(wrong, 0) << lumitra::Format("pixels that differ lie in columns %d to %d, rows %d to %d", wrongMinX,
                                          wrongMaxX, wrongMinY, wrongMaxY);
  EXPECT_EQ(CountShapes(drawn), ArtworkShapes);

  // The comparison sees a shape that is missing: the rendering differs from
  // the picture without its circle.
  int differences = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (!NearAnEdge(picture, x, y) && drawn[y][x] != (picture[y][x] && !Disc(x, y, 230, 35, 18))) ++differences;
  EXPECT_GT(differences, 500);
}
