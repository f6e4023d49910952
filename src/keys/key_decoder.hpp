// Turns the bytes a terminal sends for typed keys into PC keys: character
// codes of code page 437, or code 0 with the scan code of a key that has no
// character. Pure: the caller reads the terminal and hands the bytes over.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace keys {

// Decodes:
// - UTF-8 characters into their code page 437 codes (a character without
//   a code is ignored, a byte that is not valid UTF-8 is dropped), or in an
//   8-bit character set each byte from 0x80 up as the set's character;
// - control bytes into their own codes, except DEL and Ctrl-H (both
//   Backspace, 8) and NUL (dropped: code 0 stands for the extended keys);
// - escape sequences (CSI "ESC [", SS3 "ESC O") of the cursor, editing and
//   function keys as xterm, VT220-style terminals, rxvt, tmux/screen and the
//   Linux console send them, with xterm's modifier parameter, into code 0
//   and the PC scan code of the key with its Shift, Ctrl or Alt form, as
//   the key table (keys/key_table.hpp) lists them;
//   CSI sequences are read by their grammar (parameter bytes 0x30-0x3F,
//   intermediate bytes 0x20-0x2F, one final byte 0x40-0x7E), and a complete
//   one that names no key (a report the terminal sends on its own: cursor
//   position, mode, focus, mouse) is dropped whole;
// - the control strings a terminal sends (OSC "ESC ]", DCS "ESC P", APC
//   "ESC _", PM "ESC ^", SOS "ESC X"), dropped whole up to their terminator,
//   BEL or ST ("ESC \"), however long they are; an ESC followed by anything
//   else inside one ends it and begins what follows;
// - ESC followed by a letter or digit into the PC key of Alt with it;
// - a lone ESC, once the caller has waited in vain for more, into 27.
//
// Usage: feed() what was read, then call next() until it returns nothing.
// If hold() then says bytes are held, wait for more: about 25 ms for a
// sequence, counted from the arrival of the byte at holdStart(), and about
// 100 ms of silence for a control string; when nothing came, call flush()
// and drain next() again.
class KeyDecoder {
public:
  // What is held after next() has returned nothing: nothing, the start of
  // a sequence or character, or a control string not yet ended.
  enum class Hold { None, Sequence, String };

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
  bool pending() const { return hold() != Hold::None; }
  Hold hold() const;
  // The position in the byte stream (bytes fed before it) of the first byte
  // of what is held: it changes when a new sequence or string begins.
  std::uint64_t holdStart() const;

  // Whether ESC followed by a letter or digit is Alt with it (default). Bytes
  // that do not come from a keyboard (a file, a pipe) arrive all at once, so
  // there "ESC 3" is ESC and then 3.
  void setAltPrefix(bool on) { altPrefix_ = on; }

  // Whether control strings are recognised (default). Bytes from a file or
  // a pipe come from no terminal: there "ESC ]" is ESC and then "]".
  void setControlStrings(bool on) { controlStrings_ = on; }

  // Whether escape sequences are keys (default). From a file or a pipe ESC
  // is always the Esc key: there "ESC [ A" is ESC, then "[" and "A".
  void setEscapeSequences(bool on) { escapeSequences_ = on; }

  // The characters of the bytes 0x80 to 0xFF in an 8-bit character set
  // (0: none), read in place of UTF-8: the terminal of an 8-bit locale
  // sends its characters so.
  using EightBitCharacters = std::array<char32_t, 128>;
  void setEightBitCharacters(const EightBitCharacters& characters) { eightBit_ = characters; }

  // Whether the bytes are lines of text (off by default): a line feed, or
  // a carriage return and a line feed, is then Enter, as a lone carriage
  // return is. For input from a file or a pipe.
  void setTextLines(bool on) { textLines_ = on; }

  // The last key next() gave was read on its own, not as part of a line:
  // in lines of text, a line end right after it belongs to it and is no
  // key. Does nothing otherwise.
  void lineEndBelongsToLastKey() { lineEndOwned_ = textLines_; }

  // Sets the decoder for keys from a file or a pipe: they come all at once
  // and from no terminal, so an ESC there is ESC, not the start of an Alt
  // key, of a key's sequence or of a control string, and they come as
  // lines of text.
  void setScriptedInput() {
    setAltPrefix(false);
    setEscapeSequences(false);
    setControlStrings(false);
    setTextLines(true);
  }

  // Nothing more came for a while: whatever is held is decoded as complete.
  // A lone ESC becomes key 27, a cut-off escape sequence, control string
  // or UTF-8 character is dropped whole (an "ESC P" or "ESC X" with nothing
  // after it is Alt with the letter). The keys this makes come from next().
  void flush();

private:
  enum class Outcome { Key, Dropped, NeedMore };
  // What the bytes after a step are, until the skipping ends.
  enum class Skip : std::uint8_t {
    None,
    SequenceTail,  // the tail of an over-long escape sequence
    String,        // the rest of a control string
  };
  struct Step {
    Outcome outcome = Outcome::Dropped;
    std::size_t length = 0;  // bytes used (Key, Dropped)
    console::Key key{};
    Skip skipRest = Skip::None;
  };
  struct Extra {
    std::string bytes;
    console::Key key;
  };

  std::optional<console::Key> nextDecoded();
  // Decodes the bytes from held_[start_] on; complete: no more will come.
  Step decode(bool complete) const;
  Step decodeExtra(std::string_view rest, bool complete) const;
  Step decodeEscape(std::string_view rest, bool complete) const;
  static Step decodeCsi(std::string_view rest, bool complete);
  static Step decodeMouse(std::string_view rest, bool complete);
  static Step decodeSs3(std::string_view rest, bool complete);
  static Step decodeUtf8(std::string_view rest, bool complete);
  static Step decodeEightBit(char32_t c);

  // Takes one step over the held bytes; false when it needs more bytes.
  bool advance(bool complete, std::optional<console::Key>& key);
  bool skipString(bool complete);
  void discardHeld();

  std::optional<EightBitCharacters> eightBit_;  // none: UTF-8
  bool altPrefix_ = true;
  bool controlStrings_ = true;
  bool escapeSequences_ = true;
  bool textLines_ = false;
  bool afterReturn_ = false;   // the last key was a carriage return
  bool lineEndOwned_ = false;  // a line end next is the last key's
  std::string held_;
  std::size_t start_ = 0;   // bytes of held_ before this are decoded
  std::uint64_t base_ = 0;  // bytes of the stream before held_
  // Inside the tail of an over-long escape sequence its parameter and
  // intermediate bytes and its final byte are dropped as they come; inside
  // a control string, every byte up to its terminator.
  Skip skipping_ = Skip::None;
  std::uint64_t skipFrom_ = 0;         // stream position where it began
  bool stringEmpty_ = true;            // no byte of the control string yet
  std::uint8_t stringIntroducer_ = 0;  // the byte after its ESC
  // Keys flush() decoded, not yet handed out by next().
  std::vector<console::Key> flushed_;
  std::size_t flushedNext_ = 0;
  std::vector<Extra> extras_;
  std::bitset<256> extraFirstBytes_;
};

}  // namespace keys
