#include "MscLanguageTranslater.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "CrsFileManager.h"
#include "FileUtil.h"
#include "Format.h"
#include "ProgramPaths.h"
#include "ScopeRestore.h"
#include "SettingsFile.h"
#include "UserInteraction.h"
#include "WinFileManager.h"

using lumitra::TComponent;
using lumitra::TComponentKind;
using lumitra::TForm;
using lumitra::TMenuItem;
using lumitra::TPopupMenu;

namespace {

constexpr const char* kSection = "TMscLanguageTranslater";
constexpr const char* kDefaultFileName = "English.Default";
constexpr const char* kChineseFileName = "Traditional Chinese.lang";
const std::string kMenuPad(9, ' ');

std::optional<bool>& DevelopmentModeOverride() {
  static std::optional<bool> mode;
  return mode;
}

using lumitra::DirectoryExists;
using lumitra::ExtractFileExt;
using lumitra::ExtractFileName;
using lumitra::ExtractFilePath;
using lumitra::FileExists;

std::string WithoutExt(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool IsLanguageExt(const std::string& fn) {
  const std::string ext = ExtractFileExt(fn);
  return lumitra::SameTextAscii(ext, ".lang") || lumitra::SameTextAscii(ext, ".default");
}

bool ContainsText(const std::vector<std::string>& list, const std::string& s) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& e) { return lumitra::SameTextAscii(e, s); });
}

bool IsHintListClass(const std::string& className) {
  return lumitra::SameTextAscii(className, "TListBox") || lumitra::SameTextAscii(className, "TCheckListBox") ||
         lumitra::SameTextAscii(className, "TTreeView");
}

// Splits text into lines ended by CR LF, LF or CR; a last line without an
// end counts as a line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// The OEM code page the platform this design came from chooses for the
// user's language (437 when the locale names none).
int SystemOemCodePage() {
  std::string locale;
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      locale = v;
      break;
    }
  }
  const std::string lang = locale.substr(0, locale.find_first_of("_.@"));
  const std::string region =
      locale.size() > lang.size() + 1 && locale[lang.size()] == '_' ? locale.substr(lang.size() + 1, 2) : std::string();
  struct TLang {
    const char* Lang;
    int CodePage;
  };
  static const TLang kTable[] = {
      {"ru", 866}, {"uk", 866}, {"be", 866}, {"bg", 866}, {"el", 737}, {"lt", 775}, {"lv", 775}, {"et", 775},
      {"cs", 852}, {"pl", 852}, {"hu", 852}, {"sk", 852}, {"sl", 852}, {"hr", 852}, {"ro", 852}, {"sq", 852},
      {"tr", 857}, {"he", 862}, {"ar", 720}, {"th", 874}, {"ja", 932}, {"ko", 949}, {"de", 850}, {"fr", 850},
      {"es", 850}, {"it", 850}, {"nl", 850}, {"da", 850}, {"sv", 850}, {"nb", 850}, {"nn", 850}, {"fi", 850},
      {"pt", 850}, {"is", 850}, {"ca", 850}, {"eu", 850}, {"gl", 850},
  };
  if (lang == "zh") return (region == "TW" || region == "HK" || region == "MO") ? 950 : 936;
  if (lang == "en") return region == "US" || region.empty() ? 437 : 850;
  for (const TLang& t : kTable)
    if (lang == t.Lang) return t.CodePage;
  return 437;
}

}  // namespace

// ---- life cycle ----------------------------------------------------------------

void TMscLanguageTranslater::InitialiseInstance() {
  TServiceFrame::InitialiseInstance();  // registers the unit
  // The record and the folders need the Windows file service until the
  // last release, whatever the start-up order of the caller.
  TWinFileManager::Create();
  FHoldsWinFileManager = true;
  FIncItemNum = 0;
  FProjectName = lumitra::ProgramFileName();
  mApplicationName = lumitra::ProgramName();
  mApplicationPath = lumitra::ProgramFolder();
  FAddLanguageToMainMenu = true;
  FDefaultEngFile = LanguagesFolder() + kDefaultFileName;
  FActLangFile = FLastLangFile = FDefaultEngFile;
  FLastUnitFilePath = mApplicationPath;
  FAddToComponentNames = false;
}

void TMscLanguageTranslater::LoadIniFile() {
  try {
    const std::string settings = lumitra::SettingsFileName();
    if (!FileExists(settings)) return;
    TIniFile ini(settings);
    FLastLangFile = ini.ReadString(kSection, "FLastLangFile", FLastLangFile);
    if (!FileExists(FLastLangFile)) FLastLangFile = LanguagesFolder() + kDefaultFileName;
    FLastUnitFilePath = ini.ReadString(kSection, "FLastUnitFilePath", FLastUnitFilePath);
  } catch (...) {
    // Settings that cannot be read leave the defaults.
  }
}

void TMscLanguageTranslater::SaveIniFile() {
  // The program's record is written once per run, here at the last release.
  try {
    if (TWinFileManager* wfm = TWinFileManager::Instance()) {
      const std::string exe = lumitra::ProgramFileName();
      wfm->WriteRegExeInfo(exe, wfm->GetTRegExeInfo(exe));
    }
  } catch (...) {
    // A registry that cannot be written must not stop the shut-down.
  }
  try {
    TIniFile ini(lumitra::SettingsFileName());
    ini.WriteString(kSection, "FLastLangFile", FLastLangFile);
    ini.WriteString(kSection, "FLastUnitFilePath", FLastUnitFilePath);
    ini.UpdateFile();
  } catch (...) {
  }
}

void TMscLanguageTranslater::FinaliseInstance() {
  FActIniFile.reset();
  FLanguages.clear();
  FTranslateFunctions.clear();
  FComponentNames.clear();
  if (FHoldsWinFileManager) TWinFileManager::Release();
  FHoldsWinFileManager = false;
}

bool TMscLanguageTranslater::DevelopmentMode() const {
  if (DevelopmentModeOverride()) return *DevelopmentModeOverride();
  // A debugger shows as the tracer of this process.
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("TracerPid:", 0) == 0) return std::atol(line.c_str() + 10) != 0;
  return false;
}

void TMscLanguageTranslater::SetDevelopmentModeOverride(std::optional<bool> mode) { DevelopmentModeOverride() = mode; }

std::string TMscLanguageTranslater::LanguagesFolder() {
  TWinFileManager* wfm = TWinFileManager::Instance();
  if (wfm && wfm->ApplicationRootWritable()) {
    const std::string folder = lumitra::ProgramFolder() + "Languages/";
    if (!DirectoryExists(folder)) ::mkdir(folder.c_str(), 0777);
    return folder;
  }
  const std::string root = wfm ? wfm->GetUserAppRoot() : lumitra::UserConfigRoot() + "/" + lumitra::ProgramName() + "/";
  const std::string folder = root + "Languages/";
  if (wfm)
    wfm->CreateDirEx(folder);
  else
    ::mkdir(folder.c_str(), 0777);
  return folder;
}

// ---- small helpers -----------------------------------------------------------------

std::string TMscLanguageTranslater::TrimRightBlanks(const std::string& s) {
  const size_t last = s.find_last_not_of(' ');
  if (last == std::string::npos) return s;  // empty, or blanks only
  return s.substr(0, last + 1);
}

std::string TMscLanguageTranslater::CodePageName(int codePage) {
  struct TName {
    int CodePage;
    const char* Name;
  };
  static const TName kNames[] = {
      {437, "MS-DOS United States"},
      {708, "Arabic (ASMO 708)"},
      {709, "Arabic (ASMO 449+, BCON V4)"},
      {710, "Arabic (Transparent Arabic)"},
      {720, "Arabic (Transparent ASMO)"},
      {737, "Greek (formerly 437G)"},
      {775, "Baltic"},
      {850, "MS-DOS Multilingual (Latin I)"},
      {852, "MS-DOS Slavic (Latin II)"},
      {855, "IBM Cyrillic (primarily Russian)"},
      {857, "IBM Turkish"},
      {860, "MS-DOS Portuguese"},
      {861, "MS-DOS Icelandic"},
      {862, "Hebrew"},
      {863, "MS-DOS Canadian-French"},
      {864, "Arabic"},
      {865, "MS-DOS Nordic"},
      {866, "MS-DOS Russian (former USSR)"},
      {869, "IBM Modern Greek"},
      {874, "Thai"},
      {932, "Japan"},
      {936, "Chinese (PRC, Singapore)"},
      {949, "Korean"},
      {950, "Chinese (Taiwan, Hong Kong)"},
      {1361, "Korean (Johab)"},
  };
  for (const TName& n : kNames)
    if (n.CodePage == codePage) return n.Name;
  return lumitra::Format("Code Page= %d", codePage);
}

std::string TMscLanguageTranslater::GetSystemCodePage(int&) { return CodePageName(SystemOemCodePage()); }

bool TMscLanguageTranslater::GetLanguageFiles(const std::string& langRoot, std::vector<std::string>& LanguageFiles) {
  if (!DirectoryExists(langRoot)) return false;
  LanguageFiles.clear();
  TWinFileManager* wfm = TWinFileManager::Instance();
  if (!wfm) return false;
  std::vector<std::string> files;
  wfm->GetFilesInDirectory(langRoot, files);
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    return lumitra::UpperCaseAscii(a) < lumitra::UpperCaseAscii(b);
  });
  for (const auto& fn : files) {
    if (!IsLanguageExt(fn)) continue;
    if (fn.find(".bak") != std::string::npos || fn.find("Bkup@") != std::string::npos) continue;
    LanguageFiles.push_back(fn);
  }
  return !LanguageFiles.empty();
}

bool TMscLanguageTranslater::GetLanguageFiles(std::vector<std::string>& LanguageFiles) {
  return GetLanguageFiles(LanguagesFolder(), LanguageFiles);
}

void TMscLanguageTranslater::AddTranslateFunction(TTranslateFunction pFunction) {
  FTranslateFunctions.push_back(std::move(pFunction));
}

// ---- switching --------------------------------------------------------------------

std::string TMscLanguageTranslater::ReadKey(const std::string& key, const std::string& current) const {
  return FActIniFile ? FActIniFile->ReadString(FActSectionName, key, current) : current;
}

void TMscLanguageTranslater::SwitchLanguage(TForm* aForm, const std::string& langFile) {
  if (!aForm || !FileExists(langFile)) return;
  FActLangFile = FLastLangFile = langFile;
  FActIniFile = std::make_unique<TIniFile>(langFile);
  const bool wasEnabled = aForm->Enabled;
  aForm->Enabled = false;
  // The file is closed and the form given back on every way out.
  const lumitra::TScopeExit restore([this, aForm, wasEnabled] {
    FActIniFile.reset();
    aForm->Enabled = wasEnabled;
  });
  FActFormClassName = aForm->Name;
  FActSectionName = aForm->ClassName();
  if (!aForm->IsMainForm) aForm->Caption = ReadKey("FormCaption", aForm->Caption);
  TranslateComponentTexts(aForm);
  for (const auto& f : FTranslateFunctions)
    if (f) f(this);
}

void TMscLanguageTranslater::TranslateMenuItem(TMenuItem* item) {
  if (item->Name.empty()) return;  // its sub-items are not visited either
  std::string caption = TrimRightBlanks(ReadKey(item->Name, item->Caption));
  if (caption != "-") caption += kMenuPad;
  item->Caption = caption;
  for (int i = 0; i < item->Count(); ++i) TranslateMenuItem(item->Items(i));
}

void TMscLanguageTranslater::TranslateComponentTexts(TComponent* c) {
  for (int i = 0; i < c->ComponentCount(); ++i) TranslateComponentTexts(c->Components(i));
  switch (c->Kind()) {
    case TComponentKind::ckMainMenu: {
      TMenuItem* root = static_cast<lumitra::TMenu*>(c)->Items();
      for (int i = 0; i < root->Count(); ++i) TranslateMenuItem(root->Items(i));
      break;
    }
    case TComponentKind::ckMenuItem:
      TranslateMenuItem(static_cast<TMenuItem*>(c));
      break;
    case TComponentKind::ckLabel:
      if (!c->Caption.empty() && !c->Name.empty()) c->Caption = ReadKey(c->Name, c->Caption);
      break;
    case TComponentKind::ckButton:
    case TComponentKind::ckSpeedButton:
      if (!c->Name.empty()) {
        c->Caption = ReadKey(c->Name, c->Caption);
        c->Hint = ReadKey(c->Name + "Hint", c->Hint);
      }
      break;
    case TComponentKind::ckPanel:
      if (!c->Name.empty()) {
        c->Caption = ReadKey(c->Name, c->Caption);
        for (int i = 0; i < c->ComponentCount(); ++i) TranslateComponentTexts(c->Components(i));
      }
      break;
    case TComponentKind::ckComponent:
    case TComponentKind::ckForm:
    case TComponentKind::ckPopupMenu:
    case TComponentKind::ckControl:
      if (IsHintListClass(c->ClassName()) && !c->Name.empty()) c->Hint = ReadKey(c->Name + "Hint", c->Hint);
      break;
  }
}

// ---- scanning -----------------------------------------------------------------------

void TMscLanguageTranslater::WriteKey(const std::string& key, const std::string& value) {
  if (FAddToComponentNames) {
    FComponentNames.push_back(key);
    return;
  }
  if (FActIniFile) FActIniFile->WriteString(FActSectionName, key, TrimRightBlanks(value));
}

void TMscLanguageTranslater::ScanMenuItem(TMenuItem* item) {
  if (!item->Name.empty() && !item->Caption.empty() && item->Caption != "-")
    WriteKey(item->Name, TrimRightBlanks(item->Caption));
  for (int i = 0; i < item->Count(); ++i) ScanMenuItem(item->Items(i));
}

void TMscLanguageTranslater::ScanComponentTexts(TComponent* c) {
  if (!FActIniFile) return;
  for (int i = 0; i < c->ComponentCount(); ++i) ScanComponentTexts(c->Components(i));
  const bool named = !c->Name.empty();
  switch (c->Kind()) {
    case TComponentKind::ckMainMenu: {
      TMenuItem* root = static_cast<lumitra::TMenu*>(c)->Items();
      for (int i = 0; i < root->Count(); ++i) ScanMenuItem(root->Items(i));
      break;
    }
    case TComponentKind::ckMenuItem:
      ScanMenuItem(static_cast<TMenuItem*>(c));
      break;
    case TComponentKind::ckLabel:
      if (named && !c->Caption.empty()) WriteKey(c->Name, c->Caption);
      break;
    case TComponentKind::ckButton:
      if (named && !c->Caption.empty()) WriteKey(c->Name, c->Caption);
      if (named && !c->Hint.empty()) WriteKey(c->Name + "Hint", c->Hint);
      break;
    case TComponentKind::ckSpeedButton:
      if (named) WriteKey(c->Name, c->Caption);
      if (named && !c->Hint.empty()) WriteKey(c->Name + "Hint", c->Hint);
      break;
    case TComponentKind::ckPanel:
      if (named && !c->Caption.empty()) WriteKey(c->Name, c->Caption);
      if (named)
        for (int i = 0; i < c->ComponentCount(); ++i) ScanComponentTexts(c->Components(i));
      break;
    case TComponentKind::ckComponent:
    case TComponentKind::ckForm:
    case TComponentKind::ckPopupMenu:
    case TComponentKind::ckControl:
      if (IsHintListClass(c->ClassName()) && named && !c->Hint.empty()) WriteKey(c->Name + "Hint", c->Hint);
      break;
  }
}

void TMscLanguageTranslater::CollectComponentNames(TForm* aForm) {
  FComponentNames.clear();
  FAddToComponentNames = true;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FAddToComponentNames};
  ScanComponentTexts(aForm);
}

void TMscLanguageTranslater::PurgeStaleKeys(TForm* aForm) {
  CollectComponentNames(aForm);
  for (const auto& key : FActIniFile->ReadSection(FActSectionName))
    if (!ContainsText(FComponentNames, key)) FActIniFile->DeleteKey(FActSectionName, key);
}

void TMscLanguageTranslater::ScanAndSaveFormComponentsText(TForm* aForm, bool aAddToMainMenu) {
  if (aAddToMainMenu || DevelopmentMode()) AddLanguageMenuItem(aForm);
  ScanAndSaveFormComponentsText_Common(aForm);
}

void TMscLanguageTranslater::ScanAndSaveFormComponentsText00(TForm* aForm, TPopupMenu* aHostMenu) {
  AddLanguageMenuItem_TPopUpMenu(aHostMenu);
  ScanAndSaveFormComponentsText_Common(aForm);
}

void TMscLanguageTranslater::ScanAndSaveFormComponentsText01(TForm* aForm, TMenuItem* aHostMenuItem) {
  AddLanguageMenuItem_TMenuItem(aHostMenuItem);
  ScanAndSaveFormComponentsText_Common(aForm);
}

void TMscLanguageTranslater::ScanAndSaveFormComponentsText_Common(TForm* aForm) {
  if (!aForm) return;
  TWinFileManager* wfm = TWinFileManager::Instance();
  if (DevelopmentMode() && wfm) {
    wfm->SetFileAttrs(FDefaultEngFile, faNotReadOnly);
    FActIniFile = std::make_unique<TIniFile>(FDefaultEngFile);
    struct TClose {
      TMscLanguageTranslater* Self;
      TWinFileManager* Wfm;
      ~TClose() {
        if (Self->FActIniFile) Self->FActIniFile->UpdateFile();
        Self->FActIniFile.reset();
        Wfm->SetFileAttrs(Self->FDefaultEngFile, faReadOnly);
      }
    } close{this, wfm};
    FActIniFile->WriteString("Application", "ExeName", mApplicationName);
    FActFormClassName = aForm->Name;
    FActSectionName = aForm->ClassName();
    PurgeStaleKeys(aForm);
    WriteKey("FormCaption", aForm->Caption);
    ScanComponentTexts(aForm);
    // Written out before the copy, so the copy holds what was just scanned.
    FActIniFile->UpdateFile();
    const std::string chinese = ExtractFilePath(FDefaultEngFile) + kChineseFileName;
    if (!FileExists(chinese)) wfm->CopyFile_API(FDefaultEngFile, chinese);
  }
  if (wfm && wfm->NewerThanRegisteredVersion(lumitra::ProgramFileName())) FLastLangFile = FDefaultEngFile;
  SwitchLanguage(aForm, FLastLangFile);
}

// ---- menus --------------------------------------------------------------------------

void TMscLanguageTranslater::AddLanguageItems(TComponent* owner, TMenuItem* host, bool developerEntries) {
  int n = 0;
  for (size_t i = 0; i < FLanguages.size(); ++i) {
    const std::string& fn = FLanguages[i];
    if (!IsLanguageExt(fn)) continue;
    std::string base = ExtractFileName(fn);
    base.erase(std::remove_if(base.begin(), base.end(), [](char ch) { return ch == '.' || ch == ' '; }), base.end());
    TMenuItem* item = owner->Add<TMenuItem>();
    item->Name = lumitra::Format("%s_%d", base.c_str(), FIncItemNum);
    item->Tag = static_cast<int>(i);
    item->Caption = WithoutExt(ExtractFileName(fn));
    item->OnClick = [this](TMenuItem* s) { LanguageMenuItemClick(s); };
    host->AddItem(item);
    ++FIncItemNum;
    ++n;
  }
  if (!developerEntries) return;
  auto add = [&](const std::string& name, const char* caption, int tag, std::function<void(TMenuItem*)> onClick) {
    TMenuItem* item = owner->Add<TMenuItem>();
    item->Name = name;
    item->Caption = caption;
    item->Tag = tag;
    item->OnClick = std::move(onClick);
    host->AddItem(item);
    ++FIncItemNum;
  };
  add(lumitra::Format("TovLanguage%d_%d", n, FIncItemNum), "-", n, nullptr);
  add(lumitra::Format("UpdateLang_%d", FIncItemNum), "Update Language", n + 1,
      [this](TMenuItem* s) { UpdateLanguageMenuClick(s); });
  add(lumitra::Format("TranslateLang_%d", FIncItemNum), "Translate Language", n + 2,
      [this](TMenuItem* s) { TranslateLanguageMenuClick(s); });
  add(lumitra::Format("TovLanguage%d_%d", n + 3, FIncItemNum), "-", n + 3, nullptr);
  add(lumitra::Format("GetSystemPageCode_%d", FIncItemNum), "Get Current Language", n + 4,
      [this](TMenuItem* s) { ShowCodePageMenuClick(s); });
  add(lumitra::Format("DeleteEnglishDefault_%d", FIncItemNum), "Delete Default English Language File", n + 5,
      [this](TMenuItem* s) { DeleteDefaultFileMenuClick(s); });
}

void TMscLanguageTranslater::AddLanguageMenuItem(TForm* aForm) {
  GetLanguageFiles(FLanguages);
  if (!aForm || !aForm->Menu) return;
  lumitra::TMainMenu* menu = aForm->Menu;
  TMenuItem* top = menu->Add<TMenuItem>();
  top->AutoHotkeys = false;
  top->Name = lumitra::Format("TovLanguage_%d", 0);
  top->Tag = 0;
  top->Caption = "Languages";
  menu->Items()->AddItem(top);
  AddLanguageItems(top, top, false);
}

void TMscLanguageTranslater::AddLanguageMenuItem_TMenuItem(TMenuItem* aHostMenuItem) {
  GetLanguageFiles(FLanguages);
  if (!aHostMenuItem) return;
  AddLanguageItems(aHostMenuItem, aHostMenuItem, DevelopmentMode());
}

void TMscLanguageTranslater::AddLanguageMenuItem_TPopUpMenu(TPopupMenu* aHostMenu) {
  GetLanguageFiles(FLanguages);
  if (!aHostMenu) return;
  AddLanguageItems(aHostMenu, aHostMenu->Items(), DevelopmentMode());
}

TForm* TMscLanguageTranslater::FindMenuOwnerForm(TMenuItem* item) const {
  if (!item) return nullptr;
  while (item->Parent()) item = item->Parent();
  // The root item belongs to its menu, the menu to its form.
  TComponent* menu = item->Owner();
  TComponent* form = menu ? menu->Owner() : nullptr;
  return form && form->Kind() == TComponentKind::ckForm ? static_cast<TForm*>(form) : nullptr;
}

void TMscLanguageTranslater::LanguageMenuItemClick(TMenuItem* Sender) {
  TForm* form = FindMenuOwnerForm(Sender);
  if (!form || Sender->Tag < 0 || static_cast<size_t>(Sender->Tag) >= FLanguages.size()) return;
  const std::string file = FLanguages[static_cast<size_t>(Sender->Tag)];
  if (OnLanguageSwitch) OnLanguageSwitch(this, file);
  const bool wasEnabled = form->Enabled;
  form->Enabled = false;
  const lumitra::TScopeExit restore([form, wasEnabled] { form->Enabled = wasEnabled; });
  SwitchLanguage(form, file);
}

void TMscLanguageTranslater::UpdateLanguageMenuClick(TMenuItem*) {
  std::string fn;
  if (!lumitra::UserInteraction().SelectOpenFile("Open Non-Default Language File", "Non-Default Language File|*.lang",
                                                 LanguagesFolder(), fn))
    return;
  int updated = 0;
  UpdateLanguageFile(FDefaultEngFile, fn, updated);
  if (!FileExists(fn)) return;
  if (lumitra::UserInteraction().Confirm(lumitra::Format("%d were Added into %s. View File?", updated, fn.c_str()))) {
    lumitra::TServiceRef<TCrsFileManager> crs;
    crs->CrsOpenFile(fn, true);
  }
}

void TMscLanguageTranslater::TranslateLanguageMenuClick(TMenuItem*) {
  std::string dictionary;
  if (!lumitra::UserInteraction().SelectOpenFile("Open Translation DataBase File", "DataBase File|*.DTB",
                                                 FLastUnitFilePath, dictionary))
    return;
  FLastUnitFilePath = ExtractFilePath(dictionary);
  std::string langFile = kChineseFileName;
  if (!lumitra::UserInteraction().SelectOpenFile(
          "Open Non-Default Language File", "Non-Default Language File(*.lang)|*.lang", LanguagesFolder(), langFile))
    return;
  int translated = 0;
  TranslageLanguageFile(dictionary, langFile, translated);
  if (!FileExists(langFile)) return;
  if (lumitra::UserInteraction().Confirm(
          lumitra::Format("%s was trnslated, %d Translated. View File?", langFile.c_str(), translated))) {
    lumitra::TServiceRef<TCrsFileManager> crs;
    crs->CrsOpenFile(langFile, true);
  }
}

void TMscLanguageTranslater::ShowCodePageMenuClick(TMenuItem*) {
  int code = 0;
  lumitra::UserInteraction().ShowMessage(GetSystemCodePage(code));
}

void TMscLanguageTranslater::DeleteDefaultFileMenuClick(TMenuItem*) {}

// ---- language file maintenance -----------------------------------------------------

void TMscLanguageTranslater::UpdateLanguageFile(const std::string& newFile, const std::string& oldFile,
                                                int& UpdatedNum) {
  UpdatedNum = 0;
  if (!FileExists(newFile) || !FileExists(oldFile)) return;
  TWinFileManager* wfm = TWinFileManager::Instance();
  if (!wfm) return;
  wfm->SetFileAttrs(newFile, faNotReadOnly);
  wfm->SetFileAttrs(oldFile, faNotReadOnly);
  {
    TIniFile newIni(newFile), oldIni(oldFile);
    // A key counts in the new file when it has a value.
    auto keysWithValues = [&](const std::string& section) {
      std::vector<std::pair<std::string, std::string>> keys;
      for (const auto& k : newIni.ReadSection(section)) {
        std::string v = newIni.ReadString(section, k, std::string());
        if (!v.empty()) keys.emplace_back(k, std::move(v));
      }
      return keys;
    };
    for (const auto& section : oldIni.ReadSections()) {
      if (!newIni.SectionExists(section)) {
        oldIni.EraseSection(section);
        continue;
      }
      const auto newKeys = keysWithValues(section);
      const std::vector<std::string> oldKeys = oldIni.ReadSection(section);
      for (const auto& k : oldKeys) {
        const bool inNew = std::any_of(newKeys.begin(), newKeys.end(),
                                       [&](const auto& kv) { return lumitra::SameTextAscii(kv.first, k); });
        if (!inNew) oldIni.DeleteKey(section, k);
      }
      for (const auto& [k, v] : newKeys)
        if (!ContainsText(oldKeys, k) && oldIni.WriteString(section, k, v)) ++UpdatedNum;
    }
    for (const auto& section : newIni.ReadSections()) {
      if (oldIni.SectionExists(section)) continue;
      for (const auto& [k, v] : keysWithValues(section))
        if (oldIni.WriteString(section, k, v)) ++UpdatedNum;
    }
    oldIni.UpdateFile();
    newIni.UpdateFile();
  }
  wfm->SetFileAttrs(newFile, faReadOnly);
  wfm->SetFileAttrs(oldFile, faReadOnly);
}

void TMscLanguageTranslater::TranslageLanguageFile(const std::string& DataBaseFile, const std::string& LangFile,
                                                   int& TranslatedNum) {
  TranslatedNum = 0;
  if (!FileExists(DataBaseFile) || !FileExists(LangFile)) return;
  TWinFileManager* wfm = TWinFileManager::Instance();
  if (!wfm) return;
  std::string stamp = lumitra::DateTimeToText(lumitra::Now());
  std::replace_if(
      stamp.begin(), stamp.end(), [](char ch) { return ch == '/' || ch == ' ' || ch == ':'; }, '_');
  std::string backup = LangFile + "Bkup@" + stamp;
  // Two translations within one second keep both backups.
  for (int i = 2; FileExists(backup); ++i) backup = LangFile + "Bkup@" + stamp + lumitra::Format("_%d", i);
  if (!wfm->CopyFile_API(LangFile, backup)) return;
  wfm->SetFileAttrs(LangFile, faNotReadOnly);

  TIniFile dictionary(DataBaseFile);
  std::string text;
  if (!lumitra::ReadWholeFile(backup, text)) return;
  std::string out;
  for (const std::string& line : SplitLines(text)) {
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '[' || eq == std::string::npos) {
      out += line + "\r\n";
      continue;
    }
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    std::string translated;
    size_t start = 0;
    for (;;) {
      const size_t blank = value.find(' ', start);
      const std::string word = value.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
      if (!word.empty())
        translated +=
            dictionary.ValueExists("Translation", word) ? dictionary.ReadString("Translation", word, word) : word;
      if (blank == std::string::npos) break;
      start = blank + 1;
    }
    if (!translated.empty()) {
      out += lumitra::Format("%s=%s", key.c_str(), translated.c_str()) + "\r\n";
      ++TranslatedNum;
    } else {
      out += line + "\r\n";
    }
  }
  std::ofstream(LangFile, std::ios::binary | std::ios::trunc) << out;
}
