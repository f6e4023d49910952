// The error number a console operation raises, for tests.
#pragma once

#include <gtest/gtest.h>

#include "console/errors.hpp"

namespace console {

// Runs f and returns the error number of the RuntimeError it throws (with
// no location yet), or 0 when it throws none.
template <class F>
int errorOf(F&& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.location(), 0);
    return e.error();
  }
  return 0;
}

}  // namespace console
