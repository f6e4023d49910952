// What the end-to-end tests need to start the tool as a child process and
// to tell how it ended.
#pragma once

#include <chrono>

#include "support/child_process.hpp"

namespace e2e {

using testsupport::EnvChanges;
using testsupport::ExitStatus;

using Duration = std::chrono::milliseconds;

// Long enough for a loaded machine: a wait that runs out is a failure, so
// it must never be the normal way a test goes on.
inline constexpr Duration kDefaultTimeout{10000};

// The path of the executable under test, fixed at build time.
const char* toolExecutable();

}  // namespace e2e
