// Editing a field with the keys as a terminal sends them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "e2e/case_name.hpp"
#include "e2e/pty_session.hpp"
#include "e2e/temporary_directory.hpp"
#include "e2e/tool_steps.hpp"

namespace e2e {
namespace {

using e2e::PrintTo;  // names the cases where gtest prints them

struct Keys {
  std::string bytes;
  // What row 12 must show before the next keys go: lets a lone ESC be
  // taken as such rather than as the start of a longer sequence.
  std::optional<std::string> thenRow12;
};

struct EditCase {
  const char* name;
  std::vector<Keys> keys;
  std::string row12;    // the field's row once typed
  std::string summary;  // row 17 once the cycle has run
};

class FieldEditing : public testing::TestWithParam<EditCase> {};

TEST_P(FieldEditing, GivesTheEditedValue) {
  const EditCase& c = GetParam();
  PtySession s;
  ASSERT_TRUE(waitForField(s, 0));
  for (const Keys& keys : c.keys) {
    s.send(keys.bytes);
    if (keys.thenRow12) {
      ASSERT_TRUE(s.waitForRow(12, *keys.thenRow12));
    }
  }
  ASSERT_TRUE(s.waitForRow(12, c.row12));
  s.send(kEnter);
  ASSERT_TRUE(typeField(s, 1, "3"));
  ASSERT_TRUE(typeField(s, 2, "0"));
  ASSERT_TRUE(typeField(s, 3, "10"));
  EXPECT_TRUE(s.waitForRow(17, c.summary));
}

const std::string kPrompt = " Numero automate ?";

INSTANTIATE_TEST_SUITE_P(Keys, FieldEditing,
                         testing::Values(EditCase{"DelIsBackspace",
                                                  {{"12" + std::string(kDel) + "3", {}}},
                                                  kPrompt + " 13",
                                                  "numero automate            13"},
                                         EditCase{"CtrlHIsBackspace",
                                                  {{"12" + std::string(kCtrlH) + "3", {}}},
                                                  kPrompt + " 13",
                                                  "numero automate            13"},
                                         EditCase{"LeftArrowErasesTheLastCharacter",
                                                  {{"45" + std::string(kLeft), {}}},
                                                  kPrompt + " 4",
                                                  "numero automate            4"},
                                         EditCase{"LoneEscErasesTheWholeText",
                                                  {{"99", kPrompt + " 99"}, {std::string(kEsc), kPrompt}, {"7", {}}},
                                                  kPrompt + " 7",
                                                  "numero automate            7"},
                                         EditCase{"BackspaceOnAnEmptyFieldChangesNothing",
                                                  {{std::string(kDel) + std::string(kLeft), {}}, {"5", {}}},
                                                  kPrompt + " 5",
                                                  "numero automate            5"}),
                         CaseName{});

// In an 8-bit locale the terminal sends an é as one byte (E9 in
// ISO-8859-1): it is read in the locale's character set and typed, and
// shown as the screen's stand-in for it. The locale is made with localedef
// in a folder of the test's.
TEST(Editing, ACharacterTypedInAnEightBitLocaleIsTyped) {
  const TemporaryDirectory locales;
  const std::string locale = "fr_FR.ISO-8859-1";
  ASSERT_EQ(
      std::system(("localedef -i fr_FR -f ISO-8859-1 " + locales.path().string() + "/" + locale + " 2>&1").c_str()), 0)
      << "localedef and the locales package are among the test packages";
  PtySession s({.env = {{"LOCPATH", locales.path().string()}, {"LANG", locale}, {"LC_ALL", locale}}});
  ASSERT_TRUE(waitForField(s, 0));
  s.send(
      "1\xe9"
      "2");
  EXPECT_TRUE(s.waitForRow(12, kPrompt + " 1e2"));
  s.send(std::string(kDel) + std::string(kDel) + std::string(kEnter));
  ASSERT_TRUE(typeField(s, 1, "3"));
  ASSERT_TRUE(typeField(s, 2, "0"));
  ASSERT_TRUE(typeField(s, 3, "10"));
  EXPECT_TRUE(s.waitForRow(17, "numero automate            1"));
}

}  // namespace
}  // namespace e2e
