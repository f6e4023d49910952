#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <string>

#include "streams/messages.hpp"
#include "streams/stream_io.hpp"
#include "streams/streams.hpp"

namespace streams {
namespace {

// Runs a test in one locale's character set and puts the former one back.
class InLocale {
public:
  explicit InLocale(const char* name) : former_(std::setlocale(LC_CTYPE, nullptr)) {
    ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~InLocale() { std::setlocale(LC_CTYPE, former_.c_str()); }
  InLocale(const InLocale&) = delete;
  InLocale& operator=(const InLocale&) = delete;
  bool ok() const { return ok_; }

private:
  std::string former_;
  bool ok_ = false;
};

struct MessageCase {
  const char* name;
  std::string utf8;
  std::string inUtf8Locale;
  std::string inAsciiLocale;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class Messages : public testing::TestWithParam<MessageCase> {};

TEST_P(Messages, InAUtf8Locale) {
  InLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.ok());
  EXPECT_EQ(textForPeople(GetParam().utf8), GetParam().inUtf8Locale);
}

TEST_P(Messages, InTheCLocale) {
  InLocale locale("C");
  ASSERT_TRUE(locale.ok());
  EXPECT_EQ(textForPeople(GetParam().utf8), GetParam().inAsciiLocale);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Messages,
    testing::Values(MessageCase{"PlainAscii", "crc16calc : Erreur 6\tau cpt-pgm : 309\n",
                                "crc16calc : Erreur 6\tau cpt-pgm : 309\n", "crc16calc : Erreur 6\tau cpt-pgm : 309\n"},
                    // The screen's stand-ins: accented letters, guillemets, box drawing.
                    MessageCase{"FrenchText",
                                "\xc2\xab xterm \xc2\xbb ignor\xc3\xa9, \xc3\xa0 l'\xc3\xa9"
                                "cran \xe2\x95\x94",
                                "\xc2\xab xterm \xc2\xbb ignor\xc3\xa9, \xc3\xa0 l'\xc3\xa9"
                                "cran \xe2\x95\x94",
                                "< xterm > ignore, a l'ecran +"},
                    // Neither the C locale nor code page 437 has the euro sign.
                    MessageCase{"OutsideCodePage437", "5 \xe2\x82\xac", "5 \xe2\x82\xac", "5 ?"},
                    MessageCase{"Ellipsis", "0x\xe2\x80\xa6", "0x\xe2\x80\xa6", "0x..."},
                    // An argument or a variable quoted in a message cannot drive the
                    // terminal: ESC, BEL, CR, DEL and the C1 controls (CSI here) go.
                    MessageCase{"ControlCharacters", "a\x1b]0;x\x07z\r\x7f\xc2\x9b", "a?]0;x?z???", "a?]0;x?z???"},
                    // Every byte of an ill-formed sequence is one ?: a stray
                    // continuation byte, a sequence cut off by the end or by another
                    // character, an over-long form, a surrogate, a value past U+10FFFF.
                    MessageCase{"IllFormedUtf8", "\x80|\xc3|\xe2\x82|\xc0\xaf|\xed\xa0\x80|\xf4\x90\x80\x80|\xff\xc3",
                                "?|?|??|??|???|????|??", "?|?|??|??|???|????|??"}),
    [](const testing::TestParamInfo<MessageCase>& param) { return std::string(param.param.name); });

// Characters that a UTF-8 locale holds are never replaced, whatever their
// length in bytes.
TEST(MessagesInUtf8, KeepEveryWellFormedPrintableCharacter) {
  InLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.ok());
  const std::string text = "\xc3\x97 \xe2\x95\x90 \xf0\x9f\x99\x82 \xef\xbf\xbd";
  EXPECT_EQ(textForPeople(text), text);
}

std::string readAll(int fd) {
  std::string got;
  char buffer[256];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
  return got;
}

TEST(WriteMessage, WritesThePrefixTheConvertedTextAndALineEndInFull) {
  InLocale locale("C");
  ASSERT_TRUE(locale.ok());
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  std::string message(3000, 'x');
  message +=
      " \xc3\xa9"
      "cran";
  EXPECT_TRUE(writeMessage(message, fds[1]));
  close(fds[1]);
  EXPECT_EQ(readAll(fds[0]), "crc16calc: " + std::string(3000, 'x') + " ecran\n");
  close(fds[0]);
}

// The tool's own texts, unchecked by appendOwnText(), still leave in the
// locale's character set: as they are in UTF-8, converted in the C locale.
TEST(OutputBuffer, OwnTextLeavesInTheLocalesCharacterSet) {
  const std::string verdict = "CRC incorrect : attendu C5 CD, trouv\xc3\xa9 CD C5\n";
  struct Case {
    const char* locale;
    std::string expected;
  };
  for (const Case& c : {Case{"C.UTF-8", verdict}, Case{"C", "CRC incorrect : attendu C5 CD, trouve CD C5\n"}}) {
    SCOPED_TRACE(c.locale);
    InLocale locale(c.locale);
    ASSERT_TRUE(locale.ok());
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    {
      OutputBuffer out(fds[1]);
      out.appendOwnText(verdict);
      EXPECT_TRUE(out.flush());
    }
    close(fds[1]);
    EXPECT_EQ(readAll(fds[0]), c.expected);
    close(fds[0]);
  }
}

TEST(WriteMessage, ReportsAFailedWrite) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  // The read end of a pipe cannot be written to (EBADF).
  EXPECT_FALSE(writeMessage("message", fds[0]));
  EXPECT_NE(writeText(fds[0], "texte\n"), 0);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace streams
