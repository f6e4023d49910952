#include "keys/key_decoder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace console {
// Shows keys readably in failure messages.
static void PrintTo(const Key& key, std::ostream* os) {
  if (key.code != 0) {
    *os << "key " << static_cast<int>(key.code);
  } else {
    *os << "key 0+" << static_cast<int>(key.scan);
  }
}
}  // namespace console

namespace keys {
namespace {

using console::Key;
using namespace std::string_literals;

Key ch(std::uint8_t code) { return Key{code, 0}; }
Key ext(std::uint8_t scan) { return Key{0, scan}; }

std::vector<Key> drain(KeyDecoder& decoder) {
  std::vector<Key> keys;
  while (auto key = decoder.next()) keys.push_back(*key);
  return keys;
}

struct Decoded {
  std::vector<Key> beforeFlush;  // keys that came without waiting
  bool pendingBeforeFlush = false;
  std::vector<Key> all;  // after the final flush as well
};

// Feeds bytes in pieces of the given size, taking the keys after every
// piece, and flushes at the end as the caller does after its timeout.
Decoded decodePieces(const std::string& bytes, std::size_t pieceSize, KeyDecoder decoder = {}) {
  Decoded result;
  for (std::size_t i = 0; i < bytes.size(); i += pieceSize) {
    decoder.feed(std::string_view(bytes).substr(i, pieceSize));
    for (Key key : drain(decoder)) result.beforeFlush.push_back(key);
  }
  result.pendingBeforeFlush = decoder.pending();
  result.all = result.beforeFlush;
  decoder.flush();
  for (Key key : drain(decoder)) result.all.push_back(key);
  EXPECT_FALSE(decoder.pending()) << "bytes left after flush()";
  return result;
}

enum class When { AtOnce, AfterFlush };

struct Case {
  std::string bytes;
  std::vector<Key> keys;
  When when = When::AtOnce;
};

// Each case is decoded fed whole, byte by byte and two bytes at a time: the
// pieces must not change the keys. AtOnce cases need no flush: every key
// comes as soon as its bytes are in and nothing stays held.
void checkCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    for (std::size_t piece : {c.bytes.size() + 1, std::size_t{1}, std::size_t{2}}) {
      SCOPED_TRACE(::testing::Message() << "bytes " << ::testing::PrintToString(c.bytes) << " in pieces of " << piece);
      const Decoded d = decodePieces(c.bytes, piece);
      EXPECT_EQ(d.all, c.keys);
      if (c.when == When::AtOnce) {
        EXPECT_EQ(d.beforeFlush, c.keys);
        EXPECT_FALSE(d.pendingBeforeFlush);
      } else {
        EXPECT_TRUE(d.pendingBeforeFlush);
      }
    }
  }
}

TEST(KeyDecoder, PlainAndControlBytes) {
  checkCases({
      {"a", {ch('a')}},
      {"Ok 1", {ch('O'), ch('k'), ch(' '), ch('1')}},
      {"\r", {ch(13)}},
      {"\n", {ch(10)}},
      {"\t", {ch(9)}},
      {"\x7f", {ch(8)}},
      {"\x08", {ch(8)}},
      {"\x13\x11\x03", {ch(19), ch(17), ch(3)}},
      {"\x01\x1f", {ch(1), ch(31)}},
      {"\0a\0"s, {ch('a')}},
  });
}

TEST(KeyDecoder, Utf8BecomesCodePage437) {
  checkCases({
      {"é", {ch(130)}},
      {"ç", {ch(135)}},
      {"à", {ch(133)}},
      {"É", {ch(144)}},
      {"Ça", {ch(128), ch('a')}},
      {"ñü", {ch(164), ch(129)}},
      {"█", {ch(219)}},
      {"\xc2\xa0", {ch(255)}},
      {"☺", {ch(1)}},
      // No code page 437 code: ignored, the next character still comes.
      {"€a", {ch('a')}},
      {"😀b", {ch('b')}},
      {"\xc2\x85z", {ch('z')}},
  });
}

TEST(KeyDecoder, InvalidUtf8IsDroppedAndDecodingResumes) {
  checkCases({
      {"\x80"
       "a",
       {ch('a')}},
      {"\xbf\xbf"
       "a",
       {ch('a')}},
      {"\xff"
       "a",
       {ch('a')}},
      {"\xc3"
       "a",
       {ch('a')}},
      {"\xe9t\xc3\xa9", {ch('t'), ch(130)}},  // a Latin-1 é, then t and é
      {"\xc0\xaf"
       "a",
       {ch('a')}},  // overlong '/'
      {"\xe0\x80\xaf"
       "a",
       {ch('a')}},  // overlong '/'
      {"\xed\xa0\x80"
       "a",
       {ch('a')}},  // surrogate
      {"\xf4\x90\x80\x80"
       "a",
       {ch('a')}},  // beyond U+10FFFF
      {"\xe2\x96"
       "a",
       {ch('a')}},                      // cut off by an ASCII byte
      {"\xe2\x96\xc3\xa7", {ch(135)}},  // cut off by another character
      {"\xe2\x96\x1b[A", {ext(72)}},    // cut off by a sequence
      {"\xc3", {}, When::AfterFlush},
      {"\xf0\x9f\x98", {}, When::AfterFlush},
  });
}

TEST(KeyDecoder, CursorAndEditingKeys) {
  checkCases({
      {"\x1b[A", {ext(72)}},  {"\x1b[B", {ext(80)}},  {"\x1b[D", {ext(75)}},  {"\x1b[C", {ext(77)}},
      {"\x1bOA", {ext(72)}},  {"\x1bOB", {ext(80)}},  {"\x1bOD", {ext(75)}},  {"\x1bOC", {ext(77)}},
      {"\x1b[H", {ext(71)}},  {"\x1bOH", {ext(71)}},  {"\x1b[1~", {ext(71)}}, {"\x1b[7~", {ext(71)}},
      {"\x1b[F", {ext(79)}},  {"\x1bOF", {ext(79)}},  {"\x1b[4~", {ext(79)}}, {"\x1b[8~", {ext(79)}},
      {"\x1b[5~", {ext(73)}}, {"\x1b[6~", {ext(81)}}, {"\x1b[2~", {ext(82)}}, {"\x1b[3~", {ext(83)}},
      {"\x1b[Z", {ext(15)}},  // Shift+Tab
  });
}

TEST(KeyDecoder, FunctionKeys) {
  checkCases({
      {"\x1bOP", {ext(59)}},    {"\x1bOQ", {ext(60)}},   {"\x1bOR", {ext(61)}},   {"\x1bOS", {ext(62)}},
      {"\x1b[11~", {ext(59)}},  {"\x1b[12~", {ext(60)}}, {"\x1b[13~", {ext(61)}}, {"\x1b[14~", {ext(62)}},
      {"\x1b[15~", {ext(63)}},  {"\x1b[[A", {ext(59)}},  {"\x1b[[B", {ext(60)}},  {"\x1b[[C", {ext(61)}},
      {"\x1b[[D", {ext(62)}},   {"\x1b[[E", {ext(63)}},  {"\x1b[17~", {ext(64)}}, {"\x1b[18~", {ext(65)}},
      {"\x1b[19~", {ext(66)}},  {"\x1b[20~", {ext(67)}}, {"\x1b[21~", {ext(68)}}, {"\x1b[23~", {ext(133)}},
      {"\x1b[24~", {ext(134)}},
  });
}

TEST(KeyDecoder, ShiftForms) {
  checkCases({
      {"\x1b[1;2P", {ext(84)}},
      {"\x1b[1;2S", {ext(87)}},
      {"\x1b[15;2~", {ext(88)}},
      {"\x1b[21;2~", {ext(93)}},
      {"\x1b[23;2~", {ext(135)}},
      {"\x1b[24;2~", {ext(136)}},
      {"\x1bO2P", {ext(84)}},   // modifier in an SS3 sequence
      {"\x1b[25~", {ext(86)}},  // F13 .. F20 as Shift+F3 .. Shift+F10
      {"\x1b[26~", {ext(87)}},
      {"\x1b[28~", {ext(88)}},
      {"\x1b[29~", {ext(89)}},
      {"\x1b[31~", {ext(90)}},
      {"\x1b[34~", {ext(93)}},
      {"\x1b[1;2A", {ext(72)}},  // Shift with a cursor key: the key itself
      {"\x1b[a", {ext(72)}},
      {"\x1b[2$", {ext(82)}},
      {"\x1b[23$", {ext(135)}},
  });
}

// Every sequence of a key without a character in its usual forms, each with
// the PC key it has always stood for: the plain form, xterm's modifier
// parameter (Meta counting as Alt), the older modifier placements, rxvt's
// final bytes and letters, the Linux console's forms, the keypad in
// application mode (with a modifier too) and Shift+Tab. A row of the key table that moves or
// loses a sequence changes one of these keys.
TEST(KeyDecoder, EveryUsualSequenceKeepsItsPcKey) {
  const struct {
    const char* bytes;
    Key key;
  } table[] = {
      {"\x1b[A", ext(72)},
      {"\x1bOA", ext(72)},
      {"\x1b[1;2A", ext(72)},
      {"\x1b[1;3A", ext(152)},
      {"\x1b[1;4A", ext(152)},
      {"\x1b[1;5A", ext(141)},
      {"\x1b[1;6A", ext(141)},
      {"\x1b[1;7A", ext(152)},
      {"\x1b[1;8A", ext(152)},
      {"\x1b[1;9A", ext(152)},
      {"\x1b[5A", ext(141)},
      {"\x1bO5A", ext(141)},
      {"\x1bO1;3A", ext(152)},
      {"\x1b[B", ext(80)},
      {"\x1bOB", ext(80)},
      {"\x1b[1;2B", ext(80)},
      {"\x1b[1;3B", ext(160)},
      {"\x1b[1;4B", ext(160)},
      {"\x1b[1;5B", ext(145)},
      {"\x1b[1;6B", ext(145)},
      {"\x1b[1;7B", ext(160)},
      {"\x1b[1;8B", ext(160)},
      {"\x1b[1;9B", ext(160)},
      {"\x1b[5B", ext(145)},
      {"\x1bO5B", ext(145)},
      {"\x1bO1;3B", ext(160)},
      {"\x1b[C", ext(77)},
      {"\x1bOC", ext(77)},
      {"\x1b[1;2C", ext(77)},
      {"\x1b[1;3C", ext(157)},
      {"\x1b[1;4C", ext(157)},
      {"\x1b[1;5C", ext(116)},
      {"\x1b[1;6C", ext(116)},
      {"\x1b[1;7C", ext(157)},
      {"\x1b[1;8C", ext(157)},
      {"\x1b[1;9C", ext(157)},
      {"\x1b[5C", ext(116)},
      {"\x1bO5C", ext(116)},
      {"\x1bO1;3C", ext(157)},
      {"\x1b[D", ext(75)},
      {"\x1bOD", ext(75)},
      {"\x1b[1;2D", ext(75)},
      {"\x1b[1;3D", ext(155)},
      {"\x1b[1;4D", ext(155)},
      {"\x1b[1;5D", ext(115)},
      {"\x1b[1;6D", ext(115)},
      {"\x1b[1;7D", ext(155)},
      {"\x1b[1;8D", ext(155)},
      {"\x1b[1;9D", ext(155)},
      {"\x1b[5D", ext(115)},
      {"\x1bO5D", ext(115)},
      {"\x1bO1;3D", ext(155)},
      {"\x1b[H", ext(71)},
      {"\x1bOH", ext(71)},
      {"\x1b[1;2H", ext(71)},
      {"\x1b[1;3H", ext(151)},
      {"\x1b[1;4H", ext(151)},
      {"\x1b[1;5H", ext(119)},
      {"\x1b[1;6H", ext(119)},
      {"\x1b[1;7H", ext(151)},
      {"\x1b[1;8H", ext(151)},
      {"\x1b[1;9H", ext(151)},
      {"\x1b[5H", ext(119)},
      {"\x1bO5H", ext(119)},
      {"\x1bO1;3H", ext(151)},
      {"\x1b[F", ext(79)},
      {"\x1bOF", ext(79)},
      {"\x1b[1;2F", ext(79)},
      {"\x1b[1;3F", ext(159)},
      {"\x1b[1;4F", ext(159)},
      {"\x1b[1;5F", ext(117)},
      {"\x1b[1;6F", ext(117)},
      {"\x1b[1;7F", ext(159)},
      {"\x1b[1;8F", ext(159)},
      {"\x1b[1;9F", ext(159)},
      {"\x1b[5F", ext(117)},
      {"\x1bO5F", ext(117)},
      {"\x1bO1;3F", ext(159)},
      {"\x1b[P", ext(59)},
      {"\x1bOP", ext(59)},
      {"\x1b[1;2P", ext(84)},
      {"\x1b[1;3P", ext(104)},
      {"\x1b[1;4P", ext(104)},
      {"\x1b[1;5P", ext(94)},
      {"\x1b[1;6P", ext(94)},
      {"\x1b[1;7P", ext(104)},
      {"\x1b[1;8P", ext(104)},
      {"\x1b[1;9P", ext(104)},
      {"\x1b[5P", ext(94)},
      {"\x1bO5P", ext(94)},
      {"\x1bO1;3P", ext(104)},
      {"\x1b[Q", ext(60)},
      {"\x1bOQ", ext(60)},
      {"\x1b[1;2Q", ext(85)},
      {"\x1b[1;3Q", ext(105)},
      {"\x1b[1;4Q", ext(105)},
      {"\x1b[1;5Q", ext(95)},
      {"\x1b[1;6Q", ext(95)},
      {"\x1b[1;7Q", ext(105)},
      {"\x1b[1;8Q", ext(105)},
      {"\x1b[1;9Q", ext(105)},
      {"\x1b[5Q", ext(95)},
      {"\x1bO5Q", ext(95)},
      {"\x1bO1;3Q", ext(105)},
      {"\x1b[R", ext(61)},
      {"\x1bOR", ext(61)},
      {"\x1b[1;2R", ext(86)},
      {"\x1b[1;3R", ext(106)},
      {"\x1b[1;4R", ext(106)},
      {"\x1b[1;5R", ext(96)},
      {"\x1b[1;6R", ext(96)},
      {"\x1b[1;7R", ext(106)},
      {"\x1b[1;8R", ext(106)},
      {"\x1b[1;9R", ext(106)},
      {"\x1b[5R", ext(96)},
      {"\x1bO5R", ext(96)},
      {"\x1bO1;3R", ext(106)},
      {"\x1b[S", ext(62)},
      {"\x1bOS", ext(62)},
      {"\x1b[1;2S", ext(87)},
      {"\x1b[1;3S", ext(107)},
      {"\x1b[1;4S", ext(107)},
      {"\x1b[1;5S", ext(97)},
      {"\x1b[1;6S", ext(97)},
      {"\x1b[1;7S", ext(107)},
      {"\x1b[1;8S", ext(107)},
      {"\x1b[1;9S", ext(107)},
      {"\x1b[5S", ext(97)},
      {"\x1bO5S", ext(97)},
      {"\x1bO1;3S", ext(107)},
      {"\x1b[1~", ext(71)},
      {"\x1b[1;2~", ext(71)},
      {"\x1b[1;3~", ext(151)},
      {"\x1b[1;5~", ext(119)},
      {"\x1b[1;6~", ext(119)},
      {"\x1b[1;9~", ext(151)},
      {"\x1b[1$", ext(71)},
      {"\x1b[1^", ext(119)},
      {"\x1b[1@", ext(119)},
      {"\x1b[2~", ext(82)},
      {"\x1b[2;2~", ext(82)},
      {"\x1b[2;3~", ext(162)},
      {"\x1b[2;5~", ext(146)},
      {"\x1b[2;6~", ext(146)},
      {"\x1b[2;9~", ext(162)},
      {"\x1b[2$", ext(82)},
      {"\x1b[2^", ext(146)},
      {"\x1b[2@", ext(146)},
      {"\x1b[3~", ext(83)},
      {"\x1b[3;2~", ext(83)},
      {"\x1b[3;3~", ext(163)},
      {"\x1b[3;5~", ext(147)},
      {"\x1b[3;6~", ext(147)},
      {"\x1b[3;9~", ext(163)},
      {"\x1b[3$", ext(83)},
      {"\x1b[3^", ext(147)},
      {"\x1b[3@", ext(147)},
      {"\x1b[4~", ext(79)},
      {"\x1b[4;2~", ext(79)},
      {"\x1b[4;3~", ext(159)},
      {"\x1b[4;5~", ext(117)},
      {"\x1b[4;6~", ext(117)},
      {"\x1b[4;9~", ext(159)},
      {"\x1b[4$", ext(79)},
      {"\x1b[4^", ext(117)},
      {"\x1b[4@", ext(117)},
      {"\x1b[5~", ext(73)},
      {"\x1b[5;2~", ext(73)},
      {"\x1b[5;3~", ext(153)},
      {"\x1b[5;5~", ext(132)},
      {"\x1b[5;6~", ext(132)},
      {"\x1b[5;9~", ext(153)},
      {"\x1b[5$", ext(73)},
      {"\x1b[5^", ext(132)},
      {"\x1b[5@", ext(132)},
      {"\x1b[6~", ext(81)},
      {"\x1b[6;2~", ext(81)},
      {"\x1b[6;3~", ext(161)},
      {"\x1b[6;5~", ext(118)},
      {"\x1b[6;6~", ext(118)},
      {"\x1b[6;9~", ext(161)},
      {"\x1b[6$", ext(81)},
      {"\x1b[6^", ext(118)},
      {"\x1b[6@", ext(118)},
      {"\x1b[7~", ext(71)},
      {"\x1b[7;2~", ext(71)},
      {"\x1b[7;3~", ext(151)},
      {"\x1b[7;5~", ext(119)},
      {"\x1b[7;6~", ext(119)},
      {"\x1b[7;9~", ext(151)},
      {"\x1b[7$", ext(71)},
      {"\x1b[7^", ext(119)},
      {"\x1b[7@", ext(119)},
      {"\x1b[8~", ext(79)},
      {"\x1b[8;2~", ext(79)},
      {"\x1b[8;3~", ext(159)},
      {"\x1b[8;5~", ext(117)},
      {"\x1b[8;6~", ext(117)},
      {"\x1b[8;9~", ext(159)},
      {"\x1b[8$", ext(79)},
      {"\x1b[8^", ext(117)},
      {"\x1b[8@", ext(117)},
      {"\x1b[11~", ext(59)},
      {"\x1b[11;2~", ext(84)},
      {"\x1b[11;3~", ext(104)},
      {"\x1b[11;5~", ext(94)},
      {"\x1b[11;6~", ext(94)},
      {"\x1b[11;9~", ext(104)},
      {"\x1b[11$", ext(84)},
      {"\x1b[11^", ext(94)},
      {"\x1b[11@", ext(94)},
      {"\x1b[12~", ext(60)},
      {"\x1b[12;2~", ext(85)},
      {"\x1b[12;3~", ext(105)},
      {"\x1b[12;5~", ext(95)},
      {"\x1b[12;6~", ext(95)},
      {"\x1b[12;9~", ext(105)},
      {"\x1b[12$", ext(85)},
      {"\x1b[12^", ext(95)},
      {"\x1b[12@", ext(95)},
      {"\x1b[13~", ext(61)},
      {"\x1b[13;2~", ext(86)},
      {"\x1b[13;3~", ext(106)},
      {"\x1b[13;5~", ext(96)},
      {"\x1b[13;6~", ext(96)},
      {"\x1b[13;9~", ext(106)},
      {"\x1b[13$", ext(86)},
      {"\x1b[13^", ext(96)},
      {"\x1b[13@", ext(96)},
      {"\x1b[14~", ext(62)},
      {"\x1b[14;2~", ext(87)},
      {"\x1b[14;3~", ext(107)},
      {"\x1b[14;5~", ext(97)},
      {"\x1b[14;6~", ext(97)},
      {"\x1b[14;9~", ext(107)},
      {"\x1b[14$", ext(87)},
      {"\x1b[14^", ext(97)},
      {"\x1b[14@", ext(97)},
      {"\x1b[15~", ext(63)},
      {"\x1b[15;2~", ext(88)},
      {"\x1b[15;3~", ext(108)},
      {"\x1b[15;5~", ext(98)},
      {"\x1b[15;6~", ext(98)},
      {"\x1b[15;9~", ext(108)},
      {"\x1b[15$", ext(88)},
      {"\x1b[15^", ext(98)},
      {"\x1b[15@", ext(98)},
      {"\x1b[17~", ext(64)},
      {"\x1b[17;2~", ext(89)},
      {"\x1b[17;3~", ext(109)},
      {"\x1b[17;5~", ext(99)},
      {"\x1b[17;6~", ext(99)},
      {"\x1b[17;9~", ext(109)},
      {"\x1b[17$", ext(89)},
      {"\x1b[17^", ext(99)},
      {"\x1b[17@", ext(99)},
      {"\x1b[18~", ext(65)},
      {"\x1b[18;2~", ext(90)},
      {"\x1b[18;3~", ext(110)},
      {"\x1b[18;5~", ext(100)},
      {"\x1b[18;6~", ext(100)},
      {"\x1b[18;9~", ext(110)},
      {"\x1b[18$", ext(90)},
      {"\x1b[18^", ext(100)},
      {"\x1b[18@", ext(100)},
      {"\x1b[19~", ext(66)},
      {"\x1b[19;2~", ext(91)},
      {"\x1b[19;3~", ext(111)},
      {"\x1b[19;5~", ext(101)},
      {"\x1b[19;6~", ext(101)},
      {"\x1b[19;9~", ext(111)},
      {"\x1b[19$", ext(91)},
      {"\x1b[19^", ext(101)},
      {"\x1b[19@", ext(101)},
      {"\x1b[20~", ext(67)},
      {"\x1b[20;2~", ext(92)},
      {"\x1b[20;3~", ext(112)},
      {"\x1b[20;5~", ext(102)},
      {"\x1b[20;6~", ext(102)},
      {"\x1b[20;9~", ext(112)},
      {"\x1b[20$", ext(92)},
      {"\x1b[20^", ext(102)},
      {"\x1b[20@", ext(102)},
      {"\x1b[21~", ext(68)},
      {"\x1b[21;2~", ext(93)},
      {"\x1b[21;3~", ext(113)},
      {"\x1b[21;5~", ext(103)},
      {"\x1b[21;6~", ext(103)},
      {"\x1b[21;9~", ext(113)},
      {"\x1b[21$", ext(93)},
      {"\x1b[21^", ext(103)},
      {"\x1b[21@", ext(103)},
      {"\x1b[23~", ext(133)},
      {"\x1b[23;2~", ext(135)},
      {"\x1b[23;3~", ext(139)},
      {"\x1b[23;5~", ext(137)},
      {"\x1b[23;6~", ext(137)},
      {"\x1b[23;9~", ext(139)},
      {"\x1b[23$", ext(135)},
      {"\x1b[23^", ext(137)},
      {"\x1b[23@", ext(137)},
      {"\x1b[24~", ext(134)},
      {"\x1b[24;2~", ext(136)},
      {"\x1b[24;3~", ext(140)},
      {"\x1b[24;5~", ext(138)},
      {"\x1b[24;6~", ext(138)},
      {"\x1b[24;9~", ext(140)},
      {"\x1b[24$", ext(136)},
      {"\x1b[24^", ext(138)},
      {"\x1b[24@", ext(138)},
      {"\x1b[25~", ext(86)},
      {"\x1b[25;2~", ext(86)},
      {"\x1b[25;3~", ext(106)},
      {"\x1b[25;5~", ext(96)},
      {"\x1b[25;6~", ext(96)},
      {"\x1b[25;9~", ext(106)},
      {"\x1b[25$", ext(86)},
      {"\x1b[25^", ext(96)},
      {"\x1b[25@", ext(96)},
      {"\x1b[26~", ext(87)},
      {"\x1b[26;2~", ext(87)},
      {"\x1b[26;3~", ext(107)},
      {"\x1b[26;5~", ext(97)},
      {"\x1b[26;6~", ext(97)},
      {"\x1b[26;9~", ext(107)},
      {"\x1b[26$", ext(87)},
      {"\x1b[26^", ext(97)},
      {"\x1b[26@", ext(97)},
      {"\x1b[28~", ext(88)},
      {"\x1b[28;2~", ext(88)},
      {"\x1b[28;3~", ext(108)},
      {"\x1b[28;5~", ext(98)},
      {"\x1b[28;6~", ext(98)},
      {"\x1b[28;9~", ext(108)},
      {"\x1b[28$", ext(88)},
      {"\x1b[28^", ext(98)},
      {"\x1b[28@", ext(98)},
      {"\x1b[29~", ext(89)},
      {"\x1b[29;2~", ext(89)},
      {"\x1b[29;3~", ext(109)},
      {"\x1b[29;5~", ext(99)},
      {"\x1b[29;6~", ext(99)},
      {"\x1b[29;9~", ext(109)},
      {"\x1b[29$", ext(89)},
      {"\x1b[29^", ext(99)},
      {"\x1b[29@", ext(99)},
      {"\x1b[31~", ext(90)},
      {"\x1b[31;2~", ext(90)},
      {"\x1b[31;3~", ext(110)},
      {"\x1b[31;5~", ext(100)},
      {"\x1b[31;6~", ext(100)},
      {"\x1b[31;9~", ext(110)},
      {"\x1b[31$", ext(90)},
      {"\x1b[31^", ext(100)},
      {"\x1b[31@", ext(100)},
      {"\x1b[32~", ext(91)},
      {"\x1b[32;2~", ext(91)},
      {"\x1b[32;3~", ext(111)},
      {"\x1b[32;5~", ext(101)},
      {"\x1b[32;6~", ext(101)},
      {"\x1b[32;9~", ext(111)},
      {"\x1b[32$", ext(91)},
      {"\x1b[32^", ext(101)},
      {"\x1b[32@", ext(101)},
      {"\x1b[33~", ext(92)},
      {"\x1b[33;2~", ext(92)},
      {"\x1b[33;3~", ext(112)},
      {"\x1b[33;5~", ext(102)},
      {"\x1b[33;6~", ext(102)},
      {"\x1b[33;9~", ext(112)},
      {"\x1b[33$", ext(92)},
      {"\x1b[33^", ext(102)},
      {"\x1b[33@", ext(102)},
      {"\x1b[34~", ext(93)},
      {"\x1b[34;2~", ext(93)},
      {"\x1b[34;3~", ext(113)},
      {"\x1b[34;5~", ext(103)},
      {"\x1b[34;6~", ext(103)},
      {"\x1b[34;9~", ext(113)},
      {"\x1b[34$", ext(93)},
      {"\x1b[34^", ext(103)},
      {"\x1b[34@", ext(103)},
      {"\x1b[[A", ext(59)},
      {"\x1b[[B", ext(60)},
      {"\x1b[[C", ext(61)},
      {"\x1b[[D", ext(62)},
      {"\x1b[[E", ext(63)},
      {"\x1b[a", ext(72)},
      {"\x1bOa", ext(141)},
      {"\x1b[b", ext(80)},
      {"\x1bOb", ext(145)},
      {"\x1b[c", ext(77)},
      {"\x1bOc", ext(116)},
      {"\x1b[d", ext(75)},
      {"\x1bOd", ext(115)},
      {"\x1bOp", ch(48)},
      {"\x1bOq", ch(49)},
      {"\x1bOr", ch(50)},
      {"\x1bOs", ch(51)},
      {"\x1bOt", ch(52)},
      {"\x1bOu", ch(53)},
      {"\x1bOv", ch(54)},
      {"\x1bOw", ch(55)},
      {"\x1bOx", ch(56)},
      {"\x1bOy", ch(57)},
      {"\x1bOM", ch(13)},
      {"\x1bOj", ch(42)},
      {"\x1bOk", ch(43)},
      {"\x1bOl", ch(44)},
      {"\x1bOm", ch(45)},
      {"\x1bOn", ch(46)},
      {"\x1bOo", ch(47)},
      {"\x1bOX", ch(61)},
      {"\x1b[Z", ext(15)},
      // The keypad with a modifier held: the character all the same.
      {"\x1bO2k", ch('+')},
      {"\x1bO5p", ch('0')},
      {"\x1bO3M", ch(13)},
      {"\x1bO6o", ch('/')},
  };
  std::vector<Case> cases;
  for (const auto& row : table) cases.push_back({row.bytes, {row.key}});
  checkCases(cases);
}

TEST(KeyDecoder, CtrlForms) {
  checkCases({
      {"\x1b[1;5P", {ext(94)}},   {"\x1b[1;5S", {ext(97)}},   {"\x1b[15;5~", {ext(98)}}, {"\x1b[21;5~", {ext(103)}},
      {"\x1b[23;5~", {ext(137)}}, {"\x1b[24;5~", {ext(138)}}, {"\x1b[1;5D", {ext(115)}}, {"\x1b[1;5C", {ext(116)}},
      {"\x1b[1;5H", {ext(119)}},  {"\x1b[1;5F", {ext(117)}},  {"\x1b[5;5~", {ext(132)}}, {"\x1b[6;5~", {ext(118)}},
      {"\x1b[1;5A", {ext(141)}},  {"\x1b[1;5B", {ext(145)}},  {"\x1b[2;5~", {ext(146)}}, {"\x1b[3;5~", {ext(147)}},
      {"\x1bO5D", {ext(115)}},    {"\x1b[1;6D", {ext(115)}},  // Ctrl+Shift: the Ctrl form
      {"\x1bOd", {ext(115)}},     {"\x1bOc", {ext(116)}},     {"\x1bOa", {ext(141)}},    {"\x1b[11^", {ext(94)}},
      {"\x1b[7^", {ext(119)}},    {"\x1b[3@", {ext(147)}},
  });
}

TEST(KeyDecoder, AltForms) {
  checkCases({
      {"\x1b[1;3P", {ext(104)}},
      {"\x1b[1;3S", {ext(107)}},
      {"\x1b[15;3~", {ext(108)}},
      {"\x1b[21;3~", {ext(113)}},
      {"\x1b[23;3~", {ext(139)}},
      {"\x1b[24;3~", {ext(140)}},
      {"\x1b[1;3A", {ext(152)}},
      {"\x1b[1;3B", {ext(160)}},
      {"\x1b[1;3D", {ext(155)}},
      {"\x1b[1;3C", {ext(157)}},
      {"\x1b[1;3H", {ext(151)}},
      {"\x1b[1;3F", {ext(159)}},
      {"\x1b[5;3~", {ext(153)}},
      {"\x1b[6;3~", {ext(161)}},
      {"\x1b[2;3~", {ext(162)}},
      {"\x1b[3;3~", {ext(163)}},
      {"\x1b[1;7A", {ext(152)}},  // Ctrl+Alt: the Alt form
      {"\x1b[1;9A", {ext(152)}},  // Meta counts as Alt
  });
}

TEST(KeyDecoder, AltWithLettersAndDigits) {
  checkCases({
      {"\x1bq", {ext(16)}},
      {"\x1bp", {ext(25)}},
      {"\x1bi", {ext(23)}},
      {"\x1b"
       "a",
       {ext(30)}},
      {"\x1bs", {ext(31)}},
      {"\x1bS", {ext(31)}},
      {"\x1bl", {ext(38)}},
      {"\x1bz", {ext(44)}},
      {"\x1bm", {ext(50)}},
      {"\x1bo", {ext(24)}},
      {"\x1b"
       "1",
       {ext(120)}},
      {"\x1b"
       "9",
       {ext(128)}},
      {"\x1b"
       "0",
       {ext(129)}},
      {"\x1bxy", {ext(45), ch('y')}},
  });
}

TEST(KeyDecoder, WithoutTheAltPrefixEscapeAndTheKeyStayApart) {
  // Bytes from a pipe: ESC then digits is ESC then the digits, while the
  // sequences of the cursor and function keys still decode.
  KeyDecoder decoder;
  decoder.setAltPrefix(false);
  const Decoded d = decodePieces(
      "12\x1b"
      "34\x1bs\x1b[D\x1bOP",
      64, decoder);
  EXPECT_EQ(d.all, (std::vector<Key>{ch('1'), ch('2'), ch(27), ch('3'), ch('4'), ch(27), ch('s'), ext(75), ext(59)}));
}

TEST(KeyDecoder, EscapeWithOtherBytes) {
  checkCases({
      {"\x1b", {ch(27)}, When::AfterFlush},
      {"\x1b-", {ch(27), ch('-')}},
      {"\x1b\r", {ch(27), ch(13)}},
      {"\x1b\x7f", {ch(27), ch(8)}},
      {"\x1b\xc3\xa9", {ch(27), ch(130)}},
      {"\x1b\x1b", {ch(27), ch(27)}, When::AfterFlush},
      {"\x1b\x1b[A", {ch(27), ext(72)}},
      {"\x1b\x1b"
       "a",
       {ch(27), ext(30)}},
      {"\x1bO", {ext(24)}, When::AfterFlush},  // Alt+Shift+O
      {"\x1bO\r", {ext(24), ch(13)}},
  });
}

TEST(KeyDecoder, CutOffSequencesAreDroppedWhole) {
  checkCases({
      {"\x1b[", {}, When::AfterFlush},
      {"\x1b[1;5", {}, When::AfterFlush},
      {"\x1b[[", {}, When::AfterFlush},
      {"\x1bO5", {}, When::AfterFlush},
      {"a\x1b[", {ch('a')}, When::AfterFlush},
      // A byte that cannot continue a sequence ends it, and still counts.
      {"\x1b[1\r", {ch(13)}},
      {"\x1b[1\x1b[B", {ext(80)}},
      {"\x1bO5\x1bOP", {ext(59)}},
  });
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  checkCases({
      {"\x1b[99~a", {ch('a')}},
      {"\x1b[Ga", {ch('a')}},
      {"\x1b[?1;2cX", {ch('X')}},
      {"\x1b[<0;3;4Mq", {ch('q')}},
      {"\x1b[200~hi\x1b[201~", {ch('h'), ch('i')}},
      {"\x1b[1;2;3;4;5Ab", {ch('b')}},
      {"\x1b[27;5;115~z", {ch('z')}},
      {"\x1b[ Ab", {ch('b')}},
      {"\x1b[[Zx", {ch('x')}},
      {"\x1bOzw", {ch('w')}},
      // Only the forms terminals send: xterm's modifier is 1 to 16, after a
      // 1 for the keys that end in a letter.
      {"\x1b[1;17Ac", {ch('c')}},
      {"\x1b[1;0Ad", {ch('d')}},
      {"\x1b[7;5Ae", {ch('e')}},
      {"\x1b[3;99~f", {ch('f')}},
      {"\x1b[A\x1b[Bx", {ext(72), ext(80), ch('x')}},
      {"a\x1b[Cb", {ch('a'), ext(77), ch('b')}},
  });
}

// What terminals send on their own, between the typed keys 1 and 2.
TEST(KeyDecoder, ControlStringsVanishWhole) {
  const std::vector<Key> oneTwo{ch('1'), ch('2')};
  checkCases({
      {"1\x1b]0;title\x07"
       "2",
       oneTwo},
      {"1\x1b]11;rgb:0000/0000/0000\x1b\\2", oneTwo},
      {"1\x1bP1$r0m\x1b\\2", oneTwo},            // DCS
      {"1\x1b_Gi=1;OK\x1b\\2", oneTwo},          // APC
      {"1\x1b^privacy\x1b\\2", oneTwo},          // PM
      {"1\x1bXstart of string\x1b\\2", oneTwo},  // SOS
      // Control bytes, UTF-8 and a lone ESC's neighbours inside are all text.
      {"1\x1b]2;\r\n\x7f\x03 \xc3\xa9t\xc3\xa9\x07"
       "2",
       oneTwo},
      {"1\x1bP\x1b\\2", oneTwo},  // empty
      {"1\x1b\\2", oneTwo},       // a terminator left over on its own
  });
}

TEST(KeyDecoder, AnEscapeInsideAStringEndsItAndBeginsTheNextSequence) {
  checkCases({
      {"\x1b]0;title\x1b[A", {ext(72)}},
      {"\x1bPdata\x1bs", {ext(31)}},
      {"\x1b]0;title\x1b", {}, When::AfterFlush},
  });
}

TEST(KeyDecoder, ReportsThatNameNoKeyVanishWhole) {
  const std::vector<Key> oneTwo{ch('1'), ch('2')};
  checkCases({
      {"1\x1b[?2004;2$y2", oneTwo},  // mode reports, private and ANSI
      {"1\x1b[4;1$y2", oneTwo},
      {"1\x1b[12;40R2", oneTwo},                     // cursor position, not F3
      {"1\x1b[1;2R2", {ch('1'), ext(86), ch('2')}},  // Shift+F3
      {"1\x1b[M !!2", oneTwo},                       // X10 mouse: button, column, row
      {"1\x1b[M\xff\x1b\r2", oneTwo},                // whatever the three bytes are
      {"1\x1b[I\x1b[O2", oneTwo},                    // focus in and out
      {"1\x1b[?62;22c2", oneTwo},                    // device attributes
      {"1\x1b[ 1q2", oneTwo},                        // a parameter after an intermediate byte
  });
  checkCases({{"\x1b[M !", {}, When::AfterFlush}});
}

TEST(KeyDecoder, AStringCutOffIsDroppedWhole) {
  checkCases({
      {"1\x1b]0;no end", {ch('1')}, When::AfterFlush},
      {"1\x1b]", {ch('1')}, When::AfterFlush},
      {"1\x1b_", {ch('1')}, When::AfterFlush},
      // With nothing after them, ESC P and ESC X are Alt+Shift with the
      // letter.
      {"1\x1bP", {ch('1'), ext(25)}, When::AfterFlush},
      {"1\x1bX", {ch('1'), ext(45)}, When::AfterFlush},
      {"1\x1bPx", {ch('1')}, When::AfterFlush},
  });
}

// A clipboard reply (OSC 52) or any other string is dropped up to its
// terminator however long it is.
TEST(KeyDecoder, AStringOfAnyLengthIsDroppedWhole) {
  for (const std::size_t length : {std::size_t{4095}, std::size_t{4096}, std::size_t{4200}, std::size_t{1} << 20}) {
    const std::string body = "52;c;" + std::string(length, 'A');
    checkCases({
        {"1\x1b]" + body + "\x07" + "2", {ch('1'), ch('2')}},
        {"1\x1bP" + body + "\x1b\\" + "2", {ch('1'), ch('2')}},
    });
  }
}

TEST(KeyDecoder, WithoutControlStringsTheirBytesAreKeys) {
  KeyDecoder decoder;
  decoder.setAltPrefix(false);
  decoder.setControlStrings(false);
  const Decoded d = decodePieces("\x1b]0;t\x07\x1bP\x1b\\", 64, decoder);
  EXPECT_EQ(d.all,
            (std::vector<Key>{ch(27), ch(']'), ch('0'), ch(';'), ch('t'), ch(7), ch(27), ch('P'), ch(27), ch('\\')}));
}

TEST(KeyDecoder, SaysWhatItHoldsAndWhereItBegan) {
  KeyDecoder decoder;
  decoder.feed("a\x1b");
  EXPECT_EQ(decoder.next(), ch('a'));
  EXPECT_EQ(decoder.next(), std::nullopt);
  EXPECT_EQ(decoder.hold(), KeyDecoder::Hold::Sequence);
  EXPECT_EQ(decoder.holdStart(), 1u);
  decoder.feed("]0;");
  EXPECT_EQ(decoder.next(), std::nullopt);
  EXPECT_EQ(decoder.hold(), KeyDecoder::Hold::String);
  EXPECT_EQ(decoder.holdStart(), 1u);
  decoder.feed(std::string(10000, 't'));  // still the same string
  EXPECT_EQ(decoder.next(), std::nullopt);
  EXPECT_EQ(decoder.hold(), KeyDecoder::Hold::String);
  EXPECT_EQ(decoder.holdStart(), 1u);
  decoder.feed("\x07\x1b[1");  // the string ends; a new sequence
  while (decoder.next()) {
  }
  EXPECT_EQ(decoder.hold(), KeyDecoder::Hold::Sequence);
  EXPECT_EQ(decoder.holdStart(), 5u + 10001u);
  decoder.feed(";5C");
  EXPECT_EQ(decoder.next(), ext(116));
  EXPECT_EQ(decoder.hold(), KeyDecoder::Hold::None);
}

TEST(KeyDecoder, OverLongSequencesAreDroppedWhole) {
  const std::string digits(40, '1');
  const std::string semicolons(100, ';');
  checkCases({
      {"\x1b[" + digits + "~a", {ch('a')}},
      {"\x1b[" + semicolons + "Ab", {ch('b')}},
      {"\x1bO" + digits + "Pc", {ch('c')}},
      // The longest sequence that is still read is 32 bytes.
      {"\x1b[1;" + std::string(26, '0') + "5A", {ext(141)}},
      {"\x1b[1;" + std::string(27, '0') + "5Ab", {ch('b')}},
  });
}

TEST(KeyDecoder, CompleteKeysComeWithoutWaiting) {
  KeyDecoder decoder;
  decoder.feed("\x1b[");
  EXPECT_EQ(decoder.next(), std::nullopt);
  EXPECT_TRUE(decoder.pending());
  decoder.feed("1;5");
  EXPECT_EQ(decoder.next(), std::nullopt);
  EXPECT_TRUE(decoder.pending());
  decoder.feed("Cx");
  EXPECT_EQ(decoder.next(), ext(116));
  EXPECT_EQ(decoder.next(), ch('x'));
  EXPECT_EQ(decoder.next(), std::nullopt);
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, AFlushedEscapeIsNotJoinedToLaterBytes) {
  KeyDecoder decoder;
  decoder.feed("\x1b");
  EXPECT_EQ(decoder.next(), std::nullopt);
  decoder.flush();
  decoder.feed("a[A");  // typed after the timeout
  EXPECT_EQ(drain(decoder), (std::vector<Key>{ch(27), ch('a'), ch('['), ch('A')}));
}

TEST(KeyDecoder, FlushKeepsTheOrderOfKeysNotYetTaken) {
  KeyDecoder decoder;
  decoder.feed("ab\x1b");
  decoder.flush();
  decoder.feed("c");
  EXPECT_EQ(drain(decoder), (std::vector<Key>{ch('a'), ch('b'), ch(27), ch('c')}));
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, FlushEndsTheSkippingOfAnOverLongSequence) {
  KeyDecoder decoder;
  decoder.feed("\x1b[" + std::string(40, '1'));
  EXPECT_EQ(decoder.next(), std::nullopt);
  EXPECT_TRUE(decoder.pending());
  decoder.flush();
  EXPECT_EQ(decoder.next(), std::nullopt);
  decoder.feed("12");  // typed later: ordinary digits
  EXPECT_EQ(drain(decoder), (std::vector<Key>{ch('1'), ch('2')}));
}

TEST(KeyDecoder, FlushWithNothingHeldGivesNothing) {
  KeyDecoder decoder;
  decoder.flush();
  EXPECT_EQ(decoder.next(), std::nullopt);
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, AddedSequencesComeFirst) {
  KeyDecoder decoder;
  decoder.addSequence("\x1b[A", ext(59));   // overrides a built-in sequence
  decoder.addSequence("\x1b[E", ext(76));   // unknown to the built-in rules
  decoder.addSequence("\x1b[1", ext(100));  // shorter than a built-in one
  decoder.addSequence("\x1b[1;5", ext(101));
  for (std::size_t piece : {std::size_t{1}, std::size_t{64}}) {
    SCOPED_TRACE(piece);
    const Decoded d = decodePieces("\x1b[A\x1b[E\x1b[1;5C\x1b[B", piece, decoder);
    EXPECT_EQ(d.all, (std::vector<Key>{ext(59), ext(76), ext(101), ch('C'), ext(80)}));
  }
}

TEST(KeyDecoder, AddedSequenceWaitsForItsLastByte) {
  KeyDecoder decoder;
  decoder.addSequence("zz", ext(44));
  decoder.feed("z");
  EXPECT_EQ(decoder.next(), std::nullopt);
  EXPECT_TRUE(decoder.pending());
  decoder.feed("z");
  EXPECT_EQ(decoder.next(), ext(44));
  decoder.feed("z");
  EXPECT_EQ(decoder.next(), std::nullopt);
  decoder.flush();  // a lone z was typed
  EXPECT_EQ(decoder.next(), ch('z'));
}

TEST(KeyDecoder, AddingTheSameBytesAgainReplacesTheKey) {
  KeyDecoder decoder;
  decoder.addSequence("\x1bOP", ext(60));
  decoder.addSequence("\x1bOP", ext(61));
  decoder.addSequence("", ext(62));  // ignored
  decoder.feed("\x1bOPa");
  EXPECT_EQ(drain(decoder), (std::vector<Key>{ext(61), ch('a')}));
}

// In an 8-bit character set each byte at 0x80 or above is one character,
// from the set's table: the é of Latin-1 (E9) is code page 437's 130; a
// byte the table has no character for, or whose character code page 437
// lacks, is dropped; UTF-8 is not read.
TEST(KeyDecoder, BytesOfAnEightBitCharacterSetAreItsCharacters) {
  KeyDecoder::EightBitCharacters latin1{};
  for (std::size_t i = 0; i < latin1.size(); ++i) latin1[i] = static_cast<char32_t>(0x80 + i);
  latin1[0xA4 - 0x80] = 0;  // as if the set had no character there
  KeyDecoder decoder;
  decoder.setEightBitCharacters(latin1);
  // A9 is the copyright sign and C3 is \u00c3, neither in code page 437:
  // "C3 A9", UTF-8's é, is no é here.
  decoder.feed(
      "1\xe9\xa4\xa9\xc3\xa9"
      "2\x1b[A");
  EXPECT_EQ(drain(decoder), (std::vector<Key>{ch('1'), ch(130), ch('2'), ext(72)}));
}

// The keys of `bytes`, fed whole or one byte at a time (as the host reads
// them).
std::vector<Key> feedAndDrain(KeyDecoder& decoder, const std::string& bytes, bool bytewise) {
  if (!bytewise) {
    decoder.feed(bytes);
    return drain(decoder);
  }
  std::vector<Key> keys;
  for (const char b : bytes) {
    decoder.feed(std::string(1, b));
    for (const Key k : drain(decoder)) keys.push_back(k);
  }
  return keys;
}

// Lines of text from a file or a pipe: every line end is one Enter, fed
// whole or one byte at a time (as the host reads it); without the setting
// a line feed is code 10.
TEST(KeyDecoder, TextLineEndsAreEnter) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"line feed", "1\n3\n", {ch('1'), ch(13), ch('3'), ch(13)}},
      {"carriage return and line feed", "1\r\n3\r\n", {ch('1'), ch(13), ch('3'), ch(13)}},
      {"lone carriage return", "1\r3\r", {ch('1'), ch(13), ch('3'), ch(13)}},
      {"mixed",
       "1\r\n\n3\r\r\n4\n\r5",
       {ch('1'), ch(13), ch(13), ch('3'), ch(13), ch(13), ch('4'), ch(13), ch(13), ch('5')}},
      {"line feed after a key not Enter", "\x1b[A\n", {ext(72), ch(13)}},
  };
  for (const auto& c : cases) {
    for (const bool bytewise : {false, true}) {
      KeyDecoder decoder;
      decoder.setTextLines(true);
      EXPECT_EQ(feedAndDrain(decoder, c.bytes, bytewise), c.keys)
          << c.name << (bytewise ? ", byte by byte" : ", whole");
    }
  }
  KeyDecoder terminal;
  terminal.feed("\r\n");
  EXPECT_EQ(drain(terminal), (std::vector<Key>{ch(13), ch(10)}));
}

// A key read on its own (the exit prompt's): in text lines the line end
// right after it is its own, whichever it is; anything else that follows
// keeps its meaning, and so does a later line end.
TEST(KeyDecoder, ALineEndRightAfterAKeyReadAloneBelongsToIt) {
  const struct {
    const char* name;
    std::string after;  // the bytes after the key
    std::vector<Key> keys;
  } cases[] = {
      {"line feed", "\n2\n", {ch('2'), ch(13)}},
      {"carriage return and line feed", "\r\n2\r\n", {ch('2'), ch(13)}},
      {"lone carriage return", "\r2\r", {ch('2'), ch(13)}},
      {"only one line end", "\n\n2", {ch(13), ch('2')}},
      {"a key first", "2\n", {ch('2'), ch(13)}},
  };
  for (const auto& c : cases) {
    for (const bool bytewise : {false, true}) {
      KeyDecoder decoder;
      decoder.setTextLines(true);
      decoder.feed("x");
      EXPECT_EQ(decoder.next(), ch('x'));
      decoder.lineEndBelongsToLastKey();
      EXPECT_EQ(feedAndDrain(decoder, c.after, bytewise), c.keys)
          << c.name << (bytewise ? ", byte by byte" : ", whole");
    }
  }
  // From a terminal Enter is a key of its own.
  KeyDecoder terminal;
  terminal.feed("x");
  EXPECT_EQ(terminal.next(), ch('x'));
  terminal.lineEndBelongsToLastKey();
  terminal.feed("\r");
  EXPECT_EQ(drain(terminal), std::vector<Key>{ch(13)});
}

}  // namespace
}  // namespace keys
