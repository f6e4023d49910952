// The tool in a pipeline: keys from standard input, the last screen on
// standard output.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e/case_name.hpp"
#include "e2e/plain_run.hpp"

namespace e2e {
namespace {

using e2e::PrintTo;  // names the cases where gtest prints them

TEST(PlainMode, ExampleCyclePrintsTheLastScreen) {
  PlainRun run = runPlain({.input = "1\r3\r0\r10\rs"});
  EXPECT_EQ(run.status, ExitStatus::exited(0));
  auto lines = run.outLines();
  ASSERT_EQ(lines.size(), 25u) << run.out;
  EXPECT_EQ(lines[2], "  ╔═══════════════════╗");
  EXPECT_EQ(lines[3], "  ║  CRC 16 calculs   ║");
  EXPECT_EQ(lines[5], "Références :");
  EXPECT_EQ(lines[11], " Numero automate ? 1");
  EXPECT_EQ(lines[14], " Nb de data ? 10");
  EXPECT_EQ(lines[16], "numero automate            1");
  EXPECT_EQ(lines[19], "Nombre de Mots à lire Msb= 0  Lsb= 10");
  EXPECT_EQ(lines[20], "CRC16  =  50637  C5CD");
  EXPECT_EQ(lines[22], " Appuyer sur <S>ortir");
  EXPECT_EQ(lines[24], "");
  for (const std::string& line : lines) {
    EXPECT_FALSE(line.ends_with(' ')) << "trailing blanks in \"" << line << "\"";
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << "escape sequence in \"" << line << "\"";
  }
  EXPECT_EQ(run.err, "");
}

struct EndOfInput {
  const char* name;
  const char* input;                              // all of standard input
  std::vector<std::pair<int, std::string>> rows;  // row number, its text
};

class PlainEndOfInput : public testing::TestWithParam<EndOfInput> {};

TEST_P(PlainEndOfInput, EndsWithStatusZeroAndPrintsTheScreen) {
  PlainRun run = runPlain({.input = GetParam().input});
  EXPECT_EQ(run.status, ExitStatus::exited(0));
  EXPECT_EQ(run.err, "");
  auto lines = run.outLines();
  ASSERT_EQ(lines.size(), 25u) << run.out;
  EXPECT_EQ(lines[3], "  ║  CRC 16 calculs   ║");
  for (const auto& [row, text] : GetParam().rows) EXPECT_EQ(lines[static_cast<std::size_t>(row - 1)], text) << run.out;
}

// Without the four fields there is no summary on row 17.
INSTANTIATE_TEST_SUITE_P(
    Inputs, PlainEndOfInput,
    testing::Values(
        EndOfInput{"Empty", "", {{12, " Numero automate ?"}, {17, ""}}},
        EndOfInput{"InTheSecondField", "1\r3", {{12, " Numero automate ? 1"}, {17, ""}}},
        EndOfInput{"InTheAddressWithTextTyped", "1\r3\r45", {{14, " Adresse (decimal) ? 45"}, {15, ""}, {17, ""}}},
        EndOfInput{
            "AtTheExitPrompt",
            "1\r3\r0\r10\r",
            {{17, "numero automate            1"}, {21, "CRC16  =  50637  C5CD"}, {23, " Appuyer sur <S>ortir"}}},
        // No terminal sends the bytes: the ESC is the Esc key, which
        // erases the 9, not the start of a string.
        EndOfInput{"EscapeIsEscNotAString", "9\x1b]5\r3", {{12, " Numero automate ? ]5"}, {17, ""}}},
        // Nor the start of a cursor key's sequence, in either of its forms.
        EndOfInput{"EscapeIsEscNotUp", "1\x1b[A2\r3", {{12, " Numero automate ? [A2"}, {17, ""}}},
        EndOfInput{"EscapeIsEscNotUpInItsOtherForm", "1\x1bOA2\r3", {{12, " Numero automate ? OA2"}, {17, ""}}},
        EndOfInput{"EscapeIsEscNotF1", "1\x1b[11~2\r3", {{12, " Numero automate ? [11~2"}, {17, ""}}}),
    CaseName{});

TEST(PlainMode, RunTimeStopEndsWithStatusSixAndTheReportOnStandardError) {
  PlainRun run = runPlain({.input = "40000\r"});
  EXPECT_EQ(run.status, ExitStatus::exited(6));
  EXPECT_NE(run.err.find("Erreur 6  au cpt-pgm : 309"), std::string::npos) << run.err;
}

struct LineEnds {
  const char* name;
  const char* input;
};

class PlainLineEnds : public testing::TestWithParam<LineEnds> {};

// Answers in a text file or a here-document: every line end is Enter.
TEST_P(PlainLineEnds, EndEachFieldAsEnterDoes) {
  PlainRun run = runPlain({.input = GetParam().input});
  EXPECT_EQ(run.status, ExitStatus::exited(0));
  auto lines = run.outLines();
  ASSERT_EQ(lines.size(), 25u) << run.out;
  EXPECT_EQ(lines[14], " Nb de data ? 10");
  EXPECT_EQ(lines[20], "CRC16  =  50637  C5CD");
}

INSTANTIATE_TEST_SUITE_P(Inputs, PlainLineEnds,
                         testing::Values(LineEnds{"LineFeeds", "1\n3\n0\n10\ns\n"},
                                         LineEnds{"CarriageReturnsAndLineFeeds", "1\r\n3\r\n0\r\n10\r\ns\r\n"},
                                         LineEnds{"CarriageReturns", "1\r3\r0\r10\rs"},
                                         LineEnds{"Mixed", "1\r\n3\n0\r10\r\ns"}),
                         CaseName{});

struct ExitLine {
  const char* name;
  const char* exitKey;  // the exit prompt's key with what follows it, before the second cycle's fields
};

class PlainExitLine : public testing::TestWithParam<ExitLine> {};

// Answers with the exit prompt's key on a line of its own: its line end is
// its own, and the next cycle's first field starts after it (each line end
// is in the decoder's tests).
TEST_P(PlainExitLine, TheNextCycleStartsAfterTheKeysLine) {
  PlainRun run = runPlain({.input = std::string("1\n3\n0\n10\n") + GetParam().exitKey + "3\n0\n10\ns\n"});
  EXPECT_EQ(run.status, ExitStatus::exited(0));
  auto lines = run.outLines();
  ASSERT_EQ(lines.size(), 25u) << run.out;
  EXPECT_EQ(lines[16], "numero automate            2") << run.out;
  EXPECT_EQ(lines[20], "CRC16  =  50686  C5FE") << run.out;
}

INSTANTIATE_TEST_SUITE_P(Inputs, PlainExitLine,
                         testing::Values(ExitLine{"LineFeed", "x\n2\n"}, ExitLine{"TheFieldRightAfterTheKey", "x2\n"}),
                         CaseName{});

struct UnreadableInput {
  const char* name;
  Input in;
};

class PlainUnreadableInput : public testing::TestWithParam<UnreadableInput> {};

// A standard input that cannot be read (a directory, or none open at all)
// is no end of input: the reason is reported as the command line reports
// it, and the status says so.
TEST_P(PlainUnreadableInput, IsReportedWithStatusThree) {
  PlainRun run = runPlain({.in = GetParam().in});
  EXPECT_EQ(run.status, ExitStatus::exited(3));
  const auto errors = run.errLines();
  ASSERT_EQ(errors.size(), 1u) << run.err;
  EXPECT_TRUE(errors[0].starts_with("crc16calc: impossible de lire l'entrée standard : ")) << errors[0];
  EXPECT_GT(errors[0].size(), std::string_view("crc16calc: impossible de lire l'entrée standard : ").size());
  const PlainRun commandLine = runPlain({.arguments = {"--crc"}, .in = GetParam().in});
  EXPECT_EQ(run.err, commandLine.err);
}

INSTANTIATE_TEST_SUITE_P(Inputs, PlainUnreadableInput,
                         testing::Values(UnreadableInput{"Directory", Input::Directory},
                                         UnreadableInput{"Closed", Input::Closed}),
                         CaseName{});

}  // namespace
}  // namespace e2e
