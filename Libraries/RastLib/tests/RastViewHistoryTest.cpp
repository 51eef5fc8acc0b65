#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../VectLib/tests/Support/ViewHistoryTestSupport.h"
#include "RastViewControler.h"
#include "ServiceFrame.h"

namespace {

std::string ReadAll(const std::string& fn) {
  std::ifstream in(fn, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const char* const InitialLine = "0,0,800,600,0,0,800,600,801,601,400,300,0,0,800,600,801,601,400,300,1.00000,0.00000,0,";

class RastViewHistory : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TRastViewControler> Ctl;
  TScriptedHistoryUser User;
  TViewHistoryTempDir Dir;
};

TEST_F(RastViewHistory, WritesExactLinesAndReadsThemBack) {
  TRastView initial;
  TRastViewControler::InitialView(initial);
  EXPECT_EQ(TRastViewControler::WriteRastViewHistoryLine(initial), InitialLine);

  TRastView other = initial;
  TRastViewControler::RefreshView1(other, -40, 10, 1200, 900, 0, 0, 639, 479);
  other.ViewDegree = 90.0f;
  other.ViewMirrorX = true;
  TRastViewList list{initial, other};
  const std::string fn = Dir.File("views.vhi");
  ASSERT_TRUE(Ctl->SaveViewHistry0(&list, fn));
  const std::string second = TRastViewControler::WriteRastViewHistoryLine(other);
  EXPECT_EQ(ReadAll(fn), std::string(InitialLine) + "\r\n" + second + "\r\n");
  EXPECT_EQ(second.substr(second.size() - 12), "90.00000,-1,");

  TRastViewList back{initial};
  ASSERT_TRUE(Ctl->LoadViewHistry0(&back, fn));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].VMinX, -40);
  EXPECT_EQ(back[1].ZCnvMaxY, 479);
  EXPECT_EQ(back[1].ZW, other.ZW);
  EXPECT_EQ(back[1].ZCY, other.ZCY);
  EXPECT_NEAR(back[1].ScaleCanvasDivReal, other.ScaleCanvasDivReal, 5e-6);
  EXPECT_FLOAT_EQ(back[1].ViewDegree, 90.0f);
  EXPECT_TRUE(back[1].ViewMirrorX);
  EXPECT_TRUE(User.Messages.empty());
}

TEST_F(RastViewHistory, MalformedLinesAreShownAndSkipped) {
  const std::string good = InitialLine;
  const std::string missing = good.substr(0, good.size() - 2);
  std::string real = good;
  real.replace(0, 1, "0.5");  // an integer field holding a real
  const std::string fn = Dir.File("mixed.vhi");
  {
    std::ofstream out(fn, std::ios::binary);
    out << missing << "\r\n" << good << ",,\r\n" << real << "\r\n";
  }
  TRastViewList list;
  ASSERT_TRUE(Ctl->LoadViewHistry0(&list, fn));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(TRastViewControler::WriteRastViewHistoryLine(list[0]), good);
  EXPECT_EQ(User.Messages, (std::vector<std::string>{missing, real}));

  std::string name;
  User.DialogAnswer = Dir.File("again.bmp");
  ASSERT_TRUE(Ctl->SaveViewHistry1(&list, name));
  EXPECT_EQ(name, Dir.File("again.vhi"));
  EXPECT_EQ(User.LastFilter, "View File(*.VHI)|*.vhi");
  EXPECT_FALSE(Ctl->LoadViewHistry0(&list, Dir.File("missing.vhi")));
  EXPECT_TRUE(list.empty());
}

}  // namespace
