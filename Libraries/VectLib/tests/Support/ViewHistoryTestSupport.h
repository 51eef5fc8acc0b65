/*
 * Gives the view-history tests a user-interaction service and a temporary folder. Constructing
 * TScriptedHistoryUser installs it as the current service, and destroying it clears the service
 * again. The open and save dialogs both go through Answer, which records the title and filter and
 * answers with DialogAnswer. TViewHistoryTempDir makes a unique folder under the system temporary
 * path and removes it, with everything in it, on destruction.
 */
#pragma once
// A scripted user for the view-history tests: records the messages shown and
// answers the file dialogs with a prepared name.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "UserInteraction.h"

class TScriptedHistoryUser : public lumitra::IUserInteraction {
 public:
  TScriptedHistoryUser() { lumitra::SetUserInteraction(this); }
  // This sets the service to null rather than restoring an earlier one, so nesting two scripted
  // users leaves none installed after the inner one goes.
  ~TScriptedHistoryUser() override { lumitra::SetUserInteraction(nullptr); }
  TScriptedHistoryUser(const TScriptedHistoryUser&) = delete;
  TScriptedHistoryUser& operator=(const TScriptedHistoryUser&) = delete;

  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool Confirm(const std::string&) override { return false; }
  bool InputBox(const std::string&, const std::string&, std::string&) override { return false; }
  bool SelectDirectory(std::string&) override { return false; }
  bool SelectOpenFile(const std::string& title, const std::string& filter, const std::string&,
                      std::string& fileName) override {
    return Answer(title, filter, fileName);
  }
  bool SelectSaveFile(const std::string& title, const std::string& filter, const std::string&,
                      std::string& fileName) override {
    return Answer(title, filter, fileName);
  }
  // This counts up on true and down on false, so zero after a run means every busy cursor that was
  // set was also reset.
  void SetBusyCursor(bool busy) override { BusyDepth += busy ? 1 : -1; }
  bool EscapePressed() override { return false; }

  std::vector<std::string> Messages;
  std::string DialogAnswer;  // empty: the dialog is cancelled
  std::string LastTitle, LastFilter;
  int BusyDepth = 0;

 private:
  bool Answer(const std::string& title, const std::string& filter, std::string& fileName) {
    LastTitle = title;
    LastFilter = filter;
    if (DialogAnswer.empty()) return false;
    fileName = DialogAnswer;
    return true;
  }
};

class TViewHistoryTempDir {
 public:
  TViewHistoryTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "lumitra-vh-XXXXXX").string();
    // When mkdtemp fails, the path stays empty and the destructor removes nothing.
    FPath = mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TViewHistoryTempDir() {
    std::error_code ec;
    if (!FPath.empty()) std::filesystem::remove_all(FPath, ec);
  }
  TViewHistoryTempDir(const TViewHistoryTempDir&) = delete;
  TViewHistoryTempDir& operator=(const TViewHistoryTempDir&) = delete;
  std::string File(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};
