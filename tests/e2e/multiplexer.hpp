// Real terminal multiplexers, tmux and GNU screen, each on a server of its
// own in a folder of its own, running a command in an 80 × 25 window and
// read back as they hold the window: `tmux capture-pane` and screen's
// `hardcopy`. What the tool sends goes through their own terminal
// emulation, not through the tests' emulator.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/process.hpp"
#include "e2e/pty_session.hpp"
#include "e2e/temporary_directory.hpp"

namespace e2e {

enum class MultiplexerKind { Tmux, Screen };

struct MultiplexerOptions {
  MultiplexerKind kind = MultiplexerKind::Tmux;
  // The multiplexer's own TERM for its windows (tmux's default-terminal,
  // screen's term); empty leaves its default ("screen" for both).
  std::string windowTerm = {};
  // Variables for the command in the window (PS1, ...).
  EnvChanges env = {};
  // Whether screen carries out the alternate screen; off is its own
  // default, where the sequences that enter and leave it do nothing.
  bool screenAltScreen = true;
};

// One multiplexer server with one window of 80 × 25 running `command`.
class Multiplexer {
public:
  // Starts the server and the window. A multiplexer that is not installed
  // fails the test (the test command installs both).
  static std::unique_ptr<Multiplexer> start(const MultiplexerOptions& options, const std::vector<std::string>& command);
  // Ends the server and everything in it.
  virtual ~Multiplexer() = default;
  Multiplexer(const Multiplexer&) = delete;
  Multiplexer& operator=(const Multiplexer&) = delete;

  virtual const char* name() const = 0;
  // Bytes typed into the window, exactly as given.
  virtual void type(std::string_view bytes) = 0;
  // Gives the window a new size.
  virtual void resize(int rows, int cols) = 0;
  // The window's rows as the multiplexer holds them, trailing blanks
  // removed (see as()).
  virtual std::vector<std::string> rows() = 0;
  // The foreground colour of the cell at (row, col), 1-based, as a palette
  // index, a bright colour shown bold on the base colour counting as the
  // bright one (1 and bold is 9); -1 for the default colour; nullopt when
  // the multiplexer does not tell colours (screen's hardcopy has none).
  virtual std::optional<int> foreground(int row, int col) = 0;
  // The cursor in the window (1-based), when the multiplexer tells it.
  virtual std::optional<Cursor> cursor() = 0;
  // UTF-8 text in the form rows() gives it: tmux gives UTF-8; screen's
  // hardcopy writes one byte per cell, the low 8 bits of its character
  // (é stays é in Latin-1, ═ U+2550 becomes 'P'), so a cell left blank or
  // holding another character still shows.
  virtual std::string as(std::string_view utf8) const = 0;

  // Polls the window until `done` holds for its rows; on timeout the
  // failure names `what` and shows the rows last read.
  testing::AssertionResult waitFor(const std::function<bool(const std::vector<std::string>&)>& done,
                                   std::string_view what, Duration timeout = kDefaultTimeout);
  // Waits until the window's rows read `expected` (UTF-8, trailing blanks
  // aside), every row of them, and no more rows.
  testing::AssertionResult waitForScreen(const std::vector<std::string>& expected, std::string_view what,
                                         Duration timeout = kDefaultTimeout);
  // Waits until row `row` (1-based) reads `utf8`, trailing blanks aside.
  testing::AssertionResult waitForRow(int row, std::string_view utf8, Duration timeout = kDefaultTimeout);
  // Waits until some row holds `utf8`.
  testing::AssertionResult waitForText(std::string_view utf8, Duration timeout = kDefaultTimeout);

protected:
  Multiplexer() = default;
};

}  // namespace e2e
