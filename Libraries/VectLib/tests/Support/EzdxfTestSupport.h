#pragma once
// ezdxf, an independent reader of DXF, tells what a drawing holds: the
// report scripts of tests/data/dxf run on a drawing and their lines read
// back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Process.h"
#include "WriterTestSupport.h"

namespace writer_test {

// The folder of the DXF test files and the ezdxf report scripts.
inline const std::string DxfTestData = std::string(LUMITRA_TEST_DATA) + "/dxf/";

// The Python that has ezdxf: the system one (the distribution's package),
// else the first on the path.
inline std::string EzdxfPython() {
  if (std::filesystem::exists("/usr/bin/python3")) return "/usr/bin/python3";
  return lumitra::FindProgram("python3");
}

// The report lines of one of the ezdxf scripts on a drawing; false (with a
// test failure) when ezdxf cannot be run or cannot read the file.
inline bool RunEzdxf(const std::string& aScript, const std::string& dxfFile, const TTempFolder& temp,
                     std::vector<std::string>& aLines) {
  aLines.clear();
  const std::string python = EzdxfPython();
  if (python.empty()) {
    ADD_FAILURE() << "python3 is not installed (./setup.sh --deps installs python3-ezdxf)";
    return false;
  }
  const std::string report = temp.File("ezdxf-report.txt");
  std::filesystem::remove(report);
  if (!RunToEnd(python, {DxfTestData + aScript, dxfFile, report}, temp.File("ezdxf.log"), "ezdxf")) return false;
  std::ifstream in(report);
  if (!in) {
    ADD_FAILURE() << "ezdxf wrote no report: " << ReadAll(temp.File("ezdxf.log"));
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("error", 0) == 0) {
      ADD_FAILURE() << "ezdxf: " << line;
      return false;
    }
    aLines.push_back(line);
  }
  return true;
}

// One entity ezdxf draws (ezdxf_strokes.py): its centre line in the world,
// INSERTs expanded.
struct TEzdxfStroke {
  std::string Kind;
  double Width = 0.0;
  std::string Insert;  // the model-space INSERT that draws it; "-" at the top level
  std::vector<TFPoint> Points;

  // A circle or a whole ellipse: its points run round to their start.
  bool Closed() const {
    return Points.size() > 2 &&
           std::hypot(Points.front().X - Points.back().X, Points.front().Y - Points.back().Y) < 1e-9;
  }
  // The entities the DXF reader reads as strokes: lines, arcs, poly-lines,
  // and the pieces of ellipses ezdxf makes of arcs and bulges stretched by
  // an INSERT.
  bool WithoutWidth() const {
    return Width == 0.0 && (Kind == "LINE" || Kind == "ARC" || Kind == "LWPOLYLINE" || Kind == "POLYLINE" ||
                            (Kind == "ELLIPSE" && !Closed()));
  }
  // Circles and whole ellipses the reader reads as filled shapes.
  bool FilledCurve() const { return (Kind == "CIRCLE" || Kind == "ELLIPSE") && Closed(); }
};

// Every entity ezdxf draws of a drawing, in file order (ezdxf_strokes.py).
inline bool StrokesWithEzdxf(const std::string& dxfFile, const TTempFolder& temp, std::vector<TEzdxfStroke>& out) {
  out.clear();
  std::vector<std::string> lines;
  if (!RunEzdxf("ezdxf_strokes.py", dxfFile, temp, lines)) return false;
  for (const std::string& line : lines) {
    std::istringstream s(line);
    std::string word;
    s >> word;
    if (word == "entity") {
      TEzdxfStroke e;
      s >> e.Kind >> e.Width >> e.Insert;
      out.push_back(e);
    } else if (word == "point" && !out.empty()) {
      TFPoint p;
      s >> p.X >> p.Y;
      out.back().Points.push_back(p);
    }
  }
  return true;
}

}  // namespace writer_test
