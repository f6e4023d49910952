#include "calculator/calculator.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "in_memory/in_memory.hpp"

namespace calculator {
namespace {

using console::Cell;
using console::InMemoryConsole;
using console::Key;
using console::Text;
using console::TickUnits;

constexpr TickUnits kTick = console::kUnitsPerTick;

// A whole run of the tool in memory.
struct Session {
  InMemoryConsole m;
  Calculator calculator{m.console};
  console::ToolEnd end{-1};

  Session& type(const Text& keys, TickUnits at = 0) {
    m.host.type(keys, at);
    return *this;
  }
  Session& key(Key k, TickUnits at = 0) {
    m.host.typeKey(k, at);
    return *this;
  }
  Session& go() {
    end = runTool(calculator, m.console);
    return *this;
  }
  const console::Screen& screen() const { return m.console.screen(); }
  Text row(int r) const { return console::rowText(screen(), r); }
  Text cells(int r, int column, std::size_t n) const { return row(r).substr(static_cast<std::size_t>(column - 1), n); }
  std::array<std::int16_t, 6> frame() const {
    std::array<std::int16_t, 6> f{};
    for (int i = 0; i < 6; ++i) f[static_cast<std::size_t>(i)] = calculator.requestFrame().at(i + 1);
    return f;
  }
};

// ---------------------------------------------------------------- the example cycle

// The screen after the operator typed 1, 3, 0 and 10 and pressed S: each row
// as text, and its attributes as one letter a cell: '.' 07 light grey,
// 'R' 0C light red, 'g' 02 green, 'G' 0A light green, 'C' 0B light cyan,
// 'c' 03 cyan, 'r' 04 red.
struct GoldenRow {
  std::string text;
  std::string attributes;
};

std::string pad(std::string s, char with = ' ') {
  s.resize(80, with);
  return s;
}

std::vector<GoldenRow> exampleScreen() {
  const std::string hline(19, '\xCD');
  std::vector<GoldenRow> rows(25, GoldenRow{pad(""), pad("", '.')});
  rows[2] = {pad("  \xC9" + hline + "\xBB"), pad(".." + std::string(21, 'R'), '.')};
  rows[3] = {pad("  \xBA  CRC 16 calculs   \xBA"), pad(".." + std::string(21, 'R'), '.')};
  rows[4] = {pad("  \xC8" + hline + "\xBC"), pad(".." + std::string(21, 'R'), '.')};
  rows[5] = {pad("R\x82"
                 "f\x82rences :"),
             pad(std::string(12, 'g'), '.')};
  rows[6] = {pad("- docu 5CLI2 logiciel JBUS APRIL  04/88"), pad(std::string(39, 'g'), '.')};
  rows[7] = {pad("- docu MERLIN GERIN ref EPS 6717964F  protocole JBUS"), pad(std::string(52, 'g'), '.')};
  rows[8] = {pad("- docu ENTRELEC sur ITB8ESA protocole MODBUS"), pad(std::string(44, 'g'), '.')};
  const std::string fieldAttributes = pad(std::string(50, 'G'), '.');
  rows[11] = {pad(" Numero automate ? 1"), fieldAttributes};
  rows[12] = {pad(" Fonction Modbus <3=lecture mot> ? 3"), fieldAttributes};
  rows[13] = {pad(" Adresse (decimal) ? 0"), fieldAttributes};
  rows[14] = {pad(" Nb de data ? 10"), fieldAttributes};
  rows[15] = {pad("CRC16 PFpf calcul pour :"), pad(std::string(24, 'C'), '.')};
  rows[16] = {pad("numero automate            1 "), pad(std::string(29, 'C'), '.')};
  rows[17] = {pad("Fonction <3)=lecture de mot     3 "), pad(std::string(34, 'C'), '.')};
  rows[18] = {pad("Adress 1 er mot       Msb= 0  Lsb= 0 "), pad(std::string(37, 'C'), '.')};
  rows[19] = {pad("Nombre de Mots \x85 lire Msb= 0  Lsb= 10 "), pad(std::string(38, 'C'), '.')};
  rows[20] = {pad("CRC16  =  50637  C5CD  "), pad(std::string(23, 'C'), '.')};
  rows[22] = {pad(" Appuyer sur <S>ortir"), pad(std::string(14, 'c') + "r" + std::string(6, 'g'), '.')};
  return rows;
}

std::uint8_t attributeOf(char letter) {
  switch (letter) {
    case 'R':
      return 0x0C;
    case 'g':
      return 0x02;
    case 'G':
      return 0x0A;
    case 'C':
      return 0x0B;
    case 'c':
      return 0x03;
    case 'r':
      return 0x04;
    default:
      return 0x07;
  }
}

TEST(ExampleCycle, LeavesExactlyTheExpectedScreen) {
  Session run;
  run.type("1\r3\r0\r10\rS").go();
  EXPECT_EQ(run.end.status(), 0);
  const std::vector<GoldenRow> golden = exampleScreen();
  for (int r = 1; r <= 25; ++r) {
    const GoldenRow& g = golden[static_cast<std::size_t>(r - 1)];
    EXPECT_EQ(run.row(r), g.text) << "row " << r;
    for (int col = 1; col <= 80; ++col) {
      const Cell& cell = run.screen().at(r, col);
      ASSERT_EQ(cell.attribute, attributeOf(g.attributes[static_cast<std::size_t>(col - 1)]))
          << "row " << r << ", column " << col;
    }
  }
  // The end of the tool shows the cursor where output stopped.
  EXPECT_TRUE(run.screen().cursorVisible);
  EXPECT_EQ(run.screen().cursorRow, 23);
  EXPECT_EQ(run.screen().cursorColumn, 22);
  EXPECT_EQ(run.calculator.crcValue(), 50637);
  EXPECT_TRUE(run.m.display.restored);
}

TEST(ExampleCycle, FieldsWaitWithTheCursorAfterTheirPrompt) {
  struct Spy : console::Display {
    void present(const console::Screen& s) override {
      if (s.cursorVisible) waits.emplace_back(s.cursorRow, s.cursorColumn);
    }
    std::vector<std::pair<int, int>> waits;
  } spy;
  console::VirtualHost host;
  console::RecordingSpeaker speaker{host};
  console::BreakMark mark;
  console::Console console(spy, host, speaker, mark);
  host.type("1\r", 1);
  host.type("3\r", 2);
  host.type("0\r", 3);
  host.type("10\r", 4);
  host.type("s", 5);
  runTool(console);
  // Each field waits once, with the cursor where typing starts; nothing
  // else shows the cursor until the end of the tool puts it at row 23,
  // column 22.
  const std::vector<std::pair<int, int>> expected{{12, 20}, {13, 36}, {14, 22}, {15, 15}, {23, 22}};
  EXPECT_EQ(spy.waits, expected);
}

// ---------------------------------------------------------------- conversion

struct ConversionCase {
  const char* name;
  std::array<const char*, 4> fields;
  std::array<std::int16_t, 6> frame;
};

// Names the case where gtest prints it.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class FieldConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(FieldConversion, BuildsTheFrame) {
  const ConversionCase& k = GetParam();
  Session run;
  for (const char* field : k.fields) run.type(Text(field) + "\r");
  run.type("S").go();
  ASSERT_EQ(run.end.status(), 0) << run.row(22);
  EXPECT_EQ(run.frame(), k.frame);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FieldConversion,
    ::testing::Values(ConversionCase{"halfDownToEven", {"2.5", "3.5", "-2.5", "0"}, {2, 4, 0, -2, 0, 0}},
                      ConversionCase{"longMantissaRoundsUp", {"2.5000000000000001", "3", "0", "1"}, {3, 3, 0, 0, 0, 1}},
                      ConversionCase{"hexMinusOneInAddress", {"1", "3", "&HFFFF", "10"}, {1, 3, 0, -1, 0, 10}},
                      ConversionCase{"hexByte", {"&HFF", "3", "0", "1"}, {255, 3, 0, 0, 0, 1}},
                      ConversionCase{"smallestCount", {"1", "3", "0", "-32768.5"}, {1, 3, 0, 0, -128, 0}},
                      ConversionCase{"largestCount", {"1", "3", "4660", "32767"}, {1, 3, 18, 52, 127, 255}},
                      ConversionCase{"negativeSplit", {"1", "3", "-300", "-256"}, {1, 3, -1, -44, -1, 0}},
                      ConversionCase{"firstItemOnly", {"1,5", "  12", "12abc", "abc"}, {1, 12, 0, 12, 0, 0}},
                      ConversionCase{"enterAlone", {"", "", "", ""}, {0, 0, 0, 0, 0, 0}},
                      ConversionCase{"hugeExponentGivesZero", {"1E307", "3", "256", "300"}, {0, 3, 1, 0, 1, 44}}),
    [](const auto& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- stops

struct StopCase {
  const char* name;
  std::vector<const char*> fields;  // the last one stops the tool
  int location;
  int reportRow;
};

// Names the case where gtest prints it.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class Stops : public ::testing::TestWithParam<StopCase> {};

TEST_P(Stops, ReportTheLocationAndEndWithTheErrorNumber) {
  const StopCase& k = GetParam();
  Session run;
  for (const char* field : k.fields) run.type(Text(field) + "\r");
  run.type("1\r2\r3\r4\rS");  // never read: the tool has stopped
  run.go();
  EXPECT_EQ(run.end.status(), 6);
  const Text line = "Erreur 6  au cpt-pgm : " + std::to_string(k.location);
  EXPECT_EQ(run.end.report(), line);
  EXPECT_EQ(run.cells(k.reportRow, 1, line.size() + 1), line + " ");
  EXPECT_EQ(run.screen().at(k.reportRow, 1).attribute, 0x07);
  // No later field was asked.
  for (int r = 12 + static_cast<int>(k.fields.size()); r <= 15; ++r) {
    if (r != k.reportRow) {
      EXPECT_EQ(run.row(r), Text(80, ' ')) << r;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fields, Stops,
                         ::testing::Values(StopCase{"slave", {"40000"}, 309, 14},
                                           StopCase{"function", {"1", "32767.5"}, 402, 15},
                                           StopCase{"address", {"1", "3", "1E5"}, 498, 16},
                                           StopCase{"count", {"1", "3", "0", "-32769"}, 644, 17}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Stops, ACrcAbove65535StopsAfterTheNumberIsPrinted) {
  Session run;
  run.type("-32701\r469\r21845\r21761\rS").go();
  EXPECT_EQ(run.frame(), (std::array<std::int16_t, 6>{-32701, 469, 85, 85, 85, 1}));
  EXPECT_EQ(run.end.status(), 6);
  EXPECT_EQ(run.end.report(), "Erreur 6  au cpt-pgm : 865");
  EXPECT_EQ(run.cells(21, 1, 24), "CRC16  =  65536         ");
  EXPECT_EQ(run.cells(22, 1, 28), "Erreur 6  au cpt-pgm : 865  ");
  EXPECT_EQ(run.cells(23, 1, 5), "     ");  // no exit prompt
}

TEST(Stops, ANegativeCrcStillPrints) {
  Session run;
  run.type("-32768\r32704\r-32768\r-16\rS").go();
  EXPECT_EQ(run.end.status(), 0);
  EXPECT_EQ(run.cells(21, 1, 23), "CRC16  =   -256  FF00  ");
}

// ---------------------------------------------------------------- stale cells

TEST(StaleCells, AShorterSlaveNumberLeavesTheOldTail) {
  Session run;
  run.type("123\r3\r0\r10\rx1\r3\r0\r10\rS").go();
  EXPECT_EQ(run.cells(17, 27, 6), " 1 3  ");
}

TEST(StaleCells, AShorterHighByteShiftsTheLowByteLeft) {
  Session run;
  run.type("1\r3\r4660\r4660\rx1\r3\r0\r0\rS").go();
  EXPECT_EQ(run.cells(19, 1, 40), "Adress 1 er mot       Msb= 0  Lsb= 0 2  ");
  EXPECT_EQ(run.cells(20, 1, 40), "Nombre de Mots \x85 lire Msb= 0  Lsb= 0 2  ");
}

TEST(StaleCells, TextTypedPastColumn50Stays) {
  Session run;
  Text longEntry(40, 'x');  // columns 20 to 59
  longEntry[0] = '7';
  run.type(longEntry + "\r3\r0\r10\rx");
  run.type("8\r3\r0\r10\rS", 10000);
  run.go();
  EXPECT_EQ(run.frame()[0], 8);
  EXPECT_EQ(run.cells(12, 1, 21), " Numero automate ? 8 ");
  EXPECT_EQ(run.cells(12, 21, 30), Text(30, ' '));
  EXPECT_EQ(run.cells(12, 51, 10), "xxxxxxxxx ");
}

// ---------------------------------------------------------------- exit prompt

struct ExitCase {
  const char* name;
  Key key;
  bool ends;
  Text choice;
};

// Names the case where gtest prints it.
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitKeys : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitKeys, TheChoiceIsTheKeyUpperCasedAndOnlySEndsTheTool) {
  const ExitCase& k = GetParam();
  {
    InMemoryConsole m;
    Calculator calculator(m.console);
    m.console.selectTextScreen();
    m.host.typeKey(k.key);
    EXPECT_EQ(calculator.runExitPrompt(), k.choice);
  }
  Session run;
  run.type("1\r3\r0\r10\r").key(k.key).go();
  EXPECT_EQ(run.end.status(), 0);
  // The end came from the exit prompt, or from the end of the keys while
  // the next cycle's first field waited.
  EXPECT_EQ(run.screen().cursorRow, k.ends ? 23 : 12);
  EXPECT_EQ(run.screen().cursorColumn, k.ends ? 22 : 20);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ExitKeys,
    ::testing::Values(ExitCase{"upperS", {'S', 0}, true, "S"}, ExitCase{"lowerS", {'s', 0}, true, "S"},
                      ExitCase{"altS", {0, 31}, false, Text("\0\x1f", 2)},
                      ExitCase{"arrow", {0, 75}, false, Text("\0K", 2)}, ExitCase{"f1", {0, 59}, false, Text("\0;", 2)},
                      ExitCase{"escape", {27, 0}, false, "\x1b"}, ExitCase{"enter", {13, 0}, false, "\r"},
                      ExitCase{"cCedilla", {135, 0}, false, "\x80"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ExitPrompt, XThenSStartsACycleWhoseFirstFieldHoldsS) {
  Session run;
  run.type("1\r3\r0\r10\rxS").go();
  EXPECT_EQ(run.end.status(), 0);
  EXPECT_EQ(run.cells(12, 1, 21), " Numero automate ? S ");
  EXPECT_EQ(run.screen().cursorRow, 12);  // ended by the end of the keys in field 1
}

TEST(ExitPrompt, TakesNoKeyBeforeTheFirstPauseEndsAndReturns36TicksAfterIt) {
  Session run;
  run.type("1\r3\r0\r10\r");
  run.type("s", 100);  // during the 1-second pause
  run.go();
  ASSERT_EQ(run.m.speaker.played.size(), 1U);
  const auto& tone = run.m.speaker.played[0];
  EXPECT_EQ(tone.at, 18 * kTick);  // the key is taken when the pause ends
  EXPECT_NEAR(tone.hz, 200.03, 0.01);
  EXPECT_EQ(tone.duration, 13);
  EXPECT_EQ(run.m.host.now(), (18 + 36) * kTick);
}

TEST(ExitPrompt, WaitsForALateKeyThenPausesTwoSeconds) {
  Session run;
  run.type("1\r3\r0\r10\r");
  run.type("S", 5000);
  run.go();
  ASSERT_EQ(run.m.speaker.played.size(), 1U);
  EXPECT_EQ(run.m.speaker.played[0].at, 5000);
  // 36 changes of the tick counter after the key: 5000 is inside tick 156.
  EXPECT_EQ(run.m.host.now(), (156 + 36) * kTick);
}

// Keys typed while the exit prompt pauses: the x is the prompt's key, and
// the next cycle's four fields and the S that ends it follow. A key lost or
// doubled changes a field, or leaves the S in a field, where the end of the
// keys then ends the tool with the cursor on row 12.
struct PauseCase {
  const char* name;
  Text duringFirstPause;   // 5 ticks after the prompt shows
  Text duringSecondPause;  // 20 ticks after, once the key is taken at 18
};

// Names the case where gtest prints it.
void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

class TypedDuringTheExitPrompt : public ::testing::TestWithParam<PauseCase> {};

TEST_P(TypedDuringTheExitPrompt, ReachesTheNextCycleInOrder) {
  const PauseCase& c = GetParam();
  Session run;
  run.type("1\r3\r0\r10\r");
  run.type(c.duringFirstPause, 5 * kTick);
  run.type(c.duringSecondPause, 20 * kTick);
  run.go();
  EXPECT_EQ(run.end.status(), 0);
  EXPECT_EQ(run.frame(), (std::array<std::int16_t, 6>{12, 3, 1, 200, 0, 7}));
  EXPECT_EQ(run.m.speaker.played.size(), 2U);
  EXPECT_EQ(run.screen().cursorRow, 23);
  EXPECT_EQ(run.screen().cursorColumn, 22);
}

INSTANTIATE_TEST_SUITE_P(Pauses, TypedDuringTheExitPrompt,
                         ::testing::Values(PauseCase{"first", "x12\r3\r456\r7\rS", ""},
                                           PauseCase{"second", "x", "12\r3\r456\r7\rS"},
                                           PauseCase{"splitOverBoth", "x12\r3", "\r456\r7\rS"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ExitPrompt, WritesOnlyRow23) {
  Session run;
  run.type("1\r3\r0\r10\r");
  run.go();  // ends at the key wait: the keys have run out
  EXPECT_EQ(run.cells(23, 1, 22), " Appuyer sur <S>ortir ");
  EXPECT_EQ(run.screen().at(23, 15).attribute, 0x04);
  EXPECT_EQ(run.m.console.attribute(), 0x02);
}

// ---------------------------------------------------------------- break

TEST(Break, DuringAFieldEndsAtOnceWithStatus0) {
  Session run;
  run.type("1\r3\r");
  run.m.host.pressBreak(1000);
  run.type("0\r10\rS", 2000);
  run.go();
  EXPECT_EQ(run.end.status(), 0);
  EXPECT_EQ(run.m.host.now(), 1000);
  EXPECT_EQ(run.row(16), Text(80, ' '));
}

TEST(Break, DuringTheExitPromptWaitsForTheNextKey) {
  Session run;
  run.type("1\r3\r0\r10\r");
  run.m.host.pressBreak(100);  // during the first pause
  run.type("x", 3000);
  run.go();
  EXPECT_EQ(run.end.status(), 0);
  EXPECT_EQ(run.m.host.now(), 3000);  // ended by the poll that found x
  EXPECT_TRUE(run.m.speaker.played.empty());
}

}  // namespace
}  // namespace calculator
