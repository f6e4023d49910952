// Keys typed ahead: the exit prompt takes one key, and every key typed
// during its pauses or before it waits, in order, for the next cycle's
// fields. None may be lost or taken twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/pty_session.hpp"
#include "e2e/tool_steps.hpp"

namespace e2e {
namespace {

// Rows 12 to 21 after the example cycle (1, 3, 0, 10) has been followed by
// a cycle of 12, 3, 456 and 7. The summary rows are not blanked between
// cycles, but each of these is at least as long as the first cycle's.
const std::vector<std::string> kSecondCycle = {
    " Numero automate ? 12",
    " Fonction Modbus <3=lecture mot> ? 3",
    " Adresse (decimal) ? 456",
    " Nb de data ? 7",
    "CRC16 PFpf calcul pour :",
    "numero automate            12",
    "Fonction <3)=lecture de mot     3",
    "Adress 1 er mot       Msb= 1  Lsb= 200",
    "Nombre de Mots à lire Msb= 0  Lsb= 7",
    "CRC16  =  34071  8517",
};

// The x is the prompt's key, typed during its first pause with the start of
// the next cycle; the rest follows during the second pause. A key lost or
// doubled changes a field, or leaves the S in a field so that the tool does
// not end. (Keys typed in either pause alone: the calculator's tests, under
// the virtual clock.)
TEST(TypedDuringTheExitPrompt, ReachesTheNextCycleInOrder) {
  PtySession s;
  ASSERT_TRUE(typeFields(s, {"1", "3", "0", "10"}));
  ASSERT_TRUE(waitForExitPrompt(s));
  s.send("x12\r3");
  // The key is taken 0.93 to 0.99 s after the prompt shows and the 2-second
  // pause follows: 1.5 s lands in the middle of it.
  s.pumpFor(Duration{1500});
  EXPECT_EQ(s.rowText(12), " Numero automate ? 1") << "the next cycle began before the pause ended\n" << s.describe();
  s.send("\r456\r7\rS");
  EXPECT_TRUE(waitForRows(s, 12, kSecondCycle));
  EXPECT_EQ(s.waitExit(), ExitStatus::exited(0));
  EXPECT_TRUE(terminalRestored(s));
}

// A field typed with a detour: 40 letters and digits, 40 Backspaces that
// erase them one by one, then the value and Enter.
std::string typedWithDetour(const std::string& value) {
  std::string keys;
  for (int i = 0; i < 40; ++i) keys += static_cast<char>(i % 2 == 0 ? 'a' + i / 2 : '0' + i % 10);
  keys += std::string(40, '\x7f');
  keys += value;
  keys += '\r';
  return keys;
}

TEST(TypeAhead, HundredsOfKeysSpanningTwoWholeCyclesArriveInOrder) {
  std::string keys;
  for (const char* value : {"17", "3", "300", "2"}) keys += typedWithDetour(value);
  keys += 'x';  // the first exit prompt's key
  for (const char* value : {"51", "4", "4660", "513"}) keys += typedWithDetour(value);
  keys += 'S';
  ASSERT_GT(keys.size(), 600u);

  PtySession s;
  ASSERT_TRUE(waitForField(s, 0));
  s.send(keys);
  EXPECT_TRUE(waitForRows(
      s, 12,
      {" Numero automate ? 17", " Fonction Modbus <3=lecture mot> ? 3", " Adresse (decimal) ? 300", " Nb de data ? 2",
       "CRC16 PFpf calcul pour :", "numero automate            17", "Fonction <3)=lecture de mot     3",
       "Adress 1 er mot       Msb= 1  Lsb= 44", "Nombre de Mots à lire Msb= 0  Lsb= 2", "CRC16  =   1710  6AE"}));
  EXPECT_TRUE(waitForRows(s, 12,
                          {" Numero automate ? 51", " Fonction Modbus <3=lecture mot> ? 4", " Adresse (decimal) ? 4660",
                           " Nb de data ? 513", "CRC16 PFpf calcul pour :", "numero automate            51",
                           "Fonction <3)=lecture de mot     4", "Adress 1 er mot       Msb= 18  Lsb= 52",
                           "Nombre de Mots à lire Msb= 2  Lsb= 1", "CRC16  =  28686  700E"}));
  EXPECT_EQ(s.waitExit(), ExitStatus::exited(0));
  EXPECT_TRUE(terminalRestored(s));
}

// S at the exit prompt and, in the same write, the next command for the
// shell: the tool takes the S and nothing after it, so the shell reads the
// command once the tool has ended.
TEST(TypeAhead, KeysTypedAfterTheSThatEndsTheToolAreLeftForTheShell) {
  PtySession s;
  ASSERT_TRUE(typeFields(s, {"1", "3", "0", "10"}));
  ASSERT_TRUE(waitForExitPrompt(s));
  s.send("Sls -l\x1b[A\n");
  EXPECT_EQ(s.waitExit(), ExitStatus::exited(0));
  EXPECT_TRUE(terminalRestored(s));
  EXPECT_EQ(s.unreadInput(), "ls -l\x1b[A\n");
}

}  // namespace
}  // namespace e2e
