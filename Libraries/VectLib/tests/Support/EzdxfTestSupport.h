#pragma once
// ezdxf, an independent reader of DXF, tells what a drawing holds: the
// report scripts of tests/data/dxf run on a drawing and their lines read
// back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

}  // namespace writer_test
