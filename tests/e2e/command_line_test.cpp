// The command line of the real executable: answers on standard output,
// messages on standard error, exit statuses, standard input streamed line
// by line, and write failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "e2e/case_name.hpp"
#include "e2e/plain_run.hpp"
#include "e2e/pty_session.hpp"
#include "support/crc16_reference.hpp"
#include "support/loopback_listener.hpp"

namespace e2e {
namespace {

using e2e::PrintTo;  // names the cases where gtest prints them
using testsupport::referenceAnswer;

constexpr char kHint[] = "Saisissez \xc2\xab crc16calc --help \xc2\xbb pour plus d'informations.";

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string hex2(unsigned value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", value & 0xFFU);
  return text;
}

struct AnswerCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string out;
  int status;
};

class Answers : public testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, PrintOneLineAndEndWithTheirStatus) {
  const AnswerCase& c = GetParam();
  const PlainRun run = runPlain({.arguments = c.arguments});
  EXPECT_EQ(run.out, c.out + "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, ExitStatus::exited(c.status));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Answers,
    testing::Values(
        AnswerCase{"FrameExample", {"--frame", "1", "3", "0", "10"}, "01 03 00 00 00 0A C5 CD", 0},
        AnswerCase{"FrameAddressAbove32767",
                   {"--frame", "1", "3", "40000", "10"},
                   referenceAnswer({0x01, 0x03, 0x9C, 0x40, 0x00, 0x0A}),
                   0},
        AnswerCase{"FrameHexadecimalBothForms",
                   {"--frame", "0x11", "&H6", "0x9c40", "&hFFFF"},
                   referenceAnswer({0x11, 0x06, 0x9C, 0x40, 0xFF, 0xFF}),
                   0},
        // The byte layouts of the protocol's requests, written out by hand;
        // their CRCs were checked with crcmod's "modbus" function.
        // Outside the protocol's limits the six fields are built as given,
        // as they always were: such frames test a slave's exception replies.
        AnswerCase{"FrameAnyFunction",
                   {"--frame", "1", "65", "0", "10"},
                   referenceAnswer({0x01, 0x41, 0x00, 0x00, 0x00, 0x0A}),
                   0},
        AnswerCase{"FrameCountZero",
                   {"--frame", "1", "3", "0", "0"},
                   referenceAnswer({0x01, 0x03, 0x00, 0x00, 0x00, 0x00}),
                   0},
        AnswerCase{"FrameTooManyBitsToRead",
                   {"--frame", "1", "1", "0", "2001"},
                   referenceAnswer({0x01, 0x01, 0x00, 0x00, 0x07, 0xD1}),
                   0},
        AnswerCase{"FrameCoilValueNotOnOrOff",
                   {"--frame", "1", "5", "0", "1"},
                   referenceAnswer({0x01, 0x05, 0x00, 0x00, 0x00, 0x01}),
                   0},
        AnswerCase{"FrameReadPastTheLastAddress",
                   {"--frame", "1", "3", "65530", "7"},
                   referenceAnswer({0x01, 0x03, 0xFF, 0xFA, 0x00, 0x07}),
                   0},
        AnswerCase{"FrameReadCoils", {"--frame", "17", "1", "19", "37"}, "11 01 00 13 00 25 0E 84", 0},
        AnswerCase{"FrameReadDiscreteInputs", {"--frame", "17", "2", "196", "22"}, "11 02 00 C4 00 16 BA A9", 0},
        AnswerCase{"FrameReadInputRegisters", {"--frame", "17", "4", "8", "1"}, "11 04 00 08 00 01 B2 98", 0},
        AnswerCase{"FrameWriteCoilOn", {"--frame", "17", "5", "172", "0xFF00"}, "11 05 00 AC FF 00 4E 8B", 0},
        AnswerCase{"FrameWriteRegister", {"--frame", "17", "6", "1", "3"}, "11 06 00 01 00 03 9A 9B", 0},
        AnswerCase{"FrameWriteCoilsLowBitFirst",
                   {"--frame", "17", "15", "19", "1", "0", "1", "1", "0", "0", "1", "1", "1", "0"},
                   "11 0F 00 13 00 0A 02 CD 01 BF 0B",
                   0},
        AnswerCase{"FrameWriteRegisters",
                   {"--frame", "17", "16", "1", "0x000A", "0x0102"},
                   "11 10 00 01 00 02 04 00 0A 01 02 C6 F0",
                   0},
        AnswerCase{"FrameLimits", {"--frame", "255", "3", "65410", "125"}, "FF 03 FF 82 00 7D 00 09", 0},
        AnswerCase{"FrameAfterDoubleDash", {"--frame", "--", "1", "3", "0", "10"}, "01 03 00 00 00 0A C5 CD", 0},
        AnswerCase{"FrameAbbreviated", {"--fram", "1", "3", "0", "10"}, "01 03 00 00 00 0A C5 CD", 0},
        AnswerCase{"OptionsAfterOperands", {"01", "03", "--crc", "00"}, "01 03 00 20 F0", 0},
        AnswerCase{"CrcExample", {"--crc", "01", "06", "00", "01", "00", "03"}, "01 06 00 01 00 03 98 0B", 0},
        AnswerCase{"CrcPackedAndSeparated", {"--crc", "0106000100 03"}, "01 06 00 01 00 03 98 0B", 0},
        AnswerCase{"CrcColonsCommasLowerCase", {"--crc", "01:06,00:01", "00,03"}, "01 06 00 01 00 03 98 0B", 0},
        AnswerCase{"CrcOneByte", {"--crc", "ff"}, referenceAnswer({0xFF}), 0},
        AnswerCase{"CheckCorrect", {"--check", "01030000000AC5CD"}, "CRC correct", 0},
        AnswerCase{"CheckCorrectThreeBytes", {"--check", referenceAnswer({0x42})}, "CRC correct", 0},
        AnswerCase{"CheckIncorrect",
                   {"--check", "01", "03", "00", "00", "00", "0A", "CD", "C5"},
                   "CRC incorrect : attendu C5 CD, trouv\xc3\xa9 CD C5",
                   1}),
    CaseName{});

struct MistakeCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string message;  // the first line of standard error
};

class Mistakes : public testing::TestWithParam<MistakeCase> {};

TEST_P(Mistakes, GetAMessageTheHintAndStatusTwoAndNothingElse) {
  const MistakeCase& c = GetParam();
  const PlainRun run = runPlain({.arguments = c.arguments});
  EXPECT_EQ(run.status, ExitStatus::exited(2));
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.errLines(), (std::vector<std::string>{c.message, kHint}));
}

const std::string kNotANumber =
    " n'est pas un nombre (d\xc3\xa9"
    "cimal, ou hexad\xc3\xa9"
    "cimal \xc3\xa9"
    "crit 0x\xe2\x80\xa6 ou &H\xe2\x80\xa6, de 0 \xc3\xa0 ";
const std::string kNotAByte =
    " n'est pas un octet (deux chiffres hexad\xc3\xa9"
    "cimaux, de 00 \xc3\xa0 FF)";

INSTANTIATE_TEST_SUITE_P(
    Inputs, Mistakes,
    testing::Values(
        MistakeCase{"FrameTooFew",
                    {"--frame", "1", "3", "0"},
                    "crc16calc: --frame, fonction 3 : attend ESCLAVE 3 ADRESSE NOMBRE (3 donn\xc3\xa9s)"},
        MistakeCase{"FrameTooMany",
                    {"--frame", "1", "3", "0", "10", "5"},
                    "crc16calc: --frame, fonction 3 : attend ESCLAVE 3 ADRESSE NOMBRE (5 donn\xc3\xa9s)"},
        MistakeCase{"FrameNotANumber",
                    {"--frame", "1", "trois", "0", "10"},
                    "crc16calc: --frame, FONCTION \xc2\xab trois \xc2\xbb" + kNotANumber + "255)"},
        MistakeCase{"FrameHexWithoutPrefix",
                    {"--frame", "1", "3", "9C40", "10"},
                    "crc16calc: --frame, ADRESSE \xc2\xab 9C40 \xc2\xbb" + kNotANumber + "65535)"},
        MistakeCase{"FrameEmptyNumber",
                    {"--frame", "", "3", "0", "10"},
                    "crc16calc: --frame, ESCLAVE \xc2\xab  \xc2\xbb" + kNotANumber + "255)"},
        MistakeCase{"FrameSlaveOutOfRange",
                    {"--frame", "256", "3", "0", "10"},
                    "crc16calc: --frame, ESCLAVE \xc2\xab 256 \xc2\xbb hors limites : de 0 \xc3\xa0 255"},
        MistakeCase{
            "FrameWritePastTheLastAddress",
            {"--frame", "1", "16", "65535", "1", "2"},
            "crc16calc: --frame, fonction 16 : l'adresse 65535 plus 2 d\xc3\xa9passe la derni\xc3\xa8re adresse, "
            "65535"},
        // A sub-function other than 0 carries one word: without it, or with
        // more, the frame would be one that --decode cannot read.
        MistakeCase{"FrameDiagnosticWithoutItsWord",
                    {"--frame", "1", "8", "11"},
                    "crc16calc: --frame, fonction 8 : la sous-fonction 11 attend un seul mot de DONN\xc3\x89"
                    "E (3 donn\xc3\xa9s)"},
        MistakeCase{"FrameDiagnosticWithTwoWords",
                    {"--frame", "1", "8", "1", "0xFF00", "0"},
                    "crc16calc: --frame, fonction 8 : la sous-fonction 1 attend un seul mot de DONN\xc3\x89"
                    "E (5 donn\xc3\xa9s)"},
        MistakeCase{"FrameBitNotZeroOrOne",
                    {"--frame", "1", "15", "0", "1", "2"},
                    "crc16calc: --frame, BIT 2 \xc2\xab 2 \xc2\xbb hors limites : de 0 \xc3\xa0 1"},
        MistakeCase{"FrameTooManyWords",
                    std::vector<std::string>{"--frame", "1", "16", "0"} + std::vector<std::string>(124, "7"),
                    "crc16calc: --frame, fonction 16 : de 1 \xc3\xa0 123 valeurs (124 donn\xc3\xa9s)"},
        MistakeCase{"FrameNegative",
                    {"--frame", "--", "1", "3", "-1", "10"},
                    "crc16calc: --frame, ADRESSE \xc2\xab -1 \xc2\xbb hors limites : de 0 \xc3\xa0 65535"},
        // A negative number is an operand, with or without "--".
        MistakeCase{"FrameNegativeWithoutDoubleDash",
                    {"--frame", "1", "3", "-1", "10"},
                    "crc16calc: --frame, ADRESSE \xc2\xab -1 \xc2\xbb hors limites : de 0 \xc3\xa0 65535"},
        MistakeCase{
            "CrcBadByte", {"--crc", "01", "0G"}, "crc16calc: --crc, argument 2 : \xc2\xab 0G \xc2\xbb" + kNotAByte},
        MistakeCase{"CrcOddDigitsInsideAnArgument",
                    {"--crc", "01 123 45"},
                    "crc16calc: --crc, argument 1 \xc2\xab 01 123 45 \xc2\xbb : \xc2\xab 123 \xc2\xbb" + kNotAByte},
        MistakeCase{"CrcControlCharactersAreEscaped",
                    {"--crc", "\x1b]0;x\x07"},
                    "crc16calc: --crc, argument 1 : \xc2\xab \\x1B]0;x\\x07 \xc2\xbb" + kNotAByte},
        MistakeCase{"CrcBackslashIsEscapedToo",
                    {"--crc", "\xa8\xdc\\\xd0"},
                    "crc16calc: --crc, argument 1 : \xc2\xab \\xA8\\xDC\\x5C\\xD0 \xc2\xbb" + kNotAByte},
        MistakeCase{"CrcNoBytes", {"--crc", " , "}, "crc16calc: --crc : aucun octet"},
        MistakeCase{"CheckTooShort",
                    {"--check", "C5 CD"},
                    "crc16calc: --check : trame de 2 octets ; il en faut au moins 3, dont les deux derniers sont le "
                    "CRC"},
        MistakeCase{"CheckBadByte",
                    {"--check", "01030000000AC5CDX"},
                    "crc16calc: --check, argument 1 : \xc2\xab 01030000000AC5CDX \xc2\xbb" + kNotAByte},
        MistakeCase{"UnknownOption", {"--frames", "1"}, "crc16calc: option inconnue \xc2\xab --frames \xc2\xbb"},
        MistakeCase{"AmbiguousAbbreviation",
                    {"--c", "01"},
                    "crc16calc: option ambigu\xc3\xab \xc2\xab --c \xc2\xbb : --crc, --check"},
        MistakeCase{
            "ValueForAPlainOption", {"--crc=01"}, "crc16calc: l'option \xc2\xab --crc \xc2\xbb ne prend pas de valeur"},
        MistakeCase{
            "NotAnOption",
            {"1", "3", "0", "10"},
            "crc16calc: argument inattendu \xc2\xab 1 \xc2\xbb : une forme est attendue, --frame, --crc, --check, "
            "--decode, --to ou --timing"},
        MistakeCase{
            "ValueForHelp", {"--help=x"}, "crc16calc: l'option \xc2\xab --help \xc2\xbb ne prend pas de valeur"},
        MistakeCase{"ValueForAnAbbreviatedVersion",
                    {"--vers=1"},
                    "crc16calc: l'option \xc2\xab --vers \xc2\xbb ne prend pas de valeur"},
        MistakeCase{"OnlyTheEndOfOptions",
                    {"--"},
                    "crc16calc: une forme est attendue, --frame, --crc, --check, --decode, --to ou --timing"},
        MistakeCase{"TwoForms",
                    {"--crc", "--check", "01"},
                    "crc16calc: --crc et --check ne vont pas ensemble : une seule forme \xc3\xa0 la fois"},
        MistakeCase{"RawWithCheck",
                    {"--check", "--raw", "01030000000AC5CD"},
                    "crc16calc: --raw s'emploie avec --frame, --crc ou --to, pas avec --check"},
        MistakeCase{"DashAmongBytes",
                    {"--crc", "01", "-"},
                    "crc16calc: --crc : \xc2\xab - \xc2\xbb (l'entr\xc3\xa9"
                    "e standard) s'emploie seul, sans OCTETS"}),
    CaseName{});

TEST(CommandLine, RandomFramesMatchAnIndependentCrc) {
  std::mt19937 random(1223);
  std::uniform_int_distribution<unsigned> byte(0, 255);
  std::uniform_int_distribution<unsigned> word(0, 65535);
  for (int i = 0; i < 25; ++i) {
    const unsigned slave = byte(random);
    const unsigned function = 6;  // the one function whose value takes any word
    const unsigned address = word(random);
    const unsigned count = word(random);
    // Decimal and hexadecimal spellings alike.
    const std::string addressText = i % 2 == 0 ? std::to_string(address) : "&H" + hex2(address >> 8U) + hex2(address);
    const PlainRun run = runPlain(
        {.arguments = {"--frame", std::to_string(slave), "0x" + hex2(function), addressText, std::to_string(count)}});
    EXPECT_EQ(run.out, referenceAnswer({static_cast<std::uint8_t>(slave), static_cast<std::uint8_t>(function),
                                        static_cast<std::uint8_t>(address >> 8U), static_cast<std::uint8_t>(address),
                                        static_cast<std::uint8_t>(count >> 8U), static_cast<std::uint8_t>(count)}) +
                           "\n");
    EXPECT_EQ(run.status, ExitStatus::exited(0));
  }
  std::uniform_int_distribution<std::size_t> length(1, 256);
  for (int i = 0; i < 25; ++i) {
    const auto bytes = testsupport::randomBytes(random, length(random));
    std::string packed;
    for (const std::uint8_t b : bytes) packed += hex2(b);
    const PlainRun run = runPlain({.arguments = {"--crc", packed}});
    EXPECT_EQ(run.out, referenceAnswer(bytes) + "\n");
    EXPECT_EQ(run.status, ExitStatus::exited(0));
  }
}

// Answers far longer than the output buffer come whole: one long argument,
// or thousands of short ones (one argument holds at most 128 KiB).
TEST(CommandLine, AnswersOfAnyLengthAreWrittenWhole) {
  std::mt19937 random(22000);
  const auto bytes = testsupport::randomBytes(random, 60000);
  std::string packed;
  std::vector<std::string> arguments{"--crc"};
  for (const std::uint8_t b : bytes) {
    packed += hex2(b);
    arguments.push_back(hex2(b));
  }
  const std::string expected = referenceAnswer(bytes) + "\n";
  for (const auto& form : {std::vector<std::string>{"--crc", packed}, arguments}) {
    const PlainRun run = runPlain({.arguments = form});
    EXPECT_EQ(run.status, ExitStatus::exited(0)) << run.err;
    EXPECT_TRUE(run.out == expected) << "the answer differs from the reference, " << run.out.size() << " bytes";
  }
  const PlainRun zeros = runPlain({.arguments = {"--crc", std::string(44000, '0')}});
  EXPECT_EQ(zeros.out, referenceAnswer(std::vector<std::uint8_t>(22000, 0)) + "\n");
}

TEST(CommandLine, StandardInputAnswersThousandsOfRandomFramesInOrder) {
  std::mt19937 random(2026);
  std::uniform_int_distribution<std::size_t> length(1, 64);
  std::string input;
  std::string expected;
  std::string checks;
  for (int i = 0; i < 5000; ++i) {
    const auto bytes = testsupport::randomBytes(random, length(random));
    std::string line;
    for (const std::uint8_t b : bytes) line += hex2(b) + (i % 3 == 0 ? "" : i % 3 == 1 ? " " : ":");
    input += line + "\n";
    expected += referenceAnswer(bytes) + "\n";
    checks += referenceAnswer(bytes) + "\n";
  }
  const PlainRun crc = runPlain({.arguments = {"--crc"}, .input = input});
  EXPECT_EQ(crc.status, ExitStatus::exited(0));
  EXPECT_EQ(crc.err, "");
  EXPECT_TRUE(crc.out == expected) << "the answers differ from the reference";
  const PlainRun check = runPlain({.arguments = {"--check"}, .input = checks});
  EXPECT_EQ(check.status, ExitStatus::exited(0));
  EXPECT_EQ(check.outLines(), std::vector<std::string>(5000, "CRC correct"));
}

TEST(CommandLine, BadLinesInTheMiddleAreReportedAndTheRestAnswered) {
  const std::string input =
      "01 06 00 01 00 03\n"  // 1
      "\n"                   // 2, blank: skipped
      "01 0G\n"              // 3
      "   \t \r\n"           // 4, blank: skipped
      + std::string(5000, '0') +
      "\n"                     // 5, too long
      "01:03,00 00 00 0A\r\n"  // 6
      "\x1b[2J\n"              // 7
      ",\n"                    // 8
      "ff";                    // 9, no line end
  const PlainRun run = runPlain({.arguments = {"--crc"}, .input = input});
  EXPECT_EQ(run.status, ExitStatus::exited(2));
  EXPECT_EQ(run.outLines(),
            (std::vector<std::string>{"01 06 00 01 00 03 98 0B", "01 03 00 00 00 0A C5 CD", referenceAnswer({0xFF})}));
  EXPECT_EQ(run.errLines(),
            (std::vector<std::string>{"crc16calc: --crc, ligne 3 : \xc2\xab 0G \xc2\xbb" + kNotAByte,
                                      "crc16calc: --crc, ligne 5 : ligne de plus de 4096 caract\xc3\xa8res",
                                      "crc16calc: --crc, ligne 7 : \xc2\xab \\x1B[2J \xc2\xbb" + kNotAByte,
                                      "crc16calc: --crc, ligne 8 : aucun octet"}))
      << "bad data gets no --help hint, which helps only with the arguments";
}

// The longest line is 4096 characters before its line end, whichever it is.
TEST(CommandLine, TheLongestLineIsAnsweredWithEitherLineEnd) {
  const std::string longest(4096, '0');
  const std::string answer = referenceAnswer(std::vector<std::uint8_t>(2048, 0));
  for (const std::string end : {"\n", "\r\n"}) {
    std::string input = longest;
    input.append(end).append("0").append(longest).append(end);
    const PlainRun run = runPlain({.arguments = {"--crc"}, .input = input});
    EXPECT_EQ(run.status, ExitStatus::exited(2)) << run.err;
    EXPECT_EQ(run.outLines(), std::vector<std::string>{answer});
    EXPECT_EQ(run.errLines(),
              std::vector<std::string>{"crc16calc: --crc, ligne 2 : ligne de plus de 4096 caract\xc3\xa8res"});
  }
}

struct StreamStatusCase {
  const char* name;
  std::string input;
  int status;
  std::vector<std::string> out;
};

class CheckStream : public testing::TestWithParam<StreamStatusCase> {};

TEST_P(CheckStream, EndsWithTwoForABadLineElseOneForAFailedCheckElseZero) {
  const PlainRun run = runPlain({.arguments = {"--check"}, .input = GetParam().input});
  EXPECT_EQ(run.status, ExitStatus::exited(GetParam().status)) << run.err;
  EXPECT_EQ(run.outLines(), GetParam().out);
}

const std::string kWrong = "CRC incorrect : attendu C5 CD, trouv\xc3\xa9 C5 CE";

INSTANTIATE_TEST_SUITE_P(
    Inputs, CheckStream,
    testing::Values(
        StreamStatusCase{"AllCorrect", "01030000000AC5CD\n\n01030000000AC5CD\n", 0, {"CRC correct", "CRC correct"}},
        StreamStatusCase{"OneWrong", "01030000000AC5CE\n01030000000AC5CD\n", 1, {kWrong, "CRC correct"}},
        StreamStatusCase{"WrongAndBad", "01030000000AC5CE\nC5CD\n01030000000AC5CD\n", 2, {kWrong, "CRC correct"}},
        StreamStatusCase{"Empty", "", 0, {}}, StreamStatusCase{"OnlyBlankLines", "\n \n\r\n", 0, {}}),
    CaseName{});

// The columns a line of UTF-8 text takes on a terminal: one per
// character, as every character of the usage and the version is narrow.
std::size_t columns(const std::string& line) {
  return static_cast<std::size_t>(
      std::count_if(line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

TEST(CommandLine, HelpShowsEveryFormInTheUsageFormAndEndsWithZero) {
  for (const char* option : {"--help", "-h"}) {
    const PlainRun run = runPlain({.arguments = {option}});
    EXPECT_EQ(run.status, ExitStatus::exited(0));
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with("Utilisation : crc16calc\n")) << run.out;
    for (const char* form :
         {"--frame [--raw] ESCLAVE FONCTION ADRESSE NOMBRE|VALEUR", "ESCLAVE 15 ADRESSE BIT...",
          "ESCLAVE 16 ADRESSE VALEUR...", "--crc [TRAMAGE] [--raw] [OCTETS...]", "--check [TRAMAGE] [OCTETS...]",
          "--decode [TRAMAGE] [--as TYPE]... [OCTETS...]", "--to rtu|ascii|tcp", "--timing [--baud N]", "-h, --help",
          "-V, --version", "01 03 00 00 00 0A C5 CD", "le registre 40001 est\nl'adresse 0"}) {
      EXPECT_NE(run.out.find(form), std::string::npos) << form;
    }
    for (const std::string& line : run.outLines()) EXPECT_LE(columns(line), 79U) << line;
    // Each option with an example.
    const std::string examples = run.out.substr(run.out.find("Exemples :"));
    for (const char* shown : {"--frame", "--crc", "--check", "--decode", "--to", "--timing", "--rtu", "--ascii",
                              "--tcp", "--transaction", "--ref", "--as", "--baud", "--parity", "--stop"}) {
      EXPECT_NE(examples.find(std::string(shown) + " "), std::string::npos) << shown;
    }
    EXPECT_EQ(run.out.find("Usage"), std::string::npos);
  }
}

TEST(CommandLine, VersionGivesTheNameTheCopyrightTheLicenceAndNoWarranty) {
  for (const char* option : {"--version", "-V"}) {
    const PlainRun run = runPlain({.arguments = {option}});
    EXPECT_EQ(run.status, ExitStatus::exited(0));
    const auto lines = run.outLines();
    ASSERT_EQ(lines.size(), 5U) << run.out;
    EXPECT_EQ(lines[0], std::string("crc16calc ") + CRC16CALC_VERSION);
    EXPECT_TRUE(lines[1].starts_with("Copyright (C) 2026 ")) << lines[1];
    EXPECT_NE(lines[2].find("MIT"), std::string::npos) << lines[2];
    EXPECT_NE(lines[4].find("AUCUNE GARANTIE"), std::string::npos) << lines[4];
    for (const std::string& line : lines) EXPECT_LE(columns(line), 79U) << line;
  }
}

// The first of --help and --version wins, whatever follows it.
TEST(CommandLine, TheFirstOfHelpAndVersionWins) {
  struct Case {
    std::vector<std::string> arguments;
    const char* start;
  };
  for (const Case& c :
       {Case{{"-hV"}, "Utilisation"}, Case{{"-Vh"}, "crc16calc "}, Case{{"--version", "--help"}, "crc16calc "},
        Case{{"--crc", "--help", "zz"}, "Utilisation"}, Case{{"--help", "--bogus"}, "Utilisation"}}) {
    const PlainRun run = runPlain({.arguments = c.arguments});
    EXPECT_EQ(run.status, ExitStatus::exited(0)) << c.arguments.front();
    EXPECT_TRUE(run.out.starts_with(c.start)) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

// Text for people follows the locale on standard output too; the bytes
// and hexadecimal digits of answers are the same in every locale.
TEST(CommandLine, StandardOutputIsInTheLocalesCharacterSet) {
  const PlainRun check = runPlain({.arguments = {"--check", "01030000000ACDC5"}, .env = {{"LC_ALL", "C"}}});
  EXPECT_EQ(check.out, "CRC incorrect : attendu C5 CD, trouve CD C5\n");
  const PlainRun help = runPlain({.arguments = {"--help"}, .env = {{"LC_ALL", "C"}}});
  for (const char c : help.out) EXPECT_LT(static_cast<unsigned char>(c), 0x80U) << help.out;
  const PlainRun frame = runPlain({.arguments = {"--frame", "1", "3", "0", "10"}, .env = {{"LC_ALL", "C"}}});
  EXPECT_EQ(frame.out, "01 03 00 00 00 0A C5 CD\n");
}

// help2man reads the usage in French: it is given a French locale of its
// own, made with localedef in a folder of the test's.
TEST(CommandLine, Help2manReadsTheSynopsisAndTheOptions) {
  ASSERT_EQ(access("/usr/bin/help2man", X_OK), 0) << "help2man is among the test packages (tools/deps.sh)";
  char folder[] = "/tmp/crc16calc-locale-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string locales = folder;
  ASSERT_EQ(std::system(("localedef -i fr_FR -f UTF-8 " + locales + "/fr_FR.UTF-8 2>&1").c_str()), 0)
      << "localedef and the locales package are among the test packages";
  const std::string command =
      "LOCPATH=" + locales + " /usr/bin/help2man --locale=fr_FR.UTF-8 --no-info " + toolExecutable() + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string page;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) page.append(buffer, got);
  EXPECT_EQ(pclose(pipe), 0) << page;
  EXPECT_EQ(std::system(("rm -rf " + locales).c_str()), 0);
  EXPECT_NE(page.find(std::string(".TH CRC16CALC \"1\"")), std::string::npos) << page;
  EXPECT_NE(page.find(std::string("crc16calc ") + CRC16CALC_VERSION), std::string::npos) << page;
  EXPECT_NE(page.find(".SH SYNOPSIS\n.B crc16calc\n"), std::string::npos) << page;
  EXPECT_NE(page.find(".SH OPTIONS"), std::string::npos) << page;
  EXPECT_NE(page.find("\\fB\\-\\-frame\\fR"), std::string::npos) << page;
  EXPECT_NE(page.find("\\fB\\-\\-decode\\fR"), std::string::npos) << page;
  EXPECT_NE(page.find("requ\xc3\xaate"), std::string::npos) << "the accents kept: " << page;
}

struct WriteFailureCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;
  Output to;
  std::string reason;  // empty: a quiet end
};

class WriteFailures : public testing::TestWithParam<WriteFailureCase> {};

// A reader that has gone away took what it wanted: the end is quiet, and
// the status still says that not all was written.
TEST_P(WriteFailures, EndWithStatusThree) {
  const WriteFailureCase& c = GetParam();
  const PlainRun run = runPlain({.arguments = c.arguments, .input = c.input, .out = c.to});
  EXPECT_EQ(run.status, ExitStatus::exited(3));
  const std::string message =
      "crc16calc: impossible d'\xc3\xa9"
      "crire sur la sortie standard : " +
      c.reason + "\n";
  EXPECT_EQ(run.err, c.reason.empty() ? "" : message);
}

std::string manyLines() {
  std::string input;
  for (int i = 0; i < 100000; ++i) input += "01 03 00 00 00 0A\n";
  return input;
}

// A capture of as many frames, each a line of --split.
std::string manyFrames() {
  std::string input;
  for (int i = 0; i < 100000; ++i) input += "01 03 00 00 00 0A C5 CD\n";
  return input;
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, WriteFailures,
    testing::Values(
        WriteFailureCase{
            "FrameToAFullDevice", {"--frame", "1", "3", "0", "10"}, "", Output::DevFull, "No space left on device"},
        WriteFailureCase{"HelpToAFullDevice", {"--help"}, "", Output::DevFull, "No space left on device"},
        WriteFailureCase{"CheckToAGoneReader", {"--check", "01030000000AC5CD"}, "", Output::ReaderGone, ""},
        WriteFailureCase{"StreamToAFullDevice", {"--crc"}, manyLines(), Output::DevFull, "No space left on device"},
        WriteFailureCase{"StreamToAGoneReader", {"--crc"}, manyLines(), Output::ReaderGone, ""},
        WriteFailureCase{"SplitToAFullDevice", {"--split"}, manyFrames(), Output::DevFull, "No space left on device"},
        WriteFailureCase{"SplitToAGoneReader", {"--split"}, manyFrames(), Output::ReaderGone, ""}),
    CaseName{});

// --send writes its exchange as the other forms write their answers: a
// failed write says why, a reader that has gone ends it quietly. The peer
// is a socket that listens and never answers.
TEST(CommandLine, SendEndsAFailedWriteAsEveryFormDoes) {
  const testsupport::LoopbackListener listener;
  ASSERT_TRUE(listener.listening());
  for (const auto& [to, err] :
       {std::pair{Output::DevFull, std::string("crc16calc: impossible d'\xc3\xa9"
                                               "crire sur la sortie standard : No space left on device\n")},
        std::pair{Output::ReaderGone, std::string()}}) {
    const PlainRun run =
        runPlain({.arguments = {"--send", listener.address(), "--timeout", "50", "1", "6", "0", "2"}, .out = to});
    EXPECT_EQ(run.status, ExitStatus::exited(3)) << run.err;
    EXPECT_EQ(run.err, err);
  }
}

TEST(CommandLine, AReaderThatLeavesMidStreamEndsTheToolQuietlyWithStatusThree) {
  // `crc16calc --crc | head -1`: the reader takes one line and goes.
  const std::string command = std::string("yes 01 03 00 00 00 0A | ") + toolExecutable() +
                              " --crc 2>/tmp/crc16calc-e2e-stderr-$$ | head -n 1; "
                              "echo \"status ${PIPESTATUS[1]}\"; cat /tmp/crc16calc-e2e-stderr-$$; "
                              "rm -f /tmp/crc16calc-e2e-stderr-$$";
  FILE* pipe = popen(("bash -c '" + command + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  EXPECT_EQ(out, "01 03 00 00 00 0A C5 CD\nstatus 3\n");
}

// Runs a shell command line and returns all it printed.
std::string shellOutput(const std::string& command) {
  FILE* pipe = popen(("bash -c '" + command + "' 2>&1").c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  std::string out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

TEST(CommandLine, AClosedStandardOutputIsAWriteFailure) {
  EXPECT_EQ(shellOutput(std::string(toolExecutable()) + " --frame 1 3 0 10 >&-; echo \"status $?\""),
            "crc16calc: impossible d'\xc3\xa9"
            "crire sur la sortie standard : Bad file descriptor\nstatus 3\n");
}

TEST(CommandLine, AClosedStandardInputIsReportedWithStatusTwo) {
  EXPECT_EQ(shellOutput(std::string(toolExecutable()) + " --check <&-; echo \"status $?\""),
            "crc16calc: impossible de lire l'entr\xc3\xa9"
            "e standard : Bad file descriptor\nstatus 2\n");
}

// A pipe kept open: each line sent on its own gets its answer before the
// next is sent, and before the input ends.
TEST(CommandLine, EachLineSentAloneIsAnsweredAtOnce) {
  PlainProcess tool({.arguments = {"--check"}, .keepInputOpen = true});
  for (const char* line : {"01030000000AC5CD\n", "01030000000AC5CE\n", "01 06 00 01 00 03 98 0B\n"}) {
    const std::size_t before = tool.run().out.size();
    tool.send(line);
    ASSERT_TRUE(tool.pumpUntil([&](const PlainRun& r) { return r.out.find('\n', before) != std::string::npos; }))
        << "no answer to " << line;
  }
  const PlainRun& run = tool.finish();
  EXPECT_EQ(run.out, "CRC correct\nCRC incorrect : attendu C5 CD, trouv\xc3\xa9 C5 CE\nCRC correct\n");
  EXPECT_EQ(run.status, ExitStatus::exited(1));
}

TEST(CommandLine, OnATerminalEachAnswerFollowsItsLineAndTheTerminalIsLeftAlone) {
  PtySession session(PtyOptions{.command = {toolExecutable(), "--crc"}});
  session.send("01 03 00 00 00 0A\r");
  EXPECT_TRUE(session.waitForRow(2, "01 03 00 00 00 0A C5 CD"));
  session.send("zz\r");
  EXPECT_TRUE(session.waitForText(4, 1, "crc16calc: --crc, ligne 2"));
  session.send("01 06 00 01 00 03\r");
  EXPECT_TRUE(session.waitForRow(7, "01 06 00 01 00 03 98 0B")) << session.describe();
  session.send("\x04");  // end of input
  EXPECT_EQ(session.waitExit(), ExitStatus::exited(2));
  EXPECT_FALSE(session.altScreen());
  EXPECT_EQ(session.termiosNow(), session.termiosAtStart())
      << session.termiosNow().differencesFrom(session.termiosAtStart());
}

struct DecodeCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;
  int status;
  std::vector<std::string> lines;  // lines that standard output holds
};

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, NamesTheFieldsAndEndsWithTheCrcsStatus) {
  const DecodeCase& c = GetParam();
  const PlainRun run = runPlain({.arguments = c.arguments, .input = c.input});
  EXPECT_EQ(run.status, ExitStatus::exited(c.status)) << run.out << run.err;
  const auto lines = run.outLines();
  for (const std::string& line : c.lines) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, Decode,
    testing::Values(
        DecodeCase{"ReadRequest",
                   {"--decode", "01 03 00 00 00 0A C5 CD"},
                   "",
                   0,
                   {"Trame RTU : 01 03 00 00 00 0A C5 CD", "CRC correct", "Requ\xc3\xaate :", "  esclave : 1",
                    "  fonction : 3, lecture de mots", "  adresse : 0 (0x0000), r\u00e9f\u00e9rence 40001",
                    "  nombre de mots : 10"}},
        DecodeCase{"ReadReplyWrongCrc",
                   {"--decode", "01030200 0A3844"},
                   "",
                   1,
                   {"CRC incorrect : attendu 38 43, trouv\xc3\xa9 38 44", "R\xc3\xa9ponse :", "  mot 1 : 10 (0x000A)"}},
        DecodeCase{"BothReadings",
                   {"--decode", "01 01 03 00 01 02 BC 1F"},
                   "",
                   0,
                   {"Lue comme requ\xc3\xaate :", "Lue comme r\xc3\xa9ponse :"}},
        DecodeCase{"EchoOfAWrite",
                   {"--decode", "11 06 00 01 00 03 9A 9B"},
                   "",
                   0,
                   {"Lue comme requ\xc3\xaate :",
                    "Lue comme r\xc3\xa9ponse (l'\xc3\xa9"
                    "cho de la requ\xc3\xaate) :"}},
        DecodeCase{"Exception",
                   {"--decode", "0A 81 02 B0 53"},
                   "",
                   0,
                   {"R\xc3\xa9ponse d'exception :",
                    "  code d'exception : 2, adresse de donn\xc3\xa9"
                    "es hors de l'esclave"}},
        DecodeCase{"NotAFrame",
                   {"--decode", "01 41 00 00 00 0A 00 00"},
                   "",
                   2,
                   {"Pas une trame connue : fonction 65 (41) inconnue ici : seules 1 \xc3\xa0 8, 11, 12, 15 \xc3\xa0 "
                    "17, 20 \xc3\xa0 24 et 43 se lisent"}},
        DecodeCase{
            "TooShort",
            {"--decode", "01 03 00"},
            "",
            2,
            {"Pas une trame : trop courte, 3 octets ; il en faut au moins 4, dont les deux derniers sont le CRC"}},
        DecodeCase{
            "OneByte",
            {"--decode", "01"},
            "",
            2,
            {"Pas une trame : trop courte, 1 octet ; il en faut au moins 4, dont les deux derniers sont le CRC"}},
        DecodeCase{"LinesOfStandardInput",
                   {"--decode", "-"},
                   "01 03 00 00 00 0A C5 CD\n\n11 0F 00 13 00 0A 02 CD 01 BF 0B\n",
                   0,
                   {"  nombre de mots : 10", "", "  octet 1 (CD), bits 1 \xc3\xa0 8 : 1 0 1 1 0 0 1 1"}},
        DecodeCase{"WorstStatusOfTheLines",
                   {"--decode"},
                   "01 03 00 00 00 0A C5 CE\n01 03 00 00 00 0A C5 CD\n",
                   1,
                   {"CRC correct"}}),
    CaseName{});

// The frames that --frame builds read back as the same requests.
TEST(CommandLine, BuiltFramesDecodeAsTheirRequests) {
  for (const std::vector<std::string>& request : {std::vector<std::string>{"1", "3", "0", "10"},
                                                  {"17", "16", "1", "10", "258"},
                                                  {"17", "15", "19", "1", "0", "1"},
                                                  {"9", "5", "172", "0xFF00"}}) {
    const PlainRun built = runPlain({.arguments = std::vector<std::string>{"--frame"} + request});
    ASSERT_EQ(built.status, ExitStatus::exited(0)) << built.err;
    const PlainRun read = runPlain({.arguments = {"--decode"}, .input = built.out});
    EXPECT_EQ(read.status, ExitStatus::exited(0)) << read.out;
    EXPECT_NE(read.out.find("CRC correct\n"), std::string::npos) << read.out;
    EXPECT_NE(read.out.find("  esclave : " + request[0] + "\n"), std::string::npos) << read.out;
  }
}

TEST(CommandLine, ADashStandsForStandardInput) {
  for (const char* option : {"--crc", "--check"}) {
    const PlainRun run = runPlain({.arguments = {option, "-"}, .input = "01 03 40 21\n"});
    EXPECT_EQ(run.status, ExitStatus::exited(0)) << run.err;
    EXPECT_EQ(run.out, std::string(option) == "--crc" ? "01 03 40 21 00 00\n" : "CRC correct\n");
  }
}

TEST(CommandLine, RawWritesTheBytesAndNeverToATerminal) {
  const PlainRun frame = runPlain({.arguments = {"--frame", "--raw", "1", "3", "0", "10"}});
  EXPECT_EQ(frame.out, std::string("\x01\x03\x00\x00\x00\x0A\xC5\xCD", 8));
  const PlainRun crc = runPlain({.arguments = {"--crc", "--raw"}, .input = "01 03\n02\n"});
  EXPECT_EQ(crc.out, std::string("\x01\x03\x40\x21\x02\x3E\x81", 7));
  EXPECT_EQ(crc.status, ExitStatus::exited(0));

  PtySession session(PtyOptions{.command = {toolExecutable(), "--frame", "--raw", "1", "3", "0", "10"}});
  EXPECT_EQ(session.waitExit(), ExitStatus::exited(2));
  EXPECT_TRUE(session.waitForText(1, 1, "crc16calc: --raw : la sortie standard est un terminal")) << session.describe();
}

struct StopCase {
  const char* name;
  std::string keys;
  std::string report;
  std::string hint;
};

class ConsoleStop : public testing::TestWithParam<StopCase> {};

TEST_P(ConsoleStop, TheReportIsFollowedByTheFieldAndItsRange) {
  const PlainRun run = runPlain({.input = GetParam().keys});
  EXPECT_EQ(run.status, ExitStatus::exited(6));
  EXPECT_EQ(run.err, GetParam().report + "\n" + GetParam().hint + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ConsoleStop,
    testing::Values(
        StopCase{"Slave", "40000\r", "Erreur 6  au cpt-pgm : 309",
                 "crc16calc: le champ \xc2\xab Numero automate \xc2\xbb prend un nombre de -32768 \xc3\xa0 "
                 "32767."},
        StopCase{"Function", "1\r-32769\r", "Erreur 6  au cpt-pgm : 402",
                 "crc16calc: le champ \xc2\xab Fonction Modbus \xc2\xbb prend un nombre de -32768 \xc3\xa0 "
                 "32767."},
        StopCase{"Address", "1\r3\r40000\r", "Erreur 6  au cpt-pgm : 498",
                 "crc16calc: le champ \xc2\xab Adresse (decimal) \xc2\xbb prend un nombre de -32768 \xc3\xa0 "
                 "32767 ; crc16calc --frame prend l'adresse de 0 \xc3\xa0 65535."},
        StopCase{"Count", "1\r3\r0\r1E5\r", "Erreur 6  au cpt-pgm : 644",
                 "crc16calc: le champ \xc2\xab Nb de data \xc2\xbb prend un nombre de -32768 \xc3\xa0 32767 ; "
                 "crc16calc --frame prend le nombre de 0 \xc3\xa0 65535."},
        StopCase{"CrcLine", "-32701\r469\r21845\r21761\r", "Erreur 6  au cpt-pgm : 865",
                 "crc16calc: le CRC d\xc3\xa9passe 65535, ce qui n'arrive qu'avec un champ n\xc3\xa9gatif, "
                 "ou un num\xc3\xa9ro d'automate ou une fonction au-del\xc3\xa0 de 255 ; crc16calc --frame "
                 "prend l'esclave et la fonction de 0 \xc3\xa0 255, l'adresse et le nombre de 0 \xc3\xa0 "
                 "65535."}),
    CaseName{});

}  // namespace
}  // namespace e2e
