// Names each case of a parameterised test after its `name` member, both in
// the test's name and where the test prints its parameter.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace e2e {

template <class Case>
concept NamedCase = requires(const Case& c) {
  std::string(c.name);
};

struct CaseName {
  template <NamedCase Case>
  std::string operator()(const testing::TestParamInfo<Case>& param) const {
    return std::string(param.param.name);
  }
};

template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

}  // namespace e2e
