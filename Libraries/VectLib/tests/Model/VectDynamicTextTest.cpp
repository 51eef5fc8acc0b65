#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DateTime.h"
#include "VectQueryer.h"

namespace {

using VQ = TVectQueryer;

// Sets the clock of the date fields for one test and gives the system clock
// back afterwards.
class TFixedClock {
 public:
  TFixedClock(int y, int mo, int d, int h, int mi) {
    lumitra::TDateTime t = 0.0;
    EXPECT_TRUE(lumitra::TryEncodeDateTime(y, mo, d, h, mi, 0, 0, t));
    VQ::SetDynamicTextClock([t] { return t; });
  }
  ~TFixedClock() { VQ::SetDynamicTextClock(nullptr); }
  TFixedClock(const TFixedClock&) = delete;
  TFixedClock& operator=(const TFixedClock&) = delete;
};

TVectCam JobNamed(const std::string& aName) {
  TVectCam cam;
  cam.CamName = aName;
  TVectStep& step = cam.CamSteps.emplace_back();
  step.StepName = "pcb";
  step.StepLayers.emplace_back().LyrName = "top";
  return cam;
}

struct TCase {
  std::string text;
  std::string expected;
};

// Expands with the job, step 0 and layer 0 of the job, anchor (1.25, -2) in inch.
std::string Expand(const TVectCam* cam, const std::string& text, bool* pChanged = nullptr) {
  const int32_t step = 0;
  const int32_t layer = 0;
  std::string out = "untouched";
  const bool changed = VQ::ConvertDynamicString(cam, &step, &layer, TFPoint{1.25, -2.0}, uInch, text, out);
  if (pChanged) *pChanged = changed;
  return out;
}

TEST(VectDynamicTextTest, DateFieldsWithAFixedClock) {
  const TFixedClock clock(2024, 3, 15, 9, 5);  // a Friday, ISO week 11
  const TVectCam cam = JobNamed("Panel-7");
  const std::vector<TCase> cases = {
      {"$$DATE-YYYY-MM-DD", "2024/-03/-15"},  // every token gets its "/", the last one goes
      {"$$DATE-YYYYMMDD", "2024/03/15"},
      {"$$DATE-DD.MM.YY", "15/.03/.24"},
      {"LOT 7 $$DATE-DD", "15"},  // the words before the marker go
      {"$$DATE", "03/15/24"},
      {"$$YYYY", "2024"},
      {"$$DD.MM.YYYY", "15.03.2024"},
      {"$$TIME", "09:05"},
      {"$$WW", "11"},
      {"$$WEEK-DAY", "FRIDAY"},
      // Only the field is a pattern: the words around it keep their letters.
      {"ADD $$YYWW", "ADD 2411"},
      {"$$YY $$X", "24 1.250000"},
      {"$$DATE $$X", "03/15/24 1.250000"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Expand(&cam, c.text), c.expected) << c.text;
}

TEST(VectDynamicTextTest, WeekDayAndIsoWeekAtTheTurnOfTheYear) {
  {
    const TFixedClock clock(2024, 3, 17, 12, 0);
    EXPECT_EQ(Expand(nullptr, "$$WEEK-DAY"), "SUNDAY");
  }
  {
    const TFixedClock clock(2021, 1, 3, 12, 0);  // Sunday, still week 53 of 2020
    EXPECT_EQ(Expand(nullptr, "$$WW"), "53");
  }
  {
    const TFixedClock clock(2024, 12, 30, 12, 0);  // Monday, week 1 of 2025
    EXPECT_EQ(Expand(nullptr, "$$WW"), "01");
    EXPECT_EQ(Expand(nullptr, "$$WEEK-DAY"), "MONDAY");
  }
}

TEST(VectDynamicTextTest, NamesAreInsertedAsTheyStand) {
  const TFixedClock clock(2024, 3, 15, 9, 5);
  TVectCam cam = JobNamed("MMYY");
  cam.CamSteps[0].StepName = "DDWW";
  cam.CamSteps[0].StepLayers[0].LyrName = "time";
  EXPECT_EQ(Expand(&cam, "$$JOB"), "MMYY");
  EXPECT_EQ(Expand(&cam, "$$JOB-$$YYYY"), "MMYY-2024");
  EXPECT_EQ(Expand(&cam, "$$STEP/$$LAYER"), "DDWW/TIME");
  // A value is not searched for fields either.
  cam.CamName = "$$STEP";
  EXPECT_EQ(Expand(&cam, "$$JOB"), "$$STEP");
}

TEST(VectDynamicTextTest, NamedAndAnchorFields) {
  TVectCam cam = JobNamed("Panel-7");
  bool changed = false;
  EXPECT_EQ(Expand(&cam, "$$JOB", &changed), "PANEL-7");
  EXPECT_TRUE(changed);
  EXPECT_EQ(Expand(nullptr, "$$JOB", &changed), "$$JOB");
  EXPECT_FALSE(changed);
  EXPECT_EQ(Expand(&cam, "$$STEP $$LAYER"), "PCB TOP");
  EXPECT_EQ(Expand(&cam, "$$X"), "1.250000");
  EXPECT_EQ(Expand(&cam, "$$Y"), "-2.000000");
  EXPECT_EQ(Expand(&cam, "$$X_MM"), "31.749750");  // 1.25 x 25.3998
  EXPECT_EQ(Expand(&cam, "$$x_mm $$X"), "31.749750 1.250000");

  std::string out;
  const int32_t step = 0;
  ASSERT_TRUE(VQ::ConvertDynamicString(nullptr, &step, nullptr, TFPoint{1.0, 0.0}, uInch, "$$X_MM", out));
  EXPECT_EQ(out, "25.399800");
  // A layer index that does not exist leaves "$$LAYER" alone.
  const int32_t badLayer = 3;
  ASSERT_TRUE(VQ::ConvertDynamicString(&cam, &step, &badLayer, TFPoint{}, uInch, "$$LAYER $$STEP", out));
  EXPECT_EQ(out, "$$LAYER PCB");
}

TEST(VectDynamicTextTest, TextsWithoutFieldsAndUnknownFields) {
  std::string out = "kept";
  EXPECT_FALSE(VQ::ConvertDynamicString(nullptr, nullptr, nullptr, TFPoint{}, uInch, "PLAIN", out));
  EXPECT_EQ(out, "kept");
  bool changed = true;
  EXPECT_EQ(Expand(nullptr, "$$FOO", &changed), "$$FOO");
  EXPECT_FALSE(changed);
}

TEST(VectDynamicTextTest, AttributesInLookupOrder) {
  TVectCam cam = JobNamed("J");
  cam.CamMisc.mscAttrList.push_back({"REV", "b2"});
  cam.CamSteps[0].StepAttrList.push_back({"rev", "step"});
  cam.CamSteps[0].StepAttrList.push_back({"side", "top"});
  cam.CamSteps[0].StepLayers[0].LyrAttrList.push_back({"ink", "white"});
  TUserAttribute ua;
  ua.uaNAME = "thick";
  ua.uaUsrAttrType = utFloat;
  ua.uaDef = "1.5";
  cam.CamMisc.mscUserAttributes.push_back(ua);
  ua.uaNAME = "odd";
  ua.uaDef = "n/a";
  cam.CamMisc.mscUserAttributes.push_back(ua);

  EXPECT_EQ(Expand(&cam, "$$rev"), "B2");  // the job's attribute comes before the step's
  EXPECT_EQ(Expand(&cam, "$$SIDE"), "TOP");
  EXPECT_EQ(Expand(&cam, "$$ink"), "WHITE");
  EXPECT_EQ(Expand(&cam, "$$thick"), "1.500000");
  EXPECT_EQ(Expand(&cam, "$$odd"), "N/A");  // a float default that is no number stays text
  EXPECT_EQ(Expand(nullptr, "$$rev"), "$$rev");
}

TEST(VectDynamicTextTest, CharactersOutsidePrintableAsciiBecomeQuestionMarks) {
  EXPECT_EQ(Expand(nullptr, "$$X\xE9\x01\x7F"), "1.250000???");
}

}  // namespace
