#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ServiceFrame.h"
#include "VectViewControler.h"
#include "ViewHistoryTestSupport.h"

namespace {

using TList = TVectViewControler::TVectViewList;

std::string ReadAll(const std::string& fn) {
  std::ifstream in(fn, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& fn, const std::string& text) {
  std::ofstream out(fn, std::ios::binary);
  out << text;
}

TVectView MillimetreView() {
  TVectView v;
  TVectViewControler::InitialView(v, uMM, uMM);
  return v;
}

const char* const InitialMmLine =
    "0.00000,0.00000,800.00000,600.00000,0.49938,0.37453,799.50062,599.62547,799.00125,599.25094,400.00000,"
    "300.00000,0,0,800,600,801,601,400,300,1.00125,3,3,0.00000,0,";

class VectViewHistory : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectViewControler> Ctl;
  TScriptedHistoryUser User;
  TViewHistoryTempDir Dir;
};

TEST_F(VectViewHistory, InitialMillimetreViewIsWrittenAsItsExactLine) {
  EXPECT_EQ(TVectViewControler::WriteViewHistoryLine(MillimetreView()), InitialMmLine);
  TList list;
  TVectViewControler::Add_TVectView(&list, MillimetreView());
  const std::string fn = Dir.File("one.vhf");
  ASSERT_TRUE(Ctl->SaveViewHistry0(&list, fn));
  EXPECT_EQ(ReadAll(fn), std::string(InitialMmLine) + "\r\n");
  EXPECT_EQ(User.BusyDepth, 0);
}

TEST_F(VectViewHistory, SavedViewsReadBackEqual) {
  TVectView turned = MillimetreView();
  TVectViewControler::RefreshView1(turned, -12.5, -3.25, 40.125, 17.0, 0, 0, 1023, 767);
  turned.ViewDegree = -37.5;
  turned.ViewMirrorX = true;
  turned.DisplayUnit = uInch;
  turned.DataUnit = uUM;
  TList list;
  TVectViewControler::Add_TVectView(&list, MillimetreView());
  TVectViewControler::Add_TVectView(&list, turned);
  std::vector<std::string> log;
  Ctl->OnOutputLogInfo = [&](const std::string& s) { log.push_back(s); };
  const std::string fn = Dir.File("two.vhf");
  ASSERT_TRUE(Ctl->SaveViewHistry0(&list, fn));
  Ctl->OnOutputLogInfo = nullptr;

  const std::string text = ReadAll(fn);
  const std::string second = TVectViewControler::WriteViewHistoryLine(turned);
  EXPECT_EQ(text, std::string(InitialMmLine) + "\r\n" + second + "\r\n");
  EXPECT_EQ(second.substr(second.size() - 3), "-1,");
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "*** Save [ View Data ] -> " + fn);
  EXPECT_EQ(log[2], "*** Save " + fn + " Success");
  EXPECT_EQ(log[3], " ");

  TList back;
  TVectViewControler::Add_TVectView(&back, turned);  // emptied by the load
  ASSERT_TRUE(Ctl->LoadViewHistry0(&back, fn));
  ASSERT_EQ(back.size(), 2u);
  const TVectView& b = *back[1];
  EXPECT_NEAR(b.VMinX, -12.5, 1e-9);
  EXPECT_NEAR(b.VMaxY, 17.0, 1e-9);
  EXPECT_NEAR(b.ZMinX, turned.ZMinX, 5e-6);
  EXPECT_NEAR(b.ScaleCanvasDivReal, turned.ScaleCanvasDivReal, 5e-6);
  EXPECT_EQ(b.ZCnvMaxX, 1023);
  EXPECT_EQ(b.ZCnvCY, turned.ZCnvCY);
  EXPECT_EQ(b.DisplayUnit, uInch);
  EXPECT_EQ(b.DataUnit, uUM);
  EXPECT_DOUBLE_EQ(b.ViewDegree, -37.5);
  EXPECT_TRUE(b.ViewMirrorX);
  EXPECT_FALSE(back[0]->ViewMirrorX);
  EXPECT_TRUE(User.Messages.empty());
}

TEST_F(VectViewHistory, LinesThatDoNotConvertAreShownAndSkipped) {
  const std::string good = InitialMmLine;
  const std::string short24 = good.substr(0, good.size() - 2);  // the mirror field missing
  std::string doubled = good;
  doubled.insert(doubled.find(',') + 1, ",");  // an empty field between two commas
  const std::string extra = good + "7,8,junk,";
  std::string letters = good;
  letters.replace(0, 7, "0.0x000");
  std::string badUnit = good;
  badUnit.replace(badUnit.find("1.00125,3,") + 8, 1, "9");
  const std::string fn = Dir.File("mixed.vhf");
  WriteAll(fn, good + "\r\n" + short24 + "\n" + "\r\n" + doubled + "\r" + letters + "\r\n" + extra + "\r\n" +
                   badUnit + "\r\n");
  TList list;
  ASSERT_TRUE(Ctl->LoadViewHistry0(&list, fn));
  EXPECT_EQ(list.size(), 3u);  // good, doubled, extra
  for (const auto& v : list) EXPECT_EQ(TVectViewControler::WriteViewHistoryLine(*v), good);
  EXPECT_EQ(User.Messages, (std::vector<std::string>{short24, letters, badUnit}));
  EXPECT_EQ(User.BusyDepth, 0);
}

TEST_F(VectViewHistory, EmptyMissingAndNullGiveFalse) {
  TList list;
  EXPECT_FALSE(Ctl->SaveViewHistry0(&list, Dir.File("none.vhf")));
  EXPECT_FALSE(std::filesystem::exists(Dir.File("none.vhf")));
  EXPECT_FALSE(Ctl->SaveViewHistry0(nullptr, Dir.File("none.vhf")));
  EXPECT_FALSE(Ctl->LoadViewHistry0(nullptr, Dir.File("none.vhf")));

  WriteAll(Dir.File("empty.vhf"), "");
  TVectViewControler::Add_TVectView(&list, MillimetreView());
  EXPECT_FALSE(Ctl->LoadViewHistry0(&list, Dir.File("empty.vhf")));
  EXPECT_TRUE(list.empty());
  TVectViewControler::Add_TVectView(&list, MillimetreView());
  EXPECT_FALSE(Ctl->LoadViewHistry0(&list, Dir.File("missing.vhf")));
  EXPECT_TRUE(list.empty());
}

TEST_F(VectViewHistory, DialogsForceTheExtensionAndCancelEmptiesTheName) {
  TList list;
  TVectViewControler::Add_TVectView(&list, MillimetreView());
  std::string fn = "stale";
  EXPECT_FALSE(Ctl->SaveViewHistry1(&list, fn));
  EXPECT_EQ(fn, "");
  EXPECT_EQ(User.LastTitle, "Save View File");
  EXPECT_EQ(User.LastFilter, "View File(*.VHF)|*.vhf");

  User.DialogAnswer = Dir.File("views.txt");
  ASSERT_TRUE(Ctl->SaveViewHistry1(&list, fn));
  EXPECT_EQ(fn, Dir.File("views.vhf"));
  EXPECT_TRUE(std::filesystem::exists(Dir.File("views.vhf")));
  EXPECT_FALSE(std::filesystem::exists(Dir.File("views.txt")));

  User.DialogAnswer = Dir.File("views.vhf");
  TList back;
  ASSERT_TRUE(Ctl->LoadViewHistry1(&back, fn));
  EXPECT_EQ(User.LastTitle, "Open View File");
  EXPECT_EQ(back.size(), 1u);
}

TEST_F(VectViewHistory, ProgressEvery5000LinesAndOnceAtTheEnd) {
  std::string text;
  for (int i = 0; i < 12000; ++i) text += std::string(InitialMmLine) + "\r\n";
  const std::string fn = Dir.File("big.vhf");
  WriteAll(fn, text);
  std::vector<std::pair<std::string, int>> calls;
  Ctl->OnRunningProgress = [&](const std::string& c, std::uint8_t p, const std::uint32_t* e) {
    EXPECT_EQ(e, nullptr);
    calls.emplace_back(c, p);
  };
  TList list;
  ASSERT_TRUE(Ctl->LoadViewHistry0(&list, fn));
  Ctl->OnRunningProgress = nullptr;
  EXPECT_EQ(list.size(), 12000u);
  const double lineChars = std::string(InitialMmLine).size();
  const double total = text.size();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].first, "Open VHF...");
  EXPECT_NEAR(calls[0].second, 5000 * lineChars / total * 100 + 1, 0.5);
  EXPECT_NEAR(calls[1].second, 10000 * lineChars / total * 100 + 1, 0.5);
  EXPECT_EQ(calls[2], (std::pair<std::string, int>{"", 0}));
}

}  // namespace
