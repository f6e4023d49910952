// crc16calc --split on captures: hexadecimal text, a real `socat -x` log
// of the libmodbus slave's exchanges, raw bytes, and input it cannot read.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "line/run_tool.hpp"

namespace {

using linetest::contains;
using linetest::Result;
using linetest::runTool;

std::string writeFile(const std::string& name, const std::string& content) {
  std::string path = ::testing::TempDir() + "split_" + std::to_string(getpid()) + "_" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

struct SplitCase {
  const char* name;
  std::vector<std::string> options;
  std::string capture;
  int status;
  std::vector<const char*> shown;
};

TEST(Split, CapturesOfEachFormAndFraming) {
  const std::vector<SplitCase> cases{
      {"hex glued, any spacing",
       {},
       "0103 0000 0002 C40B01030400\n0A000B9BF6\n",
       0,
       {"0  RTU  01 03 00 00 00 02 C4 0B  CRC correct  requ\xc3\xaate, fonction 3",
        "8  RTU  01 03 04 00 0A 00 0B 9B F6  CRC correct  r\xc3\xa9ponse, fonction 3"}},
      {"noise and a wrong CRC",
       {},
       "FF FF 01 03 00 00 00 02 C4 0B 01 03 04 00 0A 00 0B 9B F7 01 03 00 00 00 02 C4 0B",
       1,
       {"0  octets hors trame : 2", "2  RTU", "10  RTU  01 03 04 00 0A 00 0B 9B F7  CRC incorrect", "19  RTU"}},
      {"socat log, both directions, a reply in two chunks",
       {},
       "> 2027/01/03 02:00:00.100000000  length=8 from=0 to=7\n"
       " 01 03 00 00 00 02 c4 0b\n"
       "--\n"
       // socat 1.7's own form: its microseconds in nine digits.
       "< 2027/01/03 02:00:00.000110000  length=4 from=0 to=3\n"
       " 01 03 04 00\n"
       "< 2027/01/03 02:00:00.130000  length=5 from=4 to=8\n"
       " 0a 00 0b 9b f6\n",
       0,
       {"0  > 02:00:00.100000  RTU  01 03 00 00 00 02 C4 0B", "0  < 02:00:00.110000  RTU  01 03 04 00 0A 00 0B 9B F6",
        "silence de 17,1 ms dans la trame, plus long que t3,5"}},
      {"decode",
       {"--decode"},
       "01 06 00 01 00 03 98 0B",
       0,
       {"requ\xc3\xaate ou r\xc3\xa9ponse", "  adresse : 1 (0x0001)"}},
      {"not hexadecimal",
       {},
       "01 03\n00 0G",
       2,
       {"ligne 2 : \xc2\xab G \xc2\xbb n'est pas un chiffre hexad\xc3\xa9"
        "cimal"}},
      // The same log with the line ends of other systems: CR LF, and CR alone.
      {"socat log, CR LF line ends",
       {},
       "> 2027/01/03 02:00:00.100000  length=8 from=0 to=7\r\n"
       " 01 03 00 00 00 02 c4 0b\r\n"
       "--\r\n"
       "< 2027/01/03 02:00:00.110000  length=9 from=0 to=8\r\n"
       " 01 03 04 00 0a 00 0b 9b f6\r\n",
       0,
       {"0  > 02:00:00.100000  RTU  01 03 00 00 00 02 C4 0B", "0  < 02:00:00.110000  RTU  01 03 04 00 0A 00 0B 9B F6"}},
      {"socat log, CR line ends",
       {},
       "> 2027/01/03 02:00:00.100000  length=8 from=0 to=7\r"
       " 01 03 00 00 00 02 c4 0b\r"
       "--\r"
       "< 2027/01/03 02:00:00.110000  length=9 from=0 to=8\r"
       " 01 03 04 00 0a 00 0b 9b f6\r",
       0,
       {"0  > 02:00:00.100000  RTU  01 03 00 00 00 02 C4 0B", "0  < 02:00:00.110000  RTU  01 03 04 00 0A 00 0B 9B F6"}},
      {"socat log, CR line ends, a bad byte on its third line",
       {},
       "> 2027/01/03 02:00:00.100000  length=8 from=0 to=7\r"
       " 01 03 00 00 00 02 c4 0b\r"
       " 0x\r",
       2,
       {"ligne 3 : \xc2\xab x \xc2\xbb n'est pas un chiffre hexad\xc3\xa9"
        "cimal"}},
      {"hex, CR line ends, a bad byte on its second line",
       {},
       "01 03 00 00 00 02 C4 0B\r01 0G\r",
       2,
       {"ligne 2 : \xc2\xab G \xc2\xbb n'est pas un chiffre hexad\xc3\xa9"
        "cimal"}},
      // A time of day no clock shows is no socat header.
      {"socat log, an hour past 23",
       {},
       "> 2027/01/03 25:00:00.100000  length=8 from=0 to=7\n"
       " 01 03 00 00 00 02 c4 0b\n",
       2,
       {"ligne 1 : en-t\xc3\xaate de journal de socat illisible"}},
      {"socat log, minute 60",
       {},
       "> 2027/01/03 02:60:00.100000  length=8 from=0 to=7\n"
       " 01 03 00 00 00 02 c4 0b\n",
       2,
       {"ligne 1 : en-t\xc3\xaate de journal de socat illisible"}},
      {"odd digits", {}, "01 03 0", 2, {"nombre impair"}},
      // The digit left alone is on the first line, whatever follows it.
      {"odd digits, then line ends", {}, "01 03 0\n\n", 2, {"ligne 1 : nombre impair"}},
      {"raw bytes",
       {"--binary"},
       std::string("\x01\x03\x00\x00\x00\x0a\xc5\xcd", 8),
       0,
       {"0  RTU  01 03 00 00 00 0A C5 CD"}},
  };
  for (const SplitCase& c : cases) {
    const std::string path = writeFile("case", c.capture);
    std::vector<std::string> arguments{"--split"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(path);
    const Result result = runTool(arguments);
    EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.out << result.err;
    for (const char* text : c.shown)
      EXPECT_TRUE(contains(result.out + result.err, text)) << c.name << "\n" << result.out << result.err;
    // Standard input reads the same.
    const Result piped = runTool({arguments.begin(), arguments.end() - 1}, -1, path);
    EXPECT_EQ(piped.out, result.out) << c.name;
    unlink(path.c_str());
  }
}

// A capture read as it is made (socat -x ... 2>&1 | crc16calc --split):
// each frame is shown once it is complete, before more of the capture comes.
TEST(Split, FramesOfALiveCaptureAreShownBeforeItEnds) {
  const std::string fifo = ::testing::TempDir() + "split_" + std::to_string(getpid()) + "_live";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const linetest::Child child = linetest::start({"--split"}, -1, fifo);
  const int writer = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  const std::string frame = "01 03 00 00 00 02 C4 0B\n";
  ASSERT_EQ(write(writer, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  // The capture stays open while the line is awaited, five seconds at most.
  std::string shown;
  pollfd ready{child.out, POLLIN, 0};
  while (shown.find('\n') == std::string::npos && poll(&ready, 1, 5000) > 0) {
    std::array<char, 256> piece{};
    const ssize_t count = read(child.out, piece.data(), piece.size());
    if (count <= 0) break;
    shown.append(piece.data(), static_cast<std::size_t>(count));
  }
  EXPECT_EQ(shown, "0  RTU  01 03 00 00 00 02 C4 0B  CRC correct  requ\xc3\xaate, fonction 3 (lecture de mots)\n");
  close(writer);
  const Result result = linetest::finish(child);
  EXPECT_EQ(result.status, 0) << result.err;
  unlink(fifo.c_str());
}

TEST(Split, MissingFileIsUnreadableAndTheOthersAreSplit) {
  const std::string good = writeFile("good", "01 03 00 00 00 02 C4 0B");
  const Result result = runTool({"--split", "/nonexistent/capture", good});
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(contains(result.err, "/nonexistent/capture")) << result.err;
  EXPECT_TRUE(contains(result.out, "01 03 00 00 00 02 C4 0B  CRC correct")) << result.out;
  unlink(good.c_str());
}

TEST(Split, RandomBytesGiveNoiseAndFewFalseFrames) {
  std::mt19937 random(5);
  std::string bytes(2'000'000, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  const std::string path = writeFile("random", bytes);
  const Result result = runTool({"--split", "--binary", path});
  EXPECT_EQ(result.status, 1);
  std::size_t frames = 0;
  for (std::size_t at = result.out.find("CRC correct"); at != std::string::npos;
       at = result.out.find("CRC correct", at + 1))
    ++frames;
  // About one position in 65536 that a function code fits matches its CRC by chance.
  EXPECT_LT(frames, 40U) << frames;
  EXPECT_TRUE(contains(result.out, "0  octets hors trame")) << result.out.substr(0, 200);
  unlink(path.c_str());
}

}  // namespace
