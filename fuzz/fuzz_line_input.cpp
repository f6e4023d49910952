// Line input on the in-memory console, driven by arbitrary keys and
// Ctrl-Break, from an arbitrary start position, colour and prompt. Each
// Enter ends a line and the next line input takes the keys after it, until
// a break or the end of the keys ends the run.
//
// Checked: the output position and the cursor stay on the screen at every
// wait and after every line; each returned text has at most 255 characters
// and is the first item of the line as the editing keys leave it; the run
// ends only by the end of the tool with status 0, after every line when no
// break was pressed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/console.hpp"
#include "in_memory/in_memory.hpp"
#include "platform/platform.hpp"
#include "platform/screen.hpp"
#include "console/text.hpp"
#include "fuzz_check.hpp"

namespace {

using console::Key;
using console::Text;

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEscape = 27;

bool onScreen(int row, int column) {
  return row >= 1 && row <= console::kRows && column >= 1 && column <= console::kColumns;
}

// Checks the cursor every time the console shows the screen, which it does
// before every wait.
class CheckingDisplay : public console::Display {
public:
  void present(const console::Screen& screen) override {
    FUZZ_REQUIRE(onScreen(screen.cursorRow, screen.cursorColumn));
  }
};

// The lines the keys make, each as its first item, up to the first break.
struct Expected {
  std::vector<Text> lines;
  bool breakPressed = false;
};

Text firstItem(const Text& line) {
  const std::size_t start = line.find_first_not_of(" \t\n");
  if (start == Text::npos) return {};
  if (line[start] == '"') {
    const std::size_t close = line.find('"', start + 1);
    return line.substr(start + 1, close == Text::npos ? Text::npos : close - start - 1);
  }
  return line.substr(start, line.find(',', start) - start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return -1;
  FuzzedDataProvider input(data, size);
  const int row = input.ConsumeIntegralInRange(1, console::kRows);
  const int column = input.ConsumeIntegralInRange(1, console::kColumns);
  const int foreground = input.ConsumeIntegralInRange(0, 31);
  const int background = input.ConsumeIntegralInRange(0, 15);
  const auto step = input.ConsumeIntegralInRange<console::TickUnits>(0, 64);
  const Text prompt = input.ConsumeRandomLengthString(100);

  console::VirtualHost host;
  CheckingDisplay display;
  console::RecordingSpeaker speaker(host);
  console::BreakMark breakMark;
  console::Console console(display, host, speaker, breakMark);

  // Pairs of bytes: a character code, or code 0 and a scan code; two zeros
  // stand for Ctrl-Break. An Enter closes the keys.
  Expected expected;
  Text typed;
  console::TickUnits at = 0;
  auto schedule = [&](std::optional<Key> key) {
    if (key) {
      host.typeKey(*key, at);
    } else {
      host.pressBreak(at);
    }
    at += step;
    if (expected.breakPressed) return;
    if (!key) {
      expected.breakPressed = true;
    } else if (key->code == kEnter) {
      expected.lines.push_back(firstItem(typed));
      typed.clear();
    } else if (key->code == kBackspace || *key == Key{0, console::kScanLeft}) {
      if (!typed.empty()) typed.pop_back();
    } else if (key->code == kEscape) {
      typed.clear();
    } else if (typed.size() < console::kMaxTextLength) {
      typed += console::charOf(key->code);
    }
  };
  while (input.remaining_bytes() >= 2) {
    const auto code = input.ConsumeIntegral<std::uint8_t>();
    const auto scan = input.ConsumeIntegral<std::uint8_t>();
    if (code != 0) {
      schedule(Key{code, 0});
    } else if (scan != 0) {
      schedule(Key{0, scan});
    } else {
      schedule(std::nullopt);
    }
  }
  schedule(Key{kEnter, 0});

  std::vector<Text> lines;
  int status = -1;
  try {
    console.moveCursor(row, column);
    console.setColours(foreground, background);
    status = console::runToEnd([&] {
      for (;;) {
        Text line = console.lineInput(prompt);
        FUZZ_REQUIRE(line.size() <= console::kMaxTextLength);
        FUZZ_REQUIRE(onScreen(console.row(), console.column()));
        FUZZ_REQUIRE(!console.screen().cursorVisible);
        lines.push_back(std::move(line));
        FUZZ_REQUIRE(lines.size() <= expected.lines.size());
      }
    });
  } catch (...) {
    FUZZ_FAIL("line input ended otherwise than by the end of the tool");
  }
  FUZZ_REQUIRE(status == 0);
  for (std::size_t i = 0; i < lines.size(); ++i) FUZZ_REQUIRE(lines[i] == expected.lines[i]);
  if (!expected.breakPressed) FUZZ_REQUIRE(lines.size() == expected.lines.size());
  return 0;
}
