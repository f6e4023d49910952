#include "e2e/tool_steps.hpp"

#include <string>

namespace e2e {

testing::AssertionResult waitForField(PtySession& session, int index, Duration timeout) {
  const Field& field = kFields[index];
  std::string what = "field " + std::to_string(index + 1) + " asked on row " + std::to_string(field.row) + " (\"" +
                     std::string(field.prompt) + "\", cursor visible at column " + std::to_string(field.typingColumn) +
                     ")";
  return session.waitFor(
      [&](const PtySession& s) {
        Cursor c = s.cursor();
        return c.visible && c.row == field.row && c.col == field.typingColumn &&
               s.text(field.row, 1, 50).find_last_not_of(' ') + 1 == field.prompt.size() &&
               s.text(field.row, 1, static_cast<int>(field.prompt.size())) == field.prompt;
      },
      what, timeout);
}

testing::AssertionResult typeField(PtySession& session, int index, std::string_view value) {
  if (auto asked = waitForField(session, index); !asked) return asked;
  session.send(value);
  session.send(kEnter);
  return testing::AssertionSuccess();
}

testing::AssertionResult typeFields(PtySession& session, const std::string (&values)[4]) {
  for (int i = 0; i < 4; ++i) {
    if (auto typed = typeField(session, i, values[i]); !typed) return typed;
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult waitForStartScreen(PtySession& session) {
  return session.waitFor(
      [](const PtySession& s) {
        return s.text(3, 1, 23) == "  ╔═══════════════════╗" && s.text(4, 1, 23) == "  ║  CRC 16 calculs   ║" &&
               s.text(5, 1, 23) == "  ╚═══════════════════╝" && s.rowText(6) == "Références :" &&
               s.rowText(7) == "- docu 5CLI2 logiciel JBUS APRIL  04/88" &&
               s.rowText(8) == "- docu MERLIN GERIN ref EPS 6717964F  protocole JBUS" &&
               s.rowText(9) == "- docu ENTRELEC sur ITB8ESA protocole MODBUS";
      },
      "the start screen on rows 3 to 9");
}

testing::AssertionResult waitForExitPrompt(PtySession& session) {
  return session.waitFor(
      [](const PtySession& s) { return s.rowText(kExitPromptRow) == kExitPrompt && !s.cursor().visible; },
      "the exit prompt on row 23 with the cursor hidden");
}

testing::AssertionResult terminalRestored(const PtySession& session) {
  auto failure = testing::AssertionFailure();
  bool ok = true;
  if (session.altScreen()) {
    ok = false;
    failure << "the alternate screen is still active; ";
  }
  if (!session.cursor().visible) {
    ok = false;
    failure << "the cursor is still hidden; ";
  }
  TermiosSnapshot now = session.termiosNow();
  if (now != session.termiosAtStart()) {
    ok = false;
    failure << "terminal settings not restored: " << now.differencesFrom(session.termiosAtStart());
  }
  if (ok) return testing::AssertionSuccess();
  return failure << "\n" << session.describe();
}

testing::AssertionResult waitForRows(PtySession& session, int first, const std::vector<std::string>& rows) {
  std::string what = "rows " + std::to_string(first) + " to " +
                     std::to_string(first + static_cast<int>(rows.size()) - 1) + " reading:";
  for (const std::string& row : rows) {
    what += "\n  |";
    what += row;
  }
  return session.waitFor(
      [&](const PtySession& s) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
          if (s.rowText(first + static_cast<int>(i)) != rows[i]) return false;
        }
        return true;
      },
      what);
}

testing::AssertionResult typeRestOfExample(PtySession& session) {
  for (auto [index, value] : {std::pair{1, "3"}, std::pair{2, "0"}, std::pair{3, "10"}}) {
    if (auto typed = typeField(session, index, value); !typed) return typed;
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult endAtExitPrompt(PtySession& session) {
  if (auto shown = waitForExitPrompt(session); !shown) return shown;
  session.send(kCtrlC);
  session.send("x");
  if (ExitStatus status = session.waitExit(); status != ExitStatus::exited(0)) {
    return testing::AssertionFailure() << "ended at the exit prompt: " << status.describe() << "\n"
                                       << session.describe();
  }
  return terminalRestored(session);
}

}  // namespace e2e
