// The tool's screen as the tests look for it, and the steps of a cycle.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "e2e/pty_session.hpp"

namespace e2e {

// The four fields: their row, their prompt as the row shows it before
// anything is typed, and the column where typing starts.
struct Field {
  int row;
  std::string_view prompt;
  int typingColumn;
};
inline constexpr Field kFields[4] = {
    {12, " Numero automate ?", 20},
    {13, " Fonction Modbus <3=lecture mot> ?", 36},
    {14, " Adresse (decimal) ?", 22},
    {15, " Nb de data ?", 15},
};

inline constexpr int kCrcRow = 21;
inline constexpr int kExitPromptRow = 23;
inline constexpr std::string_view kExitPrompt = " Appuyer sur <S>ortir";

// Keys as a terminal sends them.
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kDel = "\x7f";
inline constexpr std::string_view kCtrlH = "\x08";
inline constexpr std::string_view kEsc = "\x1b";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kF1 = "\x1bOP";
inline constexpr std::string_view kCtrlC = "\x03";

// Waits until field `index` (0 to 3) is being asked: its row shows only the
// prompt and the cursor is visible where typing starts.
testing::AssertionResult waitForField(PtySession& session, int index, Duration timeout = kDefaultTimeout);

// Types `value` and Enter into field `index` once it is asked.
testing::AssertionResult typeField(PtySession& session, int index, std::string_view value);

// Types the four fields, each once its prompt is shown, each ended by Enter.
testing::AssertionResult typeFields(PtySession& session, const std::string (&values)[4]);

// Types fields 2 to 4 of the example cycle (3, 0 and 10) once field 1 has
// been entered.
testing::AssertionResult typeRestOfExample(PtySession& session);

// Ends the tool from its exit prompt without sitting through the 2-second
// pause: a Ctrl-C during the first pause only marks the break, and the key
// that follows makes the prompt's poll act on it. Checks the status (0)
// and that the terminal is put back.
testing::AssertionResult endAtExitPrompt(PtySession& session);

// Waits until the start screen is drawn whole: the title frame on rows 3
// to 5 from column 3, the references on rows 6 to 9.
testing::AssertionResult waitForStartScreen(PtySession& session);

// Waits until the exit prompt waits for its key: the invitation is shown
// and the cursor is hidden.
testing::AssertionResult waitForExitPrompt(PtySession& session);

// Checks that the tool has put the terminal back as it found it: normal
// screen, visible cursor, the line settings of before the start.
testing::AssertionResult terminalRestored(const PtySession& session);

// Waits until rows `first`, `first` + 1, ... read `rows` all at once,
// trailing blanks aside.
testing::AssertionResult waitForRows(PtySession& session, int first, const std::vector<std::string>& rows);

}  // namespace e2e
