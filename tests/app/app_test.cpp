/*
 * Runs the choice of realisation through a table of surroundings, one test per row, each comparing
 * the result with the row's expected value.
 */
#include "app/app.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace app {
namespace {

struct RealisationCase {
  Surroundings surroundings;
  Realisation expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RealisationCase; a failing case then prints its three flags instead of raw bytes.
void PrintTo(const RealisationCase& c, std::ostream* os) {
  *os << "interactive=" << c.surroundings.interactive << " placesCursor=" << c.surroundings.placesCursor
      << " keysFromInput=" << c.surroundings.keysFromInput;
}

class ChooseRealisation : public testing::TestWithParam<RealisationCase> {};

TEST_P(ChooseRealisation, FollowsTheTerminalThenTheInput) {
  EXPECT_EQ(chooseRealisation(GetParam().surroundings), GetParam().expected);
}

// The eight rows are every combination of the three flags. The middle flag counts only when the
// first is true: {false, true, true} and {false, false, true} both give Unseen.
INSTANTIATE_TEST_SUITE_P(Surroundings, ChooseRealisation,
                         testing::Values(
                             // The user's terminal wins over readable input, and says how it is drawn.
                             RealisationCase{{true, true, true}, Realisation::Screen},
                             RealisationCase{{true, true, false}, Realisation::Screen},
                             RealisationCase{{true, false, true}, Realisation::Lines},
                             RealisationCase{{true, false, false}, Realisation::Lines},
                             // Without one, keys from standard input, nothing drawn; or nothing at all.
                             RealisationCase{{false, true, true}, Realisation::Unseen},
                             RealisationCase{{false, false, true}, Realisation::Unseen},
                             RealisationCase{{false, true, false}, Realisation::None},
                             RealisationCase{{false, false, false}, Realisation::None}));

}  // namespace
}  // namespace app
