// crc16calc.exe under Wine on a pseudo console: the screens against the
// same reference screens as the Linux terminals (the glyphs, the colours,
// the cursor), a whole cycle, the editing keys, Ctrl-C, the stop report and
// its status, the end with the user's buffer back; then scripted mode and
// the command line on pipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pseudo_console.hpp"
#include "reference_screens.hpp"

namespace wintest {
namespace {

std::string utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), length, nullptr, nullptr);
  return out;
}

// One screen of a reference file: the cursor line, the 25 rows of text and
// the Win32 attribute of every cell, from the legend's colours. Those are
// the terminal's colour numbers, where red is 1 and blue 4 (the console's
// and Win32's have them the other way round), and a bright colour that a
// terminal shows bold is the colour plus 8.
struct Reference {
  std::string cursorLine;
  std::vector<std::string> rows;
  std::vector<WORD> attributes;
};

int fromTerminalColour(int colour) { return (colour & 0x0A) | (colour & 1) << 2 | (colour & 4) >> 2; }

std::map<std::string, Reference> parseReferences(const std::string& text) {
  std::map<std::string, Reference> screens;
  std::istringstream in(text);
  std::string line;
  std::string name;
  std::vector<std::string> runs;
  auto finish = [&] {
    if (name.empty()) return;
    Reference& screen = screens[name];
    std::map<char, WORD> legend;
    // The legend lines come after the runs: "a = fg 7, bg 0[, bold]".
    std::vector<std::string> runLines;
    for (const std::string& entry : runs) {
      if (entry.size() > 4 && entry[1] == ' ' && entry[2] == '=') {
        int fg = 0;
        int bg = 0;
        std::sscanf(entry.c_str() + 4, "fg %d, bg %d", &fg, &bg);
        if (entry.find("bold") != std::string::npos && fg < 8) fg += 8;
        legend[entry[0]] = static_cast<WORD>(fromTerminalColour(fg) | fromTerminalColour(bg) << 4);
      } else {
        runLines.push_back(entry);
      }
    }
    for (const std::string& runLine : runLines) {
      std::istringstream parts(runLine.substr(3));
      std::string run;
      while (parts >> run) {
        const int count = std::stoi(run.substr(1));
        for (int i = 0; i < count; ++i) screen.attributes.push_back(legend[run[0]]);
      }
    }
    runs.clear();
  };
  while (std::getline(in, line)) {
    if (line.starts_with("== ")) {
      finish();
      name = line.substr(3);
    } else if (line.starts_with("terminal ")) {
      screens[name].cursorLine = line.substr(line.find("cursor"));
    } else if (line.size() >= 3 && line[2] == '|') {
      screens[name].rows.push_back(line.substr(3));
    } else if (!line.empty()) {
      runs.push_back(line);
    }
  }
  finish();
  return screens;
}

const std::map<std::string, Reference>& references() {
  static const std::map<std::string, Reference> screens = parseReferences(kXterm256Session);
  return screens;
}

std::string cursorLine(const Cursor& cursor) {
  if (!cursor.visible) return "cursor hidden";
  return "cursor shown at " + std::to_string(cursor.row) + "," + std::to_string(cursor.column);
}

// The session's screen matches the named reference cell by cell.
void expectScreen(const PseudoConsoleSession& s, const std::string& name) {
  SCOPED_TRACE("reference screen \"" + name + "\"");
  const Reference& reference = references().at(name);
  ASSERT_EQ(reference.rows.size(), 25U);
  ASSERT_EQ(reference.attributes.size(), 80U * 25U);
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(utf8(s.rowText(row)), reference.rows[static_cast<std::size_t>(row - 1)]) << "row " << row;
  const std::vector<CHAR_INFO> cells = s.cells();
  int wrong = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].Attributes != reference.attributes[i] && ++wrong <= 5) {
      ADD_FAILURE() << "attribute at row " << i / 80 + 1 << ", column " << i % 80 + 1 << ": " << cells[i].Attributes
                    << " instead of " << reference.attributes[i];
    }
  }
  EXPECT_EQ(cursorLine(s.cursor()), reference.cursorLine);
}

// Rows of the session's screen match those of the named reference.
void expectScreenRows(const PseudoConsoleSession& s, const std::string& name, const std::vector<int>& rows) {
  const Reference& reference = references().at(name);
  for (const int row : rows) {
    EXPECT_EQ(utf8(s.rowText(row)), reference.rows.at(static_cast<std::size_t>(row - 1))) << "row " << row;
  }
}

const std::wstring kField0 = L" Numero automate ?";

bool waitForPrompt(const PseudoConsoleSession& s, int row, const std::wstring& start) {
  return s.waitFor([&] { return s.rowText(row).starts_with(start) && s.cursor().visible; });
}

void typeFields(PseudoConsoleSession& s, const std::vector<std::wstring>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_TRUE(s.waitFor([&] { return s.cursor().visible && s.cursor().row == static_cast<int>(12 + i); }))
        << "field " << i;
    s.type(values[i] + L"\r");
  }
}

TEST(PseudoConsole, SessionReadsBackAsTheReferenceScreens) {
  PseudoConsoleSession s;
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(waitForPrompt(s, 12, kField0));
  expectScreen(s, "start");
  EXPECT_EQ(s.bufferSize().X, 80);
  EXPECT_EQ(s.bufferSize().Y, 25);

  // A letter outside ASCII, and F1, which echoes as a blank.
  s.type(L"1\u00e9");
  s.press(VK_F1);
  ASSERT_TRUE(s.waitFor([&] { return s.cursor().column == 23; }));
  expectScreen(s, "typed");
  s.type(L"\r");
  ASSERT_TRUE(s.waitFor([&] { return s.cursor().row == 13; }));
  s.type(L"999");
  ASSERT_TRUE(s.waitFor([&] { return s.rowText(13).ends_with(L"999"); }));
  s.press(VK_ESCAPE, 27);
  ASSERT_TRUE(s.waitFor([&] { return !s.rowText(13).ends_with(L"999"); }));
  s.type(L"3\r");
  ASSERT_TRUE(s.waitFor([&] { return s.cursor().row == 14; }));
  s.type(L"0\r");
  ASSERT_TRUE(s.waitFor([&] { return s.cursor().row == 15; }));
  s.type(L"10\r");
  ASSERT_TRUE(s.waitFor([&] { return !s.rowText(23).empty(); }));
  expectScreen(s, "exit prompt");

  s.type(L"x");
  typeFields(s, {L"2", L"3", L"0", L"10"});
  ASSERT_TRUE(s.waitForRow(21, L"CRC16  =  50686  C5FE"));
  ASSERT_TRUE(s.waitFor([&] { return !s.rowText(23).empty(); }));
  expectScreen(s, "second cycle");

  s.type(L"s");
  EXPECT_EQ(s.waitExit(), 0U);
  // The user's buffer, blank when the tool started, is the active one again
  // and untouched: the tool's showed its second cycle on this row. (The
  // test can join the console only once the tool runs, so a handle it takes
  // then may already be the tool's buffer: the active one is read instead.)
  EXPECT_EQ(s.rowText(12), L"");
}

// The input's line editing, echo and Ctrl-C processing are off while the
// tool runs and back once it has ended; the user's cursor shows again.
TEST(PseudoConsole, CycleGivesTheCrcAndSEndsWithTheConsoleBack) {
  constexpr DWORD kCooked = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;
  PseudoConsoleSession s;
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(waitForPrompt(s, 12, kField0));
  EXPECT_EQ(s.inputMode() & kCooked, 0U);
  typeFields(s, {L"1", L"3", L"0", L"10"});
  ASSERT_TRUE(s.waitForRow(21, L"CRC16  =  50637  C5CD"));
  s.type(L"S");
  EXPECT_EQ(s.waitExit(), 0U);
  EXPECT_EQ(s.standardError(), "");
  EXPECT_EQ(s.inputMode() & kCooked, kCooked);
  EXPECT_TRUE(s.cursor().visible);
  EXPECT_EQ(s.rowText(21), L"");
}

// Backspace, the Left arrow and Esc erase what was typed; Home, Delete and
// the function keys are typed as code 0, shown as a blank.
TEST(PseudoConsole, EditingKeys) {
  PseudoConsoleSession s;
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(waitForPrompt(s, 12, kField0));
  s.type(L"123");
  s.press(VK_BACK, 8);
  ASSERT_TRUE(s.waitForRow(12, kField0 + L" 12"));
  s.press(VK_LEFT);
  ASSERT_TRUE(s.waitForRow(12, kField0 + L" 1"));
  s.type(L"45");
  s.press(VK_ESCAPE, 27);
  ASSERT_TRUE(s.waitForRow(12, kField0));
  EXPECT_EQ(s.cursor().column, 20);
  s.type(L"7");
  s.press(VK_HOME);
  s.type(L"8");
  ASSERT_TRUE(s.waitForRow(12, kField0 + L" 7 8"));
  // AltGr characters are characters.
  s.press(0x30, L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED);
  ASSERT_TRUE(s.waitForRow(12, kField0 + L" 7 8@"));
  s.type(L"\r");
  // "7" then code 0: the field's value is 7.
  ASSERT_TRUE(s.waitFor([&] { return s.cursor().row == 13; }));
  s.type(L"3\r");
  ASSERT_TRUE(s.waitFor([&] { return s.cursor().row == 14; }));
  s.type(L"0\r");
  ASSERT_TRUE(s.waitFor([&] { return s.cursor().row == 15; }));
  s.type(L"1\r");
  ASSERT_TRUE(s.waitForRow(16, L"CRC16 PFpf calcul pour :"));
  EXPECT_TRUE(s.waitFor([&] { return s.rowText(17).find(L'7') != std::wstring::npos; }));
  s.type(L"s");
  EXPECT_EQ(s.waitExit(), 0U);
}

// A window made smaller than 80 × 25 while the screen allows 80 × 25 (as
// Wine's pseudo console does) is enlarged again and drawn whole; keys typed
// meanwhile are kept. (The notice for a screen too small for 80 × 25
// cannot be brought about under Wine.)
TEST(PseudoConsole, WindowMadeSmallerIsEnlargedAgain) {
  PseudoConsoleSession s;
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(waitForPrompt(s, 12, kField0));
  s.type(L"4");
  // Rows 11 to 25 and columns 41 to 80 are lost: only a redraw brings them back.
  s.resize(40, 10);
  s.type(L"2");
  ASSERT_TRUE(s.waitFor([&] { return s.bufferSize().X == 80 && s.bufferSize().Y == 25; }));
  ASSERT_TRUE(s.waitForRow(12, kField0 + L" 42"));
  expectScreenRows(s, "start", {1, 2, 3, 4, 5, 6, 7, 8, 9});
  s.press('C', 3, LEFT_CTRL_PRESSED);
  EXPECT_EQ(s.waitExit(), 0U);
}

TEST(PseudoConsole, CtrlCEndsTheToolWithStatusZero) {
  PseudoConsoleSession s;
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(waitForPrompt(s, 12, kField0));
  s.type(L"12");
  s.press('C', 3, LEFT_CTRL_PRESSED);
  EXPECT_EQ(s.waitExit(), 0U);
  EXPECT_EQ(s.standardError(), "");
}

TEST(PseudoConsole, ValueOutOfRangeStopsWithTheReportAndStatus6) {
  PseudoConsoleSession s;
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(waitForPrompt(s, 12, kField0));
  s.type(L"99999\r");
  EXPECT_EQ(s.waitExit(), 6U);
  const std::string errors = s.standardError();
  EXPECT_TRUE(errors.starts_with("Erreur 6  au cpt-pgm : 309\r\n")) << errors;
  EXPECT_NE(errors.find("-32768"), std::string::npos) << errors;
}

TEST(PseudoConsole, UnknownSoundSettingIsSaidAndIgnored) {
  PseudoConsoleSession s(L"", {L"CRC16CALC_SOUND=loud"});
  ASSERT_TRUE(s.started());
  typeFields(s, {L"1", L"3", L"0", L"10"});
  ASSERT_TRUE(s.waitForRow(21, L"CRC16  =  50637  C5CD"));
  s.type(L"s");
  EXPECT_EQ(s.waitExit(), 0U);
  EXPECT_NE(s.standardError().find("CRC16CALC_SOUND ignor\xc3\xa9"), std::string::npos);
}

// ---------------------------------------------------------------- pipes

TEST(Scripted, LastScreenAsTwentyFiveCrlfLines) {
  const PlainRun run = runPlain(L"", "1\r3\r0\r10\rs");
  EXPECT_EQ(run.status, 0U);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = run.out.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(run.out.substr(at, end - at));
  }
  EXPECT_EQ(at, run.out.size()) << "every line ends with CR LF";
  ASSERT_EQ(lines.size(), 25U);
  EXPECT_EQ(lines[3], "  \xe2\x95\x91  CRC 16 calculs   \xe2\x95\x91");
  EXPECT_EQ(lines[20], "CRC16  =  50637  C5CD");
  EXPECT_EQ(lines[11], " Numero automate ? 1");
}

TEST(Scripted, EndOfInputEndsAsCtrlBreak) {
  const PlainRun run = runPlain(L"", "1\r3");
  EXPECT_EQ(run.status, 0U);
  EXPECT_NE(run.out.find(" Numero automate ? 1\r\n"), std::string::npos);
}

TEST(Scripted, StopReportOnStandardError) {
  const PlainRun run = runPlain(L"", "1\r3\r0\r70000\r");
  EXPECT_EQ(run.status, 6U);
  EXPECT_TRUE(run.err.starts_with("Erreur 6  au cpt-pgm : 644\r\n")) << run.err;
}

struct CommandCase {
  const wchar_t* arguments;
  const char* input;
  DWORD status;
  const char* out;
  const char* errorPart;
};

TEST(CommandLine, AnswersAndStatuses) {
  const CommandCase cases[] = {
      {L"--frame 1 3 40000 10", "", 0, "01 03 9C 40 00 0A EA 49\r\n", ""},
      {L"--crc 01 06 00 01 00 03", "", 0, "01 06 00 01 00 03 98 0B\r\n", ""},
      {L"--check 01030000000AC5CD", "", 0, "CRC correct\r\n", ""},
      {L"--check 01 03 00 00 00 0A CD C5", "", 1, "CRC incorrect : attendu C5 CD, trouv\xc3\xa9 CD C5\r\n", ""},
      {L"--crc", "01 03 00 00 00 0A\r\n11 03 00 6B 00 03\n", 0,
       "01 03 00 00 00 0A C5 CD\r\n11 03 00 6B 00 03 76 87\r\n", ""},
      {L"--frame 1 3 0", "", 2, "", "--help"},
      {L"--nope", "", 2, "", "--nope"},
      {L"--version", "", 0, "crc16calc 1.0.0", ""},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(utf8(c.arguments));
    const PlainRun run = runPlain(c.arguments, c.input);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.out.starts_with(c.out)) << run.out;
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
    if (c.status == 0) {
      EXPECT_EQ(run.err, "");
    }
  }
}

// Arguments come as UTF-16 and reach the command line as UTF-8, which its
// messages quote byte by byte, as on Linux.
TEST(CommandLine, ArgumentsOutsideAsciiReachItAsUtf8) {
  const PlainRun run = runPlain(L"--caf\u00e9", "");
  EXPECT_EQ(run.status, 2U);
  EXPECT_NE(run.err.find("\xc2\xab --caf\\xC3\\xA9 \xc2\xbb"), std::string::npos) << run.err;
}

// The lines of a text with CR LF line ends, and whether every line ended so.
std::vector<std::string> crlfLines(const std::string& text, bool* allEnded = nullptr) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  if (allEnded != nullptr) *allEnded = at == text.size();
  return lines;
}

// --raw bytes leave exact: a 0A byte gets no CR before it.
TEST(CommandLine, RawBytesLeaveAsTheyAre) {
  const struct {
    const wchar_t* arguments;
    std::string bytes;
  } cases[] = {
      {L"--raw --frame 1 3 0 10", std::string("\x01\x03\x00\x00\x00\x0a\xc5\xcd", 8)},
      {L"--raw --crc 0A 0D", "\x0a\x0d\xc6\xd5"},
  };
  for (const auto& c : cases) {
    const PlainRun run = runPlain(c.arguments, "");
    EXPECT_EQ(run.status, 0U) << utf8(c.arguments);
    EXPECT_EQ(run.out, c.bytes) << utf8(c.arguments);
  }
}

// Every line of the help and the version fits 79 columns; "/?" asks for the
// help as it does of Windows programs.
TEST(CommandLine, HelpAndVersionFitSeventyNineColumnsAndSlashQuestionMarkIsTheHelp) {
  const PlainRun help = runPlain(L"--help", "");
  const PlainRun asked = runPlain(L"/?", "");
  EXPECT_EQ(asked.status, 0U);
  EXPECT_EQ(asked.out, help.out);
  EXPECT_TRUE(asked.out.starts_with("Utilisation : crc16calc\r\n")) << asked.out;
  for (const wchar_t* option : {L"--help", L"--version"}) {
    const PlainRun run = runPlain(option, "");
    bool allEnded = false;
    const std::vector<std::string> lines = crlfLines(run.out, &allEnded);
    EXPECT_TRUE(allEnded);
    EXPECT_GE(lines.size(), 5U);
    for (const std::string& line : lines) {
      const auto columns = std::count_if(line.begin(), line.end(),
                                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
      EXPECT_LE(columns, 79) << line;
    }
  }
}

// Each status the README gives, on Windows.
TEST(Statuses, EachHoldsOnWindows) {
  const std::string readError =
      "crc16calc: impossible de lire l'entr\xc3\xa9"
      "e standard : ";
  const HANDLE nul =
      CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  SetHandleInformation(nul, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  enum class From { Pipe, Nul, Nothing };
  struct StatusCase {
    const char* name;
    const wchar_t* arguments;
    const char* input;  // on the pipe
    From from;
    bool readerGone;  // standard output: a pipe whose reader has gone
    DWORD status;
    std::string errorStart;  // empty: nothing on standard error
  };
  const std::string writeError =
      "crc16calc: impossible d'\xc3\xa9"
      "crire sur la sortie standard : ";
  const std::vector<StatusCase> cases = {
      {"the console: S at the exit prompt", L"", "1\r3\r0\r10\rs", From::Pipe, false, 0, ""},
      {"the console: the end of its input", L"", "1\r3", From::Pipe, false, 0, ""},
      {"the console: NUL, at its end at once", L"", "", From::Nul, false, 0, ""},
      {"the console: a run-time stop", L"", "40000\r", From::Pipe, false, 6, "Erreur 6  au cpt-pgm : 309"},
      {"the console: no standard input", L"", "", From::Nothing, false, 3, readError + "Bad file descriptor"},
      {"the console: a reader gone", L"", "1\r3", From::Pipe, true, 3, writeError},
      {"the command line: all well", L"--check 01030000000AC5CD", "", From::Pipe, false, 0, ""},
      {"the command line: a wrong CRC", L"--check 01030000000AC5CE", "", From::Pipe, false, 1, ""},
      {"the command line: a bad argument", L"--frame 1 3", "", From::Pipe, false, 2, "crc16calc: "},
      {"the command line: a bad line", L"--crc", "0G\n", From::Pipe, false, 2, "crc16calc: --crc, ligne 1"},
      {"the command line: no standard input", L"--crc", "", From::Nothing, false, 2, readError + "Bad file descriptor"},
      {"the command line: a reader gone, quietly", L"--crc 01", "", From::Pipe, true, 3, ""},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlainOptions options;
    options.input = c.input;
    options.inputHandle = c.from == From::Nul ? nul : nullptr;
    options.noInput = c.from == From::Nothing;
    options.readerGone = c.readerGone;
    const PlainRun run = runPlain(c.arguments, options);
    EXPECT_EQ(run.status, c.status);
    if (c.errorStart.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_TRUE(run.err.starts_with(c.errorStart)) << run.err;
    }
  }
  CloseHandle(nul);
}

// Scripted mode reads only what the console asks for: what follows the S
// is still in the file for whoever reads it next.
TEST(Scripted, WhatFollowsTheExitIsLeftInTheInput) {
  wchar_t folder[MAX_PATH];
  wchar_t name[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0U);
  ASSERT_NE(GetTempFileNameW(folder, L"crc", 0, name), 0U);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                  CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::string answers = "1\n3\n0\n10\ns\nthe rest of the input\n";
  DWORD done = 0;
  WriteFile(file, answers.data(), static_cast<DWORD>(answers.size()), &done, nullptr);
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  PlainOptions options;
  options.inputHandle = file;
  const PlainRun run = runPlain(L"", options);
  EXPECT_EQ(run.status, 0U) << run.err;
  EXPECT_EQ(crlfLines(run.out).at(20), "CRC16  =  50637  C5CD");
  std::string rest(256, '\0');
  ASSERT_NE(ReadFile(file, rest.data(), static_cast<DWORD>(rest.size()), &done, nullptr), 0);
  rest.resize(done);
  EXPECT_EQ(rest, "\nthe rest of the input\n");
  CloseHandle(file);
}

// As on Linux: the line end right after the exit prompt's key is that
// key's; from a pipe ESC is always Esc.
TEST(Scripted, KeysAsLinuxReadsThem) {
  const PlainRun exitLine = runPlain(L"", "1\n3\n0\n10\nx\n2\n3\n0\n10\ns\n");
  const std::vector<std::string> lines = crlfLines(exitLine.out);
  ASSERT_EQ(lines.size(), 25U) << exitLine.out;
  EXPECT_EQ(lines[16], "numero automate            2");
  EXPECT_EQ(lines[20], "CRC16  =  50686  C5FE");
  const PlainRun escape = runPlain(L"", "1\x1b[A2\r3");
  EXPECT_EQ(crlfLines(escape.out).at(11), " Numero automate ? [A2");
}

}  // namespace
}  // namespace wintest
