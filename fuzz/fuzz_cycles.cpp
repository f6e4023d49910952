// Whole runs of the tool on the in-memory console, driven by an arbitrary
// stream of keys and Ctrl-Break presses. The virtual clock makes the pauses
// and tones free, so a run of a few thousand keys takes milliseconds.
//
// Checked: every run ends, and only in the ways the tool has: status 0 with
// no report (S, Ctrl-Break or the end of the keys), or status 6 with the stop
// report of one of the five steps that can stop it, shown at the start of a
// row of the last screen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "calculator/calculator.hpp"
#include "console/errors.hpp"
#include "in_memory/in_memory.hpp"
#include "platform/platform.hpp"
#include "platform/screen.hpp"
#include "fuzz_check.hpp"

namespace {

constexpr std::string_view kReports[] = {
    "Erreur 6  au cpt-pgm : 309", "Erreur 6  au cpt-pgm : 402", "Erreur 6  au cpt-pgm : 498",
    "Erreur 6  au cpt-pgm : 644", "Erreur 6  au cpt-pgm : 865",
};

bool knownReport(std::string_view report) {
  for (std::string_view known : kReports) {
    if (report == known) return true;
  }
  return false;
}

bool shownAtRowStart(const console::Screen& screen, const std::string& line) {
  for (int row = 1; row <= console::kRows; ++row) {
    if (console::rowText(screen, row).starts_with(line)) return true;
  }
  return false;
}

}  // namespace

// The first byte is the time between two events, in 1/32 tick. Then each
// byte is a key with that character code; a zero byte takes the next byte
// as the scan code of a key without a character, or, when that is zero too,
// stands for Ctrl-Break.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 4096) return -1;
  console::InMemoryConsole c;
  const console::TickUnits step = data[0];
  console::TickUnits at = 0;
  for (std::size_t i = 1; i < size; ++i, at += step) {
    if (data[i] != 0) {
      c.host.typeKey(console::Key{data[i], 0}, at);
    } else if (i + 1 < size && data[i + 1] != 0) {
      c.host.typeKey(console::Key{0, data[++i]}, at);
    } else {
      c.host.pressBreak(at);
      ++i;
    }
  }

  int status = -1;
  std::string report;
  try {
    const console::ToolEnd end = calculator::runTool(c.console);
    status = end.status();
    report = end.report();
  } catch (...) {
    FUZZ_FAIL("the run left otherwise than by the end of the tool");
  }
  if (status == 0) {
    FUZZ_REQUIRE(report.empty());
  } else {
    FUZZ_REQUIRE(status == console::kErrorOverflow);
    FUZZ_REQUIRE(knownReport(report));
    FUZZ_REQUIRE(shownAtRowStart(c.display.last, report + " "));
  }
  FUZZ_REQUIRE(c.display.last.cursorVisible);
  return 0;
}
