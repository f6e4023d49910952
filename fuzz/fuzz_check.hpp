// What the fuzz targets share: a check that stops the run at once, naming
// the broken invariant, so that libFuzzer saves the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
  std::abort();
}

}  // namespace fuzz

#define FUZZ_REQUIRE(condition) ((condition) ? static_cast<void>(0) : ::fuzz::fail(#condition, __FILE__, __LINE__))

#define FUZZ_FAIL(what) ::fuzz::fail(what, __FILE__, __LINE__)
