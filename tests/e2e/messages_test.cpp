// Messages on standard error follow the locale's character set.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/utf8.hpp"
#include "e2e/plain_run.hpp"

namespace e2e {
namespace {

bool isPrintableAscii(const std::string& text) {
  for (const char c : text) {
    if (c != '\n' && (c < 0x20 || c > 0x7E)) return false;
  }
  return true;
}

bool hasNonAscii(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

bool hasControls(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n') || byte == 0x7F) return true;
  }
  return false;
}

const EnvChanges kCLocale = {{"LANG", "C"}, {"LC_ALL", "C"}};

// The message about an unexpected argument, whose text has accented letters
// and guillemets: UTF-8 in a UTF-8 locale; in the C locale the same message
// with one ASCII stand-in for each character the locale lacks.
TEST(Messages, AreWrittenInTheLocalesCharacterSet) {
  const PlainRun utf8 = runPlain({.arguments = {"--x"}});
  const PlainRun ascii = runPlain({.arguments = {"--x"}, .env = kCLocale});
  EXPECT_EQ(utf8.status, ExitStatus::exited(2));
  EXPECT_EQ(ascii.status, ExitStatus::exited(2));
  ASSERT_TRUE(hasNonAscii(utf8.err)) << utf8.err;
  EXPECT_TRUE(isPrintableAscii(ascii.err)) << ascii.err;
  const std::vector<std::string> utf8Lines = utf8.errLines();
  const std::vector<std::string> asciiLines = ascii.errLines();
  ASSERT_EQ(utf8Lines.size(), asciiLines.size()) << utf8.err << ascii.err;
  for (std::size_t i = 0; i < utf8Lines.size(); ++i) {
    EXPECT_EQ(console::utf8Length(utf8Lines[i]), asciiLines[i].size()) << utf8Lines[i] << "\n" << asciiLines[i];
  }
}

// An argument is quoted in the message: its control characters never reach
// the terminal, in any locale.
TEST(Messages, QuoteNoControlCharacters) {
  const std::string hostile = "\x1b]0;title\x07\x1b[2J\r\x7f\xc2\x9b";
  for (const EnvChanges& locale : {EnvChanges{}, kCLocale}) {
    const PlainRun run = runPlain({.arguments = {hostile}, .env = locale});
    EXPECT_FALSE(run.err.empty());
    EXPECT_FALSE(hasControls(run.err)) << run.err;
    EXPECT_EQ(run.err.find("\xc2\x9b"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace e2e
