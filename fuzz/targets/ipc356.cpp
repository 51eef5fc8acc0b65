// IPC-D-356 net lists, with the adjacency records.
#include "FuzzCam.h"
#include "FuzzSupport.h"
#include "ServiceFrame.h"
#include "VectIpc356Manager.h"

static void Run(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Environment();
  // Static: one service for the whole run.
  static lumitra::TServiceRef<TVectIPC356Manager> ipc;
  const std::string fn = lumitra::fuzz::WriteInput(aData, aSize, "in.ipc");
  TVectCam cam = lumitra::fuzz::OneLayerCam();
  TAdjacencyNetsList adjacency;
  // The adjacency list is given by address rather than nullptr, as the writers target passes, so
  // the adjacency records are taken in as well.
  ipc->LoadIPC356_TVectLayer(fn, cam, 0, uInch, false, false, &adjacency, ccASCII);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
