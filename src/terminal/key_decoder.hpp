// Turns the bytes a terminal sends for typed keys into PC keys: character
// codes of code page 437, or code 0 with the scan code of a key that has no
// character. Pure: the caller reads the terminal and hands the bytes over.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.hpp"

namespace terminal {

// Decodes:
// - UTF-8 characters into their code page 437 codes (a character without
//   a code is ignored, a byte that is not valid UTF-8 is dropped);
// - control bytes into their own codes, except DEL and Ctrl-H (both
//   Backspace, 8) and NUL (dropped: code 0 stands for the extended keys);
// - escape sequences (CSI "ESC [", SS3 "ESC O") of the cursor, editing and
//   function keys as xterm, VT220-style terminals, rxvt, tmux/screen and the
//   Linux console send them, with xterm's modifier parameter, into code 0
//   and the PC scan code of the key with its Shift, Ctrl or Alt form;
//   well-formed sequences of other keys are dropped whole;
// - ESC followed by a letter or digit into the PC key of Alt with it;
// - a lone ESC, once the caller has waited in vain for more, into 27.
//
// Usage: feed() what was read, then call next() until it returns nothing.
// If pending() then says bytes are held, wait about 25 ms for more; when
// nothing came, call flush() and drain next() again.
class KeyDecoder {
public:
  // Bytes of the exact form given are decoded as key, before any built-in
  // rule (for the key strings a terminal description lists). A later call
  // with the same bytes replaces the key; empty bytes are ignored.
  void addSequence(std::string bytes, console::Key key);

  // Appends bytes read from the terminal.
  void feed(std::string_view bytes);

  // The next decoded key, if the bytes held make one. Bytes that may begin
  // a longer sequence stay held until more come or flush() is called.
  std::optional<console::Key> next();

  // Whether bytes are held that next() could not decode yet because they may
  // be the start of a longer sequence (meaningful once next() has returned
  // nothing).
  bool pending() const;

  // Whether ESC followed by a letter or digit is Alt with it (default). Bytes
  // that do not come from a keyboard (a file, a pipe) arrive all at once, so
  // there "ESC 3" is ESC and then 3.
  void setAltPrefix(bool on) { altPrefix_ = on; }

  // Nothing more came for a while: whatever is held is decoded as complete.
  // A lone ESC becomes key 27, a cut-off escape sequence or UTF-8 character
  // is dropped whole. The keys this makes come from next().
  void flush();

private:
  enum class Outcome { Key, Dropped, NeedMore };
  struct Step {
    Outcome outcome = Outcome::Dropped;
    std::size_t length = 0;  // bytes used (Key, Dropped)
    console::Key key{};
    bool skipRest = false;  // dropped an over-long sequence: skip its tail
  };
  struct Extra {
    std::string bytes;
    console::Key key;
  };

  // Decodes the bytes from held_[start_] on; complete: no more will come.
  Step decode(bool complete) const;
  Step decodeExtra(std::string_view rest, bool complete) const;
  Step decodeEscape(std::string_view rest, bool complete) const;
  static Step decodeCsi(std::string_view rest, bool complete);
  static Step decodeSs3(std::string_view rest, bool complete);
  static Step decodeUtf8(std::string_view rest, bool complete);

  // Takes one step over the held bytes; false when it needs more bytes.
  bool advance(bool complete, std::optional<console::Key>& key);

  bool altPrefix_ = true;
  std::string held_;
  std::size_t start_ = 0;  // bytes of held_ before this are decoded
  // Inside the tail of an over-long escape sequence: its parameter and
  // intermediate bytes and its final byte are dropped as they come.
  bool skipping_ = false;
  // Keys flush() decoded, not yet handed out by next().
  std::vector<console::Key> flushed_;
  std::size_t flushedNext_ = 0;
  std::vector<Extra> extras_;
  std::bitset<256> extraFirstBytes_;
};

}  // namespace terminal
