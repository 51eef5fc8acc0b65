// Writes seed inputs for the fuzz targets from what the writers produce: one
// small job (pads, tracks, an arc, a polygon, a text, a user symbol and a
// step-and-repeat child) written through every vector writer, pictures
// through every picture writer, and the settings, registry and view-history
// files of the platform, and the whole-job input of the test data's ODB++
// job. Usage: fuzz_make_seeds <seed folder> <job folder>; each target gets
// the sub-folder of its name (run.sh adds the other test data).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Bitmap.h"
#include "FuzzSupport.h"
#include "IniFiles.h"
#include "OdbJobFiles.h"
#include "PictureFormats.h"
#include "RastFileManager.h"
#include "RastViewControler.h"
#include "Registry.h"
#include "ServiceFrame.h"
#include "VectDXFManager.h"
#include "VectDpfManager.h"
#include "VectExcellonManager.h"
#include "VectGerberManager.h"
#include "VectIpc356Manager.h"
#include "VectManager.h"
#include "VectOdbManager.h"
#include "VectPainter.h"
#include "VectQmcFileManager.h"
#include "VectSiebMeyerManager.h"
#include "VectTestFileManager.h"
#include "VectViewControler.h"

namespace fs = std::filesystem;

namespace {

fs::path Root;

fs::path Dir(const char* aTarget) {
  const fs::path d = Root / aTarget;
  fs::create_directories(d);
  return d;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const fs::path& p, const std::string& bytes) { lumitra::fuzz::WriteFile(p, bytes); }

// A job folder as the whole-job target reads it: its files in the order of
// OdbJobFiles, joined by zero bytes (a missing file is empty).
void OdbJobSeed(const fs::path& aJob, const std::string& aName) {
  std::string seed;
  for (std::size_t i = 0; i < lumitra::fuzz::OdbJobFiles.size(); ++i) {
    if (i) seed += '\0';
    seed += ReadAll(aJob / lumitra::fuzz::OdbJobFiles[i]);
  }
  Write(Dir("odb_job") / aName, seed);
}

// The same file with a leading selector byte (targets that pick a reader or
// a name by their first byte).
void WithSelector(const char* aTarget, const std::string& aName, char aSelector, const fs::path& aFrom) {
  if (fs::exists(aFrom)) Write(Dir(aTarget) / aName, std::string(1, aSelector) + ReadAll(aFrom));
}

TVectSymbol Symbol(const char* aName, TVectSymbolType aType) {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, aName, aType, 0);
  return s;
}

TVectObject Flash(double x, double y) {
  TVectObject o;
  o.Shape().oCXY = {x, y};
  return o;
}

TVectCam MakeJob(TVectManager& vm) {
  TVectCam cam;
  int32_t s = 0, l = 0;
  TVectManager::NewOneStep(cam, "pcb", s);
  TVectManager::NewOneStep(cam, "panel", s);
  TVectManager::NewOneLayer(cam, "top", l);
  TVectLayer& top = cam.CamSteps[0].StepLayers[0];

  TVectSymbol round = Symbol("r20", stEllipse);
  round.Ellipse().ellipseRadX = round.Ellipse().ellipseRadY = 0.01;
  TVectSymbol rect = Symbol("rect", stRect);
  rect.Rect().rectRadX = 0.02;
  rect.Rect().rectRadY = 0.01;
  TVectSymbol donut = Symbol("donut", stRndDonut);
  TVectSymbol poly = Symbol("poly", stPolygon);
  for (const TFPoint& p : {TFPoint{0, 0}, TFPoint{0.1, 0}, TFPoint{0.1, 0.05}, TFPoint{0, 0.05}}) {
    TVecPoint v;
    v.XY = p;
    poly.PointList().Points.Add(v);
  }
  TVectObject a = Flash(0.1, 0.1), b = Flash(0.3, 0.1), c = Flash(0.5, 0.2), d = Flash(0.2, 0.4);
  vm.Add_TVectObject01(top, round, a, baOr, nullptr);
  vm.Add_TVectObject01(top, rect, b, baOr, nullptr);
  vm.Add_TVectObject01(top, donut, c, baNot, nullptr);
  vm.Add_TVectObject01(top, poly, d, baOr, nullptr);
  TVectObject line;
  line.ObjType = otLine;
  line.Line().oLineSXY = {0, 0};
  line.Line().oLineEXY = {0.6, 0.3};
  vm.Add_TVectObject01(top, round, line, baOr, nullptr);
  TVectObject arc;
  arc.ObjType = otArc;
  arc.Arc().oArcStart = {0.7, 0};
  arc.Arc().oArcEnd = {0.9, 0};
  arc.Arc().oArcCXY = {0.8, 0};
  arc.Arc().oArcOrient = oCCW;
  vm.Add_TVectObject01(top, round, arc, baOr, nullptr);

  // The panel places the board twice.
  TChildStepRepeat child;
  child.srChildStepName = "pcb";
  child.srParentStepName = "panel";
  TStepRepeat place = IdentityStepRepeat;
  child.srStepRepeats.push_back(place);
  place.srShiftXY = {1.5, 0};
  child.srStepRepeats.push_back(place);
  cam.CamSteps[1].StepChildSteps.push_back(child);
  TVectManager::NewOneLayer(cam, "top", l);
  return cam;
}

void PictureSeeds() {
  TBitmap bmp(13, 7, pf24bit);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) bmp.SetPixel(x, y, static_cast<TColor>(x * 19 | (y * 31) << 8 | ((x + y) * 11) << 16));
  std::string error;
  const fs::path own = Dir("picture_own"), lib = Dir("picture_lib");
  lumitra::WriteBmpFile((own / "rgb.bmp").string(), bmp, {}, error);
  TBitmap gray(9, 5, pf8bit);
  lumitra::WriteBmpFile((own / "gray.bmp").string(), gray, {}, error);
  lumitra::SaveMviBitmap((own / "a.mvi").string(), gray, 0.011);
  lumitra::WritePngFile((lib / "a.png").string(), bmp, {}, error);
  lumitra::WriteJpegFile((lib / "a.jpg").string(), bmp, {}, error);
  lumitra::WriteGifFile((lib / "a.gif").string(), gray, {}, error);
  // A 2 x 2 RGB PSD with raw planes and one with PackBits rows.
  const std::string psdHead = std::string("8BPS\0\1\0\0\0\0\0\0\0\3\0\0\0\2\0\0\0\2\0\x08\0\3", 26) +
                              std::string(12, '\0');
  Write(own / "raw.psd", psdHead + std::string("\0\0", 2) + std::string("\x0a\x0b\x0c\x0d\x14\x15\x16\x17\x1e\x1f\x20\x21", 12));
  Write(own / "rle.psd", psdHead + std::string("\0\1", 2) + std::string("\0\2\0\2\0\2\0\2\0\2\0\2", 12) +
                             std::string("\xff\x05\xff\x06\xff\x07\xff\x08\xff\x09\xff\x0a", 12));
  // A 2 x 1 RGB TIFF, uncompressed, little-endian.
  std::string tif("II*\0\x08\0\0\0", 8);
  const auto u16 = [&](unsigned v) { tif += static_cast<char>(v & 255); tif += static_cast<char>(v >> 8); };
  const auto u32 = [&](unsigned v) { u16(v & 0xffff); u16(v >> 16); };
  const unsigned entries = 9, dataAt = 8 + 2 + entries * 12 + 4;
  u16(entries);
  const auto tag = [&](unsigned t, unsigned type, unsigned n, unsigned v) { u16(t); u16(type); u32(n); u32(v); };
  tag(256, 3, 1, 2);
  tag(257, 3, 1, 1);
  tag(258, 3, 1, 8);
  tag(259, 3, 1, 1);
  tag(262, 3, 1, 2);
  tag(273, 4, 1, dataAt);
  tag(277, 3, 1, 3);
  tag(278, 3, 1, 1);
  tag(279, 4, 1, 6);
  u32(0);
  tif += std::string("\x10\x20\x30\x40\x50\x60", 6);
  Write(lib / "a.tif", tif);
}

void SettingsSeeds() {
  {
    TIniFile ini((Dir("ini") / "a.ini").string());
    ini.WriteString("Main", "Name", "Board 1");
    ini.WriteInteger("Main", "Count", 42);
    ini.WriteFloat("Main", "Scale", 0.011);
    ini.WriteBool("Other", "On", true);
    ini.WriteDateTime("Other", "When", 45000.5);
  }
  {
    lumitra::TRegistry reg(HKEY_CURRENT_USER);
    if (reg.OpenKey("\\Software\\Lumitra\\Settings", true)) {
      reg.WriteString("Name", "Board 1");
      reg.WriteInteger("Count", 42);
      reg.WriteFloat("Scale", 0.011);
      reg.WriteBinaryData("Bytes", "\1\2\3", 3);
    }
    reg.CloseKey();
    const std::string store = lumitra::RegistryStoreFileName(HKEY_CURRENT_USER);
    if (fs::exists(store)) fs::copy_file(store, Dir("registry") / "store", fs::copy_options::overwrite_existing);
  }
  {
    lumitra::TServiceRef<TVectViewControler> vect;
    TVectViewControler::TVectViewList views;
    auto v = std::make_unique<TVectView>();
    v->VMaxX = v->ZMaxX = 2.5;
    v->VMaxY = v->ZMaxY = 1.5;
    views.push_back(std::move(v));
    vect->SaveViewHistry0(&views, (Dir("viewhistory") / "vect.vhf").string());
    lumitra::TServiceRef<TRastViewControler> rast;
    TRastViewList rviews(2);
    rast->SaveViewHistry0(&rviews, (Dir("viewhistory") / "rast.vhi").string());
  }
}

void VectorSeeds() {
  lumitra::TServiceRef<TVectManager> vm;
  TVectCam cam = MakeJob(*vm);
  lumitra::TServiceRef<TVectGerberManager> gerber;
  lumitra::TServiceRef<TVectExcellonManager> excellon;
  lumitra::TServiceRef<TVectSiebMeyerManager> sieb;
  lumitra::TServiceRef<TVectDXFManager> dxf;
  lumitra::TServiceRef<TVectDpfManager> dpf;
  lumitra::TServiceRef<TVectIPC356Manager> ipc;
  lumitra::TServiceRef<TVectTestFileManager> tester;
  lumitra::TServiceRef<TVectOdbManager> odb;
  lumitra::TServiceRef<TVectQmcFileManager> qmc;
  const fs::path g = Dir("gerber") / "job.gbr", g2 = Dir("gerber") / "layer.gbr";
  const fs::path x = Dir("excellon") / "a.drl", xa = Dir("excellon") / "a.anc";
  const fs::path sm = Dir("siebmeyer") / "a.drl";
  const fs::path dx = Dir("dxf") / "a.dxf", dp = Dir("dpf") / "a.dpf";
  const fs::path ip = Dir("ipc356") / "a.ipc", mx = Dir("tester") / "a.mxg";
  try {
    gerber->SaveGerber274X_TVectCam(g.string(), cam, 1, 0, true, nullptr);
    gerber->SaveGerber274X_TVectLayer(g2.string(), cam.CamSteps[0].StepLayers[0]);
    excellon->SaveExcellon_TVectCam(x.string(), cam, 0, 0, true, true, nullptr, efFormat2);
    excellon->SaveSynTechAnc_TVectCam(xa.string(), cam, 0, 0, true, true, nullptr, efFormat1);
    sieb->SaveSiebMeyer_TVectCam(sm.string(), cam, 0, 0, true, nullptr, smFormat5000);
    dxf->SaveDXF_TVectCam(dx.string(), cam, 0, 0, true, nullptr);
    dpf->SaveDpf_TVectCam(dp.string(), cam, 1, 0, true, nullptr);
    ipc->SaveIPC356_TVectCam(ip.string(), cam, 0, true, nullptr);
    tester->SaveTestFile_TVectCam(mx.string(), cam, 0, 0, nullptr);
    const fs::path job = Root / "_job";
    fs::create_directories(job);
    odb->SaveOdbData(job.string(), cam, true, nullptr, nullptr);
    qmc->SaveQmcFile((Dir("qmc") / "a.qmc").string(), cam, nullptr, nullptr);
    OdbJobSeed(job, "written");
    // The job's files for the single-file ODB++ targets.
    for (const auto& e : fs::recursive_directory_iterator(job)) {
      if (!e.is_regular_file()) continue;
      const std::string name = e.path().filename().string();
      const std::string flat = fs::relative(e.path(), job).string();
      std::string tag = flat;
      for (char& ch : tag)
        if (ch == '/') ch = '_';
      const char* target = name == "features"  ? "odb_features"
                           : name == "matrix"  ? "odb_matrix"
                           : name == "stephdr" || name == "profile" ? "odb_stephdr"
                           : name == "attrlist" || name == "userattr" || name == "objextinfos" ? "odb_attributes"
                           : name == "dcodes" ? "odb_wheels"
                           : flat.find("fonts/") != std::string::npos ? "odb_fonts"
                                                                       : nullptr;
      if (target) fs::copy_file(e.path(), Dir(target) / tag, fs::copy_options::overwrite_existing);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "seed writer failed: %s\n", e.what());
  }
  // The writers target picks its reader by the first byte (see writers.cpp).
  WithSelector("writers", "gerber", 0, g);
  WithSelector("writers", "dxf", 1, dx);
  WithSelector("writers", "dpf", 2, dp);
  WithSelector("writers", "excellon", 4, x);
  WithSelector("writers", "ipc", 5, ip);
  // The file-type target picks the name by the first byte (see filetype.cpp).
  WithSelector("filetype", "gerber", 0, g);
  WithSelector("filetype", "excellon", 1, x);
  WithSelector("filetype", "dxf", 2, dx);
  WithSelector("filetype", "dpf", 3, dp);
  WithSelector("filetype", "qmc", 4, Root / "qmc" / "a.qmc");
  WithSelector("filetype", "ipc", 6, ip);
  WithSelector("filetype", "mxg", 7, mx);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <seed folder> <ODB++ job folder of the test data>\n", argv[0]);
    return 2;
  }
  Root = fs::absolute(argv[1]);
  OdbJobSeed(argv[2], "testdata");
  lumitra::fuzz::Environment();
  PictureSeeds();
  SettingsSeeds();
  VectorSeeds();
  std::error_code ec;
  fs::remove_all(Root / "_job", ec);
  return 0;
}
