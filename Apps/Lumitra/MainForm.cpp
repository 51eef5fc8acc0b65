#include "MainForm.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "CrsFileManager.h"
#include "Format.h"
#include "IniFiles.h"
#include "MscMessageDefine.h"
#include "PictureFormats.h"
#include "ProgramPaths.h"
#include "RastFileManager.h"
#include "SettingsFile.h"
#include "UserInteraction.h"
#include "VectGerberManager.h"
#include "VectImageProcessDlg.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectR2VManager.h"
#include "VectShapeEncoder.h"

namespace {

// The message words the form's texts are made of.
const char* const wOpen = MessageVerbs[0];
const char* const wSave = MessageVerbs[1];
const char* const wExist = MessageVerbs[34];
const char* const wOverWrite = MessageVerbs[42];
const char* const wFile = MessageNouns[0];
const char* const wImage = MessageNouns[2];
const char* const wSuccess = MessageAdjectives[4];
const char* const wFail = MessageAdjectives[5];
const char* const wAlready = MessageParticles[15];

constexpr const char* SettingsSection = "TMainForm";
constexpr const char* LastExportRootKey = "FLastExportRoot";
// Read only: the pixel limit of the picture readers (PicturePixelLimit), for
// a user whose pictures leave large regions unstored; 0 or missing keeps the
// default.
constexpr const char* PicturesSection = "Pictures";
constexpr const char* PixelLimitKey = "PixelLimit";

// The open dialog's filters, from the picture-format registry so that every
// format the program reads is offered: all of them together first, then
// each format on its own (its extensions gathered under its description),
// then every file.
std::string OpenPictureFilter() {
  std::vector<std::pair<std::string, std::string>> kinds;  // description, patterns
  std::string all;
  for (const std::string& ext : lumitra::PictureFormatExtensions()) {
    const lumitra::TPictureFormat* format = lumitra::FindPictureFormat(ext);
    if (!format || !format->Reader) continue;
    const std::string pattern = "*" + ext;
    all += (all.empty() ? "" : ";") + pattern;
    auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == format->Description; });
    if (kind == kinds.end())
      kinds.emplace_back(format->Description, pattern);
    else
      kind->second += ";" + pattern;
  }
  std::string filter = "All Raster File(" + all + ")|" + all + "|";
  for (const auto& [description, patterns] : kinds) filter += description + "(" + patterns + ")|" + patterns + "|";
  return filter + "All(*.*)|*.*";
}
constexpr const char* GerberFilter = "Gerber274X File (*.gbx)|*.gbx";
constexpr const char* GerberExtension = ".gbx";

std::string WithTrailingDelimiter(std::string aFolder) {
  if (aFolder.empty() || aFolder.back() != '/') aFolder += '/';
  return aFolder;
}

// The folder of a file name, absolute, with a trailing delimiter.
std::string ExportFolderOf(const std::string& aFileName) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(aFileName, ec);
  if (!ec) return WithTrailingDelimiter(full.parent_path().string());
  const std::size_t slash = aFileName.rfind('/');
  return slash == std::string::npos ? std::string("./") : aFileName.substr(0, slash + 1);
}

// The name with its extension replaced by aExt (added when it has none).
// Only the part after the last folder delimiter counts, so a dot in a
// folder name is never taken for an extension.
std::string ChangeFileExt(const std::string& aFileName, const std::string& aExt) {
  const std::size_t slash = aFileName.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = aFileName.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return aFileName + aExt;
  return aFileName.substr(0, dot) + aExt;
}

}  // namespace

TMainForm::TMainForm(QWidget* aParent) : QWidget(aParent) {
  CreateControls();
  FormCreate();
}

TMainForm::~TMainForm() { FormDestroy(); }

void TMainForm::CreateControls() {
  setWindowTitle(QStringLiteral("Lumitra"));
  QFont formFont(QStringLiteral("Tahoma"));
  formFont.setPixelSize(11);
  setFont(formFont);
  resize(447, 136);

  Label1 = new QLabel(QStringLiteral("Image File"), this);
  Label1->setGeometry(8, 27, 74, 13);

  edFn = new QLineEdit(this);
  edFn->setGeometry(88, 24, 306, 21);

  sbLoad = new QToolButton(this);
  sbLoad->setText(QStringLiteral("..."));
  sbLoad->setGeometry(400, 24, 23, 22);
  connect(sbLoad, &QToolButton::clicked, this, [this] { sbLoadClick(); });

  edFn->setFocus();
}

void TMainForm::FormCreate() {
  ApplyDefaults();
  LoadSettings();
}

void TMainForm::FormDestroy() {
  SaveSettings();
  ResetCam();
}

void TMainForm::ApplyDefaults() {
  FVectCam = TVectCam{};
  FActStep = 0;
  FActLayer = 0;
  FActHomeMinMax = TFRect{};
  FShowChildSteps = false;
  FLastExportRoot = WithTrailingDelimiter(lumitra::ProgramFolder());
  FDataUnit = uInch;
  FDisplayUnit = uInch;
  FInputBmpMmPerPxl = 0.011;
}

void TMainForm::LoadSettings() {
  const std::string fn = lumitra::SettingsFileName();
  if (!FCrsFileManager->CrsFileExists(fn)) return;
  TIniFile ini(fn);
  FLastExportRoot = WithTrailingDelimiter(ini.ReadString(SettingsSection, LastExportRootKey, FLastExportRoot));
  lumitra::SetPicturePixelLimit(ini.ReadInteger(PicturesSection, PixelLimitKey, 0));
}

void TMainForm::SaveSettings() {
  try {
    TIniFile ini(lumitra::SettingsFileName());
    ini.WriteString(SettingsSection, LastExportRootKey, FLastExportRoot);
    ini.UpdateFile();
  } catch (...) {
    // Runs on the way out of the program: a settings file that cannot be
    // written must not stop the shut-down.
  }
}

void TMainForm::ResetCam() {
  TVectManager::Release_TVectCam(FVectCam);
  FVectCam.CamName = "QuillmarkCam";
}

void TMainForm::SetImageProcessDialogExec(TImageProcessDialogExec aExec) { FImageProcessDialogExec = std::move(aExec); }

void TMainForm::sbLoadClick() {
  std::string fn;
  if (!lumitra::UserInteraction().SelectOpenFile(lumitra::Format("%s %s %s", wOpen, wImage, wFile), OpenPictureFilter(),
                                                 "", fn))
    return;
  edFn->setText(QString::fromStdString(fn));
  // A handler is where a failure of the road meets the user: it is shown,
  // as the message loop of the platform does with an error nobody caught.
  try {
    Lumitra(fn);
  } catch (const std::bad_alloc&) {
    lumitra::UserInteraction().ShowMessage("Out of memory");
  } catch (const std::exception& e) {
    lumitra::UserInteraction().ShowMessage(e.what());
  }
}

void TMainForm::Lumitra(const std::string& bmpfn) {
  if (!FCrsFileManager->CrsFileExists(bmpfn)) return;
  ResetCam();
  if (ImportRaster(bmpfn, false, nullptr)) SaveGerberDialog(true);
}

bool TMainForm::SaveGerberDialog(bool blWholeCam) {
  if (TVectQueryer::IsEmpty_TVectLayer02(FVectCam, FActStep, FActLayer, false) &&
      !TVectQueryer::HasChildStep(FVectCam, FActStep))
    return false;

  std::string initialFolder;
  if (FCrsFileManager->CrsDirectoryExists(FLastExportRoot)) initialFolder = FLastExportRoot;
  std::string chosen;
  if (!lumitra::UserInteraction().SelectSaveFile(lumitra::Format("%s Gerber274X %s", wSave, wFile), GerberFilter,
                                                 initialFolder, chosen))
    return false;
  repaint();

  // The file is always a ".gbx" file, whatever the user typed. The dialog
  // asked before handing out the name it returned; a name that the forced
  // extension turns into that of another existing file is asked about here.
  const std::string fn = ChangeFileExt(chosen, GerberExtension);
  if (fn != chosen && FCrsFileManager->CrsFileExists(fn) &&
      !lumitra::UserInteraction().Confirm(lumitra::Format("[ %s ] %s %s, %s?",
                                                          FCrsFileManager->CrsExtractFileName(fn).c_str(), wAlready,
                                                          wExist, wOverWrite)))
    return false;

  if (SaveGerber(fn, FActStep, FActLayer, blWholeCam)) {
    lumitra::UserInteraction().ShowMessage(
        lumitra::Format("[ %s ] %s %s.", FCrsFileManager->CrsExtractFileName(fn).c_str(), wSave, wSuccess));
    return true;
  }
  lumitra::UserInteraction().ShowMessage(lumitra::Format("%s %s %s", wFile, wSave, wFail));
  return false;
}

bool TMainForm::SaveGerber(const std::string& fn, int32_t aStep, int32_t aLyr, bool blWholeCam) {
  if (TVectQueryer::IsEmpty_TVectLayer02(FVectCam, aStep, aLyr, false) &&
      !TVectQueryer::HasChildStep(FVectCam, FActStep))
    return false;
  repaint();

  // The Gerber service writes through its job writer only: the single layer
  // (blWholeCam false) is that layer of the form's step, without the child
  // steps.
  const bool written =
      blWholeCam ? FVectGerberManager->SaveGerber274X_TVectCam(fn, FVectCam, aStep, aLyr, FShowChildSteps, nullptr)
                 : FVectGerberManager->SaveGerber274X_TVectCam(fn, FVectCam, FActStep, aLyr, false, nullptr);
  FLastExportRoot = ExportFolderOf(fn);
  return written;
}
