#include "terminal/terminal_capabilities.hpp"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "keys/key_table.hpp"

// The terminal description header names its capabilities as macros: it
// comes last, and the names it would clash with are freed again. curses.h
// only declares use_env(), which the terminfo library holds too.
#include <curses.h>
#include <term.h>
#undef lines
#undef columns
#undef bell

namespace terminal {
namespace {

// A capability string with its delays ($<5>, $<2*/>) left out.
std::string withoutDelays(const char* value) {
  std::string out;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      if (const char* end = std::strchr(p, '>')) {
        p = end;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

// A string capability of the loaded description, or "" when it has none
// (the library answers (char*)-1 for a name that is no string).
std::string capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) return {};
  return withoutDelays(value);
}

// The descriptions tried, in order, for a terminal whose TERM is unset or
// unknown: every terminal emulator in use understands ANSI.
constexpr const char* kFallbackTerms[] = {"ansi", "vt100"};

bool load(const char* term) {
  int error = 0;
  return setupterm(term, STDOUT_FILENO, &error) == OK;
}

bool colourDisabled() {
  const char* noColour = std::getenv("NO_COLOR");
  return noColour != nullptr && noColour[0] != '\0';
}

// Only what every terminal of the description renders: cursor addressing
// and moves to the left, clearing, erasing to the end of the row and a
// count of cells, the colours and attributes it lists and the alternate
// screen. Repeating a character (rep) is left out: terminals that use
// descriptions listing it, GNU screen among them, do not carry it out.
TerminalCapabilities readCapabilities() {
  TerminalCapabilities c;
  c.unicode = localeIsUtf8();
  for (std::size_t i = 0; i < kCapNames.size(); ++i) c.strings[i] = capability(kCapNames[i]);
  c.erasesInColour = tigetflag("bce") > 0;
  c.lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  termios line{};
  c.lineFeedReturns =
      tcgetattr(STDOUT_FILENO, &line) == 0 && (line.c_oflag & OPOST) != 0 && (line.c_oflag & ONLCR) != 0;
  c.lines = tigetnum("lines");
  c.cols = tigetnum("cols");
  const std::string setaf = capability("setaf");
  const std::string setab = capability("setab");
  const int colours = tigetnum("colors");
  const int pairs = tigetnum("pairs");
  if (!colourDisabled() && !setaf.empty() && !setab.empty()) {
    if (colours >= 16 && pairs >= 128) {
      c.depth = ColourDepth::Sixteen;
    } else if (colours >= 8 && pairs >= 64) {
      c.depth = ColourDepth::Eight;
    }
  }
  const int shown = c.depth == ColourDepth::Sixteen ? 16 : c.depth == ColourDepth::Eight ? 8 : 0;
  for (int i = 0; i < shown; ++i) c.foreground[static_cast<std::size_t>(i)] = withCount(setaf, i);
  for (int i = 0; i < std::min(shown, 8); ++i) c.background[static_cast<std::size_t>(i)] = withCount(setab, i);
  return c;
}

}  // namespace

std::string cursorTo(const TerminalCapabilities& caps, int row, int column) {
  return withoutDelays(tiparm(caps[Cap::CursorAddress].c_str(), row - 1, column - 1));
}

std::string withCount(const std::string& format, int count) {
  return format.empty() ? std::string() : withoutDelays(tiparm(format.c_str(), count));
}

bool localeIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

std::optional<std::array<char32_t, 128>> localeEightBitCharacters() {
  if (localeIsUtf8() || MB_CUR_MAX != 1) return std::nullopt;
  // The C library's wide characters are Unicode (__STDC_ISO_10646__).
  std::array<char32_t, 128> characters{};
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const char byte = static_cast<char>(0x80 + i);
    std::mbstate_t state{};
    wchar_t c = 0;
    if (std::mbrtowc(&c, &byte, 1, &state) == 1) characters[i] = static_cast<char32_t>(c);
  }
  // A 7-bit set (the C locale's ASCII) has none: there the terminal's
  // bytes are read as UTF-8, which is what terminals send by default.
  if (std::all_of(characters.begin(), characters.end(), [](char32_t c) { return c == 0; })) return std::nullopt;
  return characters;
}

TerminalCheck checkTerminal() {
  // The size comes from the terminal itself, never from LINES and COLUMNS.
  use_env(FALSE);
  TerminalCheck check;
  const char* term = std::getenv("TERM");
  bool loaded = false;
  if (term == nullptr || term[0] == '\0') {
    check.notice =
        "TERM n'est pas d\xc3\xa9"
        "fini";
  } else if (load(term)) {
    loaded = true;
    check.term = term;
  } else {
    check.notice = std::string("type de terminal \xc2\xab ") + term + " \xc2\xbb inconnu";
  }
  if (!loaded) {
    for (const char* fallback : kFallbackTerms) {
      if (load(fallback)) {
        loaded = true;
        check.term = fallback;
        check.notice += std::string(" ; affichage avec la description \xc2\xab ") + fallback + " \xc2\xbb";
        break;
      }
    }
  }
  check.capabilities.unicode = localeIsUtf8();
  if (!loaded) {
    check.notice += " ; affichage ligne \xc3\xa0 ligne";
    return check;
  }
  check.capabilities = readCapabilities();
  if (!check.capabilities[Cap::CursorAddress].empty()) {
    check.kind = TerminalCheck::Kind::Screen;
  } else {
    check.notice = "le terminal \xc2\xab " + check.term +
                   " \xc2\xbb ne sait pas placer le curseur ; affichage ligne \xc3\xa0 ligne";
  }
  for (const keys::TerminfoKey& key : keys::terminfoKeys()) {
    if (const std::string bytes = capability(key.capability); !bytes.empty()) check.keys.emplace_back(bytes, key.key);
  }
  return check;
}

}  // namespace terminal
