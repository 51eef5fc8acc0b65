// TVectQueryer as a service: while it lives it holds a reference to the
// bar-code service, whose user-defined bar ratio it sets to 3 when it is
// created, so every query that measures a bar code sees that ratio.
#include "ServiceFrame.h"
#include "VectBarCodeManager.h"
#include "VectQueryer.h"

void TVectQueryer::InitialiseInstance() {
  TServiceFrame<TVectQueryer>::InitialiseInstance();
  FBarCodeManager = TVectBarCodeManager::Create();
  FBarCodeManager->SetBarLineWRatio(bt_UserDefine, 3.0);
}

void TVectQueryer::FinaliseInstance() {
  if (FBarCodeManager) {
    FBarCodeManager = nullptr;
    TVectBarCodeManager::Release();
  }
}
