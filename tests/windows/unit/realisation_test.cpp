// The Windows realisation's pure parts: cells and colours, the tone's
// samples, the sound setting and the text written out.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/screen.hpp"
#include "windows/console_display.hpp"
#include "streams/output_windows.hpp"
#include "streams/stream_io.hpp"

namespace windows {
namespace {

TEST(Cells, ColoursKeepTheirNumbersAndBlinkNeverBrightensTheBackground) {
  EXPECT_EQ(win32Attribute(0x07), FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE);
  EXPECT_EQ(win32Attribute(0x09), FOREGROUND_BLUE | FOREGROUND_INTENSITY);
  EXPECT_EQ(win32Attribute(0x0C), FOREGROUND_RED | FOREGROUND_INTENSITY);
  EXPECT_EQ(win32Attribute(0x06), FOREGROUND_RED | FOREGROUND_GREEN);  // brown
  EXPECT_EQ(win32Attribute(0x1E), 0x1E);
  // Blink: the PC's bit 7 is Win32's bright background.
  EXPECT_EQ(win32Attribute(0x8A), 0x0A);
  EXPECT_EQ(win32Attribute(0xF0), BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE);
}

TEST(Cells, GlyphsOfCodePage437) {
  console::Screen screen;
  screen.at(2, 1) = {201, 0x09};
  screen.at(2, 2) = {130, 0x8C};
  screen.at(2, 3) = {0, 0x07};
  screen.at(3, 80) = {1, 0x02};
  const std::vector<CHAR_INFO> cells = win32Cells(screen, 2, 3);
  ASSERT_EQ(cells.size(), 160U);
  EXPECT_EQ(cells[0].Char.UnicodeChar, L'\u2554');
  EXPECT_EQ(cells[0].Attributes, 0x09);
  EXPECT_EQ(cells[1].Char.UnicodeChar, L'\u00e9');
  EXPECT_EQ(cells[1].Attributes, 0x0C);
  EXPECT_EQ(cells[2].Char.UnicodeChar, L' ');
  EXPECT_EQ(cells[159].Char.UnicodeChar, L'\u263a');
}

TEST(Output, MessagesCarryNoControlCharacters) {
  EXPECT_EQ(streams::textForPeople("a\x1b[2Jb\tc\n\x7f"), "a?[2Jb\tc\n?");
  EXPECT_EQ(streams::textForPeople("\xc3\xa9"), "\xc3\xa9");
}

TEST(Output, WideTextRoundTrip) {
  EXPECT_EQ(streams::toWide("\xc3\xa9\xe2\x95\x94"), L"\u00e9\u2554");
  EXPECT_EQ(streams::toUtf8(L"\u00e9\u2554"), "\xc3\xa9\xe2\x95\x94");
}

}  // namespace
}  // namespace windows
