// The Windows realisation's pure parts: cells and colours, the tone's
// samples, the sound setting and the text written out.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/screen_text.hpp"
#include "windows/console_display.hpp"
#include "streams/output_windows.hpp"
#include "windows/tone.hpp"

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

TEST(Tone, SquareWaveOfTheToneLength) {
  // 13 units (0.4 tick), about 22.3 ms: 1071 frames at 48000 Hz.
  EXPECT_EQ(toneFrames(13, 48000), 1071U);
  const std::vector<std::int16_t> wave = squareWave(200.0, 1071, 48000);
  ASSERT_EQ(wave.size(), 1071U);
  // 200 Hz at 48000 Hz: 120 frames high, 120 low.
  EXPECT_TRUE(std::all_of(wave.begin(), wave.begin() + 120, [](std::int16_t s) { return s > 0; }));
  EXPECT_TRUE(std::all_of(wave.begin() + 120, wave.begin() + 240, [](std::int16_t s) { return s < 0; }));
  EXPECT_GT(wave[240], 0);
}

TEST(Tone, SoundSetting) {
  EXPECT_EQ(chooseSound("").choice, SoundChoice::Pcm);
  EXPECT_EQ(chooseSound("PCM").choice, SoundChoice::Pcm);
  EXPECT_EQ(chooseSound("Bell").choice, SoundChoice::Bell);
  EXPECT_EQ(chooseSound("off").choice, SoundChoice::Off);
  const SoundDecision unknown = chooseSound("loud");
  EXPECT_EQ(unknown.choice, SoundChoice::Pcm);
  EXPECT_TRUE(unknown.unknownSetting);
  EXPECT_FALSE(chooseSound("off").unknownSetting);
}

TEST(Output, MessagesCarryNoControlCharacters) {
  EXPECT_EQ(safeText("a\x1b[2Jb\tc\n\x7f"), "a?[2Jb\tc\n?");
  EXPECT_EQ(safeText("\xc3\xa9"), "\xc3\xa9");
}

TEST(Output, ScreenTextWithCrlfLineEnds) {
  console::Screen screen;
  screen.at(1, 1).code = 'A';
  screen.at(25, 80).code = 130;
  const std::string text = console::screenAsText(screen, "\r\n");
  EXPECT_TRUE(text.starts_with("A\r\n\r\n"));
  EXPECT_TRUE(text.ends_with(std::string(79, ' ') + "\xc3\xa9\r\n"));
}

TEST(Output, WideTextRoundTrip) {
  EXPECT_EQ(toWide("\xc3\xa9\xe2\x95\x94"), L"\u00e9\u2554");
  EXPECT_EQ(toUtf8(L"\u00e9\u2554"), "\xc3\xa9\xe2\x95\x94");
}

}  // namespace
}  // namespace windows
