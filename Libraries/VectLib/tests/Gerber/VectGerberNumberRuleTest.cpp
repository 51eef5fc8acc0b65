#include <gtest/gtest.h>

#include <string>

#include "ServiceFrame.h"
#include "VectGerberManager.h"

namespace {

// A file without a format statement is read with leading zeros omitted:
// the newly built service already has that coordinate parser.
TEST(VectGerberNumberRule, NewServiceParsesCoordinatesWithLeadingZerosOmitted) {
  lumitra::TServiceRef<TVectGerberManager> gerber;
  ASSERT_EQ(TVectGerberManager::RefCount(), 1) << "needs a newly built service";
  ASSERT_TRUE(static_cast<bool>(gerber->FStringToDecimalProc));
  double v = 0.0;
  gerber->FStringToDecimalProc("-12345", gerber->FXInputIntegerM, gerber->FXInputDecimalN, v);
  EXPECT_EQ(v, -12.345);
  gerber->FStringToDecimalProc("2.5", gerber->FXInputIntegerM, gerber->FXInputDecimalN, v);
  EXPECT_EQ(v, 2.5);
  gerber->FStringToDecimalProc("12A", gerber->FXInputIntegerM, gerber->FXInputDecimalN, v);
  EXPECT_EQ(v, 2.5) << "a malformed coordinate keeps the previous value";
}

}  // namespace
