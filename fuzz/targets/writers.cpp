// A layer read from the input, written back out through every writer: a
// reader's output must never crash a writer. The input's first byte picks
// the reader (RS-274X, DXF, DPF, ODB++ features, Excellon, IPC-D-356); every
// writer then writes step 0, layer 0 of the job into a fresh folder, and the
// painter exports it as a small picture.
#include <cmath>

#include "FuzzCam.h"
#include "FuzzSupport.h"
#include "ServiceFrame.h"
#include "VectCarManager.h"
#include "VectDXFManager.h"
#include "VectDpfManager.h"
#include "VectExcellonManager.h"
#include "VectGerberManager.h"
#include "VectIpc356Manager.h"
#include "VectOdbManager.h"
#include "VectPainter.h"
#include "VectQueryer.h"
#include "VectSiebMeyerManager.h"
#include "VectSvgFileManager.h"
#include "VectTestFileManager.h"

namespace {

struct TServices {
  lumitra::TServiceRef<TVectGerberManager> Gerber;
  lumitra::TServiceRef<TVectDXFManager> Dxf;
  lumitra::TServiceRef<TVectDpfManager> Dpf;
  lumitra::TServiceRef<TVectOdbManager> Odb;
  lumitra::TServiceRef<TVectExcellonManager> Excellon;
  lumitra::TServiceRef<TVectSiebMeyerManager> Sieb;
  lumitra::TServiceRef<TVectIPC356Manager> Ipc;
  lumitra::TServiceRef<TVectSvgFileFileManager> Svg;
  lumitra::TServiceRef<TVectCarManager> Car;
  lumitra::TServiceRef<TVectTestFileManager> Tester;
  lumitra::TServiceRef<TVectPainter> Painter;
};

bool Read(TServices& s, uint8_t aReader, const std::string& fn, TVectCam& cam) {
  TVectLayer& layer = cam.CamSteps[0].StepLayers[0];
  switch (aReader % 6) {
    case 0:
      return s.Gerber->LoadGerber274X_TVectLayer(fn, layer, nullptr, ccASCII);
    case 1:
      return s.Dxf->LoadDXF_TVectLayer(fn, cam, 0, 0, uInch, nullptr, ccASCII);
    case 2:
      return s.Dpf->LoadDpf_TVectLayer(fn, cam, 0, 0, nullptr, ccASCII);
    case 3:
      return s.Odb->ReadOdbFeaturesFile(fn, "top", nullptr, layer);
    case 4: {
      int32_t m = 2, n = 4;
      TValueUnit header = uInch, xy = uInch;
      TXYDataType type = xyLeadZeroOmitted;
      TExcellonFormat format = efFormat1;
      s.Excellon->IsExcellonFile(fn, m, n, header, xy, type, format, ccASCII);
      return s.Excellon->LoadExcellon_TVectLayer(fn, layer, m, n, header, xy, type, format, nullptr, ccASCII);
    }
    default:
      return s.Ipc->LoadIPC356_TVectLayer(fn, cam, 0, uInch, false, false, nullptr, ccASCII);
  }
}

}  // namespace

static void Run(const uint8_t* aData, size_t aSize) {
  using namespace lumitra::fuzz;
  Environment();
  static TServices s;
  if (aSize == 0) return;
  const std::string fn = WriteInput(aData + 1, aSize - 1, "in.txt");
  TVectCam cam = OneLayerCam();
  if (!Read(s, aData[0], fn, cam)) return;
  const std::filesystem::path out = FreshFolder("out");
  const auto f = [&](const char* name) { return (out / name).string(); };
  try {
    s.Gerber->SaveGerber274X_TVectCam(f("a.gbr"), cam, 0, 0, true, nullptr);
    s.Gerber->SaveGerber274X_TVectLayer(f("b.gbr"), cam.CamSteps[0].StepLayers[0]);
    s.Excellon->SaveExcellon_TVectCam(f("a.drl"), cam, 0, 0, true, true, nullptr, efFormat2);
    s.Excellon->SaveSynTechAnc_TVectCam(f("a.anc"), cam, 0, 0, true, true, nullptr, efFormat1);
    s.Sieb->SaveSiebMeyer_TVectCam(f("a.sm"), cam, 0, 0, true, nullptr, smFormat5000);
    s.Dxf->SaveDXF_TVectCam(f("a.dxf"), cam, 0, 0, true, nullptr);
    s.Dpf->SaveDpf_TVectCam(f("a.dpf"), cam, 0, 0, true, nullptr);
    s.Ipc->SaveIPC356_TVectCam(f("a.ipc"), cam, 0, true, nullptr);
    s.Svg->SaveSVGFile_TVectCam(f("a.svg"), cam, 0, 0, true, nullptr);
    s.Car->SaveCarFile(f("a.car"), cam, 0, nullptr);
    s.Tester->SaveTestFile_TVectCam(f("a.mxg"), cam, 0, 0, nullptr);
    s.Odb->SaveOdbData(f("job"), cam, true, nullptr, nullptr);
  } catch (const std::ios_base::failure&) {
    // a writer's documented answer to a file it cannot write
  }
  // The painter: at most 256 pixels a side over the layer's extents.
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (TVectQueryer::GetMinMax_TVectLayer01(cam, 0, 0, x0, y0, x1, y1, nullptr)) {
    const double span = std::max(x1 - x0, y1 - y0) + 1.0;  // the painter adds half an inch each side
    const double mmPerPixel = span * 25.4 / 256.0;
    if (std::isfinite(mmPerPixel) && mmPerPixel > 0) {
      double budget = 64.0;
      s.Painter->SaveToBmp(f("a.bmp"), cam, 0, 0, mmPerPixel, nullptr, nullptr, nullptr, nullptr, pf8bit, nullptr,
                           &budget);
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
