#include <gtest/gtest.h>

#include <string>

#include "calculator/calculator.hpp"

namespace calculator {
namespace {

struct HintCase {
  int error;
  int location;
  const char* field;  // "" for no hint
  bool namesFrame;
};

// Names the case where gtest prints it.
void PrintTo(const HintCase& c, std::ostream* os) { *os << "error " << c.error << " at " << c.location; }

class StopReportHint : public testing::TestWithParam<HintCase> {};

TEST_P(StopReportHint, NamesTheFieldItsRangeAndWhatFrameTakes) {
  const HintCase& c = GetParam();
  const std::string hint = stopReportHint(c.error, c.location);
  if (*c.field == '\0') {
    EXPECT_EQ(hint, "") << c.error << " at " << c.location;
    return;
  }
  // The writer puts "crc16calc: " in front; the hint itself is one line.
  EXPECT_FALSE(hint.starts_with("crc16calc")) << hint;
  EXPECT_NE(hint.find(c.field), std::string::npos) << hint;
  EXPECT_EQ(hint.find('\n'), std::string::npos) << "one line: " << hint;
  EXPECT_EQ(hint.find("--frame") != std::string::npos, c.namesFrame) << hint;
  if (c.namesFrame) {
    EXPECT_NE(hint.find("0 \xc3\xa0 65535"), std::string::npos) << hint;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StopReportHint,
    testing::Values(
        HintCase{6, 309, "\xc2\xab Numero automate \xc2\xbb prend un nombre de -32768 \xc3\xa0 32767", false},
        HintCase{6, 402, "\xc2\xab Fonction Modbus \xc2\xbb prend un nombre de -32768 \xc3\xa0 32767", false},
        HintCase{6, 498, "\xc2\xab Adresse (decimal) \xc2\xbb prend un nombre de -32768 \xc3\xa0 32767", true},
        HintCase{6, 644, "\xc2\xab Nb de data \xc2\xbb prend un nombre de -32768 \xc3\xa0 32767", true},
        HintCase{6, 865, "le CRC d\xc3\xa9passe 65535", true},
        // Another error, an unknown step or no stop: nothing to add.
        HintCase{5, 309, "", false}, HintCase{6, 310, "", false}, HintCase{6, 0, "", false},
        HintCase{0, 0, "", false}));

}  // namespace
}  // namespace calculator
