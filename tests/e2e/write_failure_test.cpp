// Without a terminal the last screen is the tool's result: when it cannot
// be written (a full device, a closed descriptor, a pipe whose reader has
// gone), the tool says so on standard error and ends with status 3, never
// with status 0 nor killed by SIGPIPE. Likewise when the report of a
// run-time stop cannot be written.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "e2e/case_name.hpp"
#include "e2e/plain_run.hpp"

namespace e2e {
namespace {

using e2e::PrintTo;  // names the cases where gtest prints them

// Runs the tool on `input` with its standard output and error as chosen.
PlainRun run(std::string_view input, Output out, Output err) {
  return runPlain({.input = std::string(input), .out = out, .err = err});
}

// The example cycle's first fields; the input ends in field 3, which ends
// the tool at once with status 0 when all goes well.
constexpr std::string_view kFields = "1\r3\r45";

std::string cannotWrite(int error) {
  return "crc16calc: impossible d'\u00e9crire sur la sortie standard : " + std::string(std::strerror(error)) + "\n";
}

TEST(WriteFailure, WhenAllCanBeWrittenTheStatusIsZero) {
  const PlainRun s = run(kFields, Output::Captured, Output::Captured);
  EXPECT_EQ(s.status, ExitStatus::exited(0));
  EXPECT_EQ(s.err, "");
  EXPECT_NE(s.out.find(" Adresse (decimal) ? 45\n"), std::string::npos) << s.out;
}

struct FailingOutput {
  const char* name;
  Output out;
  int error;
};

class ScreenNotWritten : public testing::TestWithParam<FailingOutput> {};

TEST_P(ScreenNotWritten, IsReportedWithTheReasonAndStatusThree) {
  const PlainRun s = run(kFields, GetParam().out, Output::Captured);
  EXPECT_EQ(s.status, ExitStatus::exited(3));
  EXPECT_EQ(s.err, cannotWrite(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(Outputs, ScreenNotWritten,
                         testing::Values(FailingOutput{"DeviceFull", Output::DevFull, ENOSPC},
                                         FailingOutput{"NotOpen", Output::Closed, EBADF},
                                         FailingOutput{"ReaderGone", Output::ReaderGone, EPIPE}),
                         CaseName{});

TEST(WriteFailure, AStopReportStillFollowsTheFailure) {
  const PlainRun s = run("40000\r", Output::DevFull, Output::Captured);
  EXPECT_EQ(s.status, ExitStatus::exited(3));
  EXPECT_EQ(s.err,
            cannotWrite(ENOSPC) +
                "Erreur 6  au cpt-pgm : 309\n"
                "crc16calc: le champ \xc2\xab Numero automate \xc2\xbb prend un nombre de -32768 \xc3\xa0 32767.\n");
}

TEST(WriteFailure, AStopReportThatCannotBeWrittenGivesStatusThree) {
  for (Output err : {Output::DevFull, Output::Closed, Output::ReaderGone}) {
    const PlainRun s = run("40000\r", Output::DevNull, err);
    EXPECT_EQ(s.status, ExitStatus::exited(3)) << static_cast<int>(err);
  }
  // Written, it keeps the status of the stop.
  EXPECT_EQ(run("40000\r", Output::DevNull, Output::DevNull).status, ExitStatus::exited(6));
}

}  // namespace
}  // namespace e2e
