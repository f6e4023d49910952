/*
 * Gives the tests the tool's path, compiled in from CRC16CALC_EXECUTABLE.
 */
#include "e2e/process.hpp"

namespace e2e {

const char* toolExecutable() { return CRC16CALC_EXECUTABLE; }

}  // namespace e2e
