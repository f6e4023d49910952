/*
 * Checks that a screen is written out as UTF-8 lines with the line end passed in, leaving off the
 * blanks that end a row but keeping those before a glyph.
 */
#include "platform/screen_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen.hpp"

namespace console {
namespace {

TEST(ScreenAsText, WritesUtf8LinesWithoutTrailingBlanks) {
  console::Screen screen;
  screen.at(1, 1).code = 201;  // ╔
  screen.at(1, 2).code = 205;  // ═
  screen.at(3, 5).code = 'R';
  screen.at(3, 6).code = 130;  // é
  screen.at(25, 80).code = 'z';
  screen.at(4, 1).code = 0;  // code 0 shows as a blank
  const std::string text = screenAsText(screen, "\n");
  std::string expected = "\u2554\u2550\n\n    R\u00e9\n";
  // Rows 4 to 24 give 21 bare line ends; the code 0 in row 4 is left off as a trailing blank.
  expected += std::string(21, '\n');
  expected += std::string(79, ' ') + "z\n";
  EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace console
