// The one owner of the terminal the tool runs on: its line settings (saved
// at start and again after a stop, raw while the tool runs, put back on
// every way out), the descriptor of the tool's own that writes to it
// without blocking, the bytes that start and end the tool's screen on it
// (the alternate screen), and suspending. A signal that ends the process
// puts the terminal back from the restore record (signals.hpp), which the
// session keeps up to date.
#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <utility>

#include "terminal/terminal_input.hpp"
#include "terminal/terminal_output.hpp"

namespace terminal {

// What draws through a session: a display, told of what happens to the
// terminal under it.
class Presenter {
public:
  virtual ~Presenter() = default;
  // The session has set the terminal up anew (after a stop): nothing it
  // shows is known any more, and everything is drawn again.
  virtual void redraw() = 0;
  // The terminal's size may have changed.
  virtual void resized() {}
  // The terminal has taken what waited.
  virtual void outputTaken() {}
};

struct WindowSize {
  int rows = 0;
  int columns = 0;
};

class TerminalSession final : public TerminalEvents {
public:
  // Keys are read from inputFd, whose line settings are saved when it is a
  // terminal; the tool draws on the terminal of outputFd, -1 for nowhere.
  TerminalSession(int inputFd, int outputFd);
  ~TerminalSession() override;
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Whether keys come from a terminal (else from a file or a pipe).
  bool keysFromTerminal() const { return lineSaved_; }
  void setPresenter(Presenter* presenter) { presenter_ = presenter; }

  // The bytes sent before the first bytes drawn after begin() (entering the
  // alternate screen), and those that end the tool's screen (at most
  // kMaxClosingBytes): at end(), and from a signal that ends the process,
  // once the opening bytes have gone.
  void setOpening(std::string bytes) { opening_ = std::move(bytes); }
  void setClosing(std::string bytes);

  // Sets the terminal up: raw line settings, the opening bytes due.
  void begin();
  // Gives the terminal back as it was found: what it has not taken is
  // dropped, the closing bytes written if anything was drawn, the line
  // settings put back.
  void end();
  bool active() const { return active_; }

  // Bytes drawn, while the session is active.
  void send(const std::string& bytes);
  // Whether bytes sent wait for the terminal to take them.
  bool waiting() const { return output_ && output_->waiting(); }
  // The error that made a write fail for good (the terminal is gone), or 0.
  int writeError() const { return output_ ? output_->writeError() : 0; }
  // The size the terminal says it has; nothing when it tells none.
  std::optional<WindowSize> windowSize() const;

  // The terminal's events, from the host.
  void suspend() override;
  void continued() override;
  void resized() override;
  int pendingOutputFd() override;
  void outputWritable() override;

private:
  void applyRaw();
  void restoreLine();
  bool inForegroundOnceContinued(bool continued) const;
  void takeLineAgain();

  int inputFd_;
  int outputFd_;
  bool lineSaved_ = false;
  bool raw_ = false;    // applyRaw() has changed the line settings
  termios original_{};  // the settings to give back
  termios rawLine_{};   // the settings applyRaw() set
  int ownFd_ = -1;      // the tool's own descriptor on the terminal, when it has one
  std::optional<TerminalOutput> output_;
  Presenter* presenter_ = nullptr;
  std::string opening_;
  std::string closing_;
  bool openingDue_ = false;
  bool active_ = false;
};

}  // namespace terminal
