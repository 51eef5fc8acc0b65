/*
 * Checks that TCompactString reads exactly like the std::string it was built from, on both sides
 * of the 14-character limit, and that copies, moves and assignments keep each string's own text.
 */
#include "UtyCompactString.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>

namespace lumitra {
namespace {

TEST(CompactString, ReadsAsTheTextItWasGivenAndCopiesAreItsOwn) {
  // The object stays 16 bytes whatever the length, so the 300-character text cannot be held inside
  // it.
  EXPECT_EQ(sizeof(TCompactString), 16u);
  // Texts around the length that still lies inside (14 characters).
  for (const std::string& text : {std::string(), std::string("r2v"), std::string("Polygon1000000"),
                                  std::string("Polygon10000000"), std::string(300, 'x')}) {
    SCOPED_TRACE(text.size());
    TCompactString s = text;
    EXPECT_EQ(s.empty(), text.empty());
    EXPECT_EQ(s.size(), text.size());
    EXPECT_EQ(s, text);
    EXPECT_EQ(s.Str(), text);
    EXPECT_STREQ(s.c_str(), text.c_str());
    EXPECT_EQ(s + "-", text + "-");
    std::ostringstream os;
    os << s;
    EXPECT_EQ(os.str(), text);

    TCompactString copy = s;
    copy = "other";
    EXPECT_EQ(s, text) << "a copy owns its text";
    TCompactString moved = std::move(s);
    EXPECT_EQ(moved, text);
    EXPECT_TRUE(s.empty()) << "a moved-from string is empty";  // NOLINT(bugprone-use-after-move)
    copy = moved;
    EXPECT_EQ(copy, moved);
    // Given its own text back (the view points into itself).
    copy = copy.View().substr(text.size() / 2);
    // For "r2v" the view from 3/2 = 1 is "2v", and it is assigned while it still points into the
    // target's own text.
    EXPECT_EQ(copy, text.substr(text.size() / 2));
    copy = static_cast<const char*>(nullptr);
    EXPECT_TRUE(copy.empty());
  }
}

}  // namespace
}  // namespace lumitra
