#include <gtest/gtest.h>

#include <string>

#include "cli/command_line.hpp"

namespace cli {
namespace {

struct HintCase {
  const char* report;
  const char* field;  // "" for no hint
  bool namesFrame;
};

class StopReportHint : public testing::TestWithParam<HintCase> {};

TEST_P(StopReportHint, NamesTheFieldItsRangeAndWhatFrameTakes) {
  const HintCase& c = GetParam();
  const std::string hint = stopReportHint(c.report);
  if (*c.field == '\0') {
    EXPECT_EQ(hint, "") << c.report;
    return;
  }
  EXPECT_TRUE(hint.starts_with("crc16calc : ")) << hint;
  EXPECT_NE(hint.find(c.field), std::string::npos) << hint;
  EXPECT_EQ(hint.find('\n'), std::string::npos) << "one line: " << hint;
  EXPECT_EQ(hint.find("--frame") != std::string::npos, c.namesFrame) << hint;
  if (c.namesFrame) {
    EXPECT_NE(hint.find("0 \xc3\xa0 65535"), std::string::npos) << hint;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reports, StopReportHint,
    testing::Values(HintCase{"Erreur 6  au cpt-pgm : 309",
                             "\xc2\xab Numero automate \xc2\xbb prend un nombre de -32768 \xc3\xa0 32767", false},
                    HintCase{"Erreur 6  au cpt-pgm : 402",
                             "\xc2\xab Fonction Modbus \xc2\xbb prend un nombre de -32768 \xc3\xa0 32767", false},
                    HintCase{"Erreur 6  au cpt-pgm : 498",
                             "\xc2\xab Adresse (decimal) \xc2\xbb prend un nombre de -32768 \xc3\xa0 32767", true},
                    HintCase{"Erreur 6  au cpt-pgm : 644",
                             "\xc2\xab Nb de data \xc2\xbb prend un nombre de -32768 \xc3\xa0 32767", true},
                    HintCase{"Erreur 6  au cpt-pgm : 865", "le CRC d\xc3\xa9passe 65535", true},
                    // Another error, an unknown step or no report: nothing to add.
                    HintCase{"Erreur 5  au cpt-pgm : 309", "", false},
                    HintCase{"Erreur 6  au cpt-pgm : 310", "", false},
                    HintCase{"Erreur 6  au cpt-pgm : 3090", "", false}, HintCase{"", "", false},
                    HintCase{"Erreur 6", "", false}));

}  // namespace
}  // namespace cli
