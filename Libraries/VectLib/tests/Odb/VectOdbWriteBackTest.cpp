// A job written back as ODB++ and read again draws as the job read: arcs
// whose ends lie closer than the written decimals stay the arcs they were,
// and a step profile keeps its cut-outs as holes. The fixture jobs
// (tests/data/odb/near_zero_arcs, tests/data/odb/profile_with_holes) are in
// inch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Format.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "OdbJobTestSupport.h"
#include "ReaderTestSupport.h"
#include "VectOdbManager.h"
#include "VectOdbReaderSupport.h"
#include "VectOdbWriterSupport.h"
#include "WriterTestSupport.h"

namespace {

using reader_test::Objects;
using Q = TM2dQueryer;

const std::string OdbData = std::string(LUMITRA_TEST_DATA) + "/odb/";

// The angle an arc sweeps in degrees, 360 for a full circle (ends that meet).
double Sweep(const TFPoint& s, const TFPoint& e, const TFPoint& c, TRotateOrient aOrient) {
  if (Q::IsEqual_TFPoint(s, e)) return 360.0;
  double deg = 0.0;
  TM2dManager::VectorsAngle_Degree_ByOrient(s.X - c.X, s.Y - c.Y, e.X - c.X, e.Y - c.Y, aOrient, deg);
  return std::fabs(deg);
}

std::vector<std::string> LinesStartingWith(const std::string& fn, const std::string& aWord) {
  std::vector<std::string> out;
  for (const std::string& l : writer_test::ReadLines(fn))
    if (l.rfind(aWord, 0) == 0) out.push_back(l);
  return out;
}

class OdbWriteBackTest : public odb_test::TOdbJobTest {
 protected:
  // Writes the job into a folder of its own and reads it back.
  std::string WriteBack(TVectCam& aCam, TVectCam& aBack) {
    const std::string job = Tmp.File("written");
    EXPECT_TRUE(odb->SaveOdbData(job, aCam, true, nullptr, nullptr));
    LoadJob(job, aBack);
    return job;
  }
};

// ---------------------------------------------------------------- arcs whose ends nearly meet

TEST_F(OdbWriteBackTest, ArcsWhoseEndsNearlyMeetStayTheArcsTheyWere) {
  TVectCam cam, back;
  LoadJob(OdbData + "near_zero_arcs", cam);
  const std::string job = WriteBack(cam, back);

  const std::vector<const TVectObject*> read = Objects(cam.CamSteps[0].StepLayers[0]);
  const std::vector<const TVectObject*> again = Objects(back.CamSteps[0].StepLayers[0]);
  ASSERT_EQ(read.size(), 5u);
  ASSERT_EQ(again.size(), read.size());
  // What each arc sweeps as read: two hairs of a turn (the first cut from a
  // real job), the third clockwise round all but a hair (the file's "Y"),
  // the fourth a full circle.
  struct TExpected {
    double MinSweep, MaxSweep;
  };
  const TExpected expected[] = {{0.01, 0.1}, {0.01, 0.1}, {359.9, 359.999}, {360.0, 360.0}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(lumitra::Format("arc %d", static_cast<int>(i + 1)));
    ASSERT_EQ(read[i]->ObjType, otArc);
    ASSERT_EQ(again[i]->ObjType, otArc);
    const lumitra::TObjArc& a = read[i]->Arc();
    const lumitra::TObjArc& b = again[i]->Arc();
    const double sweep = Sweep(a.oArcStart, a.oArcEnd, a.oArcCXY, a.oArcOrient);
    EXPECT_GE(sweep, expected[i].MinSweep);
    EXPECT_LE(sweep, expected[i].MaxSweep);
    // Read back: the same ends and centre (within a hundredth of the
    // distance of the ends), sense and sweep; no ring where there was none.
    const double tol = std::hypot(a.oArcEnd.X - a.oArcStart.X, a.oArcEnd.Y - a.oArcStart.Y) / 100.0 + 1e-12;
    EXPECT_NEAR(b.oArcStart.X, a.oArcStart.X, tol);
    EXPECT_NEAR(b.oArcStart.Y, a.oArcStart.Y, tol);
    EXPECT_NEAR(b.oArcEnd.X, a.oArcEnd.X, tol);
    EXPECT_NEAR(b.oArcEnd.Y, a.oArcEnd.Y, tol);
    EXPECT_NEAR(b.oArcCXY.X, a.oArcCXY.X, tol);
    EXPECT_NEAR(b.oArcCXY.Y, a.oArcCXY.Y, tol);
    EXPECT_EQ(b.oArcOrient, a.oArcOrient);
    EXPECT_NEAR(Sweep(b.oArcStart, b.oArcEnd, b.oArcCXY, b.oArcOrient), sweep, 1e-3);
  }
  ASSERT_EQ(again[4]->ObjType, otLine);

  // The file: the hairs carry the decimals that keep their ends apart; the
  // full circle and the line are written as every other record is.
  const std::string features = job + "/steps/pcb/layers/top/features";
  std::vector<std::string> drawn;
  for (const std::string& l : writer_test::ReadLines(features)) {
    if (l.rfind("A ", 0) != 0 && l.rfind("L ", 0) != 0) continue;
    // The coordinates of each record.
    const std::size_t fields = l[0] == 'A' ? 7 : 5;
    std::size_t at = 0;
    for (std::size_t k = 0; k < fields && at != std::string::npos; ++k) at = l.find(' ', at + 1);
    drawn.push_back(l.substr(0, at));
  }
  EXPECT_EQ(drawn, (std::vector<std::string>{"A 2.8917359 0.9744094 2.8917465 0.9744094 2.8917412 0.988189",
                                             "A 1. 1. 1.00001 1. 1.000005 1.02",
                                             "A 1.5 1. 1.5 1.000004 1.48 1.000002",
                                             "A 0.5 0.5 0.5 0.5 0.5 0.54", "L 0.4 0.4 3. 0.4"}));
}

// How an arc is written: the writers' 4 decimals while they keep it, more
// where its ends would meet or its sweep turn into another, a line where no
// count keeps a sweep of a hair.
TEST(OdbArcFormTest, DecimalsKeepEndsApartAndSweepsAsTheyWere) {
  struct TCase {
    const char* What;
    TFPoint S, E, C;
    bool CW;
    int Decimals;
    bool AsLine;
  };
  const TCase cases[] = {
      {"a quarter circle", {1, 0}, {0, 1}, {0, 0}, false, 4, false},
      {"a full circle", {1, 0}, {1, 0}, {0, 0}, true, 4, false},
      {"ends meeting within the tolerance", {1, 0}, {1, 5e-11}, {0, 0}, false, 4, false},
      {"ends 0.00001 apart", {1, 1}, {1.00001, 1}, {1.000005, 1.02}, false, 7, false},
      {"ends 0.000004 apart", {1.5, 1}, {1.5, 1.000004}, {1.48, 1.000002}, true, 8, false},
      {"a centre that rounding moves onto an end", {0, 0}, {0.0001, 0}, {0.00005, 0.00004}, false, 6, false},
      {"ends a hair over the tolerance apart", {0, 0}, {1.00000001e-10, 0}, {0, 0.02}, false, 12, true},
      {"round all but a hair over the tolerance", {0, 0}, {1.00000001e-10, 0}, {0, 0.02}, true, 12, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const lumitra::odb::TOdbArcForm form = lumitra::odb::OdbArcForm(c.S, c.E, c.C, c.CW);
    EXPECT_EQ(form.Decimals, c.Decimals);
    EXPECT_EQ(form.AsLine, c.AsLine);
  }
}

// A surface contour of the model with a hair of an arc keeps it too: the
// point it starts from carries the same decimals.
TEST_F(OdbWriteBackTest, ContourArcsWhoseEndsNearlyMeetKeepTheirStart) {
  lumitra::TLineCurveList profile;
  profile.Add(writer_test::PolyItem({{0.0, 1.0}, {0.5000012, 1.0}}));
  profile.Add(writer_test::ArcItem({0.5000012, 1.0}, {0.5000112, 1.0}, {0.5000062, 1.02}, oCCW));
  profile.Add(writer_test::PolyItem({{0.5000112, 0.0}, {0.0, 0.0}}));
  const std::string fn = Tmp.File("profile");
  odb->WriteOdbProfile(fn, profile);
  EXPECT_EQ(writer_test::ReadLines(fn),
            (std::vector<std::string>{"S P 0", "OB 0. 1. I", "OS 0.5000012 1.", "OC 0.5000112 1. 0.5000062 1.02 N",
                                      "OS 0.5 0.", "OS 0. 0.", "OS 0. 1.", "OE", "SE"}));
}

// ---------------------------------------------------------------- a profile with cut-outs

TEST_F(OdbWriteBackTest, ProfileKeepsItsHolesFromReadToWrite) {
  TVectCam cam, back;
  LoadJob(OdbData + "profile_with_holes", cam);
  const TVectStep& step = cam.CamSteps[0];
  // OB/OS x4 of the outline: items of three and two points; the square
  // hole likewise; the round hole: its first point and two arcs.
  ASSERT_EQ(step.StepProfile.Count(), 7u);
  ASSERT_EQ(step.StepProfileContours.size(), 3u);
  EXPECT_EQ(step.StepProfileContours[0].pcFirstItem, 0);
  EXPECT_FALSE(step.StepProfileContours[0].pcHole);
  EXPECT_EQ(step.StepProfileContours[1].pcFirstItem, 2);
  EXPECT_TRUE(step.StepProfileContours[1].pcHole);
  EXPECT_EQ(step.StepProfileContours[2].pcFirstItem, 4);
  EXPECT_TRUE(step.StepProfileContours[2].pcHole);

  const std::string job = WriteBack(cam, back);
  EXPECT_EQ(writer_test::ReadLines(job + "/steps/pcb/profile"),
            (std::vector<std::string>{"S P 0", "OB 0. 0. I", "OS 3. 0.", "OS 3. 2.", "OS 0. 2.", "OS 0. 0.", "OE",
                                      "OB 1. 0.5 H", "OS 1. 1.5", "OS 1.6 1.5", "OS 1.6 0.5", "OS 1. 0.5", "OE",
                                      "OB 2.5 1. H", "OC 2.1 1. 2.3 1. Y", "OC 2.5 1. 2.3 1. Y", "OE", "SE"}));

  // Read again: the same items, contours and holes.
  const TVectStep& again = back.CamSteps[0];
  ASSERT_EQ(again.StepProfile.Count(), step.StepProfile.Count());
  ASSERT_EQ(again.StepProfileContours.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(again.StepProfileContours[k].pcFirstItem, step.StepProfileContours[k].pcFirstItem);
    EXPECT_EQ(again.StepProfileContours[k].pcHole, step.StepProfileContours[k].pcHole);
  }
  const TLineCurve* a = step.StepProfile.head();
  const TLineCurve* b = again.StepProfile.head();
  for (; a && b; a = a->next, b = b->next) {
    ASSERT_EQ(b->lLineType, a->lLineType);
    if (a->lLineType == ltArc) {
      EXPECT_TRUE(Q::IsEqual_TFPoint(b->Arc().lArcSXY, a->Arc().lArcSXY));
      EXPECT_TRUE(Q::IsEqual_TFPoint(b->Arc().lArcEXY, a->Arc().lArcEXY));
      EXPECT_TRUE(Q::IsEqual_TFPoint(b->Arc().lArcCXY, a->Arc().lArcCXY));
      EXPECT_EQ(b->Arc().lArcOrient, a->Arc().lArcOrient);
    } else {
      ASSERT_EQ(b->PolyLine().lPtNum, a->PolyLine().lPtNum);
      for (int32_t i = 0; i < a->PolyLine().lPtNum; ++i)
        EXPECT_TRUE(Q::IsEqual_TFPoint(b->PolyLine().lPoints[static_cast<std::size_t>(i)],
                                       a->PolyLine().lPoints[static_cast<std::size_t>(i)]));
    }
  }
}

// Contours as the model may hold them: items before the first contour are
// an island of their own, contours given twice at one item or past the end
// of the list are one contour or none.
TEST_F(OdbWriteBackTest, ProfileContoursAsTheModelMayHoldThem) {
  lumitra::TLineCurveList profile;
  profile.Add(writer_test::PolyItem({{0, 0}, {4, 0}, {4, 4}}));
  profile.Add(writer_test::PolyItem({{0, 4}, {0, 0}}));
  profile.Add(writer_test::PolyItem({{1, 1}, {1, 2}, {2, 2}}));
  profile.Add(writer_test::PolyItem({{2, 1}, {1, 1}}));
  struct TCase {
    const char* What;
    TDynProfileContours Contours;
    std::vector<std::string> Begins;
  };
  const TCase cases[] = {
      {"none: one island", {}, {"OB 0. 0. I"}},
      {"an island and a hole", {{0, false}, {2, true}}, {"OB 0. 0. I", "OB 1. 1. H"}},
      {"only the hole given", {{2, true}}, {"OB 0. 0. I", "OB 1. 1. H"}},
      {"two at one item: the last says", {{0, false}, {2, false}, {2, true}}, {"OB 0. 0. I", "OB 1. 1. H"}},
      {"one past the list's end", {{0, false}, {9, true}}, {"OB 0. 0. I"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string fn = Tmp.File("profile");
    odb->WriteOdbProfile(fn, profile, c.Contours);
    EXPECT_EQ(LinesStartingWith(fn, "OB "), c.Begins);
    EXPECT_EQ(LinesStartingWith(fn, "OE").size(), c.Begins.size());
  }
}

}  // namespace
