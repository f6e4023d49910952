// Console cells and texts as the text a display or a stream shows: the
// screen written out as lines, a console text as UTF-8, the small-window
// notice.
#include "platform/glyph_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

TEST(ScreenAsText, WritesUtf8LinesWithoutTrailingBlanksAndTheLineEndAsked) {
  Screen screen;
  screen.at(1, 1).code = 201;  // ╔
  screen.at(1, 2).code = 205;  // ═
  screen.at(3, 5).code = 'R';
  screen.at(3, 6).code = 130;  // é
  screen.at(4, 1).code = 0;    // code 0 shows as a blank
  screen.at(5, 1).code = 255;  // a no-break space, which is no trailing blank
  screen.at(25, 80).code = 'z';
  for (const std::string lineEnd : {"\n", "\r\n"}) {
    // Rows 1 to 5 as set, 6 to 24 empty, then row 25.
    std::string expected;
    for (const char* row : {"\u2554\u2550", "", "    R\u00e9", "", "\u00a0"}) expected.append(row).append(lineEnd);
    for (int row = 6; row <= 24; ++row) expected += lineEnd;
    expected.append(79, ' ').append("z").append(lineEnd);
    EXPECT_EQ(screenAsText(screen, lineEnd), expected) << testing::PrintToString(lineEnd);
  }
}

// The stop report is a console text: its codes leave as their glyphs.
TEST(ConsoleTextAsUtf8, WritesEachCodeAsItsGlyph) {
  EXPECT_EQ(consoleTextAsUtf8("Erreur 6  au cpt-pgm : 309"), "Erreur 6  au cpt-pgm : 309");
  EXPECT_EQ(consoleTextAsUtf8("\x82t\xe9 \xcd\x01"), "\xc3\xa9t\xce\x98 \xe2\x95\x90\xe2\x98\xba");
  EXPECT_EQ(consoleTextAsUtf8(std::string(1, '\0')), " ");
}

TEST(SmallWindowNotice, SaysTheSizeNeededAndTheSizeHadWithOrWithoutUnicode) {
  const auto unicode = smallWindowNotice(79, 24, true);
  EXPECT_EQ(unicode[0], "Fen\xc3\xaatre trop petite.");
  EXPECT_EQ(unicode[1], "Il faut 80 colonnes \xc3\x97 25 lignes.");
  EXPECT_EQ(unicode[2], "Actuellement : 79 \xc3\x97 24.");
  const auto ascii = smallWindowNotice(120, 3, false);
  EXPECT_EQ(ascii[0], "Fenetre trop petite.");
  EXPECT_EQ(ascii[1], "Il faut 80 colonnes x 25 lignes.");
  EXPECT_EQ(ascii[2], "Actuellement : 120 x 3.");
}

}  // namespace
}  // namespace console
